#include "platform/process/system_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

namespace kudo {
namespace {

#if defined(_WIN32)
// The C library of Windows reads TZ in the same "EST5" form; it sets it
// with _putenv_s, where an empty value removes the variable.
void localtime_r(const std::time_t* time, std::tm* t) { localtime_s(t, time); }
void setenv(const char* name, const char* value, int) { _putenv_s(name, value); }
void unsetenv(const char* name) { _putenv_s(name, ""); }
#endif

std::string LocalNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[32];
  std::strftime(text, sizeof text, format, &t);
  return text;
}

TEST(SystemClockTest, GivesTheLocalDateAndTimeInHostForm) {
  auto clock = MakeSystemClock();
  // Read both sides twice so that a change of second or day between them
  // cannot fail the test.
  std::string today, time, expectedToday, expectedTime;
  for (int attempt = 0; attempt < 3; ++attempt) {
    expectedToday = LocalNow("%m-%d-%Y");
    expectedTime = LocalNow("%H:%M:%S");
    today = clock->Today();
    time = clock->TimeOfDay();
    if (today == expectedToday && time == expectedTime) break;
  }
  EXPECT_TRUE(std::regex_match(today, std::regex("[01][0-9]-[0-3][0-9]-[0-9]{4}"))) << today;
  EXPECT_TRUE(std::regex_match(time, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"))) << time;
  EXPECT_EQ(today, expectedToday);
  EXPECT_EQ(time, expectedTime);
}

// The time text follows the clock from second to second, however often it
// is asked for.
TEST(SystemClockTest, TimeOfDayFollowsTheClockAcrossSeconds) {
  auto clock = MakeSystemClock();
  const std::string first = clock->TimeOfDay();
  std::string time = first;
  const std::time_t deadline = std::time(nullptr) + 3;
  while (time == first && std::time(nullptr) <= deadline) {
    const std::string before = LocalNow("%H:%M:%S");
    time = clock->TimeOfDay();
    const std::string after = LocalNow("%H:%M:%S");
    if (time != before && time != after) {
      FAIL() << time << " is neither " << before << " nor " << after;
    }
  }
  EXPECT_NE(time, first);
}

// Sets TZ for the lifetime of the object, and gives back the one before.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// A 32-bit time_t ends at 2038-01-19 03:14:07 UTC; the clock must read on
// beyond it on every machine, 32-bit ones included.
static_assert(sizeof(std::time_t) >= 8, "time_t must be 64-bit (_TIME_BITS=64 on 32-bit glibc)");

TEST(SystemClockTest, ConvertsTimesOnBothSidesOf2038AndBeyond) {
  struct Case {
    const char* zone;
    std::time_t time;
    const char* date;
    const char* timeOfDay;
  };
  const Case cases[] = {
      {"UTC0", 0, "01-01-1970", "00:00:00"},
      {"UTC0", 825667200, "03-01-1996", "08:00:00"},
      {"UTC0", 2147483647, "01-19-2038", "03:14:07"},
      {"UTC0", 2147483648, "01-19-2038", "03:14:08"},
      {"UTC0", 2147483647 + 86400LL, "01-20-2038", "03:14:07"},
      {"UTC0", 2214131696, "02-29-2040", "12:34:56"},
      {"UTC0", 4102444799, "12-31-2099", "23:59:59"},
      {"UTC0", 4102444800, "01-01-2100", "00:00:00"},
      {"UTC0", 4294967296, "02-07-2106", "06:28:16"},
      // West of Greenwich the first second past the 32-bit end is still
      // the day before.
      {"EST5", 2147483648, "01-18-2038", "22:14:08"},
      {"EST5", 4102444800, "12-31-2099", "19:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(static_cast<long long>(c.time)));
    const ScopedTimeZone zone(c.zone);
    EXPECT_EQ(LocalDateText(c.time), c.date);
    EXPECT_EQ(LocalTimeText(c.time), c.timeOfDay);
  }
}

}  // namespace
}  // namespace kudo
