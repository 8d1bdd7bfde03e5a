/*
 * Hands ReportError hand-built KudoError values and reads back the rows it leaves on the test
 * screen. The error's site picks the name in the second line and the lines after it; its number
 * picks the text of row 1 and whether the fatal-error prefix goes before it. Each case has its own
 * TestEnv, because the row and cursor checks count from an empty screen.
 */
#include "kernel/error_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace kudo {
namespace {

std::vector<std::string> Rows(const ScreenModel& screen, int from, int count) {
  std::vector<std::string> rows;
  for (int r = from; r < from + count; ++r) rows.push_back(screen.RowTrimmed(r));
  return rows;
}

struct SiteCase {
  int site;
  std::vector<std::string> lines;  // after the error text line
};

TEST(ErrorReport, NamesTheFileOfEachSite) {
  const std::vector<SiteCase> cases = {
      {5, {"Error occured accessing MAIN.CFG", "", "Please run KUDO from your \\VBBS Direcory!"}},
      {10, {"Error occured accessing MAIN.CFG"}},
      {20, {"Error occured accessing DBGROUP.CFG"}},
      {30, {"Error occured accessing DATABASE.CFG"}},
      {40, {"Error occured accessing Dynamic User Array - Line 40", "",
            "Error expected to be trapped.  Please contact the author."}},
      {50, {"Error occured accessing Dynamic User Array - Line 50", "",
            "Error expected to be trapped.  Please contact the author."}},
      {60, {"Error occured accessing SYSPATHS.CFG"}},
      {70, {"Error occured accessing C:\\BBS\\DATA\\USERFILE.DAT"}},
      {80, {"Error occured accessing C:\\BBS\\DATA\\NET.1"}},
      {90, {"Error occured accessing KUDO.CFG"}},
      {100, {"Error occured accessing KUDO.LOG"}},
      {0, {"Error occured accessing Unknown - Line 0", "",
           "Unexpected Error.  Please contact the author."}},
      {110, {"Error occured accessing Unknown - Line 110", "",
             "Unexpected Error.  Please contact the author."}},
  };
  for (const SiteCase& c : cases) {
    test::TestEnv t;
    // Must be set before the report: sites 70 and 80 put this path in front of the file name.
    t.state.host.dataPath = "C:\\BBS\\DATA\\";
    // kFileNotFound is one of the numbers without the prefix, so row 1 is the bare error text for
    // every site.
    ReportError(t.state, KudoError{kFileNotFound, c.site});
    std::vector<std::string> expected = {"File not found"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Rows(t.screen, 1, static_cast<int>(expected.size())), expected) << "site " << c.site;
    // Rows compares only the expected rows, so the cursor is what shows an extra line: site 10
    // prints two lines and leaves it on row 3, site 5 prints four and leaves it on row 5.
    EXPECT_EQ(t.screen.CursorRow(), static_cast<int>(expected.size()) + 1);
    EXPECT_EQ(t.screen.CursorColumn(), 1);
  }
}

TEST(ErrorReport, UnknownSiteNumberHasBlanksAroundIt) {
  test::TestEnv t;
  ReportError(t.state, KudoError{kSubscriptOutOfRange, 0});
  // The 41 characters end with the blank after the 0, which RowTrimmed would cut off.
  EXPECT_EQ(t.screen.Row(2).substr(0, 41), "Error occured accessing Unknown - Line 0 ");
}

TEST(ErrorReport, OnlyTheSysopErrorsGoWithoutThePrefix) {
  const std::vector<int> plain = {9, 52, 53, 57, 58, 61, 62, 63, 64, 70, 75};
  for (int number : {5, 6, 7, 9, 11, 14, 24, 25, 52, 53, 54, 55, 57, 58, 59, 61, 62, 63, 64,
                     67, 68, 70, 71, 72, 75, 76, 99}) {
    test::TestEnv t;
    ReportError(t.state, KudoError{number, 90});
    bool isPlain = std::find(plain.begin(), plain.end(), number) != plain.end();
    std::string expected = isPlain ? "" : "Fatal Error - Contact Author - ";
    expected += StandardText(number);
    EXPECT_EQ(t.screen.RowTrimmed(1), expected) << number;
  }
  // The loop above takes its expected text from StandardText itself, so only these literals pin
  // the wording; 1 is a number without a text of its own.
  EXPECT_EQ(StandardText(6), "Overflow");
  EXPECT_EQ(StandardText(76), "Path not found");
  EXPECT_EQ(StandardText(1), "Unprintable error");
}

TEST(ErrorReport, PrintsInTheCurrentColourAndWritesNoLog) {
  test::TestEnv t;
  t.screen.SetColour(11);
  ReportError(t.state, KudoError{kOverflow, 50});
  EXPECT_EQ(t.screen.ColourAt(1, 1), 11);
  EXPECT_EQ(t.screen.RowTrimmed(1), "Fatal Error - Contact Author - Overflow");
  EXPECT_FALSE(test::HostFileExists(t.dir.File("KUDO.LOG")));
}

}  // namespace
}  // namespace kudo
