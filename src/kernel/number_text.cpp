#include "kernel/number_text.h"

#include <cmath>

#include "kernel/decimal_digits.h"

namespace kudo {
namespace {

// A real in its number text. The value is taken with `significantDigits`
// digits and trailing zeros are dropped. It is written in plain form when
// that needs no more digits than the significant ones, counting the zeros
// between the point and the first digit of a fraction: up to 9999999 and
// down to .0000001 for a single. Otherwise it takes the exponent form: one
// digit, the point and the remaining digits when there are any, "E", the
// exponent's sign and at least two exponent digits (1E+07, 1.5E-08). The
// exponent form is the one the number reader takes back.
std::string RealText(double value, int significantDigits) {
  char text[64];
  int n = 0;
  text[n++] = value < 0 ? '-' : ' ';
  if (!std::isfinite(value)) {
    const char* word = std::isnan(value) ? "nan" : "inf";
    for (const char* p = word; *p != '\0'; ++p) text[n++] = *p;
    return std::string(text, static_cast<std::size_t>(n));
  }

  const SignificantDigits s = TakeSignificantDigits(value, significantDigits);
  int count = s.count;
  while (count > 1 && s.digits[count - 1] == '0') --count;
  if (count == 1 && s.digits[0] == '0') {
    return " 0";
  }

  const int exponent = s.exponent;
  const bool plain = exponent >= 0 ? exponent < s.count : -exponent - 1 + count <= s.count;
  if (plain && exponent >= 0) {
    for (int place = 0; place <= exponent; ++place) {
      text[n++] = place < count ? s.digits[place] : '0';
    }
    if (count > exponent + 1) {
      text[n++] = '.';
      for (int k = exponent + 1; k < count; ++k) text[n++] = s.digits[k];
    }
  } else if (plain) {
    text[n++] = '.';
    for (int zeros = -exponent - 1; zeros > 0; --zeros) text[n++] = '0';
    for (int k = 0; k < count; ++k) text[n++] = s.digits[k];
  } else {
    text[n++] = s.digits[0];
    if (count > 1) {
      text[n++] = '.';
      for (int k = 1; k < count; ++k) text[n++] = s.digits[k];
    }
    text[n++] = 'E';
    text[n++] = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) text[n++] = static_cast<char>('0' + magnitude / 100);
    text[n++] = static_cast<char>('0' + magnitude / 10 % 10);
    text[n++] = static_cast<char>('0' + magnitude % 10);
  }
  return std::string(text, static_cast<std::size_t>(n));
}

// The picture's shape: its decimals, the integer digits that "0" positions
// force (from the first "0" before the point to the point), whether it has
// a point and whether a "," switches on grouping. Other characters are not
// digit positions.
struct PictureShape {
  int decimals = 0;
  int minimumIntegerDigits = 0;
  bool hasPoint = false;
  bool grouped = false;
};

PictureShape ShapeOf(std::string_view picture) {
  PictureShape shape;
  int integerPositions = 0;
  bool zeroSeen = false;
  for (char c : picture) {
    if (c == '.' && !shape.hasPoint) {
      shape.hasPoint = true;
    } else if (c == '#' || c == '0') {
      if (shape.hasPoint) {
        ++shape.decimals;
      } else {
        if (c == '0') zeroSeen = true;
        ++integerPositions;
        if (zeroSeen) ++shape.minimumIntegerDigits;
      }
    } else if (c == ',' && !shape.hasPoint) {
      shape.grouped = true;
    }
  }
  return shape;
}

std::string Render(double value, int significantDigits, std::string_view picture) {
  const PictureShape shape = ShapeOf(picture);
  const std::string fixed = FixedDecimal(value, significantDigits, shape.decimals);
  std::string out;
  if (value < 0) out += '-';
  if (!std::isfinite(value)) return out + fixed;

  // FixedDecimal gives at least one integer digit; a lone 0 is the absence
  // of integer digits, which "0" positions fill and "#" positions leave out.
  const std::size_t point = shape.decimals > 0 ? fixed.size() - 1 - static_cast<std::size_t>(shape.decimals)
                                                : fixed.size();
  std::string integer = fixed.substr(0, point);
  if (integer == "0") integer.clear();
  if (static_cast<int>(integer.size()) < shape.minimumIntegerDigits) {
    integer.insert(0, static_cast<std::size_t>(shape.minimumIntegerDigits) - integer.size(), '0');
  }
  // Never an empty text: a picture of "#" alone still shows a 0.
  if (integer.empty() && shape.decimals == 0) integer.push_back('0');
  if (shape.grouped) integer = GroupThousands(integer);

  out += integer;
  if (shape.hasPoint) out += '.';
  if (shape.decimals > 0) out.append(fixed, point + 1, std::string::npos);
  return out;
}

}  // namespace

std::string NumberText(std::int32_t value) {
  char text[16];
  int n = sizeof text;
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  do {
    text[--n] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  text[--n] = value < 0 ? '-' : ' ';
  return std::string(text + n, static_cast<std::size_t>(static_cast<int>(sizeof text) - n));
}

std::string NumberText(float value) { return RealText(value, 7); }

std::string NumberText(double value) { return RealText(value, 15); }

std::string FormatPicture(double value, std::string_view picture) {
  return Render(value, 15, picture);
}

std::string FormatPicture(float value, std::string_view picture) {
  return Render(value, 7, picture);
}

std::string FormatPicture(std::int32_t value, std::string_view picture) {
  return Render(static_cast<double>(value), 15, picture);
}

}  // namespace kudo
