// pelora-window-texts OUT: builds every translated window offscreen with a throw-away profile,
// so each records its design-time texts, and writes their sections (the stored text form) to
// OUT. The build runs it for the language template; no display is needed.

#include "app/unitOptions.h"
#include "data/unitMultiOptions.h"
#include "data/unitStreams.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"
#include "ui/unitLocalizator.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: pelora-window-texts OUT\n", stderr);
        return 2;
    }
    // Nothing of the builder's own desktop, profile or language may reach the windows.
    QTemporaryDir profile;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pelora-window-texts");
    qputenv("LC_ALL", "C");
    qputenv("HOME", profile.path().toUtf8());
    qputenv("XDG_DATA_HOME", profile.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", profile.filePath(u"config"_s).toUtf8());
    qputenv("XDG_RUNTIME_DIR", profile.path().toUtf8());

    InitializeOptions();
    int status = 0;
    {
        QApplication application(argc, argv);
        TLocalizator& localizator = Localizator();
        for (const auto& [section, factory] : TranslatedWindowFactories()) {
            std::unique_ptr<QWidget> window = factory();
            if (!localizator.BuiltInTexts.FindSection(section)) {
                std::fprintf(stderr, "pelora-window-texts: the window \"%s\" recorded no texts; does its constructor "
                                     "call TranslateWindow(this) under that object name?\n",
                             section.constData());
                status = 1;
            }
        }
        TMultiOptions windows;
        for (int i = 0; i < localizator.BuiltInTexts.Count(); ++i) {
            TOptionsList* section = localizator.BuiltInTexts.Section(i);
            if (section->Name != "General") windows.SectionOf(section->Name)->Assign(*section);
        }
        TMemoryStream text;
        windows.SaveToStream(text);
        try {
            FileIO::WriteWholeFile(QString::fromLocal8Bit(argv[1]), text.AsString());
        } catch (const EPeloraError& error) {
            std::fprintf(stderr, "pelora-window-texts: %s\n", error.message().toLocal8Bit().constData());
            status = 1;
        }
    }
    FinalizeOptions();
    return status;
}
