#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "platform/process/clock.h"

namespace kudo {

// The system clock in local time, through the standard library.
std::unique_ptr<Clock> MakeSystemClock();

// The conversions the system clock uses: `time` in the local time zone (as
// TZ and the last tzset() left it) as MM-DD-YYYY and as HH:MM:SS. A time the
// C library cannot convert gives "01-00-1900" and "00:00:00".
std::string LocalDateText(std::time_t time);
std::string LocalTimeText(std::time_t time);

}  // namespace kudo
