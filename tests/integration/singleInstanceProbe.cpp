// Starts the way the program does as far as the single-instance guard goes, for the
// single-instance test. As the single instance it prints, one line each (UTF-8): "FIRST", then
// "CHILD:<pid>" when asked to start a child, and for every hand-over "ARG:<argument>" and
// "SHOW:<arguments joined by '|'>"; it ends when its standard input closes. A later start
// prints nothing and ends with status 0.
// Environment: PROBE_AUTOUPDATE_LIMIT (ms) shortens the "/autoupdate" wait;
// PROBE_SPAWN_CHILD=1 starts a detached "sleep 600" that outlives the probe; PROBE_DATA_FOLDER is
// the data folder the slot is named after.

#include "app/unitOneInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void say(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool limitGiven = false;
    const int limit = qEnvironmentVariableIntValue("PROBE_AUTOUPDATE_LIMIT", &limitGiven);
    if (!InstanceGuard(app.arguments().mid(1), limitGiven ? limit : kAutoUpdateWaitLimit,
                       qEnvironmentVariable("PROBE_DATA_FOLDER")))
        return 0;

    TInstanceMessages messages;
    QObject::connect(&messages, &TInstanceMessages::argumentReceived, &app,
                     [](const QString& argument) { say(u"ARG:"_s + argument); });
    QObject::connect(&messages, &TInstanceMessages::showMainFormRequested, &app,
                     [](const QStringList& arguments) { say(u"SHOW:"_s + arguments.join(u'|')); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            app.quit();
        }
    });

    say(u"FIRST"_s);
    if (qEnvironmentVariableIntValue("PROBE_SPAWN_CHILD") == 1) {
        qint64 pid = 0;
        if (QProcess::startDetached(u"sleep"_s, {u"600"_s}, QString(), &pid))
            say(u"CHILD:"_s + QString::number(pid));
    }
    return app.exec();
}
