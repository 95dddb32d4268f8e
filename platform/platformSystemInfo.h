#pragma once
// What the system tells about itself for the log's system-information block: processor, memory,
// operating system and the user's language.

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>

namespace SystemInfo {

struct Processor {
    QString vendor; // "GenuineIntel"
    QString brand;  // "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz"
    qint64 mhz = 0; // clock rate; 0 when not reported
};

struct Memory {
    quint64 physicalBytes = 0;
    quint64 swapBytes = 0; // the page file's counterpart
};

struct OperatingSystem {
    QString name;         // kernel name, "Linux"
    QString release;      // kernel release, "6.1.0-13-amd64"
    QString distribution; // PRETTY_NAME of os-release, "Debian GNU/Linux 12 (bookworm)"; may be empty
};

// From /proc/cpuinfo, the clock rate falling back on cpufreq; nothing when unidentified.
std::optional<Processor> processor();
// From sysinfo(); nothing when it fails.
std::optional<Memory> memory();
// From uname() and /etc/os-release (or /usr/lib/os-release); nothing when uname() fails.
std::optional<OperatingSystem> operatingSystem();

// The first processor of a /proc/cpuinfo text: vendor from "vendor_id" (else "CPU implementer"),
// brand from "model name" (else "Processor", else "cpu model"), the rate from "cpu MHz", rounded.
// Nothing when neither a vendor nor a brand is found.
std::optional<Processor> processorFromCpuInfo(const QByteArray& text);
// PRETTY_NAME of an os-release text, else NAME, unquoted; empty when neither is there.
QString distributionFromOsRelease(const QByteArray& text);

// The English name of the locale's language, at most 18 characters; empty for the C locale,
// which names no language.
QString languageName(const QLocale& locale);
QString languageName(); // of the user's locale

} // namespace SystemInfo
