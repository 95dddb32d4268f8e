/*
 * Gathers processor, memory, operating-system and language facts on Linux from /proc, /sys,
 * sysinfo, uname and os-release, each query answering nullopt or empty when its source fails. The
 * text parsers for cpuinfo and os-release take the text itself, so they work on any given text
 * without reading files. processor adds a frequency from cpufreq when cpuinfo has none.
 */
#include "platform/platformSystemInfo.h"

#include <QFile>
#include <QList>

#include <cmath>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // /proc files report no size; read what comes.
    return file.readAll();
}

// An os-release value: in double or single quotes with backslash escapes, or bare.
QString unquotedShellValue(const QByteArray& raw)
{
    const QString value = QString::fromUtf8(raw).trimmed();
    // Only a value between matching quotes is unquoted; 'x" or a lone quote comes back unchanged.
    if (value.size() < 2 || (value.front() != u'"' && value.front() != u'\'') ||
        value.back() != value.front())
        return value;
    QString result;
    const QStringView inner = QStringView(value).mid(1, value.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // A backslash is dropped and the character after it kept, so \" gives "; a final backslash
        // with nothing after it is kept.
        if (inner.at(i) == u'\\' && i + 1 < inner.size()) ++i;
        result += inner.at(i);
    }
    return result;
}

} // namespace

namespace SystemInfo {

std::optional<Processor> processorFromCpuInfo(const QByteArray& text)
{
    QString vendor;
    QString implementer;
    QString modelName;
    QString processorName;
    QString cpuModel;
    QString rate;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        // Blank lines before any name field are skipped; a frequency alone does not end the block.
        if (line.isEmpty()) {
            // The end of the first processor's block.
            if (!vendor.isEmpty() || !implementer.isEmpty() || !modelName.isEmpty() ||
                !processorName.isEmpty() || !cpuModel.isEmpty())
                break;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray key = line.left(colon).trimmed();
        const QString value = QString::fromUtf8(line.mid(colon + 1).trimmed());
        auto takeFirst = [&value](QString& field) {
            if (field.isEmpty()) field = value;
        };
        if (key == "vendor_id")
            takeFirst(vendor);
        else if (key == "CPU implementer")
            takeFirst(implementer);
        else if (key == "model name")
            takeFirst(modelName);
        else if (key == "Processor")
            takeFirst(processorName);
        else if (key == "cpu model")
            takeFirst(cpuModel);
        else if (key == "cpu MHz")
            takeFirst(rate);
    }
    Processor result;
    // vendor_id wins over CPU implementer; the brand is model name, then Processor, then cpu
    // model.
    result.vendor = !vendor.isEmpty() ? vendor : implementer;
    result.brand = !modelName.isEmpty() ? modelName : !processorName.isEmpty() ? processorName : cpuModel;
    // Without vendor and brand the answer is nullopt even when cpu MHz was found.
    if (result.vendor.isEmpty() && result.brand.isEmpty()) return std::nullopt;
    bool ok = false;
    const double mhz = rate.toDouble(&ok);
    // Rounds to the nearest MHz, 2399.6 giving 2400; a missing, zero or non-finite rate leaves mhz
    // untouched.
    if (ok && mhz > 0 && std::isfinite(mhz)) result.mhz = std::llround(mhz);
    return result;
}

std::optional<Processor> processor()
{
    auto result = processorFromCpuInfo(readSmallFile(u"/proc/cpuinfo"_s));
    if (result && result->mhz == 0) {
        bool ok = false;
        const qint64 khz = readSmallFile(u"/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"_s)
                               .trimmed()
                               .toLongLong(&ok);
        // kHz to MHz rounding half up: 2399500 gives 2400, 2399499 gives 2399.
        if (ok && khz > 0) result->mhz = (khz + 500) / 1000;
    }
    return result;
}

std::optional<Memory> memory()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return std::nullopt;
    // A zero unit counts as 1; the casts widen before multiplying so large totals are not cut.
    const quint64 unit = info.mem_unit ? info.mem_unit : 1;
    return Memory{static_cast<quint64>(info.totalram) * unit, static_cast<quint64>(info.totalswap) * unit};
}

QString distributionFromOsRelease(const QByteArray& text)
{
    QString pretty;
    QString name;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        // PRETTY_NAME wins over NAME; a key repeated later overwrites the earlier value.
        if (line.startsWith("PRETTY_NAME="))
            pretty = unquotedShellValue(line.mid(12));
        else if (line.startsWith("NAME="))
            name = unquotedShellValue(line.mid(5));
    }
    return !pretty.isEmpty() ? pretty : name;
}

std::optional<OperatingSystem> operatingSystem()
{
    utsname names{};
    if (uname(&names) != 0) return std::nullopt;
    OperatingSystem result;
    result.name = QString::fromUtf8(names.sysname);
    result.release = QString::fromUtf8(names.release);
    QByteArray osRelease = readSmallFile(u"/etc/os-release"_s);
    // The /usr/lib file is read only when the /etc one is missing or empty; with both absent the
    // distribution is empty.
    if (osRelease.isEmpty()) osRelease = readSmallFile(u"/usr/lib/os-release"_s);
    result.distribution = distributionFromOsRelease(osRelease);
    return result;
}

QString languageName(const QLocale& locale)
{
    const QLocale::Language language = locale.language();
    // The C locale and AnyLanguage give an empty name; other names are cut to 18 characters.
    if (language == QLocale::C || language == QLocale::AnyLanguage) return {};
    return QLocale::languageToString(language).left(18);
}

QString languageName()
{
    return languageName(QLocale::system());
}

} // namespace SystemInfo
