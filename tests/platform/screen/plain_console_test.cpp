#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/captured_output.h"
#include "platform/screen/screen_model.h"

namespace kudo {
namespace {

using test::CapturedOutput;

void StatusLine(Console& c, const std::string& text) {
  c.SetColour(15);
  c.PrintText(text);
  c.PrintText(std::string(80 - text.size(), ' '));
  c.SetColour(7);
}

TEST(PlainConsoleTest, EachRowIsWrittenOnceAsItFinallyStands) {
  CapturedOutput out;
  auto c = MakePlainConsole(out.fd());
  c->HideCursor();
  c->Clear();
  c->PrintText("KUDO ver 1.09\xE1");
  c->EndLine();
  c->PrintText(std::string(80, '\xC4'));
  c->EndLine();
  c->SetStatusWindow();

  StatusLine(*c, " GENERAL  - General chatter");
  c->MoveToColumn(70);
  c->SetColour(5);
  c->PrintText("%");
  c->SetColour(13);
  c->PrintText(" 0");
  for (int p = 1; p <= 100; ++p) {
    c->MoveToColumn(70);
    c->PrintText("%");
    c->PrintNumber(std::string(" ").append(std::to_string(p)));
  }
  // The next heading does not fit after the mark, so it starts a new row.
  c->PrintText("Local " + std::string(73, '-') + ">");
  c->EndLine();
  for (int i = 1; i <= 30; ++i) {  // scrolling changes nothing here
    StatusLine(*c, " DB" + std::to_string(i) + "      - Forum");
    c->MoveToColumn(70);
    c->PrintText("Skipped");
  }
  c->EndLine();
  c->PrintText("tail");
  c->Finish();

  std::string expected = "KUDO ver 1.09\u00DF\n";
  for (int i = 0; i < 80; ++i) expected += "\u2500";
  expected += "\n";
  const std::string general = " GENERAL  - General chatter";
  expected += general + std::string(69 - general.size(), ' ') + "% 100\n";
  expected += "Local " + std::string(73, '-') + ">\n";
  for (int i = 1; i <= 30; ++i) {
    const std::string name = " DB" + std::to_string(i) + "      - Forum";
    expected += name + std::string(69 - name.size(), ' ') + "Skipped\n";
  }
  expected += "tail\n";
  EXPECT_EQ(out.Contents(), expected);
}

TEST(PlainConsoleTest, NoPrintedLineIsLost) {
  CapturedOutput out;
  auto c = MakePlainConsole(out.fd());
  c->Clear();
  c->SetStatusWindow();
  c->PrintText("a   ");
  c->EndLine();
  c->EndLine();  // an empty line stays a line
  c->PrintText(" - Updating KUDO.DAT ");
  c->MoveToColumn(22);
  c->PrintText("%100");
  c->Clear();  // the row the cursor was on is written before it goes
  c->PrintText("Creating Bulletin...");
  c->EndLine();
  c->Finish();  // the cursor's row is empty: nothing more
  c->Finish();
  EXPECT_EQ(out.Contents(), "a\n\n - Updating KUDO.DAT %100\nCreating Bulletin...\n");
}

// Journal, cron mail, a pipe: a line longer than the screen is written
// whole, not cut at 80 columns in the middle of a word. Where a line ends
// is still the screen's rule: an item that does not fit in the rest of the
// row starts the next line, so the screen's layout is kept.
TEST(PlainConsoleTest, ALongLineIsWrittenWhole) {
  CapturedOutput out;
  auto c = MakePlainConsole(out.fd());
  c->SetStatusWindow();
  const std::string sentence =
      "Yesterday, 06-13-1996, lies before 06-14-1996, the day last scored - is the clock right? Nothing was changed";
  c->SetColour(12);
  c->PrintText(sentence);
  c->EndLine();
  // Past column 80 there is no room: the next item starts a line.
  c->PrintText(std::string(100, 'x'));
  c->PrintNumber(" 7");
  c->EndLine();
  // An item that fits ends on its row; the next, which does not, starts
  // the next line, and stays whole there.
  c->PrintText("Error occured accessing ");
  c->PrintText("/srv/bbs/a/rather/long/host/path/to/the/data/folder/of/the/board/USERFILE.DAT");
  c->EndLine();
  // A text that ends exactly at column 80 leaves room for a column move.
  c->PrintText(std::string(80, '-'));
  c->MoveToColumn(70);
  c->PrintText("Skipped");
  c->Finish();
  EXPECT_EQ(out.Contents(), sentence + "\n" + std::string(100, 'x') + "\n 7\nError occured accessing\n" +
                                "/srv/bbs/a/rather/long/host/path/to/the/data/folder/of/the/board/USERFILE.DAT\n" +
                                std::string(69, '-') + "Skipped----\n");
}

TEST(PlainConsoleTest, ReaderThatWentAwayDoesNotEndTheRun) {
  for (const bool terminal : {false, true}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    auto c = terminal ? MakeTerminalConsole(fds[1], true) : MakePlainConsole(fds[1]);
    c->Clear();
    for (int i = 0; i < 50; ++i) {
      c->PrintText("line " + std::to_string(i));
      c->EndLine();
    }
    c->Finish();
    close(fds[1]);
    // Reaching this point means no SIGPIPE ended the process; none is left
    // pending either.
    sigset_t pending;
    sigemptyset(&pending);
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "terminal " << terminal;
  }
}

}  // namespace
}  // namespace kudo
