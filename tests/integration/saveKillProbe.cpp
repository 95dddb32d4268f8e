// A process whose person-list saves are cut short by SIGKILL, to show that a killed save leaves
// either the complete old or the complete new list.
//
//   saveKillProbe FOLDER COUNT PREFIX STEP
//     saves COUNT persons (keys PREFIX0, PREFIX1, ...) as FOLDER/people.dat with its .crc and
//     .bkp, and kills itself at the STEP-th step of the save sequence (1-based; 0: never).
//   saveKillProbe FOLDER COUNT PREFIX loop
//     saves that list and a list of COUNT - 1 persons with the next prefix letter, in turn,
//     until it is killed from outside.

#include "model/unitIdentity.h"
#include "platform/platformFileStream.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int gKillAt = 0;
int gSteps = 0;

void onStep(FileIO::TSaveStep, const QString&)
{
    if (++gSteps == gKillAt)
        std::raise(SIGKILL);
}

void fill(TIdentityList& list, int count, const QByteArray& prefix)
{
    list.Clear();
    for (int i = 0; i < count; ++i) {
        auto* person = new TIdentity;
        person->ID = i + 1;
        person->Name = prefix + QByteArray::number(i);
        person->DisplayName = u"Person number %1"_s.arg(i);
        person->Email = "person" + QByteArray::number(i) + "@example.org";
        list.Add(person);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: saveKillProbe FOLDER COUNT PREFIX STEP|loop\n");
        return 2;
    }
    const QString path = QDir(arguments[1]).filePath(u"people.dat"_s);
    const int count = arguments[2].toInt();
    const QByteArray prefix = arguments[3].toLatin1();
    TIdentityList list;
    list.KeepBackup = true;
    if (arguments[4] == u"loop"_s) {
        QByteArray other = prefix;
        other[0] = char(other[0] + 1);
        for (bool first = true;; first = !first) {
            fill(list, first ? count : count - 1, first ? prefix : other);
            list.SaveToFile(path);
        }
    }
    gKillAt = arguments[4].toInt();
    FileIO::SetSaveStepHook(&onStep);
    fill(list, count, prefix);
    list.SaveToFile(path);
    std::printf("%d\n", gSteps);
    return 0;
}
