#include "platform/system_clock.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace kudo {
namespace {

// Reads the system clock afresh on every call, in the local time zone, so
// that a changed clock (or a faked one) is always what the run sees.
class SystemClock final : public Clock {
 public:
  SystemClock() { tzset(); }

  std::string Today() override {
    const std::tm t = Now();
    return Format("%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  }

  std::string TimeOfDay() override {
    const std::tm t = Now();
    return Format("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  }

 private:
  static std::tm Now() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (localtime_r(&now, &t) == nullptr) t = std::tm{};
    return t;
  }

  static std::string Format(const char* format, int a, int b, int c) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
  }
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace kudo
