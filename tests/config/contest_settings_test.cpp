/*
 * Checks LoadContestSettings, which reads KUDO.CFG line by line into state.settings, echoes each
 * line to the log and then opens the replacement of the failed ratio info file. Most tests start
 * from kDefaultLines, change one line, load the result in a fresh TestEnv and compare settings,
 * log, screen or standard error. Three kinds of bad input are kept apart: a wrong contest date
 * ends the run with a RunStop of status 1, a doubtful number is taken with a warning, and a
 * missing or short file or a number out of range raises a KudoError.
 */
#include "config/contest_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "platform/process/error_output.h"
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
  // The file has to be on disk before the load, so this helper cannot serve the case without a
  // KUDO.CFG. Only KudoError is turned into a return value; a test that expects a RunStop makes
  // the call itself.
  test::WriteHostFile(t.dir.File("KUDO.CFG"), bytes);
  WriteLog(t.state, "1");
  try {
    LoadContestSettings(t.state);
  } catch (const KudoError& error) {
    return error;
  }
  return std::nullopt;
}

// One file that uses many rules at once, with the whole log compared in order. It holds three
// database names, since every line from the twelfth on is one more name.
TEST(ContestSettings, ReadsEchoesAndOpensTheFailedRatioFile) {
  test::TestEnv t;
  // The day after a leap day, so yesterday's date has to come out as 02-29-1996.
  t.clock.today = "03-01-1996";
  test::WriteHostFile(t.dir.File("FAILED.TXT"), "left from an earlier run");
  // Blanks are placed on purpose. The starting date keeps its trailing blank in the settings and
  // in the echo; "GENERAL  " loses its trailing blanks, while "  LOCAL" keeps its leading ones.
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
  // Flags follow the convention of -1 for yes and 0 for no. The rule for security level 255 has a
  // third value, -2, which permits such users except user number 1.
  EXPECT_EQ(s.configDisplayed, -1);
  EXPECT_EQ(s.sl255Rule, -2);
  // The list begins and ends with ", " as well as having it between names, so each name, the first
  // and last included, stands between two separators.
  EXPECT_EQ(s.dbsToExclude, ", GENERAL,   LOCAL, Other, ");

  // The order matters to the other tests, which find lines by position: the yesterday line comes
  // after the closing date, and the last two entries are the rule of 70 characters and the line
  // for the opened file.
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
  // The pointers are asserted, not just expected, so a failed opening ends the test here.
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
    // Tests the settings after the load. The lambdas take auto&, which binds to the const settings
    // passed in.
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
      {6, "01/01/1996", [](auto& s) { return s.contestStartingDate == "01/01/1996"; },
       " - Contest Starting Date  = 01/01/1996"},
      {7, "12.31.1996  ", [](auto& s) { return s.contestClosingDate == "12.31.1996  "; },
       " - Contest Closing Date   = 12.31.1996  "},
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
    // Lines are counted from 1 in the cases and from 0 in the vector.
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

// Standard error as the settings stage writes it.
struct CapturedErrors : ErrorOutput {
  // Copies the text, because a string_view does not keep alive the characters it points to.
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// A contest date that is no date, or a first day after the last, would
// score the wrong days and call it success: the run stops with status 1
// before anything is changed, and says why, in one line, on the console,
// as the log's last line and on standard error.
TEST(ContestSettings, AContestDateThatIsNoDateStopsTheRun) {
  struct Case {
    int line;
    std::string text;
    std::string says;  // the line, without "kudo: "
  };
  // Builds the expected message. The reason comes with its own leading blank and brackets, or is
  // empty when the text does not have the form of a date at all and so no month or day can be
  // blamed.
  const auto notADate = [](int line, const std::string& text, const std::string& why) {
    return "line " + std::to_string(line) + " of KUDO.CFG holds \"" + text + "\", but the contest's " +
           (line == 6 ? "first" : "last") + " day is needed there, as MM-DD-YYYY" + why + "; nothing was changed";
  };
  const std::vector<Case> cases = {
      {6, "1996-01-01", notADate(6, "1996-01-01", "")},
      {7, "1996-12-31", notADate(7, "1996-12-31", "")},
      {7, "13-23-1996", notADate(7, "13-23-1996", " (there is no month 13)")},
      {7, "00-10-1996", notADate(7, "00-10-1996", " (there is no month 00)")},
      {7, "12-32-1996", notADate(7, "12-32-1996", " (December has 31 days)")},
      {7, "04-31-1996", notADate(7, "04-31-1996", " (April has 30 days)")},
      {7, "02-30-1996", notADate(7, "02-30-1996", " (February 1996 has 29 days)")},
      {7, "02-29-1997", notADate(7, "02-29-1997", " (February 1997 has 28 days)")},
      {6, "01-00-1996", notADate(6, "01-00-1996", " (there is no day 00)")},
      {7, "12-31-96", notADate(7, "12-31-96", "")},
      {7, "", notADate(7, "", "")},
      {6, " 01-01-1996", notADate(6, " 01-01-1996", "")},
      {7, "12-31-1996x", notADate(7, "12-31-1996x", "")},
      {7, "1e-31-1996", notADate(7, "1e-31-1996", "")},
      {6, "01-01-1997",
       "line 6 of KUDO.CFG holds 01-01-1997, a first day of the contest after its last day, 12-31-1996 on line 7; "
       "nothing was changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " '" + c.text + "'");
    test::TestEnv t;
    CapturedErrors errors;
    // Set before the load, so that the message reaches this object and can be compared.
    t.env.errors = &errors;
    test::WriteHostFile(t.dir.File("FAILED.TXT"), "left from an earlier run");
    std::vector<std::string> lines = kDefaultLines;
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    test::WriteHostFile(t.dir.File("KUDO.CFG"), test::EncodeTextLines(lines));
    WriteLog(t.state, "1");
    // No exit status used here is -1, so a load that returns normally fails the check below.
    int status = -1;
    try {
      LoadContestSettings(t.state);
    } catch (const RunStop& stop) {
      status = stop.exitStatus;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors.lines, std::vector<std::string>{"kudo: " + c.says});
    const std::vector<std::string> log = test::LogTexts(t);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.says);
    // On the console as one item, in light red: the rows it fills hold it.
    std::string shown;
    // Rows are joined at full width, without trimming, so a message that wraps at the right edge
    // reads on without a break and can be found as one string.
    for (int r = 1; r <= ScreenModel::kRows; ++r) shown += t.screen.Row(r);
    EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
    // Stopped before the failed ratio info file, and before the day record.
    EXPECT_EQ(t.state.channels.failedRatio, nullptr);
    EXPECT_EQ(test::ReadHostFile(t.dir.File("FAILED.TXT")), "left from an earlier run");
  }
}

// A number line that holds no number, or text after its number, is taken
// as before, with a warning in the log (after the line's echo), on
// standard error and on the console that names the line and the value
// taken.
TEST(ContestSettings, ANumberLineThatMayNotSayWhatWasMeantIsWarnedOf) {
  struct Case {
    int line;
    std::string text;
    std::string warning;  // empty: none
  };
  const std::vector<Case> cases = {
      {1, "ten", "line 1 of KUDO.CFG holds \"ten\", not a number; 0 is taken"},
      {1, "12 points", "line 1 of KUDO.CFG holds \"12 points\", text after the number; 12 is taken"},
      {1, "", "line 1 of KUDO.CFG holds no number; 0 is taken"},
      {1, "1e", "line 1 of KUDO.CFG holds \"1e\", text after the number; 1 is taken"},
      {1, "-", "line 1 of KUDO.CFG holds \"-\", not a number; 0 is taken"},
      {3, "2.5 lines", "line 3 of KUDO.CFG holds \"2.5 lines\", text after the number; 2.5 is taken"},
      {4, "  \t ", "line 4 of KUDO.CFG holds no number; 0 is taken"},
      {4, "none", "line 4 of KUDO.CFG holds \"none\", not a number; 0 is taken"},
      {5, "7.5x", "line 5 of KUDO.CFG holds \"7.5x\", text after the number; 8 is taken"},
      {5, "-3 ", ""},
      {1, "  -3\t", ""},
      {3, "1E2", ""},
      {4, ".5", ""},
      {1, "2.5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " '" + c.text + "'");
    test::TestEnv t;
    CapturedErrors errors;
    t.env.errors = &errors;
    std::vector<std::string> lines = kDefaultLines;
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    ASSERT_EQ(LoadFrom(t, test::EncodeTextLines(lines)), std::nullopt);
    const std::vector<std::string> log = test::LogTexts(t);
    ASSERT_GT(log.size(), 6u);
    if (c.warning.empty()) {
      EXPECT_EQ(errors.lines, std::vector<std::string>{});
      EXPECT_EQ(t.screen.RowTrimmed(7), "");
      EXPECT_EQ(log[static_cast<std::size_t>(c.line + 1)].find("Warning"), std::string::npos);
      continue;
    }
    EXPECT_EQ(errors.lines, std::vector<std::string>{"kudo: warning: " + c.warning});
    EXPECT_EQ(log[static_cast<std::size_t>(c.line + 1)], " - Warning: " + c.warning);
    // And on the console, in the status window, where a sysop at a
    // terminal sees it (standard error's line is not shown there); the
    // 80-column screen wraps it.
    EXPECT_EQ((t.screen.Row(7) + t.screen.Row(8)).rfind("Warning: " + c.warning, 0), 0u) << t.screen.Row(7);
    EXPECT_EQ(t.screen.ColourAt(7, 1), 14);
  }
}

// Each failure must carry its error number and site 90. The number tells the cause: 53 for no
// file, 62 for a file that ends before its twelfth line, 6 for a number out of range and 76 for a
// missing folder.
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
  // The limits are tried just past the edge: 2147483648 is one more than 32 bits hold, while the
  // rule cases accept 2147483647. A single ends near 3.4E38, so 1E39 reads as a double but does
  // not fit; 1E400 is beyond a double as well. All of these raise error 6. Cutting the last two
  // bytes removes the final CR LF, and eleven lines still count as eleven.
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
    // A case without contents must leave the folder without a KUDO.CFG, so it repeats the steps of
    // LoadFrom except for writing the file.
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

// The twelfth line has to be there but may be empty. It then counts as one empty name, which
// leaves two separators side by side in the list and a bare bullet in the log.
TEST(ContestSettings, AnEmptyTwelfthLineExcludesNothing) {
  test::TestEnv t;
  std::vector<std::string> lines = kDefaultLines;
  lines[11] = "";
  ASSERT_EQ(LoadFrom(t, test::EncodeTextLines(lines)), std::nullopt);
  EXPECT_EQ(t.state.settings.dbsToExclude, ", , ");
  const std::vector<std::string> texts = test::LogTexts(t);
  ASSERT_GE(texts.size(), 3u);
  // Third from the end: the rule and the line for the opened file come after the names.
  EXPECT_EQ(texts[texts.size() - 3], "  \xF9 ");
}

// The same twelve lines must load alike whatever ends them. Ctrl-Z ends the text wherever it
// stands, even straight after the last name with no line end between.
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
    // The last line shows most about the end of the file: if reading went on past Ctrl-Z, JUNK
    // would join the list as a second name, and a Ctrl-Z kept as text would stand after NOTHING.
    EXPECT_EQ(s.dbsToExclude, ", NOTHING, ") << what;
  }
}

}  // namespace
}  // namespace kudo
