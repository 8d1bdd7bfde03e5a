#include "calendar/date_strings.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/error_numbers.h"
#include "kernel/leading_number.h"
#include "kernel/real_arithmetic.h"

namespace kudo {
namespace {

// Characters `position` (from 1) to position + length - 1 of a text, as far
// as they exist.
std::string_view Piece(std::string_view text, std::size_t position, std::size_t length) {
  if (position > text.size()) return {};
  return text.substr(position - 1, length);
}

// Writes `piece` over the text from `position` (from 1), only where the
// text has characters: a short text keeps its length.
void Place(std::string& text, std::size_t position, std::string_view piece) {
  for (std::size_t k = 0; k < piece.size() && position - 1 + k < text.size(); ++k) {
    text[position - 1 + k] = piece[k];
  }
}

// A number from 0 to 99 as two digits with a leading zero.
std::string TwoDigits(int value) {
  const char text[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  return std::string(text, 2);
}

constexpr const char* kMonthNames[13] = {"",     "Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                         "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};

}  // namespace

std::string DateKey(std::string_view hostDate) {
  std::string key;
  key.reserve(8);
  key += Piece(hostDate, 7, 4);
  key += Piece(hostDate, 1, 2);
  key += Piece(hostDate, 4, 2);
  return key;
}

double DateKeyValue(std::string_view key) { return LeadingNumber(key); }

std::string YesterdayOf(std::string_view hostDate) {
  std::string date(hostDate);

  // Two characters give a day from -9 to 99; the new day is -10 to 98. A
  // day below 1 is always replaced below when the month is a real one, so a
  // negative day is written as 00.
  const double day = LeadingNumber(Piece(date, 4, 2)) - 1;
  const int dayShown = day < 0 ? 0 : static_cast<int>(day);
  Place(date, 4, TwoDigits(dayShown));
  if (day >= 1) return date;

  const double month = LeadingNumber(Piece(date, 1, 2));
  const double year = LeadingNumber(Piece(date, 7, 4));
  if (month == 1) {
    Place(date, 1, "12");
    Place(date, 4, "31");
    // The year has four characters; a year before it that needs more (an
    // exponent, or -1000) leaves the year as it stands.
    if (std::fabs(year - 1) < 10000) {
      char text[16];
      const int length = std::snprintf(text, sizeof text, "%04.0f", year - 1);
      if (length == 4) Place(date, 7, text);
    }
    return date;
  }

  int lastDay = 0;
  if (month == 2 || month == 4 || month == 6 || month == 8 || month == 9 || month == 11) {
    lastDay = 31;
  } else if (month == 5 || month == 7 || month == 10 || month == 12) {
    lastDay = 30;
  } else if (month == 3) {
    lastDay = std::fmod(year, 4.0) == 0.0 ? 29 : 28;
  } else {
    return date;  // not a month: only the day has changed
  }
  Place(date, 1, TwoDigits(static_cast<int>(month) - 1));
  Place(date, 4, TwoDigits(lastDay));
  return date;
}

int LongDate(std::string_view hostDate, std::string* longDate) {
  std::int32_t month = 0;
  if (RoundToInt32(LeadingNumber(Piece(hostDate, 1, 2)), &month) != kNoError || month < 0 ||
      month > 12) {
    return kSubscriptOutOfRange;
  }
  std::string text = kMonthNames[month];
  text += Piece(hostDate, 4, 2);
  text += ", ";
  text += Piece(hostDate, 7, 4);
  *longDate = std::move(text);
  return kNoError;
}

}  // namespace kudo
