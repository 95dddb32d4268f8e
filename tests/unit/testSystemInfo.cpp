// The system-information block of the log: the facts read from the system and the lines made
// of them.

#include "app/unitOptions.h"

#include "platform/platformSystemInfo.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

using OptionalProcessor = std::optional<SystemInfo::Processor>;
// Registers the optional processor type with Qt's meta-type system so a QTest data column can hold
// it; processorText_data relies on this for its empty-optional row.
Q_DECLARE_METATYPE(OptionalProcessor)

namespace {

// Converts kilobytes to bytes: the memory functions take byte counts and print whole kilobytes.
constexpr quint64 kKb = 1024;

// Two processor blocks with different vendors: the expected row takes every value from the first
// block, so the second block must not override it. The expected 2400 from 2399.628 shows the rate
// is rounded to the nearest MHz.
const char kIntelCpuInfo[] = "processor\t: 0\n"
                             "vendor_id\t: GenuineIntel\n"
                             "cpu family\t: 6\n"
                             "model name\t: Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz\n"
                             "cpu MHz\t\t: 2399.628\n"
                             "\n"
                             "processor\t: 1\n"
                             "vendor_id\t: OtherVendor\n"
                             "model name\t: Other\n"
                             "cpu MHz\t\t: 1200.000\n"
                             "\n";

// Builds a Processor from its three fields, for rows and calls that need a filled-in value.
SystemInfo::Processor processor(const QString& vendor, const QString& brand, qint64 mhz)
{
    SystemInfo::Processor result;
    result.vendor = vendor;
    result.brand = brand;
    result.mhz = mhz;
    return result;
}

} // namespace

class TestSystemInfo : public QObject {
    Q_OBJECT

private slots:
    // Each _data slot fills a table that QTest runs row by row through the slot of the same name
    // without the suffix, which reads the columns back with QFETCH.
    void processorFromCpuInfo_data();
    void processorFromCpuInfo();
    void distributionFromOsRelease_data();
    void distributionFromOsRelease();
    void languageName_data();
    void languageName();
    void languageNamesAreShort();

    void processorText_data();
    void processorText();
    void memoryText_data();
    void memoryText();
    void systemText_data();
    void systemText();
    void systemInfoTextOf();
    void systemInfoTextNeedsMemoryAndSystem();
    void systemInfoTextOfThisMachine();
};

// The rows show the fallbacks: the vendor comes from vendor_id or "CPU implementer", and the brand
// from "model name", a capitalised "Processor" line or "cpu model". A processor counts as
// identified when a vendor or a brand is found, while the rate alone never decides it.
void TestSystemInfo::processorFromCpuInfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("identified");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<qint64>("mhz");

    QTest::newRow("x86, first processor") << QByteArray(kIntelCpuInfo) << true << u"GenuineIntel"_s
                                          << u"Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz"_s << qint64(2400);
    QTest::newRow("rate rounded down")
        << "vendor_id : AuthenticAMD\nmodel name : Ryzen\ncpu MHz : 1796.4\n"_ba << true << u"AuthenticAMD"_s
        << u"Ryzen"_s << qint64(1796);
    // BogoMIPS is not taken as the rate, so the rate stays 0 and the implementer's text is kept
    // unchanged as the vendor.
    QTest::newRow("ARM without rate")
        << "processor\t: 0\nBogoMIPS\t: 50.00\nCPU implementer\t: 0x41\nCPU part\t: 0xd0c\n\n"_ba << true
        << u"0x41"_s << QString() << qint64(0);
    // The capitalised "Processor" key holds the brand, while the lower-case "processor" key is
    // only an index and adds nothing.
    QTest::newRow("older ARM") << "Processor\t: ARMv7 Processor rev 4 (v7l)\nprocessor\t: 0\n"_ba << true
                               << QString() << u"ARMv7 Processor rev 4 (v7l)"_s << qint64(0);
    QTest::newRow("MIPS")
        << "system type\t\t: MT7621\nprocessor\t\t: 0\ncpu model\t\t: MIPS 1004Kc V2.15\n"_ba << true
        << QString() << u"MIPS 1004Kc V2.15"_s << qint64(0);
    // An unparsable rate gives 0 but still leaves the processor identified through its vendor.
    QTest::newRow("rate not a number")
        << "vendor_id : X\ncpu MHz : fast\n"_ba << true << u"X"_s << QString() << qint64(0);
    // An index and flags alone identify nothing, so the result is an empty optional rather than a
    // blank processor.
    QTest::newRow("nothing known") << "processor : 0\nflags : fpu\n"_ba << false << QString() << QString()
                                   << qint64(0);
    QTest::newRow("empty") << QByteArray() << false << QString() << QString() << qint64(0);
}

void TestSystemInfo::processorFromCpuInfo()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, identified);
    QFETCH(QString, vendor);
    QFETCH(QString, brand);
    QFETCH(qint64, mhz);
    const auto found = SystemInfo::processorFromCpuInfo(text);
    QCOMPARE(found.has_value(), identified);
    // The fields are compared only for identified rows, since an empty optional has none.
    if (!found) return;
    QCOMPARE(found->vendor, vendor);
    QCOMPARE(found->brand, brand);
    QCOMPARE(found->mhz, mhz);
}

// PRETTY_NAME wins over NAME whatever their order (the bare row lists NAME first). Values may be
// double-quoted, single-quoted or bare, and a file with neither key gives an empty string.
void TestSystemInfo::distributionFromOsRelease_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("distribution");

    QTest::newRow("Debian") << "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                               "VERSION_ID=\"12\"\n"_ba
                            << u"Debian GNU/Linux 12 (bookworm)"_s;
    // Backslash escapes are removed inside single quotes too: 'A \"B\" C' becomes A "B" C.
    QTest::newRow("single quotes, escapes") << "PRETTY_NAME='A \\\"B\\\" C'\n"_ba << u"A \"B\" C"_s;
    QTest::newRow("bare") << "NAME=Arch\nPRETTY_NAME=Arch Linux\n"_ba << u"Arch Linux"_s;
    QTest::newRow("NAME only") << "NAME=\"Alpine Linux\"\n"_ba << u"Alpine Linux"_s;
    QTest::newRow("neither") << "ID=x\n"_ba << QString();
}

void TestSystemInfo::distributionFromOsRelease()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, distribution);
    QCOMPARE(SystemInfo::distributionFromOsRelease(text), distribution);
}

void TestSystemInfo::languageName_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");

    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << u"German"_s;
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << u"Russian"_s;
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom) << u"English"_s;
    // The C locale yields an empty name rather than the text QLocale gives for it.
    QTest::newRow("C names no language") << QLocale::c() << QString();
}

void TestSystemInfo::languageName()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    QCOMPARE(SystemInfo::languageName(locale), name);
}

// Checks that every language name is its full English name cut to 18 characters, never anything
// else.
void TestSystemInfo::languageNamesAreShort()
{
    int cut = 0;
    for (int language = QLocale::Abkhazian; language <= QLocale::LastLanguage; ++language) {
        const QLocale locale(static_cast<QLocale::Language>(language));
        // Some enum values make QLocale fall back to another language; those are skipped so each
        // real language is checked once under its own value.
        if (locale.language() != language) continue;
        const QString full = QLocale::languageToString(locale.language());
        const QString name = SystemInfo::languageName(locale);
        QVERIFY(name.size() <= 18);
        QCOMPARE(name, full.left(18));
        cut += full.size() > 18 ? 1 : 0;
    }
    // Without at least one name over 18 characters the loop would never test the cut, and the test
    // would pass vacuously.
    QVERIFY2(cut > 0, "some language name should be longer than 18 characters");
}

// Lines take the form "vendor [brand] at N MHz". The expected texts show each run of spaces, tabs,
// CR or LF in the whole line becoming one space: the vendor's two trailing spaces merge with the
// separator, and the brand keeps one space on each side inside its brackets.
void TestSystemInfo::processorText_data()
{
    QTest::addColumn<OptionalProcessor>("processor");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << OptionalProcessor(processor(u"GenuineIntel"_s, u"Intel(R) Core(TM) i5"_s, 1600))
                           << u"GenuineIntel [Intel(R) Core(TM) i5] at 1600 MHz"_s;
    QTest::newRow("blank runs collapsed, trailing dropped")
        << OptionalProcessor(processor(u"AuthenticAMD  "_s, u"  AMD\tRyzen 7\r\n  5800X   "_s, 3800))
        << u"AuthenticAMD [ AMD Ryzen 7 5800X ] at 3800 MHz"_s;
    // Missing parts are still printed: an empty brand gives [] and an unknown rate gives 0 MHz.
    QTest::newRow("rate unknown") << OptionalProcessor(processor(u"0x41"_s, QString(), 0))
                                  << u"0x41 [] at 0 MHz"_s;
    QTest::newRow("unidentified") << OptionalProcessor() << u"Unknown"_s;
}

void TestSystemInfo::processorText()
{
    QFETCH(OptionalProcessor, processor);
    QFETCH(QString, text);
    QCOMPARE(ProcessorText(processor), text);
}

// Numbers are grouped by the locale's separator, and the C locale groups nothing.
void TestSystemInfo::memoryText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");

    // The Russian separator is U+00A0, the French one U+202F: both become plain spaces.
    QTest::newRow("Russian no-break space")
        << QLocale(QLocale::Russian, QLocale::Russia) << u"16 384 000 Kb (Page File: 1 048 576 Kb)"_s;
    QTest::newRow("French narrow no-break space")
        << QLocale(QLocale::French, QLocale::France) << u"16 384 000 Kb (Page File: 1 048 576 Kb)"_s;
    QTest::newRow("US commas") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << u"16,384,000 Kb (Page File: 1,048,576 Kb)"_s;
    QTest::newRow("German dots") << QLocale(QLocale::German, QLocale::Germany)
                                 << u"16.384.000 Kb (Page File: 1.048.576 Kb)"_s;
    QTest::newRow("C without separators") << QLocale::c() << u"16384000 Kb (Page File: 1048576 Kb)"_s;
}

// 16384000 Kb plus 1023 bytes is one byte short of another kilobyte, so the printed total must
// stay 16,384,000.
void TestSystemInfo::memoryText()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    // Bytes are cut to whole kilobytes, never rounded up.
    QCOMPARE(MemoryText(16384000 * kKb + 1023, 1048576 * kKb, locale), text);
    // Confirms that the Russian locale really uses U+00A0, so the row exercises the replacement
    // instead of passing with a separator that is already plain.
    if (locale.language() == QLocale::Russian) QVERIFY(locale.groupSeparator().contains(QChar(0xA0)));
}

void TestSystemInfo::systemText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("distribution");
    QTest::addColumn<QString>("text");

    QTest::newRow("Debian") << u"Linux"_s << u"6.1.0-13-amd64"_s << u"Debian GNU/Linux 12 (bookworm)"_s
                            << u"Linux 6.1 (Build 6.1.0-13-amd64: Debian GNU/Linux 12 (bookworm))"_s;
    QTest::newRow("two-digit minor") << u"Linux"_s << u"5.15.90.1-microsoft-standard-WSL2"_s << u"Ubuntu"_s
                                     << u"Linux 5.15 (Build 5.15.90.1-microsoft-standard-WSL2: Ubuntu)"_s;
    QTest::newRow("no distribution") << u"Linux"_s << u"6.1"_s << QString() << u"Linux 6.1 (Build 6.1: )"_s;
    QTest::newRow("release not a version")
        << u"Linux"_s << u"custom"_s << u"X"_s << u"Linux 0.0 (Build custom: X)"_s;
}

void TestSystemInfo::systemText()
{
    QFETCH(QString, name);
    QFETCH(QString, release);
    QFETCH(QString, distribution);
    QFETCH(QString, text);
    QCOMPARE(SystemText({name, release, distribution}), text);
}

void TestSystemInfo::systemInfoTextOf()
{
    // The block reads these global texts, so they are set before the call;
    // systemInfoTextOfThisMachine sets them again for itself.
    VersionText = u"1.2"_s;
    BuildText = u"345"_s;
    const QString text = SystemInfoTextOf(
        processor(u"GenuineIntel"_s, u"Intel(R) Core(TM) i5"_s, 1600),
        SystemInfo::Memory{8 * 1024 * 1024 * kKb, 2 * 1024 * 1024 * kKb},
        SystemInfo::OperatingSystem{u"Linux"_s, u"6.1.0-13-amd64"_s, u"Debian GNU/Linux 12 (bookworm)"_s},
        QLocale(QLocale::English, QLocale::UnitedStates));
    // 8 * 1024 * 1024 Kb prints as 8,388,608 in the US locale; every line ends in CR LF, with two
    // empty lines before the block and one after it.
    QCOMPARE(text, u"\r\n"
                   u"\r\n"
                   u"== Application Info ===========\r\n"
                   u"Pelora 1.2\r\n"
                   u"Build: 345\r\n"
                   u"== System Info ================\r\n"
                   u"CPU: GenuineIntel [Intel(R) Core(TM) i5] at 1600 MHz\r\n"
                   u"Memory: 8,388,608 Kb (Page File: 2,097,152 Kb)\r\n"
                   u"OS: Linux 6.1 (Build 6.1.0-13-amd64: Debian GNU/Linux 12 (bookworm))\r\n"
                   u"===============================\r\n"
                   u"\r\n"_s);
}

// The block is empty unless both memory and the operating system are known, while a missing
// processor only prints "Unknown".
void TestSystemInfo::systemInfoTextNeedsMemoryAndSystem()
{
    const SystemInfo::OperatingSystem system{u"Linux"_s, u"6.1"_s, QString()};
    const SystemInfo::Memory memory{kKb, kKb};
    const QLocale locale = QLocale::c();
    QCOMPARE(SystemInfoTextOf(std::nullopt, std::nullopt, system, locale), QString());
    QCOMPARE(SystemInfoTextOf(std::nullopt, memory, std::nullopt, locale), QString());
    QVERIFY(SystemInfoTextOf(std::nullopt, memory, system, locale).contains(u"\r\nCPU: Unknown\r\n"_s));
}

void TestSystemInfo::systemInfoTextOfThisMachine()
{
    // The build version is expected to have at least four dot-separated fields: the first two form
    // the version and the fourth is the build.
    const QStringList fields = QString::fromLatin1(PELORA_VERSION).split(u'.');
    VersionText = fields.at(0) + u'.' + fields.at(1);
    BuildText = fields.at(3);
    const QStringList lines = SystemInfoText().split(u"\r\n"_s);
    QCOMPARE(lines.size(), 12); // eleven lines, each ended by CR LF
    QCOMPARE(lines.at(0), QString());
    QCOMPARE(lines.at(1), QString());
    QCOMPARE(lines.at(2), u"== Application Info ==========="_s);
    QCOMPARE(lines.at(3), u"Pelora "_s + VersionText);
    QCOMPARE(lines.at(4), u"Build: "_s + BuildText);
    QCOMPARE(lines.at(5), u"== System Info ================"_s);
    // Real data is only checked for shape: either Unknown or a non-blank vendor, a bracketed brand
    // and a whole rate.
    const QRegularExpression cpu(u"^CPU: (Unknown|\\S.* \\[.*\\] at \\d+ MHz)$"_s);
    QVERIFY2(cpu.match(lines.at(6)).hasMatch(), qPrintable(lines.at(6)));
    // No double spaces may survive on real data, which checks that blank runs are collapsed.
    QVERIFY2(!lines.at(6).contains(u"  "_s), qPrintable(lines.at(6)));
    // The separator class accepts the spaces, commas, dots and apostrophes used by common locales.
    // Total memory must start with a non-zero digit, while the page file may be 0.
    const QRegularExpression memory(
        u"^Memory: [1-9][0-9 ,.'\u2019]* Kb \\(Page File: [0-9][0-9 ,.'\u2019]* Kb\\)$"_s);
    QVERIFY2(memory.match(lines.at(7)).hasMatch(), qPrintable(lines.at(7)));
    // The line must begin "OS: Linux", so this test expects to run on Linux.
    const QRegularExpression system(u"^OS: Linux \\d+\\.\\d+ \\(Build \\d+\\.\\d+\\S*: .*\\)$"_s);
    QVERIFY2(system.match(lines.at(8)).hasMatch(), qPrintable(lines.at(8)));
    QCOMPARE(lines.at(9), u"==============================="_s);
    QCOMPARE(lines.at(10), QString());
    QCOMPARE(lines.at(11), QString());
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSystemInfo)
#include "testSystemInfo.moc"
