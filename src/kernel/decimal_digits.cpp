#include "kernel/decimal_digits.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kudo {

namespace {

int DigitCount(int significantDigits) {
  return significantDigits < 1 ? 1 : significantDigits > 17 ? 17 : significantDigits;
}

}  // namespace

bool TakeShortDecimalDigits(double value, int significantDigits, SignificantDigits* digits) {
  // A decimal of at most 15 significant digits comes back from its nearest
  // double when that is rounded to 15 digits (or to any count the decimal
  // fits in): doubles lie closer together than such decimals do.
  const int count = DigitCount(significantDigits);
  if (count > 15) return false;
  const double magnitude = std::fabs(value);
  if (!(magnitude < 1e11)) return false;  // NaN too
  // The candidate decimal is m / 10^4, with m below 10^15 and so exact; the
  // division gives the double nearest to it, which must be the value.
  const double scaled = std::nearbyint(magnitude * 1e4);
  if (scaled / 1e4 != magnitude) return false;
  std::uint64_t m = static_cast<std::uint64_t>(scaled);

  SignificantDigits result{};
  result.count = count;
  if (m == 0) {
    for (int k = 0; k < count; ++k) result.digits[k] = '0';
    result.exponent = 0;
    *digits = result;
    return true;
  }
  char low[16];  // m's digits, lowest first
  int n = 0;
  for (; m != 0; m /= 10) low[n++] = static_cast<char>('0' + m % 10);
  int zeros = 0;
  while (low[zeros] == '0') ++zeros;
  if (n - zeros > count) return false;
  for (int k = 0; k < count; ++k) result.digits[k] = k < n ? low[n - 1 - k] : '0';
  result.exponent = n - 1 - 4;
  *digits = result;
  return true;
}

SignificantDigits PrintedSignificantDigits(double value, int significantDigits) {
  SignificantDigits result{};
  result.count = DigitCount(significantDigits);
  // glibc's "%e" rounds the exact binary value correctly to the requested
  // number of digits: "d.ddde+XX".
  char text[48];
  std::snprintf(text, sizeof text, "%.*e", result.count - 1, std::fabs(value));
  const char* p = text;
  int n = 0;
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && n < result.count) result.digits[n++] = *p;
  }
  while (n < result.count) result.digits[n++] = '0';  // not finite
  if (*p == 'e') {
    ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int exponent = 0;
    for (; *p >= '0' && *p <= '9'; ++p) exponent = exponent * 10 + (*p - '0');
    result.exponent = negative ? -exponent : exponent;
  }
  return result;
}

SignificantDigits TakeSignificantDigits(double value, int significantDigits) {
  SignificantDigits result;
  if (TakeShortDecimalDigits(value, significantDigits, &result)) return result;
  return PrintedSignificantDigits(value, significantDigits);
}

std::string FixedDecimal(double value, int significantDigits, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return "inf";
  if (decimals < 0) decimals = 0;
  const SignificantDigits s = TakeSignificantDigits(value, significantDigits);

  // One character per decimal place from max(exponent, 0) down to
  // -decimals, behind a slot for a carry out of the top place. Place p sits
  // at index top + 1 - p.
  const int top = s.exponent > 0 ? s.exponent : 0;
  std::string out(static_cast<std::size_t>(top + decimals + 2), '0');
  for (int k = 0; k < s.count; ++k) {
    const int place = s.exponent - k;
    if (place >= -decimals) out[static_cast<std::size_t>(top + 1 - place)] = s.digits[k];
  }

  // Half away from zero on the decimal digits: only the first digit dropped
  // decides. When every digit lies below that place it is an implied 0.
  const int kept = s.exponent + decimals + 1;
  if (kept >= 0 && kept < s.count && s.digits[kept] >= '5') {
    std::size_t i = out.size();
    while (i-- > 0) {
      if (out[i] == '9') {
        out[i] = '0';
      } else {
        ++out[i];
        break;
      }
    }
  }

  if (out[0] == '0') out.erase(0, 1);
  if (decimals > 0) out.insert(out.size() - static_cast<std::size_t>(decimals), 1, '.');
  return out;
}

std::string GroupThousands(const std::string& digits) {
  std::size_t start = 0;
  // A leading sign is kept in front; the integer digits run up to the point.
  while (start < digits.size() && digits[start] != '.' &&
         (digits[start] < '0' || digits[start] > '9')) {
    ++start;
  }
  std::size_t end = start;
  while (end < digits.size() && digits[end] >= '0' && digits[end] <= '9') ++end;

  std::string out;
  out.reserve(digits.size() + (end - start) / 3);
  out.append(digits, 0, start);
  for (std::size_t i = start; i < end; ++i) {
    if (i > start && (end - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  out.append(digits, end, std::string::npos);
  return out;
}

}  // namespace kudo
