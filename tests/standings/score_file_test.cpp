/*
 * Tests the score file from its 20-byte record layout through loading to the daily update.
 * ScoreFileFixture builds a small board in a temporary folder. Its OpenStageChannels must run
 * before Update, which writes the new contents and then puts them in place under the final name.
 * The score table in the run state links the two halves: loading fills it, and updating writes it
 * out with recomputed averages. Failures are injected through a file system wrapper, and after
 * each one the old file must be intact.
 */
#include "standings/score_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "day/day_outputs.h"
#include "support/board_fixture.h"
#include "support/faulty_file_system.h"
#include "support/test_env.h"

namespace kudo {
namespace {

using test::ScoreSpec;

// Records are joined with no header or separator, so record k starts at byte (k - 1) * 20; the
// tests use this when they cut out the expected tail.
std::string Records(const std::vector<ScoreSpec>& records) {
  std::string bytes;
  for (const ScoreSpec& r : records) bytes += test::EncodeScoreRecord(r);
  return bytes;
}

// Records the text items printed at each column.
class RecordingConsole : public ScreenModel {
 public:
  void MoveToColumn(int column) override {
    column_ = column;
    ScreenModel::MoveToColumn(column);
  }
  void PrintText(std::string_view text) override {
    // The percentage follows " - Updating KUDO.DAT ", which is 21 characters long, so it starts at
    // column 22. Clearing the column after each print keeps later text, printed without a move,
    // out of the list.
    if (column_ == 22) progress.emplace_back(text);
    column_ = 0;
    ScreenModel::PrintText(text);
  }
  std::vector<std::string> progress;

 private:
  int column_ = 0;
};

// A board of `users` users with its data folder DATA; the run log is open.
// Runs on a file system that can be made to fail.
struct ScoreFileFixture {
  // Tables get one slot more than there are users because they are indexed by user number from 1.
  explicit ScoreFileFixture(std::int32_t users) : faulty(*t.files), state(env) {
    state.host.dataPath = "DATA\\";
    state.host.userCount = users;
    state.scoreTable.assign(static_cast<std::size_t>(users) + 1, ScoreEntry{});
    state.penaltyFlags.assign(static_cast<std::size_t>(users) + 1, {0, 0, 0});
    std::filesystem::create_directories(t.dir.File("DATA"));
    WriteLog(state, "1");
  }

  std::string ScoreFile() const { return t.dir.File("DATA/KUDO.DAT"); }
  std::string KudoDat() const { return test::ReadHostFile(ScoreFile()); }

  // The standings stage's channels 1 (a user file of `usersNow` records)
  // and 3, as the stage opens them before the update.
  void OpenStageChannels(std::int32_t usersNow) {
    // Only the length of this user file matters here: at 1048 bytes a record, it tells the update
    // how many users there are now.
    test::WriteHostFile(t.dir.File("DATA/USERFILE.DAT"),
                        std::string(static_cast<std::size_t>(usersNow) * 1048, '\0'));
    // The user file is opened past the faulty layer, so its operations are neither counted nor
    // made to fail. The score file goes through that layer.
    ASSERT_EQ(t.files->Open("DATA\\USERFILE.DAT", OpenMode::kBinaryRead, &state.channels.one), 0);
    ASSERT_EQ(faulty.Open("DATA\\KUDO.DAT", OpenMode::kBinaryReadWrite, &state.channels.scoreFile), 0);
  }

  // The update, then the new file put in place with the record of the day.
  void Update() {
    UpdateScoreFile(state);
    // Putting the file in place runs under the caller's site, so a failed rename also reports site
    // 100.
    SiteScope site(state, 100);
    PutDayOutputsInPlace(state);
  }

  std::vector<std::string> Log() {
    return test::LogTexts(test::ReadLog(state, t.dir));
  }

  void ExpectEntry(int k, const ScoreSpec& e) const {
    const ScoreEntry& a = state.scoreTable[static_cast<std::size_t>(k)];
    EXPECT_EQ(a.userNumber, e.userNumber) << "entry " << k;
    EXPECT_EQ(a.points, e.points) << "entry " << k;
    EXPECT_EQ(a.posts, e.posts) << "entry " << k;
    EXPECT_EQ(a.alp, e.alp) << "entry " << k;
    EXPECT_EQ(a.totalBytes, e.totalBytes) << "entry " << k;
  }

  // The order of these members matters: the wrapper is built from the environment's files, env
  // from the screen, clock and wrapper, and state from env. Each is destroyed before the ones it
  // was built from.
  test::TestEnv t;
  test::FaultyFileSystem faulty;
  RecordingConsole screen;
  Env env{screen, t.clock, faulty};
  RunState state;
};

// The first number has four different bytes, so any swap in the byte order shows: 0x01020304 must
// begin with 0x04. The negative points and the largest total check that the sign and the full
// range survive.
TEST(ScoreFile, EntryLayoutIsTwentyLittleEndianBytes) {
  const ScoreEntry entry{0x01020304, -2, 7, 1.5f, 0x7FFFFFFF};
  unsigned char bytes[20];
  EncodeScoreEntry(entry, bytes);
  const std::string expected = Records({{0x01020304, -2, 7, 1.5f, 0x7FFFFFFF}});
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 20), expected);
  EXPECT_EQ(bytes[0], 0x04);
  const ScoreEntry back = DecodeScoreEntry(bytes);
  EXPECT_EQ(back.userNumber, entry.userNumber);
  EXPECT_EQ(back.points, -2);
  EXPECT_EQ(back.posts, 7);
  EXPECT_EQ(back.alp, 1.5f);
  EXPECT_EQ(back.totalBytes, 0x7FFFFFFF);
}

TEST(ScoreFile, LoadPlacesRecordsByTheirOwnUserNumber) {
  struct Case {
    const char* what;
    // No value means that no score file exists before the load, which differs from a file of zero
    // length.
    std::optional<std::vector<ScoreSpec>> file;
    std::vector<ScoreSpec> expected;  // entries 1..3
  };
  const std::vector<ScoreSpec> fresh = {{1}, {2}, {3}};
  const Case cases[] = {
      {"missing", std::nullopt, fresh},
      {"empty", std::vector<ScoreSpec>{}, fresh},
      {"shorter", std::vector<ScoreSpec>{{1, -7, 2, 100, 200}}, {{1, -7, 2, 100, 200}, {2}, {3}}},
      {"longer, extra records unread",
       std::vector<ScoreSpec>{{1, 5}, {2, 6}, {3, 7}, {99, 8}, {-5, 9}},
       {{1, 5}, {2, 6}, {3, 7}}},
      {"user number 0 is ignored",
       std::vector<ScoreSpec>{{1, 5}, {0, 77, 1, 1, 1}, {3, 7}},
       {{1, 5}, {2}, {3, 7}}},
      {"out of place", std::vector<ScoreSpec>{{3, 30}, {1, 10}}, {{1, 10}, {2}, {3, 30}}},
  };
  for (const Case& c : cases) {
    ScoreFileFixture f(3);
    if (c.file) test::WriteHostFile(f.ScoreFile(), Records(*c.file));
    // An arbitrary site, set to show that the load restores the caller's value when it succeeds.
    f.state.site = 4;
    LoadScoreTable(f.state);
    EXPECT_EQ(f.state.site, 4);
    for (int k = 1; k <= 3; ++k) f.ExpectEntry(k, c.expected[k - 1]);
    // This holds for the first case too, so loading creates the file when there is none.
    EXPECT_TRUE(test::HostFileExists(f.ScoreFile())) << c.what;
    EXPECT_FALSE(f.state.channels.one) << c.what;
  }
}

TEST(ScoreFile, DamagedRecordEndsTheLoadAndLeavesTheFile) {
  struct Case {
    std::int32_t userNumber;
    int error;
  };
  // The table for three users has entries 0 to 3, so 4 and -1 are out of range. 32768 and -32769
  // do not fit a signed 16-bit number and give an overflow instead, while 32767 still fits and
  // fails only on the range.
  const Case cases[] = {{4, kSubscriptOutOfRange}, {-1, kSubscriptOutOfRange},
                        {32767, kSubscriptOutOfRange}, {32768, kOverflow}, {-32769, kOverflow}};
  for (const Case& c : cases) {
    ScoreFileFixture f(3);
    const std::string bytes = Records({{1, 5}, {c.userNumber, 6}});
    test::WriteHostFile(f.ScoreFile(), bytes);
    try {
      LoadScoreTable(f.state);
      ADD_FAILURE() << "loaded " << c.userNumber;
    } catch (const KudoError& e) {
      EXPECT_EQ(e.number, c.error) << c.userNumber;
      EXPECT_EQ(e.site, 90);
    }
    EXPECT_EQ(f.KudoDat(), bytes);
  }
}

// The stored average of 9 must be replaced in both units. User 1 has 983 bytes in 4 posts, or
// 245.75: in bytes this is cut to 245, and in lines it is divided by 80 without cutting, giving
// about 3.07. User 4 has 1000 bytes in 3 posts, which gives 333 in bytes.
TEST(ScoreFile, UpdateRecomputesAlpAndKeepsBytesBeyondTheLastRecord) {
  for (bool lines : {false, true}) {
    ScoreFileFixture f(4);
    f.state.settings.alpInLines = lines ? -1 : 0;
    const std::string tail = Records({{5, 50}, {6, 60}}) + "xyz";  // a partial record too
    test::WriteHostFile(f.ScoreFile(), Records({{1, 1}, {2, 2}, {3, 3}, {4, 4}}) + tail);
    f.state.scoreTable[1] = ScoreEntry{1, 12, 4, 9, 983};
    f.state.scoreTable[2] = ScoreEntry{2, -3, 4, 9, 1000};
    f.state.scoreTable[3] = ScoreEntry{3, 0, 0, 9, 500};  // no posts: ALP 0
    f.state.scoreTable[4] = ScoreEntry{4, 1, 3, 9, 1000};
    f.OpenStageChannels(4);
    f.Update();
    const std::vector<ScoreSpec> expected =
        lines ? std::vector<ScoreSpec>{{1, 12, 4, 983 / 4.0f / 80, 983}, {2, -3, 4, 3.125f, 1000},
                                       {3, 0, 0, 0, 500}, {4, 1, 3, static_cast<float>(1000.0 / 3) / 80, 1000}}
              : std::vector<ScoreSpec>{{1, 12, 4, 245, 983}, {2, -3, 4, 250, 1000},
                                       {3, 0, 0, 0, 500}, {4, 1, 3, 333, 1000}};
    // The tail is 43 bytes, two whole records and three loose bytes, and must follow the new
    // records unchanged.
    EXPECT_EQ(f.KudoDat(), Records(expected) + tail) << (lines ? "lines" : "bytes");
    for (int k = 1; k <= 4; ++k) f.ExpectEntry(k, expected[k - 1]);
    EXPECT_FALSE(test::HostFileExists(f.t.dir.File("DATA/KUDO.TMP")));
    EXPECT_EQ(f.state.standingsUserCount, 4);
    EXPECT_EQ(f.screen.RowTrimmed(1), " - Updating KUDO.DAT %100");
    EXPECT_EQ(f.screen.CursorRow(), 2);
    EXPECT_EQ(f.Log(), std::vector<std::string>{" - KUDO.DAT Updated"});
  }
}

TEST(ScoreFile, NegativePointsSurviveTheRoundTrip) {
  ScoreFileFixture f(2);
  f.state.scoreTable[2] = ScoreEntry{2, -40, 3, 0, 300};
  f.OpenStageChannels(2);
  f.Update();
  // Releases the first run's channels before its file is read back. Only the bytes pass to the
  // second fixture, so nothing can survive in memory.
  f.state.channels = Channels{};

  ScoreFileFixture g(2);
  test::WriteHostFile(g.ScoreFile(), f.KudoDat());
  LoadScoreTable(g.state);
  // The average was stored as 0 and comes back as 100, because the update computed 300 bytes / 3
  // posts.
  g.ExpectEntry(2, {2, -40, 3, 100, 300});
  g.ExpectEntry(1, {1});
}

TEST(ScoreFile, UserCountFollowsTheUserFileButNeverPassesTheTable) {
  struct Case {
    std::int32_t usersNow;
    std::int32_t n;
  };
  // The count is the smaller of the user file's records and the table's users. Five users now
  // against a table for three gives 3, and an empty user file gives 0.
  for (const Case& c : {Case{3, 3}, Case{5, 3}, Case{2, 2}, Case{0, 0}}) {
    ScoreFileFixture f(3);
    const std::string old = Records({{1, 1}, {2, 2}, {3, 3}});
    test::WriteHostFile(f.ScoreFile(), old);
    for (int k = 1; k <= 3; ++k) f.state.scoreTable[k] = ScoreEntry{k, 10 * k, 0, 0, 0};
    f.OpenStageChannels(c.usersNow);
    f.Update();
    EXPECT_EQ(f.state.standingsUserCount, c.n) << c.usersNow;
    std::vector<ScoreSpec> expected;
    for (int k = 1; k <= c.n; ++k) expected.push_back({k, 10 * k});
    // Records past the count keep their old bytes: with n = 2 the third record, from byte 40 on,
    // is not replaced although the table holds new points for it.
    EXPECT_EQ(f.KudoDat(), Records(expected) + old.substr(static_cast<std::size_t>(c.n) * 20));
  }
}

TEST(ScoreFile, ProgressClimbsToOneHundred) {
  ScoreFileFixture f(3);
  f.OpenStageChannels(3);
  UpdateScoreFile(f.state);
  // Percentages are cut, not rounded: 2 of 3 users is 66.7 and shows as %66.
  EXPECT_EQ(f.screen.progress, (std::vector<std::string>{"%33", "%66", "%100"}));
  EXPECT_EQ(f.screen.RowTrimmed(1), " - Updating KUDO.DAT %100");
}

TEST(ScoreFile, FailedUpdateLeavesTheOldFileAndNoTemporary) {
  struct Case {
    test::FileOp op;
    int error;
  };
  // The stage's channels are already open when the failure is armed, so the first open that can
  // fail is that of the temporary file. The later kinds follow the update through copying, syncing
  // and renaming.
  const Case cases[] = {{test::FileOp::kOpen, kDiskFull},   // the temporary file
                        {test::FileOp::kWrite, kDiskFull},
                        {test::FileOp::kRead, kDeviceIoError},  // the old tail
                        {test::FileOp::kSync, kDeviceIoError},
                        {test::FileOp::kRename, kPermissionDenied}};
  for (const Case& c : cases) {
    ScoreFileFixture f(2);
    // Three records for two users leave a tail to copy; without it the update would have no old
    // bytes to read and the read failure might never fire.
    const std::string old = Records({{1, 1}, {2, 2}, {3, 3}});
    test::WriteHostFile(f.ScoreFile(), old);
    // Makes the new contents differ from the old, so a file that was partly or wholly replaced
    // cannot pass the comparison.
    f.state.scoreTable[1].points = 99;
    f.OpenStageChannels(2);
    // Count from here: the first operation of the kind during the update.
    f.faulty.FailAt(c.op, f.faulty.Count(c.op) + 1, c.error);
    try {
      f.Update();
      ADD_FAILURE() << "no error";
    } catch (const KudoError& e) {
      EXPECT_EQ(e.number, c.error);
      EXPECT_EQ(e.site, 100);
    }
    EXPECT_TRUE(f.faulty.Fired());
    // Closing the channels discards the unfinished temporary file, so it must come before the
    // checks on the folder.
    CloseAllChannels(f.state);
    EXPECT_EQ(f.KudoDat(), old);
    EXPECT_FALSE(test::HostFileExists(f.t.dir.File("DATA/KUDO.TMP")));
  }
}

}  // namespace
}  // namespace kudo
