#include "calendar/host_date_form.h"

#include <gtest/gtest.h>

namespace kudo {
namespace {

// Only the positions are read; February follows the program's own
// calendar, in which every year divisible by 4 is a leap year (so that a
// contest may end on a day the run's yesterday can reach).
TEST(HostDateForm, PositionsAndTheDaysOfEachMonth) {
  const struct {
    const char* text;
    bool valid;
    const char* why;
  } cases[] = {
      {"12-31-1996", true, ""},     {"12/31/1996", true, ""},        {"12x31y1996", true, ""},
      {"02-29-1996", true, ""},     {"02-29-1900", true, ""},        {"01-01-0000", true, ""},
      {"1996-12-31", false, ""},    {"12-31-96", false, ""},         {"12-31-1996 ", false, ""},
      {"", false, ""},              {"+1-31-1996", false, ""},       {"12-3 -1996", false, ""},
      {"13-01-1996", false, "there is no month 13"},
      {"00-01-1996", false, "there is no month 00"},
      {"06-00-1996", false, "there is no day 00"},
      {"06-31-1996", false, "June has 30 days"},
      {"02-29-1997", false, "February 1997 has 28 days"},
      {"02-30-2000", false, "February 2000 has 29 days"},
  };
  for (const auto& c : cases) {
    const HostDateCheck check = CheckHostDate(c.text);
    EXPECT_EQ(check.valid, c.valid) << c.text;
    EXPECT_EQ(check.why, c.why) << c.text;
  }
}

}  // namespace
}  // namespace kudo
