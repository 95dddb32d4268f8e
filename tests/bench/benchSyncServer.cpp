// The sync against a real server (Radicale on loopback, started here), side by side with
// vdirsyncer syncing the same collections into a folder in the same run:
//   - the first sync of a long-time user's persons (10,000) and reminders (1,000), both ways:
//     Pelora uploading its data folder and vdirsyncer uploading the same cards from a folder; then
//     a second Pelora folder and vdirsyncer each downloading the whole account into an empty one;
//   - a sync with nothing changed: pelora-tool and vdirsyncer as whole processes, and inside the
//     program (the share a sync every few minutes costs the running program: its processor time,
//     and the requests it sends per collection, counted by a proxy in front of the server).
// Wall time and processor time (the child's for the tools, the process's for the sync inside)
// with the ratios, Pelora's figure over vdirsyncer's (below 1: Pelora is faster). It prints the
// load average too: the server and the tools share the machine.
// The reminders go to the calendar as soon as pelora-tool syncs it, and vdirsyncer already syncs
// the calendar beside the address book; until then the calendar is empty (the count of events on
// the server says which case a run measured). The quiet sync inside the program covers the
// address book; the calendar's joins it once reminders sync.
//
//   benchSyncServer [PERSONS] [--no-upload-beside | --download-only]
//
// PERSONS: 10,000 unless given. Radicale's writes slow down as its collection grows (on a busy
// 2-core machine 10,000 uploads take the better part of an hour each): --no-upload-beside leaves
// out vdirsyncer's upload, --download-only both uploads, the cards then written straight into
// the server's storage as another client had put them there, and the syncs with nothing changed
// are the downloading folder's.

#include "app/unitCardImport.h"
#include "app/unitProject.h"
#include "app/unitSync.h"
#include "app/unitSyncAccount.h"
#include "benchProfile.h"
#include "data/unitOptionsList.h"
#include "model/unitHoliday.h"
#include "net/unitDavCollection.h"
#include "tools/toolCommands.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kReminders = 1000;
constexpr int kQuietRuns = 10;
constexpr char kPassword[] = "s3cret"; // every account of radicalePeer.py

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TRun {
    int Status = -1;
    QByteArray Out;
    double Wall = 0; // s
    double Cpu = 0;  // s, of the child alone
};

// A program run to its end; its processor time is what the reaped child adds to ours.
TRun run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    TRun result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1)) return result;
    result.Wall = double(clock.nsecsElapsed()) / 1e9;
    result.Cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    result.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = process.readAll();
    return result;
}

TRun tool(const QStringList& arguments, const QByteArray& input = {})
{
    return run(QStringLiteral(PELORA_BINARY_DIR "/tools/pelora-tool"), arguments, input);
}

TRun vdirsyncer(const QString& config, const QStringList& arguments)
{
    return run(u"vdirsyncer"_s, QStringList{u"-c"_s, config} + arguments);
}

QString peerScript(const char* name)
{
    return QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/") + QString::fromLatin1(name);
}

QByteArray firstLine(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

QByteArray loadAverage()
{
    return firstLine(u"/proc/loadavg"_s).split(' ').mid(0, 3).join(' ');
}

// The running server's folder, for quit to stop it.
QString gServerFolder;

[[noreturn]] void quit(const QString& why, const QByteArray& detail = {})
{
    std::fprintf(stderr, "benchSyncServer: %s\n%s\n", qPrintable(why), detail.constData());
    if (!gServerFolder.isEmpty())
        QProcess::execute(u"/usr/bin/python3"_s, {peerScript("radicalePeer.py"), u"stop"_s, gServerFolder});
    std::exit(1);
}

// Radicale from the test fixture's script, stopped when this goes.
class TServer {
public:
    explicit TServer(const QString& folder) : mFolder(folder)
    {
        if (run(u"/usr/bin/python3"_s, {peerScript("radicalePeer.py"), u"start"_s, folder}).Status != 0)
            quit(u"Radicale did not start"_s);
        mUrl = QString::fromLatin1(firstLine(folder + u"/url"_s));
        gServerFolder = folder;
    }
    ~TServer() { run(u"/usr/bin/python3"_s, {peerScript("radicalePeer.py"), u"stop"_s, mFolder}); }
    QString url() const { return mUrl; }
    QByteArray port() const { return mUrl.section(u':', 2).chopped(1).toLatin1(); }

private:
    QString mFolder;
    QString mUrl;
};

// The counting proxy of the sync tests (davCutProxy.py), never told to cut.
class TCountingProxy {
public:
    explicit TCountingProxy(const QByteArray& serverPort)
    {
        mProcess.start(u"/usr/bin/python3"_s,
                       {peerScript("davCutProxy.py"), QString::fromLatin1(serverPort)});
        mPort = nextLine();
    }
    ~TCountingProxy()
    {
        mProcess.kill();
        mProcess.waitForFinished();
    }
    QByteArray port() const { return mPort; }
    int requests()
    {
        mProcess.write("count\n");
        return nextLine().mid(6).toInt();
    }

private:
    QByteArray nextLine()
    {
        const QDeadlineTimer limit(20000);
        while (!mProcess.canReadLine() && !limit.hasExpired())
            mProcess.waitForReadyRead(200);
        return mProcess.readLine().trimmed();
    }

    QProcess mProcess;
    QByteArray mPort;
};

void setUp(const QString& folder, const QString& url, const QString& user)
{
    QDir().mkpath(folder);
    const TRun setup = tool({u"sync"_s, u"--setup"_s, url, u"--user"_s, user, u"--password-stdin"_s, folder},
                            QByteArray(kPassword) + '\n');
    if (setup.Status != 0) quit(u"the set-up for %1 failed"_s.arg(user), setup.Out);
}

TSyncAccount accountOf(const QString& folder, QByteArray& password)
{
    TOptionsList settings;
    settings.LoadFromFile(QDir(folder).filePath(u"config.dat"_s));
    password = SyncPassword(settings);
    return LoadSyncAccount(settings);
}

// What the server holds in a collection: a full listing's items. Without a time limit: the first
// listing of cards Radicale did not write itself has it read every card, minutes for 10,000.
int itemsIn(const TSyncAccount& account, const QByteArray& password, const QString& url, TDavKind kind)
{
    TDavSettings settings = DavSettingsFor(account, password);
    settings.Timeout = 3600 * 1000;
    TDavCollection collection(settings, url, kind);
    TSyncListing listing;
    return collection.changesSince({}, listing).ok() ? int(listing.Changed.size()) : -1;
}

QString vdirsyncerConfig(const QString& dir, const TSyncAccount& from, const TSyncAccount& to)
{
    QString config = u"[general]\nstatus_path = \"%1/vdirsyncer-status/\"\n"_s.arg(dir);
    // down_*: the account into folders; up_*: those folders into another account's collections.
    const struct {
        const char* Name;
        const char* Type;
        const char* Extension;
        QString FromUrl;
        QString ToUrl;
    } collections[] = {{"contacts", "carddav", ".vcf", from.AddressBookUrl, to.AddressBookUrl},
                       {"calendar", "caldav", ".ics", from.CalendarUrl, to.CalendarUrl}};
    for (const auto& c : collections) {
        const QString folder = u"%1/vdir-%2/"_s.arg(dir, QString::fromLatin1(c.Name));
        QDir().mkpath(folder);
        config += u"\n[pair down_%1]\na = \"server_%1\"\nb = \"folder_%1\"\ncollections = null\n"
                  "\n[pair up_%1]\na = \"folder_%1\"\nb = \"other_%1\"\ncollections = null\n"
                  "\n[storage folder_%1]\ntype = \"filesystem\"\npath = \"%2\"\nfileext = \"%3\"\n"_s.arg(
                      QString::fromLatin1(c.Name), folder, QString::fromLatin1(c.Extension));
        for (const auto& [storage, url, user] :
             {std::tuple{"server", c.FromUrl, from.User}, std::tuple{"other", c.ToUrl, to.User}})
            config +=
                u"\n[storage %1_%2]\ntype = \"%3\"\nurl = \"%4\"\nusername = \"%5\"\npassword = \"%6\"\n"_s
                    .arg(QString::fromLatin1(storage), QString::fromLatin1(c.Name),
                         QString::fromLatin1(c.Type), url, user, QString::fromLatin1(kPassword));
    }
    const QString path = dir + u"/vdirsyncer.conf"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) quit(u"%1 cannot be written"_s.arg(path));
    file.write(config.toUtf8());
    return path;
}

// count cards from a phone's address book, one file each, into a Radicale collection's folder.
void writeCardsInto(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile file(u"%1/seed-%2.vcf"_s.arg(folder).arg(i, 5, 10, QChar(u'0')));
        if (!file.open(QIODevice::WriteOnly)) quit(u"%1 cannot be written"_s.arg(file.fileName()));
        file.write(u"BEGIN:VCARD\r\nVERSION:4.0\r\nUID:seed-%1\r\nFN:Contact %1\r\nN:%1;Contact;;;\r\n"
                   "BDAY:19%2%3%4\r\nEMAIL:contact%1@example.org\r\nTEL;TYPE=cell:+49 170 %1\r\n"
                   "CATEGORIES:Friends\r\nEND:VCARD\r\n"_s.arg(i)
                       .arg(50 + i % 50)
                       .arg(1 + i % 12, 2, 10, QChar(u'0'))
                       .arg(1 + i % 28, 2, 10, QChar(u'0'))
                       .toUtf8());
    }
}

// Where the run is, on standard error: a first sync of 10,000 takes minutes.
void phase(const char* what)
{
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    std::fprintf(stderr, "[%6.1f s] %s\n", double(clock.elapsed()) / 1000, what);
}

void row(const char* what, const TRun& pelora, const TRun& other)
{
    std::printf("%-34s %9.2f %9.2f %11.2f %9.2f %8.2f %8.2f\n", what, pelora.Wall, pelora.Cpu, other.Wall,
                other.Cpu, pelora.Wall / other.Wall, pelora.Cpu / other.Cpu);
}

void expect(const TRun& run, const char* what)
{
    if (run.Status != 0) quit(u"%1 failed"_s.arg(QString::fromLatin1(what)), run.Out);
}

TRun sum(const TRun& a, const TRun& b)
{
    return {a.Status != 0 ? a.Status : b.Status, a.Out + b.Out, a.Wall + b.Wall, a.Cpu + b.Cpu};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int persons = kBenchPersons;
    bool uploadBeside = true;
    bool upload = true;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument == u"--no-upload-beside"_s)
            uploadBeside = false;
        else if (argument == u"--download-only"_s)
            upload = uploadBeside = false;
        else
            persons = std::clamp(argument.toInt(), 1, kBenchPersons);
    }
    // No desktop secret store: the passwords stay enciphered in each folder's config.dat.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pelora-bench-bus");
    QTemporaryDir dir;
    const QString root = dir.path();
    TServer server(root + u"/radicale"_s);
    const QString a = root + u"/a"_s;
    const QString b = root + u"/b"_s;
    const QString other = root + u"/other"_s;
    phase("the data folder and the accounts");
    WriteBenchProfile(a, persons, kReminders);
    setUp(a, server.url(), u"bob"_s);
    setUp(b, server.url(), u"bob"_s);
    setUp(other, server.url(), u"cid"_s); // only makes cid's collections for vdirsyncer's upload
    QByteArray password;
    const TSyncAccount account = accountOf(a, password);
    QByteArray otherPassword;
    const TSyncAccount otherAccount = accountOf(other, otherPassword);
    const QString config = vdirsyncerConfig(root, account, otherAccount);

    std::printf("benchSyncServer: %d persons, %d reminders, Radicale at %s; load average before: %s\n",
                persons, kReminders, qPrintable(server.url()), loadAverage().constData());
    std::printf("%-34s %9s %9s %11s %9s %8s %8s\n", "", "Pelora s", "CPU s", "vdirsyncer", "CPU s", "wall x",
                "CPU x");

    TRun pushed;
    if (upload) {
        phase("Pelora: first sync, upload");
        pushed = tool({u"sync"_s, a});
        expect(pushed, "Pelora's first sync");
    } else {
        writeCardsInto(
            root + u"/radicale/collections/collection-root"_s + QUrl(account.AddressBookUrl).path(), persons);
    }
    const int cards = itemsIn(account, password, account.AddressBookUrl, TDavKind::AddressBook);
    const int events = itemsIn(account, password, account.CalendarUrl, TDavKind::Calendar);
    phase("Pelora: first sync, download");
    const TRun download = tool({u"sync"_s, b});
    expect(download, "Pelora's first download");

    phase("vdirsyncer: discover, download, upload");
    const TRun discover = vdirsyncer(config, {u"discover"_s});
    expect(discover, "vdirsyncer discover");
    const TRun vdirDown = vdirsyncer(config, {u"sync"_s, u"down_contacts"_s, u"down_calendar"_s});
    expect(vdirDown, "vdirsyncer's download");
    TRun vdirUp;
    if (uploadBeside) {
        vdirUp = vdirsyncer(config, {u"sync"_s, u"up_contacts"_s, u"up_calendar"_s});
        expect(vdirUp, "vdirsyncer's upload");
    }
    const int otherCards =
        itemsIn(otherAccount, otherPassword, otherAccount.AddressBookUrl, TDavKind::AddressBook);

    if (uploadBeside)
        row("first sync, upload", pushed, vdirUp);
    else if (upload)
        std::printf("%-34s %9.2f %9.2f %11s\n", "first sync, upload", pushed.Wall, pushed.Cpu, "-");
    row("first sync, download", download, vdirDown);
    row("  (vdirsyncer with its discover)", download, sum(discover, vdirDown));

    phase("syncs with nothing changed");
    const QString quietFolder = upload ? a : b;
    tool({u"sync"_s, quietFolder}); // takes up its own writes
    const TRun quiet = tool({u"sync"_s, quietFolder});
    expect(quiet, "Pelora's sync with nothing changed");
    const TRun vdirQuiet = vdirsyncer(config, {u"sync"_s, u"down_contacts"_s, u"down_calendar"_s});
    expect(vdirQuiet, "vdirsyncer's sync with nothing changed");
    row("nothing changed (whole process)", quiet, vdirQuiet);
    std::printf(
        "server after the first syncs: Pelora's account %d cards, %d events; vdirsyncer's upload %d cards\n",
        cards, events, otherCards);
    if (!quiet.Out.contains("nothing changed")) std::printf("pelora-tool said: %s", quiet.Out.constData());

    phase("inside the program");
    // Inside the program: the sync alone, its project loaded as the running program has it.
    TProjectOptions options;
    options.StartTimer = false;
    TProject project(TProjectPaths::InFolders(quietFolder, QDir(quietFolder).filePath(u"common"_s)), options);
    project.LoadPersons();
    THolidayList holidays;
    LoadHolidayCalendar(holidays, ShippedCalendarPath());
    const QByteArray anniversary = WeddingAnniversaryKey(holidays);
    const QString stateName = account.User + u'@' + u"127.0.0.1"_s;
    QList<double> cpu;
    QList<double> wall;
    for (int i = 0; i < kQuietRuns; ++i) {
        TDavCollection book(DavSettingsFor(account, password), account.AddressBookUrl, TDavKind::AddressBook);
        const double before = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer clock;
        clock.start();
        const TSyncReport report = SyncContacts(project, book, stateName, anniversary, {});
        wall.append(double(clock.nsecsElapsed()) / 1e6);
        cpu.append((cpuSeconds(RUSAGE_SELF) - before) * 1000);
        if (!report.NothingChanged)
            quit(u"the sync inside found changes"_s, report.text(u"contacts"_s).toUtf8());
    }
    TCountingProxy proxy(server.port());
    QString viaProxy = account.AddressBookUrl;
    viaProxy.replace(u':' + QString::fromLatin1(server.port()) + u'/',
                     u':' + QString::fromLatin1(proxy.port()) + u'/');
    TDavCollection counted(DavSettingsFor(account, password), viaProxy, TDavKind::AddressBook);
    const int before = proxy.requests();
    const TSyncReport report = SyncContacts(project, counted, stateName, anniversary, {});
    const int requests = proxy.requests() - before;
    std::printf("nothing changed, inside the program (%d persons, %d runs): CPU min %.1f ms, median %.1f ms; "
                "wall median "
                "%.1f ms; requests to the address book: %d%s\n",
                project.Persons.Count(), kQuietRuns, *std::min_element(cpu.begin(), cpu.end()), median(cpu),
                median(wall), requests, report.NothingChanged ? "" : " (it found changes)");
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
