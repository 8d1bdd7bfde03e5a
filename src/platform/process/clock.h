#pragma once

#include <string>

namespace kudo {

// The system clock, in local time.
class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date as MM-DD-YYYY.
  virtual std::string Today() = 0;
  // The time of day as HH:MM:SS, 24-hour, two digits each.
  virtual std::string TimeOfDay() = 0;
};

}  // namespace kudo
