// The built kudo binary run through a whole contest, one run a day with its
// clock set by the fixed-clock library, in a board written by the fixture writer. After
// every run the bulletin, the failed ratio info file, KUDO.DAT (as a text
// dump), the run log (time stamps masked) and the console output are
// compared with the files under tests/e2e/expected/<day>/. A file that is
// not there means the run must not leave that output either.
//
// KUDO_UPDATE_EXPECTED=1 writes the outputs of this run as the expected
// files instead; check them by hand against the computation below before
// committing them.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "day/crc32.h"
#include "day/day_record.h"
#include "e2e/contest_board.h"
#include "e2e/text_difference.h"
#include "support/board_fixture.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/tree_snapshot.h"

namespace kudo::test {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Running a program

// Runs `argv` (argv[0] a path) in `folder` with a preloaded clock's
// environment and no NO_COLOR, standard input empty, standard output and
// error into `outputPath`. The exit status; not 0 when the program could
// not run, was killed, or took longer than a minute.
int RunProgram(const std::vector<std::string>& argv, const std::string& folder,
               const std::string& outputPath) {
  ProgramOptions options;
  options.environment = PreloadedClockEnvironment();
  options.environment.push_back("NO_COLOR");
  options.errorsWithOutput = true;
  options.timeLimit = std::chrono::minutes(1);
  const ProgramResult result = test::RunProgram(argv, folder, options);
  WriteHostFile(outputPath, result.out);
  return result.status;
}

std::optional<std::string> ReadIfPresent(const std::string& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  return ReadHostFile(path);
}

// ---------------------------------------------------------------------------
// Outputs as they are compared

// KUDO.DAT as one line per 20-byte record: userNumber points posts alp
// totalBytes, the single-precision alp with all the digits it needs.
std::string DumpScoreFile(const std::string& bytes) {
  auto int32 = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
      value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return static_cast<std::int32_t>(value);
  };
  std::string dump = "# userNumber points posts alp totalBytes\n";
  std::size_t at = 0;
  for (; at + 20 <= bytes.size(); at += 20) {
    const std::uint32_t bits = static_cast<std::uint32_t>(int32(at + 12));
    float alp;
    std::memcpy(&alp, &bits, sizeof alp);
    char line[128];
    std::snprintf(line, sizeof line, "%d %d %d %.9g %d\n", int32(at), int32(at + 4),
                  int32(at + 8), static_cast<double>(alp), int32(at + 16));
    dump += line;
  }
  if (at != bytes.size()) dump += "# trailing bytes: " + std::to_string(bytes.size() - at) + "\n";
  return dump;
}

using Outputs = std::map<std::string, std::optional<std::string>>;

Outputs CollectOutputs(const std::string& board, const std::string& consolePath) {
  Outputs outputs;
  outputs["console.txt"] = ReadIfPresent(consolePath);
  const auto log = ReadIfPresent(board + "/KUDO.LOG");
  outputs["KUDO.LOG"] = log ? std::optional(MaskTimeStamps(*log)) : std::nullopt;
  outputs["KUDOSTND.TXT"] = ReadIfPresent(board + "/Text/KUDOSTND.TXT");
  outputs["FAILED.TXT"] = ReadIfPresent(board + "/FAILED.TXT");
  const auto scores = ReadIfPresent(board + "/DATA/KUDO.DAT");
  outputs["KUDO.DAT.txt"] = scores ? std::optional(DumpScoreFile(*scores)) : std::nullopt;
  return outputs;
}

bool UpdatingExpected() {
  const char* update = std::getenv("KUDO_UPDATE_EXPECTED");
  return update != nullptr && std::string(update) == "1";
}

void CompareWithExpected(const std::string& day, const Outputs& outputs) {
  const fs::path folder = fs::path(KUDO_SOURCE_DIR) / "tests/e2e/expected" / day;
  if (UpdatingExpected()) {
    fs::create_directories(folder);
    for (const auto& [name, bytes] : outputs) {
      if (bytes) {
        WriteHostFile((folder / name).string(), *bytes);
      } else {
        fs::remove(folder / name);
      }
    }
    return;
  }
  for (const auto& [name, bytes] : outputs) {
    const auto expected = ReadIfPresent((folder / name).string());
    if (!expected) {
      EXPECT_FALSE(bytes.has_value()) << day << ": the run left " << name
                                      << ", which it should not have";
    } else if (!bytes) {
      ADD_FAILURE() << day << ": the run left no " << name;
    } else {
      EXPECT_TRUE(*expected == *bytes)
          << day << "/" << name << " differs from the expected file at "
          << FirstDifference(*expected, *bytes);
    }
  }
}

// ---------------------------------------------------------------------------
// The contest board

// The board's own files with their bytes, to show that no run writes them.
std::map<std::string, std::string> HostFiles(const std::string& board) {
  std::map<std::string, std::string> files;
  for (const char* name : {"MAIN.CFG", "SYSPATHS.CFG", "DBGROUP.CFG", "DATABASE.CFG", "KUDO.CFG",
                           "DATA/USERFILE.DAT", "DATA/NET.1", "MSGS/GENERAL.DAT", "MSGS/JUNK.DAT",
                           "MSGS/UPLOADS.DAT", "MSGS/ECHO.DAT"}) {
    files[name] = ReadHostFile(board + "/" + name);
  }
  return files;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Contest, EveryDayOfAContestLeavesTheExpectedFiles) {
  ClockedKudo tools;
  if (auto missing = FindClockedKudo(&tools)) {
    if (!tools.HasClock()) GTEST_SKIP() << *missing;
    FAIL() << *missing;
  }

  TempDir dir, scratch;
  const std::string board = dir.path();
  WriteBoard(ContestBoard(), board);
  // The bulletin's folder, in another letter case than KUDO.CFG names it.
  fs::create_directory(board + "/Text");
  const auto hostFiles = HostFiles(board);

  struct RunDay {
    const char* label;
    const char* clock;
    const char* recorded;  // the day KUDO.DAY names afterwards; nullptr: none
  };
  const RunDay days[] = {
      {"1-not-started", "1996-03-01 08:00:00", nullptr}, {"2-first-day", "1996-03-02 08:00:00", "03-01-1996"},
      {"3-running", "1996-03-03 08:00:00", "03-02-1996"}, {"4-final-day", "1996-03-04 08:00:00", "03-03-1996"},
      {"5-ended", "1996-03-05 08:00:00", "03-03-1996"},
  };
  for (const RunDay& day : days) {
    SCOPED_TRACE(day.label);
    // The console output goes outside the board folder, like a cron mail.
    const std::string consolePath = scratch.File(std::string(day.label) + ".txt");
    EXPECT_EQ(RunProgram(tools.KudoAt(day.clock), board, consolePath), 0);
    CompareWithExpected(day.label, CollectOutputs(board, consolePath));
    // The bulletin is published whole: nothing but it is left in its folder.
    const auto entries = FolderEntries(board + "/Text");
    EXPECT_TRUE(entries.empty() || entries == std::vector<std::string>{"KUDOSTND.TXT"})
        << "the bulletin folder holds " << entries.size() << " entries";
    // The day scored, with the digest of the KUDO.DAT the run stored (a
    // run stopped by the contest dates leaves the record as it was).
    const auto record = ReadIfPresent(board + "/DATA/KUDO.DAY");
    if (day.recorded == nullptr) {
      EXPECT_FALSE(record.has_value());
    } else {
      const std::string scores = ReadHostFile(board + "/DATA/KUDO.DAT");
      EXPECT_EQ(record.value_or(""), DayRecordText(day.recorded, Crc32(0, scores.data(), scores.size())));
    }
  }
  EXPECT_TRUE(HostFiles(board) == hostFiles) << "a run changed one of the board's own files";
}

// ---------------------------------------------------------------------------
// The sample board of the demo

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

TEST(SampleBoard, IsTheSameForTheSameDateAndWritesOnlyWhereItMay) {
  TempDir scratch;
  const std::string log = scratch.File("tool.txt");
  const std::string first = scratch.File("first"), second = scratch.File("second");
  ASSERT_EQ(RunProgram({KUDO_SAMPLE_BOARD, first, "03-05-1996"}, scratch.path(), log), 0)
      << ReadHostFile(log);
  ASSERT_EQ(RunProgram({KUDO_SAMPLE_BOARD, second, "03-05-1996"}, scratch.path(), log), 0);
  const auto contents = FilesBelow(first);
  EXPECT_TRUE(contents == FilesBelow(second));
  EXPECT_EQ(contents.count("MSGS/FORSALE.DAT"), 1u);
  EXPECT_EQ(contents.at("MSGS/FORSALE.DAT"), "");

  // A folder that held an earlier sample board is emptied and written anew.
  WriteHostFile(second + "/KUDO.LOG", "from a run");
  EXPECT_EQ(RunProgram({KUDO_SAMPLE_BOARD, second, "03-05-1996"}, scratch.path(), log), 0);
  EXPECT_TRUE(FilesBelow(second) == contents);

  // Any other folder that is not empty is left alone.
  const std::string foreign = scratch.File("foreign");
  WriteHostFile(foreign + "/MAIN.CFG", "a real board");
  EXPECT_EQ(RunProgram({KUDO_SAMPLE_BOARD, foreign, "03-05-1996"}, scratch.path(), log), 1);
  EXPECT_NE(ReadHostFile(log).find("refusing"), std::string::npos) << ReadHostFile(log);
  EXPECT_EQ(FolderEntries(foreign), std::vector<std::string>{"MAIN.CFG"});
  EXPECT_EQ(ReadHostFile(foreign + "/MAIN.CFG"), "a real board");

  // A date that is not a real day is refused before anything is written.
  const std::string unborn = scratch.File("unborn");
  EXPECT_EQ(RunProgram({KUDO_SAMPLE_BOARD, unborn, "02-30-1996"}, scratch.path(), log), 2);
  EXPECT_FALSE(fs::exists(unborn));
}

// Its options are read as kudo reads its own: --help and --version print
// and write nothing, an unknown option is refused with status 2 (not taken
// for a folder to write into), and "--" lets a folder begin with '-'.
TEST(SampleBoard, TakesOptionsAsKudoDoes) {
  TempDir scratch;
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // the start of standard output
    std::string err;
  } cases[] = {
      {{"--help"}, 0, "Usage: kudo-sample-board [OPTION]... FOLDER [MM-DD-YYYY]\n", ""},
      {{"-h", "board"}, 0, "Usage: kudo-sample-board", ""},
      {{"--version"}, 0, "kudo-sample-board 1.09\xC3\x9F\nCopyright (c) 2026 the kudo authors\nMIT License", ""},
      {{"-x"}, 2, "", "kudo-sample-board: unknown option '-x'\nTry 'kudo-sample-board --help'.\n"},
      {{"board", "--verbose"}, 2, "",
       "kudo-sample-board: unknown option '--verbose'\nTry 'kudo-sample-board --help'.\n"},
      {{"--version=1"}, 2, "",
       "kudo-sample-board: unknown option '--version=1'\nTry 'kudo-sample-board --help'.\n"},
      {{"board", "1996-03-05"}, 2, "", "kudo-sample-board: not a date of the form MM-DD-YYYY: 1996-03-05\n"},
      {{"board", "13-05-1996"}, 2, "",
       "kudo-sample-board: not a date of the form MM-DD-YYYY: 13-05-1996 (there is no month 13)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::vector<std::string> argv = {KUDO_SAMPLE_BOARD};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult r = test::RunProgram(argv, scratch.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{}) << "something was written";
  }
  const ProgramResult dashed = test::RunProgram({KUDO_SAMPLE_BOARD, "--", "-board", "03/05/1996"}, scratch.path());
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_TRUE(fs::is_regular_file(scratch.File("-board/KUDO.CFG")));
}

// On a day of 1996 and on one past January 2038, when a 32-bit time_t has
// run out.
TEST(SampleBoard, KudoRunsItsDayToCompletion) {
  ClockedKudo tools;
  if (auto missing = FindClockedKudo(&tools)) {
    if (!tools.HasClock()) GTEST_SKIP() << *missing;
    FAIL() << *missing;
  }
  const struct {
    const char* date;
    const char* clock;
  } days[] = {{"03-05-1996", "1996-03-05 08:00:00"}, {"03-05-2040", "2040-03-05 08:00:00"}};
  for (const auto& day : days) {
    SCOPED_TRACE(day.date);
    TempDir scratch;
    const std::string board = scratch.File("board"), console = scratch.File("console.txt");
    ASSERT_EQ(RunProgram({KUDO_SAMPLE_BOARD, board, day.date}, scratch.path(), console), 0);
    ASSERT_EQ(RunProgram(tools.KudoAt(day.clock), board, console), 0) << ReadHostFile(console);

    const std::string screen = ReadHostFile(console);
    EXPECT_EQ(Count(screen, "Skipped"), 1u) << screen;
    EXPECT_EQ(Count(screen, "No Msgs"), 1u) << screen;
    EXPECT_NE(screen.find("*** Done! ***"), std::string::npos) << screen;
    // A running day's bulletin of today lists the ten leaders.
    const std::string bulletin = ReadHostFile(board + "/KUDOBULL.TXT");
    EXPECT_NE(bulletin.find(std::string("Scores as of \x03" "1") + day.date), std::string::npos);
    EXPECT_EQ(Count(bulletin, "\r\n\x03" "7\xB3\x03" "2"), 10u);
    EXPECT_NE(bulletin.find("Posts less than \x03" "1" "2.50 Lines"), std::string::npos);
    // The settings dock some of yesterday's posts for both reasons.
    const std::string failed = ReadHostFile(board + "/KUDOFAIL.TXT");
    EXPECT_EQ(failed.rfind("0\r\n", 0), 0u) << failed;
    EXPECT_NE(failed.find("\r\nTOOSHORT\r\n"), std::string::npos) << failed;
    EXPECT_NE(failed.find("\r\nLOWALP\r\n"), std::string::npos) << failed;
    const std::string runLog = ReadHostFile(board + "/KUDO.LOG");
    EXPECT_NE(runLog.find("at SysOp's Request."), std::string::npos);
    EXPECT_NE(runLog.find(" - KUDO ran to completion.\r\n"), std::string::npos);
  }
}

// The sample board comes with the totals of the contest days before
// yesterday; they must be what kudo itself stores after running those days.
TEST(SampleBoard, CarriesTheTotalsKudoWouldHaveStored) {
  ClockedKudo tools;
  if (auto missing = FindClockedKudo(&tools)) {
    if (!tools.HasClock()) GTEST_SKIP() << *missing;
    FAIL() << *missing;
  }
  TempDir scratch;
  const std::string board = scratch.File("board"), console = scratch.File("console.txt");
  ASSERT_EQ(RunProgram({KUDO_SAMPLE_BOARD, board, "03-05-1996"}, scratch.path(), console), 0);
  const std::string carried = ReadHostFile(board + "/DATA/KUDO.DAT");
  fs::remove(board + "/DATA/KUDO.DAT");
  // The contest began on 03-01; the runs of 03-02 to 03-04 score 03-01 to 03-03.
  for (const char* clock : {"1996-03-02 08:00:00", "1996-03-03 08:00:00", "1996-03-04 08:00:00"}) {
    ASSERT_EQ(RunProgram(tools.KudoAt(clock), board, console), 0)
        << clock << "\n" << ReadHostFile(console);
  }
  const std::string stored = ReadHostFile(board + "/DATA/KUDO.DAT");
  EXPECT_TRUE(stored == carried) << FirstDifference(DumpScoreFile(carried), DumpScoreFile(stored));
}

}  // namespace
}  // namespace kudo::test
