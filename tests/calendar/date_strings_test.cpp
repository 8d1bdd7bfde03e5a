#include "calendar/date_strings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error_numbers.h"

namespace kudo {
namespace {

TEST(DateKey, YearMonthDayByPosition) {
  const struct {
    const char* date;
    const char* key;
    double value;
  } cases[] = {
      {"12-31-1995", "19951231", 19951231},
      {"01-01-1996", "19960101", 19960101},
      {"06-30-96", "960630", 960630},  // a two-digit year gives a smaller key
      {"", "", 0},
      {"12-3", "123", 123},
      {"12", "12", 12},
      {"ab-cd-efgh", "efghabcd", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateKey(c.date), c.key) << c.date;
    EXPECT_EQ(DateKeyValue(DateKey(c.date)), c.value) << c.date;
  }
  EXPECT_GT(DateKeyValue(DateKey("01-01-1996")), DateKeyValue(DateKey("12-31-1995")));
  // A key that is not all digits is worth its leading number.
  EXPECT_EQ(DateKeyValue("1996 101"), 1996);
  EXPECT_EQ(DateKeyValue("1996-1-0"), 1996);
}

TEST(YesterdayOf, StepsBackOneDay) {
  const struct {
    const char* date;
    const char* yesterday;
  } cases[] = {
      {"03-15-1996", "03-14-1996"},
      {"03-10-1996", "03-09-1996"},
      {"03-02-1996", "03-01-1996"},
      {"01-01-1996", "12-31-1995"},
      {"02-01-1996", "01-31-1996"},
      {"03-01-1996", "02-29-1996"},
      {"03-01-1995", "02-28-1995"},
      {"03-01-1900", "02-29-1900"},  // divisible by 4 alone
      {"03-01-2000", "02-29-2000"},
      {"04-01-1996", "03-31-1996"},
      {"05-01-1996", "04-30-1996"},
      {"06-01-1996", "05-31-1996"},
      {"07-01-1996", "06-30-1996"},
      {"08-01-1996", "07-31-1996"},
      {"09-01-1996", "08-31-1996"},
      {"10-01-1996", "09-30-1996"},
      {"11-01-1996", "10-31-1996"},
      {"12-01-1996", "11-30-1996"},
      {"12-31-1999", "12-30-1999"},
      {"01-01-2000", "12-31-1999"},
      {"01-01-0001", "12-31-0000"},
      {"05/01/1996", "04/30/1996"},  // the separators are kept
  };
  for (const auto& c : cases) EXPECT_EQ(YesterdayOf(c.date), c.yesterday) << c.date;
}

// Not host dates: cut up by position, never longer than the input, and
// nothing read or written beyond its end.
TEST(YesterdayOf, MalformedTextsKeepTheirLength) {
  const struct {
    const char* date;
    const char* yesterday;
  } cases[] = {
      {"", ""},
      {"0", "0"},
      {"03-1", "02-2"},
      {"03-01", "02-29"},
      {"01-01-96", "12-31-00"},  // the four-digit year 0095 is cut to two
      {"13-01-1996", "13-00-1996"},  // no such month: only the day changes
      {"00-01-1996", "00-00-1996"},
      {"xx-yy-zzzz", "xx-00-zzzz"},
      {"03-00-1996", "02-29-1996"},
      {"01-01-9e99", "12-31-9e99"},
      {"01-01--999xx", "12-31--999xx"},  // -1000 needs five characters
  };
  for (const auto& c : cases) EXPECT_EQ(YesterdayOf(c.date), c.yesterday) << c.date;
}

TEST(LongDate, MonthNameDayAndYear) {
  const struct {
    const char* date;
    int error;
    const char* longDate;
  } cases[] = {
      {"02-05-1996", kNoError, "Feb 05, 1996"},
      {"12-31-1995", kNoError, "Dec 31, 1995"},
      {"01-01-2000", kNoError, "Jan 01, 2000"},
      {"00-01-1996", kNoError, "01, 1996"},  // month 0 is the empty entry
      {"xx-01-1996", kNoError, "01, 1996"},
      {" 9-01-1996", kNoError, "Sep 01, 1996"},
      {".5-01-1996", kNoError, "01, 1996"},  // a half goes to the even month 0
      {"02-05", kNoError, "Feb 05, "},
      {"", kNoError, ", "},
      {"13-01-1996", kSubscriptOutOfRange, "unchanged"},
      {"-1-01-1996", kSubscriptOutOfRange, "unchanged"},
      {"99-01-1996", kSubscriptOutOfRange, "unchanged"},
  };
  for (const auto& c : cases) {
    std::string longDate = "unchanged";
    EXPECT_EQ(LongDate(c.date, &longDate), c.error) << c.date;
    EXPECT_EQ(longDate, c.longDate) << c.date;
  }
  std::string longDate;
  ASSERT_EQ(LongDate("02-05-1996", &longDate), kNoError);
  EXPECT_EQ(longDate.size(), 12u);
}

}  // namespace
}  // namespace kudo
