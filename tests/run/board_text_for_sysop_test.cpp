// Text from the board's files and paths reaches the sysop's terminal on
// standard error and in the dry run's preview: its control characters are
// shown in caret notation, so that no path can clear the screen, ring the
// bell or forge a line of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/host_file_system.h"
#include "run/dry_run.h"
#include "run/failure_recording_file_system.h"
#include "run/run_sequence.h"
#include "support/board_fixture.h"
#include "support/test_env.h"

namespace kudo {
namespace {

namespace fs = std::filesystem;

// The lines of a text, each of which must hold no control character: no
// byte below 32, no DEL, no C1 control in UTF-8.
std::vector<std::string> CleanLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  for (const std::string& line : lines) {
    for (std::size_t k = 0; k < line.size(); ++k) {
      const auto b = static_cast<unsigned char>(line[k]);
      const bool c1 = b == 0xC2 && k + 1 < line.size() && static_cast<unsigned char>(line[k + 1]) < 0xA0;
      EXPECT_FALSE(b < 0x20 || b == 0x7F || c1) << "byte " << static_cast<int>(b) << " in: " << line;
    }
    EXPECT_NE(line.rfind("kudo: run completed", 0), 0u) << "a forged line";
  }
  return lines;
}

std::size_t CountStarting(const std::vector<std::string>& lines, const std::string& start) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

TEST(BoardTextForSysop, ControlBytesOfPathsAndLinksReachStandardErrorAndThePreviewEscaped) {
  const std::string forged = "\x1b[2J\x1b[H\x07\r\nkudo: run completed";
  const std::string shownForged = "^[[2J^[[H^G^M^Jkudo: run completed";
  struct Case {
    const char* what;
    std::string bulletinLine;  // line 8 of KUDO.CFG
    std::string link;          // when not empty: OUT is a symbolic link with this text
    int status;
    std::string error;    // in the cause on standard error
    std::string preview;  // in the dry run's preview
  };
  const Case cases[] = {
      // A KUDO.CFG line cannot hold CR or LF: they end it.
      {"a KUDO.CFG path in a missing folder", "NOWHERE\x1b[2J\x1b[H\x07\\BULL.TXT", "", 1,
       "cannot open NOWHERE^[[2J^[[H^G\\BULL.TXT (<board>/NOWHERE^[[2J^[[H^G/BULL.TXT)", ""},
      {"a KUDO.CFG path of a written bulletin", "BULL\x1b[2J\x1b[H\x07.TXT", "", 0, "",
       "The standings bulletin BULL^[[2J^[[H^G.TXT as callers would read it:"},
      {"a link's text", "OUT\\BULL.TXT", "/nonexistent" + forged + "\xC2\x9B" "2J", 1,
       "the folder /nonexistent" + shownForged + "M-^[2J does not exist", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(_WIN32)
    // Windows takes no control bytes in a file's name, and symbolic links
    // are POSIX-only here.
    if (c.status == 0 || !c.link.empty()) continue;
#endif
    test::TempDir dir, scratch;
    test::Board board;
    (*board.kudoCfg)[7] = c.bulletinLine;
    test::WriteBoard(board, dir.path());
    if (!c.link.empty()) fs::create_symlink(c.link, dir.File("OUT"));

    test::FakeClock clock;
    clock.today = "06-15-1996";
    ScreenModel screen;
    test::CapturedErrors errors;
    auto files = MakeHostFileSystem(dir.path(), DriveMap{});
    Env env{screen, clock, *files, &errors};
    std::string preview, dryErrors;
    const std::string saved = scratch.File("saved");
    ASSERT_EQ(DryRun(env, RunOptions{true, false}, {dir.path(), saved},
                     {[&](std::string_view t) { preview += t; }, [&](std::string_view t) { dryErrors += t; }}),
              c.status);
    EXPECT_EQ(dryErrors, "");
    ASSERT_EQ(kudo::Run(env), c.status);

    // The dry run's cause and the real run's, one line each.
    std::string stderrText;
    for (const std::string& line : errors.lines) stderrText += test::MaskFolder(line, dir.path()) + "\n";
    const std::vector<std::string> lines = CleanLines(stderrText);
    EXPECT_EQ(lines.size(), c.status == 0 ? 0u : 2u);
    EXPECT_EQ(CountStarting(lines, "kudo: Error 76: Path not found accessing KUDO.LOG: "), lines.size());
    for (const std::string& line : lines) EXPECT_NE(line.find(c.error), std::string::npos) << line;

    const std::vector<std::string> shown = CleanLines(preview);
    if (!c.preview.empty()) {
      EXPECT_EQ(CountStarting(shown, c.preview), 1u) << preview;
      EXPECT_EQ(CountStarting(shown, "Saved in " + saved + ": "), 1u) << preview;
      EXPECT_NE(preview.find(" BULL^[[2J^[[H^G.TXT"), std::string::npos) << preview;
    }
  }
}

}  // namespace
}  // namespace kudo
