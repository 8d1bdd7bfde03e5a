// A short contest run day after day on one board, with the clock moved on
// between runs. The expected totals are worked out by hand below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_sequence.h"
#include "support/board_fixture.h"
#include "support/test_env.h"

namespace kudo {
namespace {

using test::MessageSpec;
using test::ScoreSpec;

MessageSpec Post(std::int32_t author, std::string name, std::string subject, std::string date,
                 std::int32_t length, std::string origin = "1", std::int16_t status = 0) {
  MessageSpec m;
  m.authorNumber = author;
  m.authorName = std::move(name);
  m.subject = std::move(subject);
  m.postDate = std::move(date);
  m.postLength = length;
  m.originNode = std::move(origin);
  m.postStatus = status;
  return m;
}

std::string Records(const std::vector<ScoreSpec>& records) {
  std::string bytes;
  for (const ScoreSpec& r : records) bytes += test::EncodeScoreRecord(r);
  return bytes;
}

bool Contains(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
  for (std::size_t i = 0; i + run.size() <= lines.size(); ++i) {
    if (std::equal(run.begin(), run.end(), lines.begin() + static_cast<long>(i))) return true;
  }
  return false;
}

// Award 2 points per 80 bytes, bytes unit, minimum ALP 300, minimum length
// 100, cap 20; contest 03-01-1996 to 03-03-1996.
//
// Scored 03-01 (first day; the old KUDO.DAT is deleted first):
//   user 1, 1000 bytes: 1000/80*2 = 25 > 20, capped: points 20, ALP 1000.
//   user 2,   90 bytes: floor(2.25) = 2; 90 < 100 docks 2, ALP 90 < 300
//                       docks 2 again: points -2, both flags.
//   user 3's posts from node 2, with status 1, or of 02-29 do not count.
// Scored 03-02: user 3 400 bytes: 10 (ALP 400); user 2 600 bytes: 15,
//   points 13, ALP 690/2 = 345 (no dock); user 1 200 bytes: 5, points 25,
//   ALP 1200/2 = 600.
// Scored 03-03 (final day): user 1 160 bytes: 4, points 29, ALP 1360/3 =
//   453.33, floored to 453.
TEST(ContestDays, TotalsCarryFromDayToDay) {
  test::TestEnv t;
  test::Board board;
  board.users = {{"User One", 10, 20, 10}, {"User Two", 10, 10, 10}, {"User Three", 10, 4, 1}};
  board.kudoCfg = std::vector<std::string>{"2",          "Bytes",      "300",        "100",
                                           "20",         "03-01-1996", "03-03-1996", "BULL.TXT",
                                           "FAIL.TXT",   "N",          "N",          ""};
  board.kudoDat = std::vector<ScoreSpec>{{1, 999, 9, 9, 9}};  // last contest's totals
  board.messages = {{"GENERAL",
                     {Post(3, "User Three", "Elsewhere", "Mar 01, 1996", 400, "2"),
                      Post(1, "User One", "Long one", "Mar 01, 1996", 1000),
                      Post(3, "User Three", "Hidden", "Mar 01, 1996", 400, "1", 1),
                      Post(2, "User Two", "Short one", "Mar 01, 1996", 90),
                      Post(3, "User Three", "Leap day", "Feb 29, 1996", 400),
                      Post(3, "User Three", "Day two", "Mar 02, 1996", 400),
                      Post(2, "User Two", "Better", "Mar 02, 1996", 600),
                      Post(1, "User One", "Again", "Mar 02, 1996", 200),
                      Post(1, "User One", "Last word", "Mar 03, 1996", 160)}}};
  test::WriteBoard(board, t.dir.path());
  const std::string kudoDat = test::DataFolder(board, t.dir.path()) + "/KUDO.DAT";

  // The run on the first day itself scores the day before the contest.
  t.clock.today = "03-01-1996";
  ASSERT_EQ(kudo::Run(t.env), 0);
  EXPECT_EQ(test::ReadHostFile(kudoDat), Records({{1, 999, 9, 9, 9}}));

  t.clock.today = "03-02-1996";
  ASSERT_EQ(kudo::Run(t.env), 0);
  EXPECT_EQ(test::ReadHostFile(kudoDat),
            Records({{1, 20, 1, 1000, 1000}, {2, -2, 1, 90, 90}, {3, 0, 0, 0, 0}}));
  EXPECT_EQ(test::ReadHostFile(t.dir.File("FAIL.TXT")), "0\r\n2\r\nTOOSHORT\r\nLOWALP\r\n");
  const std::vector<std::string> day1 = test::LogTexts(test::ReadHostFile(t.dir.File("KUDO.LOG")));
  EXPECT_TRUE(Contains(day1, {"First Day Of Contest - Deleting old KUDO.DAT file"}));
  EXPECT_TRUE(Contains(day1, {"User One posted 'Long one'",
                              " - Awarded 20 points for a 1000 byte post. (12.500 Lines)",
                              " - Post normally worth 25, but reduced to 20 at SysOp's Request.",
                              "User Two posted 'Short one'",
                              " - Awarded 2 points for a 90 byte post. (1.125 Lines)",
                              " - Docked 2 for a post below minimum length of 100 Bytes",
                              " - Docked 2 points for an ALP below 300"}));
  EXPECT_FALSE(Contains(day1, {"User Three posted 'Elsewhere'"}));

  t.clock.today = "03-03-1996";
  ASSERT_EQ(kudo::Run(t.env), 0);
  EXPECT_EQ(test::ReadHostFile(kudoDat),
            Records({{1, 25, 2, 600, 1200}, {2, 13, 2, 345, 690}, {3, 10, 1, 400, 400}}));
  EXPECT_EQ(test::ReadHostFile(t.dir.File("FAIL.TXT")), "0\r\n");
  EXPECT_TRUE(Contains(test::LogTexts(test::ReadHostFile(t.dir.File("KUDO.LOG"))),
                       {"User Three posted 'Day two'",
                        " - Awarded 10 points for a 400 byte post. (5.000 Lines)",
                        "User Two posted 'Better'",
                        " - Awarded 15 points for a 600 byte post. (7.500 Lines)",
                        "User One posted 'Again'",
                        " - Awarded 5 points for a 200 byte post. (2.500 Lines)"}));

  t.clock.today = "03-04-1996";
  ASSERT_EQ(kudo::Run(t.env), 0);
  EXPECT_EQ(test::ReadHostFile(kudoDat),
            Records({{1, 29, 3, 453, 1360}, {2, 13, 2, 345, 690}, {3, 10, 1, 400, 400}}));
  const std::string bulletin = test::ReadHostFile(t.dir.File("BULL.TXT"));
  EXPECT_NE(bulletin.find("Final Standings"), std::string::npos);
  for (const char* name : {"User One", "User Two", "User Three"})
    EXPECT_NE(bulletin.find(name), std::string::npos) << name;
  EXPECT_LT(bulletin.find("User One"), bulletin.find("User Two"));
  EXPECT_LT(bulletin.find("User Two"), bulletin.find("User Three"));

  // The contest is over: nothing changes any more.
  t.clock.today = "03-05-1996";
  ASSERT_EQ(kudo::Run(t.env), 0);
  EXPECT_EQ(test::ReadHostFile(kudoDat),
            Records({{1, 29, 3, 453, 1360}, {2, 13, 2, 345, 690}, {3, 10, 1, 400, 400}}));
  EXPECT_EQ(test::ReadHostFile(t.dir.File("FAIL.TXT")), "");
}

}  // namespace
}  // namespace kudo
