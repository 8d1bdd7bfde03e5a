#include "config/contest_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "support/board_fixture.h"
#include "support/test_env.h"

namespace kudo {
namespace {

const std::vector<std::string> kDefaultLines = {
    "10", "Bytes", "0", "0", "0", "01-01-1996", "12-31-1996", "BULLETIN.TXT", "FAILED.TXT",
    "N",  "N",     "NOTHING"};

// KUDO.CFG written with `bytes`, then the settings loaded; returns the
// error raised, if any.
std::optional<KudoError> LoadFrom(test::TestEnv& t, const std::string& bytes) {
  test::WriteHostFile(t.dir.File("KUDO.CFG"), bytes);
  WriteLog(t.state, "1");
  try {
    LoadContestSettings(t.state);
  } catch (const KudoError& error) {
    return error;
  }
  return std::nullopt;
}

TEST(ContestSettings, ReadsEchoesAndOpensTheFailedRatioFile) {
  test::TestEnv t;
  t.clock.today = "03-01-1996";
  test::WriteHostFile(t.dir.File("FAILED.TXT"), "left from an earlier run");
  const std::string file = test::EncodeTextLines(
      {"10", "Lines", "2.5", "1.5", "20", "01-01-1996 ", "12-31-1996", "C:\\BBS\\BULL.TXT",
       "FAILED.TXT", "y", "1", "GENERAL  ", "  LOCAL", "Other"});
  ASSERT_EQ(LoadFrom(t, file), std::nullopt);

  const ContestSettings& s = t.state.settings;
  EXPECT_EQ(s.awardPer80Chars, 10);
  EXPECT_EQ(s.alpInLines, -1);
  EXPECT_EQ(s.alpUnit, " Lines");
  EXPECT_EQ(s.minAvgLengthPerPost, 2.5f);
  EXPECT_EQ(s.minLengthOfPosts, 1.5f);
  EXPECT_EQ(s.maxPointsPerPost, 20);
  EXPECT_EQ(s.contestStartingDate, "01-01-1996 ");
  EXPECT_EQ(s.contestClosingDate, "12-31-1996");
  EXPECT_EQ(s.yesterdaysDate, "02-29-1996");
  EXPECT_EQ(s.bulletinFile, "C:\\BBS\\BULL.TXT");
  EXPECT_EQ(s.failedRatioInfoFile, "FAILED.TXT");
  EXPECT_EQ(s.configDisplayed, -1);
  EXPECT_EQ(s.sl255Rule, -2);
  EXPECT_EQ(s.dbsToExclude, ", GENERAL,   LOCAL, Other, ");

  EXPECT_EQ(test::LogTexts(t), (std::vector<std::string>{
                             "Accessing KUDO.CFG",
                             " - Award per 80 Chars     = 10",
                             " - Display ALP in:        = Lines.",
                             " - Min Avg Length / Post  = 2.5 Lines",
                             " - Min Length of Posts    = 1.5 Lines",
                             " - Max. Points per Post   = 20",
                             " - Contest Starting Date  = 01-01-1996 ",
                             " - Contest Closing Date   = 12-31-1996",
                             " - Yesterday's Date       = 02-29-1996",
                             " - KUDO Bulletin          = C:\\BBS\\BULL.TXT",
                             " - Failed Ratio Info File = FAILED.TXT",
                             " - Configuration Displayed to Users",
                             " - 255 SL's are Permitted (User #1 Excluded)",
                             " - DB's to Exclude:",
                             "  \xF9 GENERAL",
                             "  \xF9   LOCAL",
                             "  \xF9 Other",
                             std::string(70, '\xC4'),
                             "FAILED.TXT Opened.",
                         }));

  // KUDO.CFG is closed; the failed ratio info file's replacement is held
  // open, and the file itself is left as it was until the day's outputs
  // are put in place.
  EXPECT_EQ(t.state.channels.one, nullptr);
  ASSERT_NE(t.state.channels.failedRatio, nullptr);
  ASSERT_NE(t.state.channels.failedRatioWriter, nullptr);
  EXPECT_EQ(test::ReadHostFile(t.dir.File("FAILED.TXT")), "left from an earlier run");
  EXPECT_EQ(t.screen.WindowTop(), 7);
  EXPECT_EQ(t.state.site, 0);
}

// Each case changes one line of a valid file and checks what it gives.
TEST(ContestSettings, EveryLineHasItsRule) {
  struct Case {
    int line;  // 1-based
    std::string text;
    std::function<bool(const ContestSettings&)> holds;
    std::string echo;  // the line's echo in the log; empty: not checked
  };
  const std::vector<Case> cases = {
      {1, "2.5", [](auto& s) { return s.awardPer80Chars == 2; }, " - Award per 80 Chars     = 2"},
      {1, "3.5", [](auto& s) { return s.awardPer80Chars == 4; }, ""},
      {1, "12 points", [](auto& s) { return s.awardPer80Chars == 12; }, ""},
      {1, "points", [](auto& s) { return s.awardPer80Chars == 0; }, " - Award per 80 Chars     = 0"},
      {1, "  -3", [](auto& s) { return s.awardPer80Chars == -3; }, " - Award per 80 Chars     =-3"},
      {1, "", [](auto& s) { return s.awardPer80Chars == 0; }, ""},
      {1, "2147483647", [](auto& s) { return s.awardPer80Chars == 2147483647; }, ""},
      {2, "L", [](auto& s) { return s.alpInLines == -1 && s.alpUnit == " Lines"; },
       " - Display ALP in:        = Lines."},
      {2, "lines", [](auto& s) { return s.alpInLines == -1; }, ""},
      {2, "Bytes", [](auto& s) { return s.alpInLines == 0 && s.alpUnit == " Bytes"; },
       " - Display ALP in:        = Bytes."},
      {2, " Lines", [](auto& s) { return s.alpInLines == 0; }, ""},
      {2, "", [](auto& s) { return s.alpInLines == 0; }, ""},
      {3, "250", [](auto& s) { return s.minAvgLengthPerPost == 250.0f; },
       " - Min Avg Length / Post  = 250 Bytes"},
      {3, "0.1", [](auto& s) { return s.minAvgLengthPerPost == 0.1f; },
       " - Min Avg Length / Post  = .1 Bytes"},
      {3, "none", [](auto& s) { return s.minAvgLengthPerPost == 0.0f; },
       " - Min Avg Length / Post  = 0 Bytes"},
      {4, "300", [](auto& s) { return s.minLengthOfPosts == 300.0f; },
       " - Min Length of Posts    = 300 Bytes"},
      {5, "7.5", [](auto& s) { return s.maxPointsPerPost == 8; }, " - Max. Points per Post   = 8"},
      {6, " 01-01-1996", [](auto& s) { return s.contestStartingDate == " 01-01-1996"; },
       " - Contest Starting Date  =  01-01-1996"},
      {7, "", [](auto& s) { return s.contestClosingDate.empty(); },
       " - Contest Closing Date   = "},
      {8, "BULL.TXT  ", [](auto& s) { return s.bulletinFile == "BULL.TXT  "; },
       " - KUDO Bulletin          = BULL.TXT  "},
      {10, "Y", [](auto& s) { return s.configDisplayed == -1; },
       " - Configuration Displayed to Users"},
      {10, "yes", [](auto& s) { return s.configDisplayed == -1; }, ""},
      {10, "N", [](auto& s) { return s.configDisplayed == 0; },
       " - Configuration NOT Displayed to Users"},
      {10, "", [](auto& s) { return s.configDisplayed == 0; }, ""},
      {11, "Y", [](auto& s) { return s.sl255Rule == -1; }, " - 255 SL's are Permitted"},
      {11, "y", [](auto& s) { return s.sl255Rule == -1; }, ""},
      {11, "1", [](auto& s) { return s.sl255Rule == -2; },
       " - 255 SL's are Permitted (User #1 Excluded)"},
      {11, "N", [](auto& s) { return s.sl255Rule == 0; }, " - 255 SL's are NOT Permitted"},
      {11, "2", [](auto& s) { return s.sl255Rule == 0; }, ""},
      {11, "", [](auto& s) { return s.sl255Rule == 0; }, ""},
  };
  for (const Case& c : cases) {
    test::TestEnv t;
    std::vector<std::string> lines = kDefaultLines;
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    ASSERT_EQ(LoadFrom(t, test::EncodeTextLines(lines)), std::nullopt)
        << "line " << c.line << " '" << c.text << "'";
    EXPECT_TRUE(c.holds(t.state.settings)) << "line " << c.line << " '" << c.text << "'";
    if (c.echo.empty()) continue;
    // The log holds "Accessing KUDO.CFG", then one echo per line, with the
    // yesterday line after line 7's.
    const std::size_t at = static_cast<std::size_t>(c.line <= 7 ? c.line : c.line + 1);
    const std::vector<std::string> texts = test::LogTexts(t);
    ASSERT_GT(texts.size(), at);
    EXPECT_EQ(texts[at], c.echo) << "line " << c.line << " '" << c.text << "'";
  }
}

TEST(ContestSettings, FailuresAreReportedAtItsSite) {
  struct Case {
    std::string what;
    std::optional<std::string> file;  // nullopt: no KUDO.CFG
    int number;
  };
  std::vector<std::string> eleven(kDefaultLines.begin(), kDefaultLines.end() - 1);
  auto withLine = [](int line, std::string text) {
    std::vector<std::string> lines = kDefaultLines;
    lines[static_cast<std::size_t>(line - 1)] = std::move(text);
    return test::EncodeTextLines(lines);
  };
  std::vector<std::string> failedInMissingFolder = kDefaultLines;
  failedInMissingFolder[8] = "NOWHERE\\FAILED.TXT";
  const std::vector<Case> cases = {
      {"no KUDO.CFG", std::nullopt, 53},
      {"eleven lines", test::EncodeTextLines(eleven), 62},
      {"eleven lines, the last without a line end",
       test::EncodeTextLines(eleven).substr(0, test::EncodeTextLines(eleven).size() - 2), 62},
      {"five lines", test::EncodeTextLines({"1", "B", "0", "0", "0"}), 62},
      {"award beyond 32 bits", withLine(1, "2147483648"), 6},
      {"maximum below 32 bits", withLine(5, "-2147483649"), 6},
      {"minimum ALP beyond a single", withLine(3, "1E39"), 6},
      {"minimum length beyond a single", withLine(4, "-1E39"), 6},
      {"minimum ALP beyond a double", withLine(3, "1E400"), 6},
      {"minimum length beyond a double", withLine(4, "-1E400"), 6},
      {"failed ratio file in a missing folder", test::EncodeTextLines(failedInMissingFolder), 76},
  };
  for (const Case& c : cases) {
    test::TestEnv t;
    std::optional<KudoError> error;
    if (c.file) {
      error = LoadFrom(t, *c.file);
    } else {
      WriteLog(t.state, "1");
      try {
        LoadContestSettings(t.state);
      } catch (const KudoError& e) {
        error = e;
      }
    }
    ASSERT_NE(error, std::nullopt) << c.what;
    EXPECT_EQ(error->number, c.number) << c.what;
    EXPECT_EQ(error->site, 90) << c.what;
  }
}

TEST(ContestSettings, AnEmptyTwelfthLineExcludesNothing) {
  test::TestEnv t;
  std::vector<std::string> lines = kDefaultLines;
  lines[11] = "";
  ASSERT_EQ(LoadFrom(t, test::EncodeTextLines(lines)), std::nullopt);
  EXPECT_EQ(t.state.settings.dbsToExclude, ", , ");
  const std::vector<std::string> texts = test::LogTexts(t);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[texts.size() - 3], "  \xF9 ");
}

TEST(ContestSettings, LineEndsOfEveryKind) {
  const std::string crlf = test::EncodeTextLines(kDefaultLines);
  std::string lf;
  for (const std::string& line : kDefaultLines) lf += line + "\n";
  std::string cr;
  for (const std::string& line : kDefaultLines) cr += line + "\r";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CR LF", crlf},
      {"LF", lf},
      {"CR", cr},
      {"no final line end", crlf.substr(0, crlf.size() - 2)},
      {"Ctrl-Z after the last line", crlf + "\x1A"},
      {"Ctrl-Z before junk", crlf + "\x1AJUNK\r\n"},
      {"Ctrl-Z right after the last name", crlf.substr(0, crlf.size() - 2) + "\x1A"},
  };
  for (const auto& [what, bytes] : cases) {
    test::TestEnv t;
    ASSERT_EQ(LoadFrom(t, bytes), std::nullopt) << what;
    const ContestSettings& s = t.state.settings;
    EXPECT_EQ(s.awardPer80Chars, 10) << what;
    EXPECT_EQ(s.contestStartingDate, "01-01-1996") << what;
    EXPECT_EQ(s.failedRatioInfoFile, "FAILED.TXT") << what;
    EXPECT_EQ(s.dbsToExclude, ", NOTHING, ") << what;
  }
}

}  // namespace
}  // namespace kudo
