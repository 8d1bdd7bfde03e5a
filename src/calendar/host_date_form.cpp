/*
 * Checks a date in stages: length, digits, month, then the day against the month's length. An
 * early return leaves `valid` false, and `why` is filled in only once the digits have passed.
 */
#include "calendar/host_date_form.h"

namespace kudo {

namespace {

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The caller must have checked that these positions hold digits; nothing is tested here.
int Digits(std::string_view text, std::size_t at, std::size_t width) {
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

HostDateCheck CheckHostDate(std::string_view text) {
  HostDateCheck check;
  if (text.size() != 10) return check;
  for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (!IsDigit(text[i])) return check;
  }
  const int month = Digits(text, 0, 2);
  const int day = Digits(text, 3, 2);
  const int year = Digits(text, 6, 4);
  if (month < 1 || month > 12) {
    check.why = "there is no month " + std::string(text.substr(0, 2));
    return check;
  }
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The table gives February 29 days, cut to 28 when 4 does not divide the year.
  const int days = month == 2 && year % 4 != 0 ? 28 : kDays[month - 1];
  if (day < 1) {
    check.why = "there is no day 00";
    return check;
  }
  if (day > days) {
    // Only February names its year, since its length depends on it: 06-31-1996 gives "June has 30
    // days".
    check.why = std::string(kMonthNames[month - 1]) + (month == 2 ? " " + std::string(text.substr(6, 4)) : "") +
                " has " + std::to_string(days) + " days";
    return check;
  }
  check.valid = true;
  return check;
}

}  // namespace kudo
