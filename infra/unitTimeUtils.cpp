#include "infra/unitTimeUtils.h"

#include "platform/platformError.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kSecsPerDay = 86400.0;

// Seconds east of UTC in force at a local wall-clock time.
int offsetSecondsAt(TDateTime time)
{
    const QDateTime local = DateTime::ToQDateTime(time);
    if (local.isValid())
        return local.offsetFromUtc();
    // A wall time skipped by a clock change has no offset of its own: take the one in force at
    // the moment that reads the same in UTC.
    const QDateTime moment = QDateTime(local.date(), local.time(), Qt::UTC).toLocalTime();
    if (!moment.isValid())
        throw EPeloraError(u"Failed attempting to retrieve time zone information."_s);
    return moment.offsetFromUtc();
}

} // namespace

double UtcOffset()
{
    return offsetSecondsAt(Clock::Now()) / kSecsPerDay;
}

qint64 DateTimeToUnixSeconds(TDateTime time)
{
    const qint64 offsetMSecs = qint64(offsetSecondsAt(time)) * 1000;
    // Whole milliseconds first, so a value meant as 12:00:00 does not truncate to 11:59:59.
    const qint64 localMSecs = std::llround((time - DateTime::kUnixEpochDay) * DateTime::kMSecsPerDay);
    return (localMSecs - offsetMSecs) / 1000;
}

TDateTime UnixSecondsToDateTime(qint64 seconds)
{
    return DateTime::kUnixEpochDay + seconds / kSecsPerDay;
}
