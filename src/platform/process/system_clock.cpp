#include "platform/process/system_clock.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace kudo {
namespace {

std::tm Local(std::time_t time) {
  std::tm t{};
#if defined(_WIN32)
  if (localtime_s(&t, &time) != 0) t = std::tm{};
#else
  if (localtime_r(&time, &t) == nullptr) t = std::tm{};
#endif
  return t;
}

std::string Format(const char* format, int a, int b, int c) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// Reads the system clock afresh on every call, in the local time zone, so
// that a changed clock (or a faked one) is always what the run sees.
class SystemClock final : public Clock {
 public:
  SystemClock() { tzset(); }

  std::string Today() override { return LocalDateText(std::time(nullptr)); }

  // The run log asks for the time once a line, many times a second: the
  // text is converted again only when the clock shows another second.
  std::string TimeOfDay() override {
    const std::time_t now = std::time(nullptr);
    if (timeText_.empty() || now != timeSecond_) {
      timeText_ = LocalTimeText(now);
      timeSecond_ = now;
    }
    return timeText_;
  }

 private:
  std::time_t timeSecond_ = 0;
  std::string timeText_;
};

}  // namespace

std::string LocalDateText(std::time_t time) {
  const std::tm t = Local(time);
  return Format("%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
}

std::string LocalTimeText(std::time_t time) {
  const std::tm t = Local(time);
  return Format("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace kudo
