// Switching the interface language of the open main window, as "Options" -> "Language" does:
// the file read and deciphered, every text of the window and its menus translated, the window
// told (the pop-up's menu data follows), Qt's own translations swapped. Offscreen.
//
//   build/tests/bench/benchLanguageSwitch

#include "app/unitOptions.h"
#include "infra/unitCrypt.h"
#include "ui/unitLocalizator.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kLanguages = QStringLiteral(PELORA_BINARY_DIR "/share/quorel/Pelora/languages/");

void switchBetween(benchmark::State& state, const QString& first, const QString& second)
{
    TProjectOptions options;
    options.StartTimer = false;
    TfrmMain window(options);
    window.show();
    QCoreApplication::processEvents();
    bool toFirst = true;
    for (auto _ : state) {
        const QString& language = toFirst ? first : second;
        window.ChooseLanguage(language, kLanguages + language + QStringLiteral(".lng"));
        toFirst = !toFirst;
    }
    state.counters["windows"] = static_cast<double>(Localizator().TranslatedWindows().size());
    window.ChooseLanguage(QStringLiteral("English"), QString());
}

void BM_GermanRussian(benchmark::State& state)
{
    switchBetween(state, QStringLiteral("German"), QStringLiteral("Russian"));
}
BENCHMARK(BM_GermanRussian)->Unit(benchmark::kMillisecond);

void BM_ItalianUkrainian(benchmark::State& state)
{
    switchBetween(state, QStringLiteral("Italian"), QStringLiteral("Ukrainian"));
}
BENCHMARK(BM_ItalianUkrainian)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir profile;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pelora-bench");
    qputenv("HOME", profile.path().toUtf8());
    qputenv("XDG_DATA_HOME", profile.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", profile.filePath(QStringLiteral("config")).toUtf8());
    InitializeOptions();
    {
        QApplication application(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    FinalizeOptions();
    return 0;
}
