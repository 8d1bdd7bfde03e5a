// kudo.exe of the Windows builds, run under Wine, against the Linux build
// on copies of the same board: the sample board, every day of the contest
// board of contest_test.cpp, a board whose paths name drive C:, and a board
// whose files another program holds open. Both builds run on today's date
// (Wine's clock cannot be set): each board is laid out for today, and the
// days before it are run first by the Linux build with its clock set. After
// each pair of runs the two board folders must hold the same files with the
// same bytes (KUDO.LOG with its time stamps masked), and the two programs
// must have written the same standard output and standard error.
//
// Each Windows build runs these from its own tests (the wine.* tests of
// `cmake --workflow --preset windows64`, through same_as_linux.sh), with
// the Linux build that its KUDO_LINUX_BUILD names; `build/kudo_tests_windows`
// runs them all. The Windows builds are those in KUDO_WINDOWS64_BUILD and
// KUDO_WINDOWS32_BUILD of the environment, else build-windows64/ and
// build-windows32/ of the sources. A test is skipped, with the reason,
// where wine or the build is missing; with KUDO_WINDOWS_REQUIRED=1 it fails
// instead. The Wine prefix is $WINEPREFIX (the Windows build's own), else
// KUDO_WINE_PREFIX, made once by the first test that needs it.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/contest_board.h"
#include "e2e/text_difference.h"
#include "support/board_fixture.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/tree_snapshot.h"

namespace kudo::test {
namespace {

namespace fs = std::filesystem;

bool WindowsRequired() {
  const char* required = std::getenv("KUDO_WINDOWS_REQUIRED");
  return required != nullptr && std::string(required) == "1";
}

// Skips the test with `reason`, or fails it where the Windows builds are
// required.
#define SKIP_OR_FAIL(reason)                          \
  do {                                                \
    if (WindowsRequired()) FAIL() << (reason);        \
    GTEST_SKIP() << (reason);                         \
  } while (false)

// The programs of one Windows build, and how Wine runs them.
struct WindowsTools {
  std::string build;   // "windows64" or "windows32"
  std::string folder;  // its build folder
  std::string wine;
  std::vector<std::string> environment;  // for every Wine run
  std::string Program(const std::string& name) const { return folder + "/" + name + ".exe"; }
};

std::string BuildFolder(const std::string& build) {
  const bool wide = build == "windows64";
  const char* named = std::getenv(wide ? "KUDO_WINDOWS64_BUILD" : "KUDO_WINDOWS32_BUILD");
  if (named != nullptr && *named != '\0') return named;
  return wide ? KUDO_WINDOWS64_BUILD : KUDO_WINDOWS32_BUILD;
}

std::string WinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  return prefix != nullptr && *prefix != '\0' ? prefix : KUDO_WINE_PREFIX;
}

// Makes the Wine prefix once, under a lock, as tests run in parallel.
std::optional<std::string> MakePrefix(const WindowsTools& tools) {
  const std::string prefix = WinePrefix();
  fs::create_directories(fs::path(prefix).parent_path());
  // The lock and the mark of a prefix made are those of tools/windows/wine-run.
  const int lock = open((prefix + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) return "cannot lock " + prefix + ".lock";
  std::optional<std::string> failure;
  if (!fs::exists(prefix + "/.made")) {
    ProgramOptions options;
    options.environment = tools.environment;
    // No Mono or Gecko installer is offered while the prefix is made.
    options.environment.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
    options.errorsWithOutput = true;
    options.timeLimit = std::chrono::minutes(3);
    const ProgramResult made = RunProgram({tools.wine, "wineboot", "--init"}, "/", options);
    // The registry reaches the prefix when the Wine server ends.
    const std::string server = FindProgram("wineserver");
    if (made.status == 0 && !server.empty()) RunProgram({server, "--wait"}, "/", options);
    if (made.status != 0 || !fs::exists(prefix + "/system.reg")) {
      failure = "wineboot --init cannot make the prefix " + prefix + ": " + made.out;
    } else {
      WriteHostFile(prefix + "/.made", "");
    }
  }
  close(lock);
  return failure;
}

// What a test of `build` needs; the reason it cannot run when something is
// missing.
std::optional<std::string> FindWindowsTools(const std::string& build, WindowsTools* tools) {
  tools->build = build;
  tools->folder = BuildFolder(build);
  tools->wine = FindProgram("wine");
  if (tools->wine.empty()) return std::string("wine is not installed (Debian: apt-get install wine wine64)");
  for (const char* program : {"kudo", "kudo-sample-board", "kudo-hold-open"}) {
    if (!fs::exists(tools->Program(program))) {
      return "no " + tools->Program(program) + " (cmake --workflow --preset " + build + ")";
    }
  }
  tools->environment = {"WINEPREFIX=" + WinePrefix(), "WINEDEBUG=-all", "DISPLAY", "WAYLAND_DISPLAY", "NO_COLOR"};
  if (auto failure = MakePrefix(*tools)) return failure;
  // A 32-bit program needs Wine's 32-bit half (Debian: wine32 of i386).
  const ProgramResult version = RunProgram({tools->wine, tools->Program("kudo"), "--version"}, "/",
                                           ProgramOptions{tools->environment, false, std::chrono::minutes(1)});
  if (version.status != 0 || version.out.rfind("kudo ", 0) != 0) {
    return "wine cannot run " + tools->Program("kudo") +
           (build == "windows32" ? " (Debian: dpkg --add-architecture i386; apt-get install wine32:i386): "
                                 : ": ") +
           version.out + version.err;
  }
  return std::nullopt;
}

// The Linux kudo with its clock set, for the days before today.
std::optional<std::string> FindLinuxTools(ClockedKudo* tools) {
  if (auto missing = FindClockedKudo(tools)) {
    if (!tools->HasClock()) return missing;
    return "the Linux kudo: " + *missing;
  }
  return std::nullopt;
}

// Today's local date, as both programs read the clock.
std::chrono::sys_days Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::chrono::sys_days(std::chrono::year(local.tm_year + 1900) /
                               static_cast<unsigned>(local.tm_mon + 1) / static_cast<unsigned>(local.tm_mday));
}

std::string HostDateOf(std::chrono::sys_days day) {
  const std::chrono::year_month_day date(day);
  return HostDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                  static_cast<int>(static_cast<unsigned>(date.day())));
}

// How many days `day` lies after the 1996 date.
int DaysAfter(std::chrono::sys_days day, int year, unsigned month, unsigned dayOfMonth) {
  return static_cast<int>((day - std::chrono::sys_days(std::chrono::year(year) / month / dayOfMonth)).count());
}

// "Z:\..." for a host path, as Wine's drive Z: (the root) names it.
std::string OnDriveZ(const std::string& path) {
  std::string windowsPath = "Z:" + fs::absolute(path).string();
  for (char& c : windowsPath) {
    if (c == '/') c = '\\';
  }
  return windowsPath;
}

// A run's outputs as they are compared.
struct RunOutputs {
  int status = -1;
  std::string out, err;
  std::map<std::string, std::string> files;  // below the board's root, KUDO.LOG masked
};

RunOutputs Collect(const ProgramResult& result, const std::string& root) {
  RunOutputs outputs{result.status, result.out, result.err, FilesBelow(root)};
  for (auto& [name, bytes] : outputs.files) {
    if (fs::path(name).filename() == "KUDO.LOG") bytes = MaskTimeStamps(bytes);
  }
  return outputs;
}

// `text` with each line's host path and system reason, from " (" on,
// written as " (...)": a failing file is named by its host path ("/srv/bbs/
// KUDO.CFG", "C:\BBS\KUDO.CFG") and the system's own reason ("No such file
// or directory", "File not found"), which differ by system.
std::string CausesMasked(const std::string& text) {
  std::string masked;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    if (const auto at = line.find(" ("); at != std::string::npos) {
      const bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
      line = line.substr(0, at) + " (...)" + (crlf ? "\r\n" : line.back() == '\n' ? "\n" : "");
    }
    masked += line;
    start = end;
  }
  return masked;
}

// Every difference between the Linux run and the Windows run. `failing`: a
// run that reported an error (exit status 1), whose error lines on standard
// error and in KUDO.LOG are compared with their causes masked.
void ExpectSame(RunOutputs linuxRun, RunOutputs windowsRun, const std::string& what, bool failing = false) {
  SCOPED_TRACE(what);
  if (failing) {
    EXPECT_EQ(linuxRun.status, 1) << linuxRun.out << linuxRun.err;
    for (RunOutputs* run : {&linuxRun, &windowsRun}) {
      run->err = CausesMasked(run->err);
      for (auto& [name, bytes] : run->files) {
        if (fs::path(name).filename() == "KUDO.LOG") bytes = CausesMasked(bytes);
      }
    }
  } else {
    // A run that completed, and scored or found the day scored.
    EXPECT_EQ(linuxRun.status, 0) << linuxRun.out << linuxRun.err;
  }
  EXPECT_NE(linuxRun.out.find("KUDO ver"), std::string::npos) << linuxRun.out;
  EXPECT_TRUE(std::any_of(linuxRun.files.begin(), linuxRun.files.end(),
                          [](const auto& file) { return fs::path(file.first).filename() == "KUDO.LOG"; }));
  EXPECT_EQ(windowsRun.status, linuxRun.status);
  EXPECT_TRUE(windowsRun.out == linuxRun.out)
      << "standard output differs at " << FirstDifference(linuxRun.out, windowsRun.out);
  EXPECT_TRUE(windowsRun.err == linuxRun.err)
      << "standard error differs at " << FirstDifference(linuxRun.err, windowsRun.err);
  for (const auto& [name, bytes] : linuxRun.files) {
    const auto other = windowsRun.files.find(name);
    if (other == windowsRun.files.end()) {
      ADD_FAILURE() << "kudo.exe left no " << name;
    } else {
      EXPECT_TRUE(other->second == bytes) << name << " differs (" << other->second.size() << " bytes from kudo.exe, "
                                          << bytes.size() << " from the Linux build) at "
                                          << FirstDifference(bytes, other->second);
    }
  }
  for (const auto& [name, bytes] : windowsRun.files) {
    EXPECT_TRUE(linuxRun.files.count(name) == 1) << "kudo.exe left " << name << ", which the Linux build did not";
  }
}

class WindowsBuild : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (auto missing = FindWindowsTools(GetParam(), &windows_)) SKIP_OR_FAIL(*missing);
  }

  ProgramResult RunLinux(const std::vector<std::string>& argv, const std::string& folder,
                         std::vector<std::string> environment = {}) const {
    environment.push_back("NO_COLOR");
    return RunProgram(argv, folder, ProgramOptions{environment, false, std::chrono::minutes(1)});
  }
  // kudo.exe, or another program of the build, under Wine.
  ProgramResult RunWindows(std::vector<std::string> argv, const std::string& folder,
                           const std::vector<std::string>& environment = {}) const {
    argv.insert(argv.begin(), windows_.wine);
    std::vector<std::string> all = windows_.environment;
    all.insert(all.end(), environment.begin(), environment.end());
    return RunProgram(argv, folder, ProgramOptions{all, false, std::chrono::minutes(2)});
  }

  // Copies the board at `root` twice, runs the Linux kudo in one copy and
  // `windowsArgv` (kudo.exe under Wine, by default) in the other, both in
  // the board's home `home` below the root, and compares what they left.
  // False when the date changed between the runs, which makes them
  // incomparable.
  bool RunBoth(const std::string& root, const std::string& home, const std::string& what,
               const std::vector<std::string>& linuxEnvironment = {},
               const std::vector<std::string>& windowsEnvironment = {},
               std::vector<std::string> windowsArgv = {}, bool failing = false) {
    TempDir linuxCopy, windowsCopy;
    fs::copy(root, linuxCopy.path(), fs::copy_options::recursive);
    fs::copy(root, windowsCopy.path(), fs::copy_options::recursive);
    if (windowsArgv.empty()) windowsArgv = {windows_.Program("kudo")};
    const auto day = Today();
    const ProgramResult linuxRun =
        RunLinux({KudoBinary()}, linuxCopy.path() + "/" + home, Substituted(linuxEnvironment, linuxCopy.path()));
    const ProgramResult windowsRun = RunWindows(windowsArgv, windowsCopy.path() + "/" + home,
                                             Substituted(windowsEnvironment, windowsCopy.path()));
    if (Today() != day) return false;
    ExpectSame(Collect(linuxRun, linuxCopy.path()), Collect(windowsRun, windowsCopy.path()), what, failing);
    // The Linux run's board goes on as the next day's start.
    fs::remove_all(root);
    fs::copy(linuxCopy.path(), root, fs::copy_options::recursive);
    return true;
  }

  // `environment` with "@ROOT@" as the copy's root: a host path, or with
  // "@ZROOT@" as Wine's Z: names it.
  static std::vector<std::string> Substituted(std::vector<std::string> environment, const std::string& copy) {
    for (std::string& variable : environment) {
      for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@ROOT@", copy},
                                        std::pair<std::string, std::string>{"@ZROOT@", OnDriveZ(copy)}}) {
        if (const auto at = variable.find(mark); at != std::string::npos) variable.replace(at, mark.size(), value);
      }
    }
    return environment;
  }

  WindowsTools windows_;
};

#define RUN_BOTH(...)                                                        \
  do {                                                                       \
    if (!RunBoth(__VA_ARGS__)) GTEST_SKIP() << "the date changed between the runs"; \
  } while (false)

// kudo-sample-board.exe writes the board the Linux tool writes; both
// programs score it the same, and a second run finds the day scored.
TEST_P(WindowsBuild, RunsTheSampleBoardAsTheLinuxBuildDoes) {
  TempDir scratch;
  const std::string today = HostDateOf(Today());
  const std::string linuxBoard = scratch.File("linux"), windowsBoard = scratch.File("windows");
  const ProgramResult wrote = RunLinux({KUDO_SAMPLE_BOARD, linuxBoard, today}, scratch.path());
  ASSERT_EQ(wrote.status, 0) << wrote.err;
  const ProgramResult wroteThere =
      RunWindows({windows_.Program("kudo-sample-board"), "windows", today}, scratch.path());
  ASSERT_EQ(wroteThere.status, 0) << wroteThere.out << wroteThere.err;
  EXPECT_TRUE(FilesBelow(windowsBoard) == FilesBelow(linuxBoard))
      << "kudo-sample-board.exe wrote another board than the Linux kudo-sample-board";

  RUN_BOTH(linuxBoard, "", "the day's run");
  RUN_BOTH(linuxBoard, "", "a second run on the same day");
}

// Runs that fail report the same error the same way: the same screen, the
// same exit status, the same files, and the same error line but for the
// host path and the system's reason.
TEST_P(WindowsBuild, ReportsAFailureAsTheLinuxBuildDoes) {
  TempDir scratch;
  const std::string board = scratch.File("board");
  const ProgramResult wrote = RunLinux({KUDO_SAMPLE_BOARD, board, HostDateOf(Today())}, scratch.path());
  ASSERT_EQ(wrote.status, 0) << wrote.err;
  const std::string settings = ReadHostFile(board + "/KUDO.CFG");
  // Eleven lines of twelve: "Input past end of file", no host path.
  std::size_t eleven = 0;
  for (int line = 0; line < 11; ++line) eleven = settings.find('\n', eleven) + 1;
  WriteHostFile(board + "/KUDO.CFG", settings.substr(0, eleven));
  RUN_BOTH(board, "", "KUDO.CFG one line short", {}, {}, {}, true);
  // No KUDO.CFG: "File not found", with the host path and the reason.
  fs::remove(board + "/KUDO.CFG");
  RUN_BOTH(board, "", "no KUDO.CFG", {}, {}, {}, true);
}

// Every day of the contest board, each laid out so that its run is today's.
TEST_P(WindowsBuild, RunsEveryDayOfTheContestAsTheLinuxBuildDoes) {
  ClockedKudo clocked;
  if (auto missing = FindLinuxTools(&clocked)) SKIP_OR_FAIL(*missing);
  const char* labels[] = {"not started", "first day", "running", "final day", "ended"};
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(labels[run]);
    // The run of 1996-03-(run + 1) falls on today.
    const int shift = DaysAfter(Today(), 1996, 3, static_cast<unsigned>(run + 1));
    TempDir board;
    WriteBoard(ContestBoard(shift), board.path());
    fs::create_directory(board.File("Text"));
    for (int before = 0; before < run; ++before) {
      const std::chrono::year_month_day day(std::chrono::sys_days(std::chrono::year(1996) / 3 / (before + 1)) +
                                            std::chrono::days(shift));
      char clock[32];
      std::snprintf(clock, sizeof clock, "%04d-%02u-%02u 08:00:00", static_cast<int>(day.year()),
                    static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
      const ProgramResult earlier = RunProgram(clocked.KudoAt(clock), board.path(), PreloadedClockEnvironment());
      ASSERT_EQ(earlier.status, 0) << clock << "\n" << earlier.out << earlier.err;
    }
    RUN_BOTH(board.path(), "", "the run of today");
  }
}

// A board whose SYSPATHS.CFG and KUDO.CFG name drive C:, in Wine's drive C:
// itself (the prefix's drive_c) and elsewhere through KUDO_DRIVE_C.
TEST_P(WindowsBuild, FindsDriveCAsTheMachinesDriveOrThroughKudoDriveC) {
  const std::string folder = "K30-" + std::to_string(getpid()) + "-" + GetParam().substr(7);
  const std::string dos = "C:\\" + folder + "\\BBS\\";
  Board board = ContestBoard(DaysAfter(Today(), 1996, 3, 3));  // today is the running day
  board.kudoCfg->at(7) = dos + "TEXT\\KUDOSTND.TXT";
  board.kudoCfg->at(8) = dos + "FAILED.TXT";
  board.rawFiles.push_back({"SYSPATHS.CFG", EncodeSysPathsCfg(dos + "DATA\\", dos + "MSGS\\")});

  // The board as drive C: holds it: ROOT/<folder>/BBS.
  TempDir pristine, root;
  const std::string home = folder + "/BBS";
  fs::create_directories(pristine.File(home + "/TEXT"));
  WriteBoard(board, pristine.File(home));
  fs::copy(pristine.path(), root.path(), fs::copy_options::recursive);
  RUN_BOTH(root.path(), home, "KUDO_DRIVE_C naming the drive's folder", {"KUDO_DRIVE_C=@ROOT@"},
           {"KUDO_DRIVE_C=@ZROOT@"});

  // The same board in Wine's own drive C:, no variable set.
  const std::string driveC = WinePrefix() + "/drive_c";
  ASSERT_TRUE(fs::is_directory(driveC)) << driveC;
  const std::string inDriveC = driveC + "/" + folder;
  fs::remove_all(inDriveC);
  fs::copy(pristine.File(folder), inDriveC, fs::copy_options::recursive);
  const auto day = Today();
  const ProgramResult linuxRun = RunLinux({KudoBinary()}, pristine.File(home), {"KUDO_DRIVE_C=" + pristine.path()});
  const ProgramResult windowsRun = RunWindows({windows_.Program("kudo")}, inDriveC + "/BBS", {"KUDO_DRIVE_C"});
  const RunOutputs fromWindows = Collect(windowsRun, inDriveC);
  fs::remove_all(inDriveC);
  if (Today() != day) GTEST_SKIP() << "the date changed between the runs";
  ExpectSame(Collect(linuxRun, pristine.File(folder)), fromWindows, "in Wine's drive C:");
}

// The board holds a message file and the user file open for writing, with
// the sharing modes its own programs use (a DOS program's "deny none", and
// "deny write"), while kudo.exe runs.
TEST_P(WindowsBuild, CompletesWhileTheBoardHoldsItsFilesOpen) {
  for (const std::string sharing : {"", "--deny-write"}) {
    SCOPED_TRACE(sharing.empty() ? "others may read and write" : "others may only read");
    TempDir board;
    WriteBoard(ContestBoard(DaysAfter(Today(), 1996, 3, 2)), board.path());  // today is the first day's run
    fs::create_directory(board.File("Text"));
    std::vector<std::string> holding = {windows_.Program("kudo-hold-open")};
    if (!sharing.empty()) holding.push_back(sharing);
    for (const char* held : {"MSGS\\GENERAL.DAT", "DATA\\USERFILE.DAT", "--"}) holding.push_back(held);
    holding.push_back(OnDriveZ(windows_.Program("kudo")));
    RUN_BOTH(board.path(), "", "with MSGS\\GENERAL.DAT and DATA\\USERFILE.DAT held open", {}, {}, holding);
  }
}

INSTANTIATE_TEST_SUITE_P(SameAsLinux, WindowsBuild, ::testing::Values("windows64", "windows32"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace kudo::test
