/*
 * Runs scripted scenes on the terminal console and judges the bytes it writes in two ways. For the
 * picture, the bytes are replayed on a VtScreen and compared with a ScreenModel that ran the same
 * scene, which works because scenes take a plain Console reference. For cost and timing, other
 * tests search or measure the raw bytes. Tests of the closing state call Finish before reading the
 * capture; those about immediate output read it with the console still open.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/captured_output.h"
#include "platform/screen/cp437.h"
#include "platform/screen/screen_model.h"
#include "platform/screen/vt_screen.h"

namespace kudo {
namespace {

using test::CapturedOutput;
using test::VtScreen;

// The SGR foreground code a terminal needs for each text colour.
constexpr int kSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// Leaves the cursor after the number's trailing blank, so 50 fills columns 70 to 74 as "% 50 ",
// and sets colour 7 again for whatever comes next.
void ProgressMark(Console& c, int percent) {
  c.MoveToColumn(70);
  c.SetColour(5);
  c.PrintText("%");
  c.SetColour(13);
  c.PrintNumber(std::string(" ").append(std::to_string(percent)));
  c.SetColour(7);
}

// A run in miniature: banner, window, group headings, status lines with
// their marks (enough to scroll the window several times), a clear of the
// window in the middle of a row, the spinner, a wrapping item and the
// closing line.
void Scene(Console& c) {
  c.HideCursor();
  c.Clear();
  c.SetColour(15);
  c.PrintText("KUDO ver 1.09\xE1");
  c.EndLine();
  c.SetColour(9);
  c.PrintText(std::string(14, '~'));
  c.EndLine();
  c.SetColour(15);
  for (int i = 1; i <= 3; ++i) {
    c.PrintText("credit line " + std::to_string(i));
    c.EndLine();
  }
  c.SetColour(9);
  c.PrintText(std::string(80, '\xC4'));
  c.EndLine();
  c.SetStatusWindow();
  for (int db = 1; db <= 30; ++db) {
    if (db % 4 == 1) {
      const std::string name = "Group " + std::to_string(db);
      c.SetColour(10);
      c.PrintText(name);
      c.SetColour(2);
      // Name, blank, dashes and ">" make exactly 80 characters: "Group 1" has 7, then 1 + 71 + 1.
      // The line end after such a full row must move down once, not twice.
      c.PrintText(std::string(" ").append(78 - name.size(), '-').append(">"));
      c.EndLine();
      c.SetColour(7);
    }
    const std::string status = " DB" + std::to_string(db) + "      - Messages about " +
                               std::string(static_cast<std::size_t>(db % 7), 'z');
    c.SetColour(15);
    c.PrintText(status);
    // Padding to 80 leaves the wrap pending, so the column move below still lands on this row. No
    // line end follows the mark: the next status or heading is too long for the few columns left
    // and starts a new row by itself.
    c.PrintText(std::string(80 - status.size(), ' '));
    c.SetColour(7);
    if (db % 5 == 0) {
      c.MoveToColumn(70);
      c.SetColour(14);
      c.PrintText("Skipped");
      c.SetColour(7);
      continue;
    }
    c.MoveToColumn(70);
    c.SetColour(5);
    c.PrintText("%");
    c.SetColour(13);
    c.PrintText(" 0");
    c.SetColour(7);
    for (int r = 1; r <= db; ++r) ProgressMark(c, r * 100 / db);
  }
  c.Clear();
  c.SetColour(15);
  c.PrintText("Creating Bulletin...");
  c.EndLine();
  c.SetColour(7);
  c.PrintText(" - Sorting");
  const char shapes[4] = {'\xC4', '\\', '\xB3', '/'};
  const int colours[6] = {8, 7, 15, 14, 15, 7};
  for (int i = 0; i < 14; ++i) {
    c.SetColour(colours[i % 6]);
    c.MoveToColumn(12);
    c.PrintText(std::string(1, shapes[i % 4]));
  }
  c.EndLine();
  c.PrintText(std::string(130, '#'));
  c.EndLine();
  c.SetColour(14);
  c.PrintText("");
  c.EndLine();
  c.PrintText("*** ");
  c.SetColour(12);
  c.PrintText("Done");
  c.SetColour(15);
  c.PrintText("! ");
  c.SetColour(14);
  c.PrintText("***");
  c.EndLine();
}

// Takes the scene as a function so that the model can run the same one. Finish comes before the
// read because the closing sequences are part of what the callers check.
std::string RunOnTerminal(bool colours, void (*scene)(Console&)) {
  CapturedOutput out;
  auto console = MakeTerminalConsole(out.fd(), colours);
  scene(*console);
  console->Finish();
  return out.Contents();
}

void ExpectSameScreen(const VtScreen& vt, const ScreenModel& model, bool colours) {
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(vt.unknown.empty()) << "first unknown: " << vt.unknown.front();
  const std::string blankTail(static_cast<std::size_t>(vt.width() - 80), ' ');
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(vt.Text(r, 1, 80), Cp437ToUtf8(model.Row(r))) << "row " << r;
    if (vt.width() > 80) {
      EXPECT_EQ(vt.Text(r, 81, vt.width()), blankTail) << "row " << r;
    }
    int wrongColours = 0;
    for (int c = 1; c <= 80; ++c) {
      // A blank shows no foreground colour, and the console may leave its colour unwritten, so
      // only visible characters are compared.
      if (model.Row(r)[c - 1] == ' ') continue;
      const int want = colours ? kSgr[model.ColourAt(r, c)] : -1;
      if (vt.At(r, c).sgr != want) ++wrongColours;
    }
    EXPECT_EQ(wrongColours, 0) << "row " << r;
  }
  for (int r = 26; r <= vt.height(); ++r) {
    EXPECT_EQ(vt.Text(r, 1, vt.width()), std::string(vt.width(), ' ')) << "row " << r;
  }
}

TEST(TerminalConsoleTest, TerminalShowsTheModelScreenAtAnyWidth) {
  ScreenModel model;
  Scene(model);
  for (const bool colours : {true, false}) {
    const std::string bytes = RunOnTerminal(colours, Scene);
    // One recording serves both sizes. At 80 columns the terminal holds a pending wrap after a
    // full row, at 132 it moves on to column 81, so output that relied on the terminal's own
    // wrapping would differ here.
    for (const auto& [width, height] : {std::pair{80, 25}, std::pair{132, 40}}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << " colours " << colours);
      VtScreen vt(width, height);
      vt.Feed(bytes);
      ExpectSameScreen(vt, model, colours);
      // Given back: cursor shown on the fresh row below the output, whole
      // screen scrolling, attributes reset.
      EXPECT_TRUE(vt.cursorVisible());
      // The scene ends with a line end, so Finish has no text to step below and the rows agree.
      EXPECT_EQ(vt.row(), model.CursorRow());
      EXPECT_EQ(vt.column(), 1);
      EXPECT_EQ(vt.top(), 1);
      EXPECT_EQ(vt.bottom(), height);
      EXPECT_EQ(vt.sgr(), -1);
    }
  }
}

// The empty line takes row 7 and the numbered ones rows 8 to 24, which puts the last text on row
// 25 before anything has scrolled.
void SceneEndingMidRow(Console& c) {
  c.Clear();
  c.SetStatusWindow();
  c.EndLine();  // an empty first line, while the terminal's cursor is homed
  for (int i = 0; i < 17; ++i) {
    c.PrintText("line " + std::to_string(i));
    c.EndLine();
  }
  c.PrintText("Error occured accessing KUDO.LOG");  // on row 25, no line end
}

void SceneWithLinesBeforeTheWindow(Console& c) {
  c.Clear();
  for (int i = 1; i <= 9; ++i) {
    c.PrintText("start-up line " + std::to_string(i));
    c.EndLine();
  }
  c.SetStatusWindow();  // back to row 7, over lines 7 to 9
  for (int i = 0; i < 19; ++i) c.EndLine();
  c.PrintText("after");
  c.EndLine();
}

TEST(TerminalConsoleTest, WindowSetOverEarlierLinesScrollsThem) {
  ScreenModel model;
  SceneWithLinesBeforeTheWindow(model);
  ASSERT_EQ(model.RowTrimmed(7), "start-up line 9");
  VtScreen vt(80, 25);
  vt.Feed(RunOnTerminal(true, SceneWithLinesBeforeTheWindow));
  ExpectSameScreen(vt, model, true);
}

TEST(TerminalConsoleTest, FinishMovesBelowALastRowThatHoldsText) {
  const std::string bytes = RunOnTerminal(true, SceneEndingMidRow);
  VtScreen exact(80, 25);
  exact.Feed(bytes);
  EXPECT_EQ(exact.row(), 25);  // the whole screen scrolled once
  EXPECT_EQ(exact.Text(25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(exact.Text(24, 1, 32), "Error occured accessing KUDO.LOG");

  // With rows to spare below 25, nothing scrolls: the cursor just goes to row 26 and the empty
  // line is still on row 7.
  VtScreen tall(100, 30);
  tall.Feed(bytes);
  EXPECT_EQ(tall.row(), 26);
  EXPECT_EQ(tall.Text(25, 1, 32), "Error occured accessing KUDO.LOG");
  EXPECT_EQ(tall.Text(7, 1, 6), "      ");
  EXPECT_EQ(tall.Text(8, 1, 6), "line 0");
}

TEST(TerminalConsoleTest, KeySequences) {
  const std::string bytes = RunOnTerminal(true, Scene);
  EXPECT_EQ(bytes.find("\x1b[?25l"), 0u);
  EXPECT_NE(bytes.find("\x1b[7;25r"), std::string::npos);
  // Only the start-up clear clears the whole screen; Finish never does.
  const std::size_t wholeClear = bytes.find("\x1b[2J");
  ASSERT_NE(wholeClear, std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[2J", wholeClear + 1), std::string::npos);
  const std::size_t reset = bytes.rfind("\x1b[r");
  ASSERT_NE(reset, std::string::npos);
  // Starting 4 bytes early, the length of the attribute reset, also accepts one written just
  // before the region reset.
  EXPECT_NE(bytes.find("\x1b[0m", reset - 4), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("\x1b[?25h"));
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
}

TEST(TerminalConsoleTest, ColoursMapByColourNotByNumber) {
  CapturedOutput out;
  auto console = MakeTerminalConsole(out.fd(), true);
  console->Clear();
  for (int colour = 0; colour < 16; ++colour) {
    console->SetColour(colour);
    console->PrintText(std::string(1, static_cast<char>('a' + colour)));
  }
  console->EndLine();
  const std::string bytes = out.Contents();
  for (int colour = 0; colour < 16; ++colour) {
    // Colour 1 must come out as code 34 right before "b"; adding the number to 30 would give 31,
    // which is colour 4's code.
    const std::string expected =
        "\x1b[" + std::to_string(kSgr[colour]) + "m" + static_cast<char>('a' + colour);
    EXPECT_NE(bytes.find(expected), std::string::npos) << "colour " << colour;
  }
}

TEST(TerminalConsoleTest, UnchangedColourAndBlanksWriteNoColourSequence) {
  CapturedOutput out;
  auto console = MakeTerminalConsole(out.fd(), true);
  console->Clear();
  console->SetColour(14);
  console->PrintText("AB");
  console->SetColour(3);
  console->PrintText("   ");
  console->SetColour(14);
  console->PrintText("CD");
  console->EndLine();
  console->Finish();
  const std::string bytes = out.Contents();
  // Equal first and last positions mean the sequence is not written a second time for "CD", as the
  // blanks in between did not change the terminal's colour.
  EXPECT_EQ(bytes.find("\x1b[93m"), bytes.rfind("\x1b[93m"));
  EXPECT_EQ(bytes.find("\x1b[36m"), std::string::npos);
}

TEST(TerminalConsoleTest, NoColourWritesNoColourSequences) {
  const std::string bytes = RunOnTerminal(false, Scene);
  EXPECT_FALSE(std::regex_search(bytes, std::regex("\x1b\\[[0-9;]*m")));
  EXPECT_NE(bytes.find("\x1b[7;25r"), std::string::npos);
}

TEST(TerminalConsoleTest, LineEndsReachTheTerminalAtOnce) {
  CapturedOutput out;
  auto console = MakeTerminalConsole(out.fd(), true);
  console->Clear();
  console->PrintText("Reading MAIN.CFG");
  console->EndLine();
  EXPECT_NE(out.Contents().find("Reading MAIN.CFG\r\n"), std::string::npos);
}

// A status line shows while its database is still being opened, before
// any line end.
TEST(TerminalConsoleTest, NewTextReachesTheTerminalAtOnce) {
  CapturedOutput out;
  auto console = MakeTerminalConsole(out.fd(), true);
  console->Clear();
  console->PrintText(" GENERAL  - General chatter");
  EXPECT_NE(out.Contents().find("General chatter"), std::string::npos);
  console->MoveToColumn(70);
  console->PrintText("% 0");
  EXPECT_NE(out.Contents().find("% 0"), std::string::npos);
}

void StatusLine(Console& c) {
  c.Clear();
  c.SetStatusWindow();
  c.SetColour(15);
  // 27 characters and 53 blanks fill the row, so each mark overwrites blanks from column 70 on.
  c.PrintText(" GENERAL  - General chatter" + std::string(53, ' '));
}

TEST(TerminalConsoleTest, RedrawnProgressMarkWritesOnlyItsChanges) {
  CapturedOutput steady;
  {
    auto console = MakeTerminalConsole(steady.fd(), true);
    StatusLine(*console);
    for (int i = 0; i < 10000; ++i) ProgressMark(*console, 50);
    console->EndLine();
    console->Finish();
  }
  EXPECT_LT(steady.Contents().size(), 200u);

  CapturedOutput climbing;
  {
    auto console = MakeTerminalConsole(climbing.fd(), true);
    StatusLine(*console);
    // Each percentage from 1 to 100 is drawn 100 times in a row, so only 1 redraw in 100 has
    // anything new to write.
    for (int i = 0; i < 10000; ++i) ProgressMark(*console, i / 100 + 1);
    console->EndLine();
    console->Finish();
  }
  // At most every percentage once, with a column move and its digits.
  EXPECT_LT(climbing.Contents().size(), 2000u);
  VtScreen vt(80, 25);
  vt.Feed(climbing.Contents());
  EXPECT_EQ(vt.Text(7, 70, 75), "% 100 ");
}

TEST(TerminalConsoleTest, ScrollingWindowWritesEachLineOnce) {
  CapturedOutput out;
  ScreenModel model;
  auto console = MakeTerminalConsole(out.fd(), true);
  for (Console* c : {static_cast<Console*>(&model), console.get()}) {
    c->Clear();
    c->SetStatusWindow();
    for (int i = 0; i < 200; ++i) {
      c->PrintText("posted line " + std::to_string(i) + std::string(50, '.'));
      c->EndLine();
    }
  }
  // A line has at most 12 + 3 + 50 = 65 characters, so 200 lines with CR LF come to at most 13400
  // bytes before the allowance.
  console->Finish();
  // Each line's text and CR LF, with room for a few sequences: the window
  // is scrolled by the terminal, never redrawn.
  EXPECT_LT(out.Contents().size(), 200u * (65 + 2) + 200);
  VtScreen vt(80, 25);
  vt.Feed(out.Contents());
  ExpectSameScreen(vt, model, true);
}

}  // namespace
}  // namespace kudo
