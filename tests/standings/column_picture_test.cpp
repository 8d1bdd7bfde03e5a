#include "standings/column_picture.h"

#include <gtest/gtest.h>

#include <string>

namespace kudo {
namespace {

struct IntCase {
  const char* picture;
  std::int32_t value;
  const char* text;
};

TEST(ColumnPicture, WholeNumberFields) {
  const IntCase cases[] = {
      // Rank: four positions, the point always shown.
      {"####.", 1, "   1."},
      {"####.", 10, "  10."},
      {"####.", 9999, "9999."},
      {"####.", 10000, "%10000."},
      // Score.
      {"#,###,###,###", 12345, "       12,345"},
      {"#,###,###,###", 1, "            1"},
      {"#,###,###,###", 0, "            0"},
      {"#,###,###,###", 999999999, "  999,999,999"},
      {"#,###,###,###", 1234567890, "1,234,567,890"},
      {"#,###,###,###", 2147483647, "2,147,483,647"},
      {"#,###,###,###", -2147483647 - 1, "%-2,147,483,648"},
      {"#,###,###,###", -12345, "      -12,345"},
      {"#,###,###,###", -1234567890, "%-1,234,567,890"},
      // Posts.
      {"#,###", 7, "    7"},
      {"#,###", 999, "  999"},
      {"#,###", 9999, "9,999"},
      {"#,###", 10000, "%10,000"},
      {"#,###", 1234567, "%1,234,567"},
      {"#,###", -999, " -999"},
      {"#,###", -1000, "%-1,000"},
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(NumericField(c.value, c.picture), c.text) << c.picture << " " << c.value;
  }
}

struct FloatCase {
  const char* picture;
  float value;
  const char* text;
};

TEST(ColumnPicture, RealFields) {
  const FloatCase cases[] = {
      // ALP in bytes.
      {"###,###", 1234.0f, "  1,234"},
      {"###,###", 245.0f, "    245"},
      {"###,###", 0.0f, "      0"},
      {"###,###", 999999.0f, "999,999"},
      {"###,###", 1000000.0f, "%1,000,000"},
      {"###,###", 2.5f, "      3"},  // half away from zero
      // ALP in lines.
      {"###.###", 3.125f, "  3.125"},
      {"###.###", 0.0625f, "  0.063"},
      {"###.###", 999.999f, "999.999"},
      {"###.###", 999.9996f, "%1000.000"},  // rounding carries past the field
      {"###.###", 12345.5f, "%12345.500"},
      // PCR.
      {"##.###", 0.25f, " 0.250"},
      {"##.###", 0.0f, " 0.000"},
      {"##.###", 1.0f / 16.0f, " 0.063"},
      {"##.###", 2.0f / 3.0f, " 0.667"},
      {"##.###", 99.999f, "99.999"},
      {"##.###", 125.0f, "%125.000"},
      {"##.###", -0.5f, "-0.500"},
      {"##.###", -10.5f, "%-10.500"},
      {"##.###", -0.0001f, " 0.000"},  // rounds to zero: no sign
      // A single carries 7 significant digits: 1.0005f is 1.000499963...
      // in binary, 1.000500 in its digits, so it rounds up.
      {"##.###", 1.0005f, " 1.001"},
  };
  for (const FloatCase& c : cases) {
    EXPECT_EQ(NumericField(c.value, c.picture), c.text) << c.picture << " " << c.value;
  }
}

TEST(ColumnPicture, TextFieldCutsOrPadsWithoutTrimming) {
  EXPECT_EQ(TextField("Bob", 35), "Bob" + std::string(32, ' '));
  EXPECT_EQ(TextField("", 35), std::string(35, ' '));
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  EXPECT_EQ(TextField(forty, 35), forty.substr(0, 35));
  // Stored bytes stand as they are, trailing blanks and other padding too.
  const std::string stored = std::string("Ann  ") + '\0' + std::string(34, ' ');
  EXPECT_EQ(TextField(stored, 35), stored.substr(0, 35));
}

}  // namespace
}  // namespace kudo
