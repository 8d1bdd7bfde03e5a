/*
 * Checks the standings stage from a hand-built run state, through the files, log lines and screen
 * rows it leaves behind. The first case lets the stage finish and pins its order: open the files,
 * store the scores, then rank the table. The second makes the bulletin impossible to create and
 * expects the stage to throw with the old scores untouched. In both, the score table and the
 * failed-ratio channel are filled in before RunStandingsStage is called.
 */
#include "standings/standings_stage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "support/board_fixture.h"
#include "support/test_env.h"

namespace kudo {
namespace {

TEST(StandingsStage, OpensItsFilesThenUpdatesBeforeRanking) {
  test::TestEnv t;
  RunState& s = t.state;
  s.host.dataPath = "DATA\\";
  s.host.userCount = 2;
  // Entry 0 is a placeholder, as users count from 1. The fourth value starts at 0, and the stored
  // records checked below hold 800 and 400 there.
  s.scoreTable = {ScoreEntry{}, ScoreEntry{1, 9, 1, 0, 800}, ScoreEntry{2, 4, 1, 0, 400}};
  s.penaltyFlags.assign(3, {0, 0, 0});
  s.settings.bulletinFile = "BULLETIN.TXT";
  s.settings.failedRatioInfoFile = "FAILED.TXT";
  test::WriteHostFile(t.dir.File("DATA/USERFILE.DAT"),
                      test::EncodeUserRecord({"First User"}) + test::EncodeUserRecord({"Second User"}));
  test::WriteHostFile(t.dir.File("STALE"), "");
  ASSERT_EQ(t.files->Replace("FAILED.TXT", "FAILED.TXT$", &s.channels.failedRatio), 0);
  s.channels.failedRatioWriter = std::make_unique<TextWriter>(s.channels.failedRatioText);
  // Channel one already holds an open file when the stage starts, so the run also covers an
  // occupied channel.
  ASSERT_EQ(t.files->Open("STALE", OpenMode::kBinaryRead, &s.channels.one), 0);
  WriteLog(s, "1");
  t.screen.SetStatusWindow();
  t.screen.PrintText("left over");

  RunStandingsStage(s);

  std::istringstream in(test::ReadLog(t));
  std::vector<std::string> log;
  std::string line;
  for (int i = 0; std::getline(in, line); ++i) {
    // Skips the first six lines, then drops nine leading characters and the last one: a
    // 29-character line leaves the 19 of " - KUDO.DAT Updated".
    if (i >= 6) log.push_back(line.substr(9, line.size() - 10));
  }
  // Must stop the test here on a short log, since begin() + 7 would otherwise pass the end.
  ASSERT_GE(log.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 7),
            (std::vector<std::string>{std::string(70, '\xC4'), "Creating Score Bulletin",
                                      " - Opened DATA\\USERFILE.DAT", " - Opened BULLETIN.TXT",
                                      " - Opened DATA\\KUDO.DAT", " - KUDO.DAT Updated",
                                      " - Scorefile Data Sorted"}));
  EXPECT_EQ(t.screen.RowTrimmed(7), "Creating Bulletin...");
  EXPECT_EQ(t.screen.ColourAt(7, 1), 15);
  EXPECT_EQ(t.screen.RowTrimmed(8), " - Updating KUDO.DAT %100");
  EXPECT_EQ(t.screen.RowTrimmed(9).substr(0, 10), " - Sorting");

  // The file holds index order; the table is ranked afterwards.
  EXPECT_EQ(test::ReadHostFile(t.dir.File("DATA/KUDO.DAT")),
            test::EncodeScoreRecord({1, 9, 1, 800, 800}) + test::EncodeScoreRecord({2, 4, 1, 400, 400}));
  // User 2 has moved ahead of user 1, so ranked order differs from the order in the file.
  EXPECT_EQ(s.scoreTable[1].userNumber, 2);
  EXPECT_EQ(s.scoreTable[2].userNumber, 1);
  EXPECT_EQ(s.standingsUserCount, 2);
  EXPECT_TRUE(s.channels.one && s.channels.scoreFile);
  EXPECT_TRUE(test::HostFileExists(t.dir.File("BULLETIN.TXT")));
}

// The day's totals are stored only when the bulletin can be written: a
// bulletin that cannot be created ends the run before the update, so the
// same day can be run again once the sysop has mended it.
TEST(StandingsStage, UnwritableBulletinStopsTheStageBeforeTheUpdate) {
  test::TestEnv t;
  RunState& s = t.state;
  s.host.dataPath = "DATA\\";
  s.host.userCount = 1;
  s.scoreTable = {ScoreEntry{}, ScoreEntry{1, 9, 1, 0, 800}};
  s.penaltyFlags.assign(2, {0, 0, 0});
  s.settings.bulletinFile = "BULLETIN.TXT";
  test::WriteHostFile(t.dir.File("DATA/USERFILE.DAT"), test::EncodeUserRecord({"First User"}));
  // Differs from the table's 9 and 800, so a stored update would show.
  const std::string oldScores = test::EncodeScoreRecord({1, 4, 1, 400, 400});
  test::WriteHostFile(t.dir.File("DATA/KUDO.DAT"), oldScores);
  // A folder holding the bulletin's name blocks its creation even for root, whom permission bits
  // would not stop.
  std::filesystem::create_directory(t.dir.File("BULLETIN.TXT"));
  s.settings.failedRatioInfoFile = "FAILED.TXT";
  ASSERT_EQ(t.files->Replace("FAILED.TXT", "FAILED.TXT$", &s.channels.failedRatio), 0);
  s.channels.failedRatioWriter = std::make_unique<TextWriter>(s.channels.failedRatioText);
  WriteLog(s, "1");

  try {
    RunStandingsStage(s);
    FAIL() << "no error";
  } catch (const KudoError& e) {
    EXPECT_EQ(e.number, kPathFileAccessError);
    EXPECT_EQ(e.site, 100);
  }
  CloseAllChannels(s);
  EXPECT_EQ(test::ReadHostFile(t.dir.File("DATA/KUDO.DAT")), oldScores);
  EXPECT_EQ(test::ReadLog(t).find("Updated"), std::string::npos);
  EXPECT_FALSE(test::HostFileExists(t.dir.File("BULLETIN.TXT$")));
}

}  // namespace
}  // namespace kudo
