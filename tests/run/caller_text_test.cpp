// Names and subjects are the callers' own text: whatever bytes they hold,
// the bulletin's rows keep their width and colour codes and the log keeps
// one line per event.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/run_sequence.h"
#include "support/board_fixture.h"
#include "support/test_env.h"

namespace kudo {
namespace {

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  return lines;
}

// A line without its colour codes, and the code characters in order.
std::string Visible(const std::string& line, std::string* codes = nullptr) {
  std::string text;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '\x03' && k + 1 < line.size()) {
      if (codes != nullptr) *codes += line[++k];
      else ++k;
    } else {
      text += line[k];
    }
  }
  return text;
}

// True when a line holds a byte below 32 that is not the start of a colour
// code (`codes`) or holds any byte below 32 (`!codes`).
bool HoldsControl(const std::string& line, bool codes) {
  for (std::size_t k = 0; k < line.size(); ++k) {
    const auto b = static_cast<unsigned char>(line[k]);
    if (codes && b == 0x03 && k + 1 < line.size()) {
      ++k;
    } else if (b < 32) {
      return true;
    }
  }
  return false;
}

std::string Questioned(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  return text;
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string EveryControlByte() {
  std::string bytes;
  for (int b = 0; b < 32; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(CallerText, ControlBytesOfNamesAndSubjectsAreWrittenAsQuestionMarks) {
  struct Case {
    const char* what;
    std::string name;     // the user name and the post's author name
    std::string subject;
  };
  const std::vector<Case> cases = {
      {"ESC sequences", "\x1b[2J\x1b[H\x1b[s\x1b[6A\x1b[9GGreta Halvorsen \x1b[u", "\x1b]0;pwned\x07\x1b[8m"},
      {"a lone CR", "Eve\r\x03" "2   1.)", "ok\rforged"},
      {"CR LF", "Mal\r\nEVIL BBS - Final Standings", "hi\r\n08:00:00  - Awarded 250 points for a 99999 byte post."},
      {"byte 3 first and inside", "\x03" "5Col\x03" "Uour", "\x03" "5col\x03" "Uor"},
      {"byte 3 as the 35th byte", std::string(34, 'A') + "\x03" "7", "plain subject"},
      {"Ctrl-Z", "Zed\x1a", "end\x1a of file"},
      {"NUL", std::string("Nu\0l Byte", 9), std::string("nul\0byte", 8)},
      {"only control bytes", EveryControlByte(), EveryControlByte().substr(1)},
      {"bytes 128 to 255", "\x80\x9b\xb3\xc4\xe1\xfe\xff Hi", "\x9b" "2J \xb3\xff"},
      {"no such bytes", "Plain Name", "Plain subject"},
  };
  test::Board board;
  board.systemName = "Evil\x1b[2J\r\nBBS\x03";
  board.users.clear();
  std::vector<test::MessageSpec> posts;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    board.users.push_back({cases[i].name, 10, 10, 5});
    // The first case scores most, so that the rows come in the table's order.
    test::MessageSpec post = test::Post(static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(cases.size() - i) * 800);
    post.authorName = cases[i].name;
    post.subject = cases[i].subject;
    posts.push_back(post);
  }
  board.messages = {{"GENERAL", posts}};
  test::TestEnv t;
  test::WriteBoard(board, t.dir.path());
  t.clock.today = "06-15-1996";
  ASSERT_EQ(kudo::Run(t.env), 0);

  const std::string bulletin = test::ReadHostFile(t.dir.File("BULLETIN.TXT"));
  EXPECT_EQ(bulletin.find('\x1a'), std::string::npos);
  const std::vector<std::string> lines = SplitCrLf(bulletin);
  for (const std::string& line : lines) EXPECT_FALSE(HoldsControl(line, true)) << line;
  // The title: the board's name byte for byte, and padded as before.
  ASSERT_GT(lines.size(), 6u + cases.size());
  std::string title = "Evil?[2J??BBS? \x03" "9- Posting Contest Scores as of \x03" "106-15-1996";
  title.resize(78, ' ');
  EXPECT_EQ(lines[2], "\x03" "7\xB3   \x03" "1" + title + "\x03" "7\xB3");

  std::string plainCodes;
  Visible(lines[6 + cases.size() - 1], &plainCodes);
  const std::vector<std::string> log = test::LogTexts(t);
  for (const std::string& text : log) EXPECT_FALSE(HoldsControl(text, false)) << text;
  const std::string rawLog = test::ReadHostFile(t.dir.File("KUDO.LOG"));
  EXPECT_EQ(SplitCrLf(rawLog).size(), log.size() + 6);
  for (const char end : {'\r', '\n', '\x1a'}) {
    EXPECT_EQ(std::count(rawLog.begin(), rawLog.end(), end), end == '\x1a' ? 0 : static_cast<long>(log.size() + 6));
  }

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string& row = lines[6 + i];
    std::string codes;
    const std::string visible = Visible(row, &codes);
    EXPECT_EQ(visible.size(), 79u) << row;
    EXPECT_EQ(codes, plainCodes) << row;
    std::string name = Questioned(c.name.substr(0, 35));
    name.resize(35, ' ');
    EXPECT_EQ(visible.substr(8, 35), name);
    const std::string rank = std::to_string(i + 1);
    EXPECT_EQ(visible.substr(0, 8), "\xB3" + std::string(4 - rank.size(), ' ') + rank + ".)\xB3");

    const std::string posted = Questioned(Trimmed(c.name)) + " posted '" + Questioned(Trimmed(c.subject)) + "'";
    const auto at = std::find(log.begin(), log.end(), posted);
    ASSERT_NE(at, log.end()) << posted;
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ(at[1].rfind(" - Awarded", 0), 0u) << at[1];
  }
  // Text without such bytes is written as it stands.
  EXPECT_NE(bulletin.find("\x03" "UPlain Name                         \x03" "7\xB3"), std::string::npos);
  EXPECT_NE(std::find(log.begin(), log.end(), "Plain Name posted 'Plain subject'"), log.end());
  EXPECT_NE(bulletin.find("\x80\x9b\xb3\xc4\xe1\xfe\xff Hi"), std::string::npos);
}

}  // namespace
}  // namespace kudo
