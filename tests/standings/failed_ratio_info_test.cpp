/*
 * Runs WriteFailedRatioInfo against penalty flags set by hand and compares the listing it builds,
 * then checks the error raised when the output cannot be written. Each table case gets a fresh
 * environment, because the flags, channels and screen rows all belong to the run state. The output
 * channel and its writer are opened before the call. The bytes are read from the channel's buffer
 * before CloseAllChannels, which must leave neither the final file nor its temporary on disk.
 */
#include "standings/failed_ratio_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/errors.h"
#include "support/full_disk_file.h"
#include "support/test_env.h"

namespace kudo {
namespace {

struct FlagCase {
  const char* what;
  std::vector<std::pair<int, int>> flags;  // (user, kind) set to -1
  const char* file;
};

TEST(FailedRatioInfo, ListsDockedUsersInUserOrder) {
  const FlagCase cases[] = {
      {"no user docked", {}, "0\r\n"},
      {"one reason each", {{12, kLowAlp}, {7, kTooShort}}, "0\r\n7\r\nTOOSHORT\r\n12\r\nLOWALP\r\n"},
      {"both reasons", {{3, kLowAlp}, {3, kTooShort}}, "0\r\n3\r\nTOOSHORT\r\nLOWALP\r\n"},
      {"first and last user", {{1, kTooShort}, {12, kTooShort}},
       "0\r\n1\r\nTOOSHORT\r\n12\r\nTOOSHORT\r\n"},
  };
  for (const FlagCase& c : cases) {
    test::TestEnv t;
    t.state.host.userCount = 12;
    // Flags are indexed by user number, so 12 users need 13 rows and row 0 belongs to nobody.
    t.state.penaltyFlags.assign(13, {0, 0, 0});
    for (const auto& [user, kind] : c.flags) t.state.penaltyFlags[user][kind] = -1;
    // Only -1 counts as set; kind 0 is never looked at.
    t.state.penaltyFlags[5][kTooShort] = 1;
    t.state.penaltyFlags[6][0] = -1;
    // The two trailing blanks must not reach the screen: the expected row has the dots directly
    // after the name.
    t.state.settings.failedRatioInfoFile = "FAILED.TXT  ";
    ASSERT_EQ(t.files->Replace("FAILED.TXT", "FAILED.TXT$", &t.state.channels.failedRatio), 0);
    t.state.channels.failedRatioWriter =
        std::make_unique<TextWriter>(t.state.channels.failedRatioText);

    WriteFailedRatioInfo(t.state);
    EXPECT_EQ(t.state.channels.failedRatioText.bytes(), c.file) << c.what;
    // The file on disk is put in place with the day's other outputs.
    CloseAllChannels(t.state);
    EXPECT_FALSE(test::HostFileExists(t.dir.File("FAILED.TXT"))) << c.what;
    EXPECT_FALSE(test::HostFileExists(t.dir.File("FAILED.TXT$"))) << c.what;
    EXPECT_EQ(t.screen.RowTrimmed(1), " - Updating FAILED.TXT...") << c.what;
    EXPECT_EQ(t.screen.ColourAt(1, 2), 15);
    EXPECT_EQ(t.screen.CursorRow(), 2);
  }
}

using test::FullDiskFile;

TEST(FailedRatioInfo, WriteFailureIsRaisedAtSite100) {
  test::TestEnv t;
  t.state.host.userCount = 1;
  t.state.penaltyFlags.assign(2, {0, 0, 0});
  FullDiskFile full;
  // Only the writer is set, since a failure while writing needs no output file on disk.
  t.state.channels.failedRatioWriter = std::make_unique<TextWriter>(full);
  try {
    WriteFailedRatioInfo(t.state);
    FAIL() << "no error";
  } catch (const KudoError& e) {
    EXPECT_EQ(e.number, kDiskFull);
    EXPECT_EQ(e.site, 100);
  }
}

}  // namespace
}  // namespace kudo
