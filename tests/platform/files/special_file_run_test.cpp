// Whole runs of the built program on boards where a file the run reads or
// writes is something else than a regular file, or far larger than any
// board makes: the run ends by itself at once, with one error line naming
// the file, and leaves the board as usable as before.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "support/board_fixture.h"
#include "support/child_process.h"
#include "support/test_env.h"

namespace kudo::test {
namespace {

namespace fs = std::filesystem;

class SpecialFileRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kudo = KudoBinary();
    if (kudo.empty()) GTEST_SKIP() << "KUDO_BINARY is not set (CTest sets it)";
  }

  // A board in the running part of a contest (whatever today's date), with
  // a post to score, a score file and a bulletin from an earlier day.
  void WriteFreshBoard() {
    fs::remove_all(home);
    fs::create_directories(home + "/BULL");
    Board board;
    board.kudoCfg = std::vector<std::string>{
        "10", "Bytes", "0", "0", "0", "01-01-2000", "12-31-2099",
        "BULL\\KUDO.BUL", "BULL\\FAILED.TXT", "Y", "N", "NOTHING"};
    board.kudoDat = std::vector<ScoreSpec>{ScoreSpec{1, 50, 2, 0, 800}};
    board.messages = {{"GENERAL", {MessageSpec{}}}};
    WriteBoard(board, home);
    WriteHostFile(home + "/BULL/KUDO.BUL", "old standings");
    WriteHostFile(home + "/BULL/FAILED.TXT", "old failures");
  }

  ProgramResult RunKudo(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{kudo};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProgram(argv, home, ProgramOptions{{"TZ=UTC"}, false, std::chrono::seconds(60)});
  }

  TempDir top;
  std::string kudo;
  const std::string home = top.File("board");
};

TEST_F(SpecialFileRunTest, AFifoAtAnyNameEndsTheRunAtOnceAndLeavesTheBoardFree) {
  const char* names[] = {"KUDO.CFG",          "KUDO.LOG",      "DATA/NET.1",      "DATA/USERFILE.DAT",
                         "DATA/KUDO.DAY",     "MSGS/GENERAL.DAT", "BULL/KUDO.BUL", "BULL/FAILED.TXT",
                         "DATA/KUDO.LCK"};
  for (const std::string name : names) {
    SCOPED_TRACE(name);
    WriteFreshBoard();
    const std::string path = home + "/" + name;
    const bool existed = fs::exists(path);
    const std::string bytes = existed ? ReadHostFile(path) : "";
    const std::string oldScores = ReadHostFile(home + "/DATA/KUDO.DAT");
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);

    const ProgramResult run = RunKudo();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(KudoLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("it is a FIFO, not a regular file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    EXPECT_EQ(ReadHostFile(home + "/DATA/KUDO.DAT"), oldScores);

    // The next run, with the file back, is not "busy": it completes.
    fs::remove(path);
    if (existed) WriteHostFile(path, bytes);
    const ProgramResult next = RunKudo();
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_EQ(next.err.find("busy"), std::string::npos) << next.err;
  }
}

TEST_F(SpecialFileRunTest, AFolderAtAnyNameOrScratchNameIsReportedByName) {
  struct Case {
    std::string name;
    std::string says;
  };
  const Case cases[] = {
      {"KUDO.CFG", "Is a directory"},
      {"DATA/NET.1", "Is a directory"},
      {"BULL/KUDO.BUL", "Is a directory"},
      {"DATA/KUDO.LCK", "Is a directory"},
      // A run's scratch files: a leftover that cannot be removed.
      {"DATA/KUDO.TMP", "cannot be removed"},
      {"DATA/KUDO.DA$", "cannot be removed"},
      {"BULL/KUDO.BUL$", "cannot be removed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFreshBoard();
    const std::string path = home + "/" + c.name;
    fs::remove(path);
    fs::create_directories(path + "/inside");
    const ProgramResult run = RunKudo();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(KudoLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    EXPECT_EQ(ReadHostFile(home + "/BULL/KUDO.BUL").rfind("old", 0) == 0, c.name != "BULL/KUDO.BUL") ;
  }
}

// Sparse files far larger than any board's: refused with the bound they
// break, having read little and written nothing.
TEST_F(SpecialFileRunTest, FilesBeyondTheBoundsOfAnyBoardAreRefused) {
  struct Case {
    std::string name;
    std::int64_t size;
    std::string says;
  };
  const Case cases[] = {
      {"DATA/NET.1", std::int64_t{1} << 30, "is longer than 32,767 bytes"},
      {"KUDO.CFG", std::int64_t{1} << 24, "is longer than 32,767 bytes"},
      {"DATA/KUDO.DAT", std::int64_t{1} << 31, "a score file holds at most 65,536"},
  };
  for (const Case& c : cases) {
    for (const bool dryRun : {false, true}) {
      SCOPED_TRACE(c.name + (dryRun ? ", dry run" : ""));
      WriteFreshBoard();
      const std::string path = home + "/" + c.name;
      fs::resize_file(path, 0);  // holes alone: not one line end
      fs::resize_file(path, static_cast<std::uintmax_t>(c.size));
      const ProgramResult run = RunKudo(dryRun ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_EQ(KudoLines(run.err), 1) << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      EXPECT_FALSE(HostFileExists(home + "/DATA/KUDO.TMP"));
      EXPECT_EQ(ReadHostFile(home + "/BULL/KUDO.BUL"), "old standings");
    }
  }
}

}  // namespace
}  // namespace kudo::test
