#include "platform/system_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

namespace kudo {
namespace {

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

}  // namespace
}  // namespace kudo
