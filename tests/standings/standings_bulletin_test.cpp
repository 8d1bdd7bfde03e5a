/*
 * Tests the standings bulletin from the opened output to the finished text, and its publication.
 * BulletinRun plays the stage before it: it writes a user file, fills the score table in the same
 * order, ranks it, then opens and writes the bulletin and returns the buffered bytes. Tests adjust
 * its settings and scorers before calling Write, then split the text into lines and pick out the
 * rows. The last tests drive opening, writing and publishing separately, because a failure at any
 * of these steps must leave the previous bulletin untouched.
 */
#include "day/day_outputs.h"
#include "standings/standings_bulletin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "standings/ranking.h"
#include "support/board_fixture.h"
#include "support/faulty_file_system.h"
#include "support/full_disk_file.h"
#include "support/test_env.h"

namespace kudo {
namespace {

// "^C" in a test literal is the colour code byte.
std::string Codes(std::string_view literal) {
  std::string text;
  for (std::size_t k = 0; k < literal.size(); ++k) {
    // A substring starting at the last character is only one character long, so a lone "^" at the
    // end is copied as it stands. "^C7" becomes two bytes, the code byte and "7".
    if (literal.substr(k, 2) == "^C") {
      text += '\x03';
      ++k;
    } else {
      text += literal[k];
    }
  }
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // Every line must end in CR LF. If the last one does not, start stays short of the text's end
  // and the calling test fails.
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  return lines;
}

// Also cuts a text that is longer than the width, since resize works both ways.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The defaults make a user with one post and an average of 100 but no points, so a test that gives
// only points gets a listed user if they are positive.
struct Scorer {
  test::UserSpec user;
  std::int32_t points = 0;
  std::int32_t posts = 1;
  float alp = 100;
};

// A standings stage at the point where the bulletin is written: the user
// file open on channel 1, the table as the update leaves it, then ranked.
class BulletinRun {
 public:
  BulletinRun() {
    state().host.systemName = Padded("Test Board", 40);
    state().host.dataPath = "DATA\\";
    t.clock.today = "03-15-1996";
    ContestSettings& s = state().settings;
    s.awardPer80Chars = 10;
    s.alpInLines = 0;
    s.alpUnit = " Bytes";
    s.contestStartingDate = "03-01-1996";
    s.contestClosingDate = "03-31-1996";
    s.bulletinFile = "BULL.TXT";
    s.configDisplayed = -1;
    s.sl255Rule = -1;
  }

  RunState& state() { return t.state; }

  void Add(const Scorer& scorer) { scorers.push_back(scorer); }

  // Users 1..count, user k scoring points(k).
  template <typename Points>
  void AddUsers(int count, Points points) {
    for (int k = 1; k <= count; ++k) {
      Add({test::UserSpec{"User " + std::to_string(k), 10, 10, 5}, points(k)});
    }
  }

  // Writes the bulletin and returns its bytes.
  std::string Write() {
    // A user's number is the position of the record in this file, so the loop must keep the order
    // of scorers. The table below gives entry k the same number.
    std::string users;
    for (const Scorer& s : scorers) users += test::EncodeUserRecord(s.user);
    test::WriteHostFile(t.dir.File("DATA/USERFILE.DAT"), users);
    EXPECT_EQ(t.files->Open("DATA\\USERFILE.DAT", OpenMode::kBinaryRead, &state().channels.one), 0);
    WriteLog(state(), "1");
    OpenRunLog(state(), true);

    const auto n = static_cast<std::int32_t>(scorers.size());
    state().scoreTable.assign(scorers.size() + 1, ScoreEntry{});
    for (std::int32_t k = 1; k <= n; ++k) {
      const Scorer& s = scorers[k - 1];
      state().scoreTable[k] = ScoreEntry{k, s.points, s.posts, s.alp, 0};
    }
    state().standingsUserCount = n;
    // The hook runs with the table filled but not yet sorted, so a test can change an entry by its
    // user number, or change the open user file.
    if (beforeRanking) beforeRanking(state());
    // Gives the sort's spinner a row of its own. Ending that line afterwards puts the bulletin's
    // message on row 2.
    t.screen.PrintText(" - Sorting");
    RankScoreTable(state(), n);
    t.screen.EndLine();
    {
      // Opening reports errors at the caller's site, so the site is set for this call alone.
      // Writing sets its own, which is why it stands outside the block.
      SiteScope site(state(), 100);
      OpenStandingsBulletin(state());
    }
    WriteStandingsBulletin(state());
    // Written whole, and put in place only with the day's other outputs.
    const std::string bytes = state().channels.bulletinText.bytes();
    // The output is still open here, so closing the channels without publishing must drop it.
    EXPECT_NE(state().channels.bulletin, nullptr);
    CloseAllChannels(state());
    EXPECT_FALSE(test::HostFileExists(t.dir.File("BULL.TXT$")));
    EXPECT_FALSE(test::HostFileExists(t.dir.File("BULL.TXT")));
    return bytes;
  }

  std::vector<std::string> Lines() { return SplitLines(Write()); }

  std::string Log() { return test::ReadLog(t); }

  test::TestEnv t;
  std::vector<Scorer> scorers;
  std::function<void(RunState&)> beforeRanking;
};

// Expected files are checked in beside this test.
std::string GoldenFile(const char* name) {
  // The path is built from this source file's own path, not from the name of the test program.
  return (std::filesystem::path(__FILE__).parent_path() / "golden" / name).string();
}

// Five bytes: colour 7, the vertical bar, then colour 2. The title line begins with the same bar
// but has blanks after it, so it is not taken for a row.
const std::string kRowStart = Codes("^C7\xB3^C2");

std::vector<std::string> Rows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    if (line.starts_with(kRowStart)) rows.push_back(line);
  }
  return rows;
}

// The fields of a row: the rank text and the name without trailing blanks.
std::string RankOf(const std::string& row) { return row.substr(5, 5); }
std::string NameOf(const std::string& row) {
  // The name field is 35 bytes wide, starting at byte 16. If it is all blank, the search returns
  // npos, and adding 1 wraps to 0, so the result is an empty string.
  std::string name = row.substr(16, 35);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}
std::vector<std::string> NamesOf(const std::vector<std::string>& rows) {
  std::vector<std::string> names;
  for (const std::string& row : rows) names.push_back(NameOf(row));
  return names;
}

// The users are chosen so that one file covers many cases. Users 2 and 3 tie at 120 points. The
// 40-byte name is cut to 35. 10000 posts overflow the posts field. 250 posts in 2 calls give a
// ratio of 125, which is too wide for two whole digits. The averages of 150 and 80 lie below the
// minimum of 200.
TEST(StandingsBulletin, MatchesTheGoldenBulletinByteForByte) {
  BulletinRun run;
  ContestSettings& s = run.state().settings;
  s.minLengthOfPosts = 150;
  s.minAvgLengthPerPost = 200;
  s.maxPointsPerPost = 1500;
  s.sl255Rule = -2;
  // Ties, a sysop left out, a cut name, a low ALP, no calls, overflowing
  // fields, and users with no positive score.
  run.Add({{"The Sysop", 255, 900, 10}, 500, 20, 400});
  run.Add({{"Ann Example", 10, 40, 10}, 120, 12, 245});
  run.Add({{"Bartholomew Featherstonehaugh-Smythe III", 20, 3, 1}, 120, 3, 1234});
  run.Add({{"Carol Zero Calls", 10, 0, 5}, 45, 2, 150});
  run.Add({{"Dave Docked", 10, 10, 5}, -30, 4, 20});
  run.Add({{"Eve Idle", 10, 10, 5}, 0, 0, 0});
  run.Add({{"Frank Prolific", 10, 16, 1}, 98765432, 10000, 80});
  run.Add({{"Gina High Ratio", 10, 2, 250}, 7, 1, 300});

  const std::string bulletin = run.Write();
  EXPECT_EQ(bulletin, test::ReadHostFile(GoldenFile("ordinary_day_bulletin.txt")));
  EXPECT_NE(run.Log().find(" - BULL.TXT Created.\r\n"), std::string::npos);
}

TEST(StandingsBulletin, NobodyScoringGivesTheFrameWithoutRows) {
  // An empty board and a board with only negative scores must give the same frame, so having no
  // user is not a special case in the text.
  for (int users : {0, 3}) {
    BulletinRun run;
    run.AddUsers(users, [](int k) { return -k; });
    const std::vector<std::string> lines = run.Lines();
    EXPECT_TRUE(Rows(lines).empty());
    // Header, box top, title, three heads, box bottom, legend, one summary line.
    ASSERT_EQ(lines.size(), 11u) << users;
    // The bottom border shows the column widths: 6 for the rank, 35 for the name, 13 for the
    // score, 7 for the average, 5 for the posts and 6 for the ratio.
    EXPECT_EQ(lines[6], Codes("^C7\xC0") + std::string(6, '\xC4') + "\xC1" +
                            std::string(35, '\xC4') + "\xC1" + std::string(13, '\xC4') + "\xC1" +
                            std::string(7, '\xC4') + "\xC1" + std::string(5, '\xC4') + "\xC1" +
                            std::string(6, '\xC4') + "\xD9");
    // The legend ends with a line of one blank, which stays in place when there are no rows.
    EXPECT_EQ(lines[9], " ");
  }
}

TEST(StandingsBulletin, RowLimitOnOrdinaryDaysAndNoneOnTheFinalDay) {
  struct Case {
    int users;
    int scorers;
    std::int16_t finalStandings;
    std::size_t rows;
  };
  // Ordinary days stop at 10 rows, or sooner when fewer users score. Final standings of -1 lift
  // the limit, so 30 scorers among 200 users give 30 rows: the number of scorers decides, not the
  // size of the board.
  for (const Case c : {Case{25, 25, 0, 10}, Case{200, 30, 0, 10}, Case{9, 9, 0, 9},
                       Case{5, 5, -1, 5}, Case{200, 30, -1, 30}, Case{25, 25, -1, 25}}) {
    BulletinRun run;
    run.state().day.finalStandings = c.finalStandings;
    // Users 1..scorers score 10 × their number; the others nothing.
    run.AddUsers(c.users, [&](int k) { return k <= c.scorers ? 10 * k : 0; });
    const std::vector<std::string> rows = Rows(run.Lines());
    ASSERT_EQ(rows.size(), c.rows) << c.users << " " << c.finalStandings;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::string rank = std::to_string(r + 1) + ".";
      // Ranks are aligned to the right in five bytes, so the point stays in one column: "   9." is
      // followed by "  10.".
      EXPECT_EQ(RankOf(rows[r]), std::string(5 - rank.size(), ' ') + rank);
      EXPECT_EQ(NameOf(rows[r]), "User " + std::to_string(c.scorers - static_cast<int>(r)));
    }
  }
}

TEST(StandingsBulletin, LevelTwoFiftyFiveRule) {
  struct Case {
    std::int16_t rule;
    std::int16_t userOneLevel;
    std::vector<std::string> names;
  };
  // Rule -1 lists everybody. Rule -2 leaves out One at level 255 but keeps Two at the same level.
  // Rules 0 and 1 leave out all users at 255. The level 0x01FF has a low byte of 255 and must
  // still be kept, so the whole 16-bit number is compared.
  const Case cases[] = {
      {-1, 255, {"One", "Two", "Three"}},
      {-2, 255, {"Two", "Three"}},  // the runner-up takes rank 1
      {0, 255, {"Three"}},
      {1, 255, {"Three"}},
      {-1, 0x01FF, {"One", "Two", "Three"}},
      {-2, 0x01FF, {"One", "Two", "Three"}},
      {0, 0x01FF, {"One", "Three"}},
  };
  for (const Case& c : cases) {
    BulletinRun run;
    run.state().settings.sl255Rule = c.rule;
    run.Add({{"One", c.userOneLevel, 1, 1}, 50});
    run.Add({{"Two", 255, 1, 1}, 40});
    run.Add({{"Three", 10, 1, 1}, 30});
    const std::vector<std::string> rows = Rows(run.Lines());
    EXPECT_EQ(NamesOf(rows), c.names) << c.rule << " " << c.userOneLevel;
    // The name check does not stop the test when it fails, so this guard keeps an empty result
    // from being indexed.
    if (!rows.empty()) {
      EXPECT_EQ(RankOf(rows[0]), "   1.");
    }
  }
}

TEST(StandingsBulletin, UnlistedEntriesUseNoRankNumber) {
  BulletinRun run;
  run.Add({{"Top", 10, 1, 1}, 90});
  run.Add({{"Negative", 10, 1, 1}, -5});
  run.Add({{"Zero", 10, 1, 1}, 0});
  run.Add({{"Not In File", 10, 1, 1}, 80});
  run.Add({{"Next", 10, 1, 1}, 70});
  // Entry 4 names a user beyond the end of the user file.
  run.beforeRanking = [](RunState& state) { state.scoreTable[4].userNumber = 9; };
  const std::vector<std::string> rows = Rows(run.Lines());
  EXPECT_EQ(NamesOf(rows), (std::vector<std::string>{"Top", "Next"}));
  ASSERT_EQ(rows.size(), 2u);
  // The skipped entry gives its rank back: the user with 70 points is numbered 2, not 3.
  EXPECT_EQ(RankOf(rows[1]), "   2.");
}

// A user file cut during the run so that it ends inside the record of a
// scoring user: a record of which even one byte is there is read (that
// byte, then zeros) and listed; one that lies wholly past the end is not.
TEST(StandingsBulletin, AUserFileEndingAtARecordsFirstByte) {
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(extra);
    BulletinRun run;
    run.Add({{"Top", 10, 1, 1}, 90});
    run.Add({{"Next", 10, 1, 1}, 70});
    run.Add({{"Xavier Cut", 10, 1, 1}, 80});
    // The user file is already open on its channel when it is cut, so the bulletin has to deal
    // with the new length while reading.
    run.beforeRanking = [&](RunState&) {
      // The third record starts at byte 2 * 1048 = 2096. With no extra byte the file ends just
      // before it, and with one extra byte only the first letter of the name is left.
      std::filesystem::resize_file(run.t.dir.File("DATA/USERFILE.DAT"), 2 * 1048 + extra);
    };
    const std::vector<std::string> rows = Rows(run.Lines());
    if (extra == 0) {
      EXPECT_EQ(NamesOf(rows), (std::vector<std::string>{"Top", "Next"}));
    } else {
      ASSERT_EQ(rows.size(), 3u);
      // The bytes past the end read as zero, and a zero byte is written as '?'.
      EXPECT_EQ(NameOf(rows[1]), "X" + std::string(34, '?'));
      // The cut record has 80 points and takes rank 2, which moves the user with 70 points to rank
      // 3.
      EXPECT_EQ(RankOf(rows[2]), "   3.");
    }
  }
}

TEST(StandingsBulletin, AlpColumnByUnitAndMinimum) {
  struct Case {
    std::int16_t alpInLines;
    float minimum;
    float alp;
    const char* field;  // the ALP colour code and the ALP field
  };
  // Only an average below the minimum gets colour 6: 199 against 200 does, while 200 itself gets
  // colour 9. With a minimum of 0 even an average of 0 gets colour 9. In lines the field has three
  // decimals, so 1000 no longer fits and is marked with "%".
  const Case cases[] = {
      {0, 200, 199, "^C6    199"},  {0, 200, 200, "^C9    200"},
      {0, 0, 0, "^C9      0"},      {0, 0, 1234, "^C9  1,234"},
      {-1, 2.5f, 2.25f, "^C6  2.250"}, {-1, 2.5f, 3.125f, "^C9  3.125"},
      {-1, 0, 1000, "^C9%1000.000"},
  };
  for (const Case& c : cases) {
    BulletinRun run;
    run.state().settings.alpInLines = c.alpInLines;
    run.state().settings.alpUnit = c.alpInLines ? " Lines" : " Bytes";
    run.state().settings.minAvgLengthPerPost = c.minimum;
    // The user record has 1 post in 4 calls and the score entry has 3 posts. The posts column must
    // show 3 and the ratio 0.250, so the two post counts come from different places.
    run.Add({{"Only", 10, 4, 1}, 10, 3, c.alp});
    const std::vector<std::string> rows = Rows(run.Lines());
    ASSERT_EQ(rows.size(), 1u);
    const std::string expected = Codes(std::string("^C7\xB3^C1           10^C7\xB3") + c.field +
                                       "^C7\xB3^C9    3^C7\xB3^C9 0.250^C7\xB3");
    // Only the end of the row is compared, from the score onwards, so the rank and name do not
    // affect this test.
    EXPECT_EQ(rows[0].substr(rows[0].size() - expected.size()), expected) << c.field;
  }
}

TEST(StandingsBulletin, SummaryLinesInBothUnits) {
  struct Case {
    std::int16_t alpInLines;
    float minLength;
    float minAlp;
    std::int32_t maxPoints;
    std::vector<std::string> summary;
  };
  // A colour code takes one character, so "^C110" is colour 1 followed by the text "10", the award
  // from the settings.
  const std::string award =
      "^CAYou are awarded ^C110^CA points for every '^C2Line^CA' ^C8(^CB80 Characters^C8)^CA that "
      "you post.";
  // Limits in lines are shown with two decimals and in bytes with none, both rounding halves up:
  // 3.125 becomes 3.13 and 149.5 becomes 150. A limit of 0 leaves its line out, so the last case
  // has only the award and the maximum.
  const Case cases[] = {
      {-1, 2.5f, 3.125f, 0,
       {award, "^CAPosts less than ^C12.50 Lines^CA long will be ignored.",
        "^CAIf your ^C2ALP ^CAis less than ^C13.13 Lines^CA your posts will be ignored."}},
      {0, 150, 149.5f, 1500,
       {award, "^CAPosts less than ^C1150 Bytes^CA long will be ignored.",
        "^CAIf your ^C2ALP ^CAis less than ^C1150 Bytes^CA your posts will be ignored.",
        "^CAMaximum number of points you can receive for a single post is ^C11,500"}},
      {0, 0, 0, 1234567,
       {award, "^CAMaximum number of points you can receive for a single post is ^C11,234,567"}},
  };
  for (const Case& c : cases) {
    BulletinRun run;
    ContestSettings& s = run.state().settings;
    s.alpInLines = c.alpInLines;
    s.alpUnit = c.alpInLines ? " Lines" : " Bytes";
    s.minLengthOfPosts = c.minLength;
    s.minAvgLengthPerPost = c.minAlp;
    s.maxPointsPerPost = c.maxPoints;
    const std::vector<std::string> lines = run.Lines();
    // Must stop the test when it fails: the iterators below step back from the end and would leave
    // the vector if the text were too short.
    ASSERT_GE(lines.size(), 10 + c.summary.size());
    const std::vector<std::string> tail(lines.end() - static_cast<long>(c.summary.size()),
                                        lines.end());
    std::vector<std::string> expected;
    for (const std::string& line : c.summary) expected.push_back(Codes(line));
    EXPECT_EQ(tail, expected) << c.alpInLines;
    // Three lines before the summary is the first line of the legend, whose unit word has to agree
    // with the setting.
    EXPECT_EQ(lines[lines.size() - c.summary.size() - 3],
              Codes(std::string("  ^C2* ^CBALP ^C3= ^C5A^CAverage ^C5L^CAength per ^C5P^CAost "
                                "^C8(^C2") +
                    (c.alpInLines ? "Lines" : "Bytes") +
                    "^C8)   ^CBPCR ^C3= ^C5P^CAost^C8:^C5C^CAall ^C5R^CAatio ^C8(^C2Overall^C8)"));
  }
}

TEST(StandingsBulletin, WithoutSummaryEndsAfterTheLegendAndLogsNothing) {
  BulletinRun run;
  run.state().settings.configDisplayed = 0;
  run.Add({{"Only", 10, 4, 1}, 10});
  const std::vector<std::string> lines = run.Lines();
  // The seven lines of the frame, one row and three lines of legend make 11, so nothing follows
  // the legend.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.back(), " ");
  // The log entry for a created bulletin depends on the summary setting too, although the bulletin
  // itself is written in both cases.
  EXPECT_EQ(run.Log().find("Created"), std::string::npos);
  EXPECT_EQ(run.t.screen.RowTrimmed(2), " - Updating BULL.TXT...");
}

TEST(StandingsBulletin, TitlePaddedToTheRightEdgeInBytes) {
  struct Case {
    std::string name;
    std::int16_t finalStandings;
    std::size_t blanks;  // colour codes count as two bytes each
  };
  const std::string ordinary = " ^C9- Posting Contest Scores as of ^C103-15-1996";
  const std::string final = " ^C9- Posting Contest - ^CUFinal Standings";
  // Text and blanks together fill 78 bytes. "Test Board" has 10 bytes and the ordinary text 46,
  // which leaves 22 blanks; the final text has 40, which leaves 28. A title already at or beyond
  // 78 bytes gets no blanks and is not cut, so the edge moves to the right.
  const Case cases[] = {
      {"Test Board", 0, 22},
      {"Test Board", -1, 28},
      {"A Board Whose Name Fills All Forty Bytes", 0, 0},  // 86 bytes
      {"A Board Whose Name Fills All Forty Bytes", -1, 0},
      {"Thirty-Eight Bytes Fill Out This Title", -1, 0},
      {"Thirty-Seven Bytes Leave One Blank In", -1, 1},
  };
  for (const Case& c : cases) {
    BulletinRun run;
    // The stored name is always 40 bytes, but its trailing blanks must be dropped before the title
    // text is added, or the first two cases would be too long.
    run.state().host.systemName = Padded(c.name, 40);
    run.state().day.finalStandings = c.finalStandings;
    const std::string title = Codes(c.name + (c.finalStandings == 0 ? ordinary : final));
    EXPECT_EQ(run.Lines()[2],
              Codes("^C7\xB3   ^C1") + title + std::string(c.blanks, ' ') + Codes("^C7\xB3"))
        << c.name;
  }
}

TEST(StandingsBulletin, PostCallRatio) {
  struct Case {
    std::int32_t calls;
    std::int32_t posts;
    const char* field;
  };
  // The ratio is posts divided by calls. With no calls it is 0.000 instead of a division by zero,
  // whether or not there are posts. 1 / 16 = 0.0625 rounds to 0.063, and 125 posts in one call
  // overflow the field.
  for (const Case c : {Case{0, 5, " 0.000"}, Case{4, 1, " 0.250"}, Case{16, 1, " 0.063"},
                       Case{3, 2, " 0.667"}, Case{1, 125, "%125.000"}, Case{0, 0, " 0.000"}}) {
    BulletinRun run;
    run.Add({{"Only", 10, c.calls, c.posts}, 10});
    const std::vector<std::string> rows = Rows(run.Lines());
    ASSERT_EQ(rows.size(), 1u);
    const std::string tail = Codes(std::string("^C9") + c.field + "^C7\xB3");
    EXPECT_TRUE(rows[0].ends_with(tail)) << c.calls << "/" << c.posts;
  }
}

using test::FullDiskFile;

// Covers two points of failure, each in a run of its own. In both, the old bulletin must still
// hold its bytes after the channels are closed, since a run that stops may not take the last good
// standings with it.
TEST(StandingsBulletin, AFailedRunLeavesThePreviousBulletin) {
  const std::string previous = "yesterday's standings\r\n";
  {
    // Stopped after opening: the temporary file goes, the old bulletin stays.
    BulletinRun run;
    test::WriteHostFile(run.t.dir.File("BULL.TXT"), previous);
    OpenStandingsBulletin(run.state());
    EXPECT_TRUE(test::HostFileExists(run.t.dir.File("BULL.TXT$")));
    CloseAllChannels(run.state());
    EXPECT_FALSE(test::HostFileExists(run.t.dir.File("BULL.TXT$")));
    EXPECT_EQ(test::ReadHostFile(run.t.dir.File("BULL.TXT")), previous);
  }
  {
    // A write failure part-way: raised at site 100, old bulletin kept.
    BulletinRun run;
    test::WriteHostFile(run.t.dir.File("BULL.TXT"), previous);
    OpenStandingsBulletin(run.state());
    FullDiskFile full;
    // The writer is replaced after the opening, so the temporary file exists and has to be removed
    // although the failing writes never go to it.
    run.state().channels.bulletinWriter = std::make_unique<TextWriter>(full);
    run.state().standingsUserCount = 0;
    // With no users and only the unused entry 0, no row is written, so the error comes from the
    // text of the frame itself.
    run.state().scoreTable.assign(1, ScoreEntry{});
    try {
      WriteStandingsBulletin(run.state());
      // No site is set around this call, so the 100 checked below comes from the writing function.
      FAIL() << "no error";
    } catch (const KudoError& e) {
      EXPECT_EQ(e.number, kDiskFull);
      EXPECT_EQ(e.site, 100);
    }
    CloseAllChannels(run.state());
    EXPECT_FALSE(test::HostFileExists(run.t.dir.File("BULL.TXT$")));
    EXPECT_EQ(test::ReadHostFile(run.t.dir.File("BULL.TXT")), previous);
  }
}

TEST(StandingsBulletin, PublishingFailureKeepsThePreviousBulletin) {
  const std::string previous = "yesterday's standings\r\n";
  // Each of these steps can fail after the text is complete, so finished text alone must not
  // replace the old file.
  for (const test::FileOp op : {test::FileOp::kSync, test::FileOp::kClose, test::FileOp::kRename}) {
    BulletinRun run;
    test::WriteHostFile(run.t.dir.File("BULL.TXT"), previous);
    test::FaultyFileSystem faulty(*run.t.files);
    Env env{run.t.screen, run.t.clock, faulty};
    // A second run state is needed because the one inside BulletinRun uses the plain file system.
    // Host data and settings are copied over, and a table with only entry 0 is enough for a
    // bulletin without rows.
    RunState state(env);
    state.host = run.state().host;
    state.settings = run.state().settings;
    state.scoreTable.assign(1, ScoreEntry{});
    WriteLog(state, "1");
    OpenStandingsBulletin(state);
    // The first operation of the kind after the opening.
    faulty.FailAt(op, faulty.Count(op) + 1, kDeviceIoError);
    try {
      SiteScope site(state, 100);
      WriteStandingsBulletin(state);
      // Writing only fills the temporary file. This step gives it the final name and must come
      // last.
      PutDayOutputsInPlace(state);
      FAIL() << "no error";
    } catch (const KudoError& e) {
      EXPECT_EQ(e.number, kDeviceIoError);
      EXPECT_EQ(e.site, 100);
    }
    CloseAllChannels(state);
    // Shows that the chosen operation was reached, so the error came from the intended failure.
    EXPECT_TRUE(faulty.Fired());
    EXPECT_FALSE(test::HostFileExists(run.t.dir.File("BULL.TXT$")));
    EXPECT_EQ(test::ReadHostFile(run.t.dir.File("BULL.TXT")), previous);
  }
}

TEST(StandingsBulletin, OpeningFailsAtTheCallersSite) {
  struct Case {
    const char* name;
    std::function<void(const test::TempDir&)> prepare;
    int error;  // 0: any error
  };
  // An error of 0 accepts any number, for cases where only the refusal itself and its site are
  // checked.
  const Case cases[] = {
      {"NOSUCH\\BULL.TXT", nullptr, 0},
      {"", nullptr, 0},
      // A bulletin the run may not replace is found before anything is
      // written, not at the rename.
      {"BULL.TXT",
       [](const test::TempDir& dir) { std::filesystem::create_directory(dir.File("BULL.TXT")); },
       kPathFileAccessError},
      {"BULL.TXT",
       [](const test::TempDir& dir) {
         test::WriteHostFile(dir.File("BULL.TXT"), "yesterday's standings\r\n");
         // Removes write permission for owner, group and others, so the existing bulletin can be
         // read but not replaced.
         std::filesystem::permissions(dir.File("BULL.TXT"), std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::group_read |
                                                                std::filesystem::perms::others_read);
       },
       kPermissionDenied},
  };
  for (const Case& c : cases) {
#if !defined(_WIN32)
    // The read-only case is skipped for root, which can open the file for writing, so the expected
    // error would not occur.
    if (c.error == kPermissionDenied && geteuid() == 0) continue;  // root writes anything
#endif
    BulletinRun run;
    // Runs before the opening, so the obstacle is already in the folder; cases without one have no
    // function to call.
    if (c.prepare) c.prepare(run.t.dir);
#if defined(_WIN32)
    // Wine started as root (as CI starts it) writes a read-only file as
    // root does.
    if (c.error == kPermissionDenied && std::ofstream(run.t.dir.File(c.name), std::ios::app).is_open()) continue;
#endif
    run.state().settings.bulletinFile = c.name;
    SiteScope site(run.state(), 100);
    try {
      OpenStandingsBulletin(run.state());
      // Does not stop the test, so the remaining names are still tried and the checks after the
      // catch still run.
      ADD_FAILURE() << "no error for '" << c.name << "'";
    } catch (const KudoError& e) {
      if (c.error != 0) {
        EXPECT_EQ(e.number, c.error) << c.name;
      } else {
        EXPECT_NE(e.number, 0);
      }
      EXPECT_EQ(e.site, 100);
    }
    // A refused opening must leave the channel empty and no temporary file, or later cleanup or
    // publishing would find half an output.
    EXPECT_EQ(run.state().channels.bulletin, nullptr);
    EXPECT_FALSE(test::HostFileExists(run.t.dir.File("BULL.TXT$")));
  }
  {
    // The same refusal where permissions cannot be set up (as root): the
    // existing bulletin does not open for writing.
    BulletinRun run;
    test::WriteHostFile(run.t.dir.File("BULL.TXT"), "yesterday's standings\r\n");
    test::FaultyFileSystem faulty(*run.t.files);
    // The counter starts with the new wrapper, so 2 means the second open in this call. The check
    // on the failed name confirms that this is the existing bulletin.
    faulty.FailAt(test::FileOp::kOpen, 2, kPermissionDenied);
    Env env{run.t.screen, run.t.clock, faulty};
    RunState state(env);
    state.settings = run.state().settings;
    SiteScope site(state, 100);
    try {
      OpenStandingsBulletin(state);
      ADD_FAILURE() << "no error";
    } catch (const KudoError& e) {
      EXPECT_EQ(e.number, kPermissionDenied);
      EXPECT_EQ(e.site, 100);
    }
    EXPECT_EQ(faulty.FailedName(), "BULL.TXT");
    EXPECT_FALSE(test::HostFileExists(run.t.dir.File("BULL.TXT$")));
  }
}

// With no earlier bulletin, opening must not leave an empty file under the final name, where it
// would look like a finished bulletin. Only the temporary file may exist until publication.
TEST(StandingsBulletin, AMissingBulletinIsNotCreatedBeforeItIsComplete) {
  BulletinRun run;
  SiteScope site(run.state(), 100);
  OpenStandingsBulletin(run.state());
  EXPECT_FALSE(test::HostFileExists(run.t.dir.File("BULL.TXT")));
  CloseAllChannels(run.state());
}

}  // namespace
}  // namespace kudo
