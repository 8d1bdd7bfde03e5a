/*
 * Walks the calendar one day at a time between two host dates. Both texts are parsed into Day
 * values, the earlier one is stepped forward with month and year carries, and each new date is
 * formatted and handed to the visitor until the last date is reached or the visitor returns false.
 */
#include "calendar/day_range.h"

#include <cstdio>

namespace kudo {

namespace {

struct Day {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Days up to 31 pass for any month, so 02-31-1996 is accepted; the first step from it gives
// 03-01-1996.
bool Parse(std::string_view text, Day* d) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  int values[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 3, 6};
  const std::size_t lengths[3] = {2, 2, 4};
  for (int k = 0; k < 3; ++k) {
    for (std::size_t i = starts[k]; i < starts[k] + lengths[k]; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      values[k] = values[k] * 10 + (text[i] - '0');
    }
  }
  *d = Day{values[2], values[0], values[1]};
  return d->month >= 1 && d->month <= 12 && d->day >= 1 && d->day <= 31;
}

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
}

// Orders dates as plain numbers: 06-15-1996 becomes 19960615.
long Key(const Day& d) { return (static_cast<long>(d.year) * 100 + d.month) * 100 + d.day; }

std::string Text(const Day& d) {
  char text[40];  // room for any int, so that no text is cut
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", d.month, d.day, d.year);
  return text;
}

}  // namespace

void ForEachDayAfter(std::string_view after, std::string_view through,
                     const std::function<bool(const std::string&)>& visit) {
  Day d;
  Day last;
  if (!Parse(after, &d) || !Parse(through, &last) || d.year > 9999) return;
  while (Key(d) < Key(last)) {
    if (++d.day > DaysIn(d.year, d.month)) {
      d.day = 1;
      if (++d.month > 12) {
        d.month = 1;
        ++d.year;
      }
    }
    if (!visit(Text(d))) return;
  }
}

}  // namespace kudo
