#include "day/day_record.h"

#include <gtest/gtest.h>

#include <string>

#include "day/crc32.h"

namespace kudo {
namespace {

TEST(Crc32, IsTheChecksumOfZlibAndPng) {
  const std::string text = "123456789";
  EXPECT_EQ(Crc32(0, text.data(), text.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
  // Continued over pieces, it is the checksum of the whole.
  const std::uint32_t first = Crc32(0, text.data(), 4);
  EXPECT_EQ(Crc32(first, text.data() + 4, text.size() - 4), 0xCBF43926u);
}

TEST(DayRecord, OneLineOfTheDayAndTheDigest) {
  EXPECT_EQ(DayRecordText("06-14-1996", 0x0A1B2C3Du), "06-14-1996 0A1B2C3D\r\n");
  std::string day;
  std::uint32_t digest = 0;
  ASSERT_TRUE(ParseDayRecord("06-14-1996 0A1B2C3D\r\n", &day, &digest));
  EXPECT_EQ(day, "06-14-1996");
  EXPECT_EQ(digest, 0x0A1B2C3Du);
  EXPECT_TRUE(ParseDayRecord("12-31-1999 FFFFFFFF", &day, &digest)) << "the line end may be missing";
  EXPECT_EQ(digest, 0xFFFFFFFFu);
}

TEST(DayRecord, AnyOtherTextIsNoRecord) {
  for (const char* text : {"", "\r\n", "06-14-1996", "06-14-1996 \r\n", "06-14-1996 0A1B2C3\r\n",
                           "06-14-1996 0A1B2C3D0\r\n", "06-14-1996 0a1b2c3d\r\n", "06-14-1996 0A1B2C3G\r\n",
                           "06/14/1996 0A1B2C3D\r\n", "6-14-1996  0A1B2C3D\r\n", "06-14-1996\t0A1B2C3D\r\n",
                           "06-14-1996 0A1B2C3D\r\nmore\r\n", "x6-14-1996 0A1B2C3D\r\n"}) {
    std::string day = "unchanged";
    std::uint32_t digest = 7;
    EXPECT_FALSE(ParseDayRecord(text, &day, &digest)) << text;
    EXPECT_EQ(day, "unchanged");
    EXPECT_EQ(digest, 7u);
  }
}

// KUDO.DAY written in place passes through the new record with the old
// one after it, and may be torn anywhere on the way: every state reads as
// the old record or the new one.
TEST(DayRecord, AFileWrittenInPlaceReadsAsTheOldRecordOrTheNew) {
  const std::string before = DayRecordText("06-30-1996", 0xDB5543B0u);
  const std::string after = DayRecordText("07-01-1996", 0xB5B3B0CEu);
  const auto read = [](const std::string& bytes) {
    std::string day;
    std::uint32_t digest = 0;
    return ReadDayRecord(bytes, &day, &digest) ? DayRecordText(day, digest) : std::string("none");
  };
  // The copy of the old record written after it, cut anywhere.
  for (std::size_t k = 0; k <= before.size(); ++k) EXPECT_EQ(read(before + before.substr(0, k)), before) << k;
  // The new record written over the first, cut anywhere.
  for (std::size_t k = 0; k <= after.size(); ++k) {
    EXPECT_EQ(read(after.substr(0, k) + before.substr(k) + before), before) << k;
  }
  // Cut to the new record alone.
  EXPECT_EQ(read(after), after);
  // Longer files, or two lines neither of which is a record, hold none.
  EXPECT_EQ(read(before + before + "x"), "none");
  EXPECT_EQ(read(std::string(42, 'x')), "none");
}

}  // namespace
}  // namespace kudo
