// Two data folders syncing with one account of a real CardDAV server (Radicale, started by the
// CTest fixture), through pelora-tool as a user runs it: a person added in one folder reaches the
// other with a birthday without a year intact, a change travels back, a card written by another
// client comes back from a Pelora edit with its phone, photo, address and foreign properties
// untouched, and a removal travels.

#include "radicaleFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr char kUser[] = "jon";

struct TRun {
    int status = -1;
    QByteArray out;
    QString err;
};

TRun run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) return {};
    return {process.exitCode(), process.readAllStandardOutput(), QString::fromLocal8Bit(process.readAllStandardError())};
}

TRun tool(const QStringList& arguments, const QByteArray& input = {})
{
    return run(QStringLiteral(PELORA_BINARY_DIR "/tools/pelora-tool"), arguments, input);
}

// curl as another client of the server.
TRun curl(const QStringList& arguments)
{
    return run(u"curl"_s, QStringList{u"-s"_s, u"-u"_s, QString::fromLatin1(kUser) + u":"_s +
                                                           QString::fromLatin1(RadicaleFixture::kPassword)} +
                              arguments);
}

QString addressBookUrl()
{
    return QString::fromLatin1(RadicaleFixture::plainUrl()) + QString::fromLatin1(kUser) + u"/pelora-contacts/"_s;
}

QJsonArray persons(const QString& folder)
{
    return QJsonDocument::fromJson(tool({u"dump"_s, QDir(folder).filePath(u"people.dat"_s)}).out).array();
}

QJsonObject person(const QString& folder, const QString& name)
{
    for (const QJsonValue& value : persons(folder))
        if (value.toObject().value(u"DisplayName"_s).toString() == name) return value.toObject();
    return {};
}

// Changes one person's field as an edit in the window would, through dump and pack.
bool edit(const QString& folder, const QString& name, const QString& field, const QJsonValue& value)
{
    QJsonArray list = persons(folder);
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject record = list.at(i).toObject();
        if (record.value(u"DisplayName"_s).toString() != name) continue;
        record.insert(field, value);
        list.replace(i, record);
    }
    const QString json = QDir(folder).filePath(u"edit.json"_s);
    QFile file(json);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QJsonDocument(list).toJson());
    file.close();
    return tool({u"pack"_s, u"--keep-backup"_s, json, QDir(folder).filePath(u"people.dat"_s)}).status == 0;
}

} // namespace

class TestSyncEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!RadicaleFixture::plainUrl().isEmpty(), "the radicale_plain fixture did not run");
        QVERIFY(mA.isValid() && mB.isValid());
        for (const QTemporaryDir* folder : {&mA, &mB}) {
            const TRun setup = tool({u"sync"_s, u"--setup"_s, QString::fromLatin1(RadicaleFixture::plainUrl()),
                                     u"--user"_s, QString::fromLatin1(kUser), u"--password-stdin"_s, folder->path()},
                                    QByteArray(RadicaleFixture::kPassword) + '\n');
            QVERIFY2(setup.status == 0, qPrintable(setup.err + RadicaleFixture::log("plain")));
        }
    }

    void personsTravelBetweenFolders()
    {
        const QString cards = mA.filePath(u"phone.vcf"_s);
        QFile file(cards);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 Smirnova\r\nBDAY:--0517\r\n"
                   "EMAIL:anna@example.org\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob Stone\r\nBDAY:19800229\r\nEND:VCARD\r\n");
        file.close();
        QCOMPARE(tool({u"import"_s, cards, mA.path()}).status, 0);

        TRun sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.status == 0, qPrintable(sync.err));
        QVERIFY2(sync.out.contains("added on the server (2)"), sync.out.constData());
        sync = tool({u"sync"_s, mB.path()});
        QVERIFY2(sync.status == 0, qPrintable(sync.err));
        QVERIFY2(sync.out.contains("added in Pelora (2)"), sync.out.constData());

        const QString anna = u"\u0410\u043d\u043d\u0430 Smirnova"_s;
        const QJsonObject received = person(mB.path(), anna);
        QCOMPARE(received.value(u"Email"_s).toString(), u"anna@example.org"_s);
        // 17 May in the placeholder year, still marked as a birthday without a year.
        QCOMPARE(received.value(u"Birthday"_s).toDouble(), 1599.0);
        QVERIFY(received.value(u"Extra"_s).toString().contains(u"BirthYearUnknown=1"_s));
        QCOMPARE(person(mB.path(), u"Bob Stone"_s).value(u"Birthday"_s).toDouble(), 29280.0);

        // A change on B reaches A.
        QVERIFY(edit(mB.path(), anna, u"Email"_s, u"anna.new@example.org"_s));
        sync = tool({u"sync"_s, mB.path()});
        QVERIFY2(sync.out.contains("changed on the server (1)"), sync.out.constData());
        sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.out.contains("changed in Pelora (1)"), sync.out.constData());
        QCOMPARE(person(mA.path(), anna).value(u"Email"_s).toString(), u"anna.new@example.org"_s);
        QCOMPARE(tool({u"sync"_s, mA.path()}).out, "contacts: nothing changed\nreminders: nothing changed\n"_ba);
    }

    void otherClientsCardKeepsItsFields()
    {
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nFN:Carla Phone\r\nN:Phone;Carla;;;\r\n"
                                "BDAY:1975-03-08\r\nTEL;TYPE=CELL:+49 170 555\r\n"
                                "item1.ADR:;;Street 1;Berlin;;10115;DE\r\nX-ABC-FOO:bar\r\n"
                                "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==\r\nEND:VCARD\r\n";
        const QString body = mA.filePath(u"carla.vcf"_s);
        QFile file(body);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(card);
        file.close();
        const QString url = addressBookUrl() + u"carla.vcf"_s;
        const TRun put = curl({u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{http_code}"_s, u"-X"_s, u"PUT"_s, u"-H"_s,
                               u"Content-Type: text/vcard"_s, u"--data-binary"_s, u"@"_s + body, url});
        QCOMPARE(put.out, "201"_ba);

        TRun sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.out.contains("added in Pelora (1): Carla Phone"), sync.out.constData());
        QVERIFY(edit(mA.path(), u"Carla Phone"_s, u"Email"_s, u"carla@example.org"_s));
        sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.out.contains("changed on the server (1): Carla Phone"), sync.out.constData());

        const QByteArray stored = curl({url}).out;
        QVERIFY2(stored.contains("EMAIL:carla@example.org"), stored.constData());
        for (const QByteArray& line : {"TEL;TYPE=CELL:+49 170 555"_ba, "item1.ADR:;;Street 1;Berlin;;10115;DE"_ba,
                                       "X-ABC-FOO:bar"_ba, "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ=="_ba,
                                       "UID:phone-1"_ba, "N:Phone;Carla;;;"_ba})
            QVERIFY2(stored.contains(line + "\r\n"), (line + " missing in\n" + stored).constData());
    }

    void removalTravels()
    {
        QVERIFY(tool({u"sync"_s, mB.path()}).status == 0);
        QVERIFY(!person(mB.path(), u"Carla Phone"_s).isEmpty());
        const TRun removed = curl({u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{http_code}"_s, u"-X"_s, u"DELETE"_s,
                                   addressBookUrl() + u"carla.vcf"_s});
        QCOMPARE(removed.out, "200"_ba);
        const TRun sync = tool({u"sync"_s, mB.path()});
        QVERIFY2(sync.out.contains("removed from Pelora (1): Carla Phone"), sync.out.constData());
        QVERIFY(person(mB.path(), u"Carla Phone"_s).isEmpty());
    }

private:
    QTemporaryDir mA;
    QTemporaryDir mB;
};

QTEST_GUILESS_MAIN(TestSyncEndToEnd)
#include "testSyncEndToEnd.moc"
