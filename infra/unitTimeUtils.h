#pragma once
// Between the program's local date-time values and Unix seconds, and the local offset from UTC.

#include "platform/platformDateTime.h"

// The local time's offset from UTC now (Clock::Now()), as a fraction of a day, positive east of
// Greenwich, daylight saving included. Raises EPeloraError when the time zone cannot tell.
double UtcOffset();

// Whole seconds (truncated) from 1970-01-01 00:00 UTC to the moment the local time stands for,
// converted with the offset in force at that moment. Raises EPeloraError like UtcOffset.
qint64 DateTimeToUnixSeconds(TDateTime time);
// seconds / 86400 days after 1970-01-01 00:00, as a local value without any zone conversion.
TDateTime UnixSecondsToDateTime(qint64 seconds);
