// kudo-bench: generates the largest board the host's formats allow, runs the
// real kudo on it beside cat, and prints the measurements against their
// targets.
//
//   kudo-bench --kudo PATH [--folder DIR] [--scale F] [--runs N] [--keep]

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_board.h"
#include "process_runner.h"
#include "ranking_timing.h"
#include "run_outputs.h"

namespace {

namespace fs = std::filesystem;
using kudo::bench::ChildOutput;
using kudo::bench::ChildResult;
using kudo::bench::Variant;

// Targets of the benchmark.
constexpr double kMaxRunToCat = 2.0;
// Decimal gigabytes. The target texts in RunBenchmark's rows are written out by hand, so a changed
// limit needs its text changed too.
constexpr double kMinScanBytesPerSecond = 1e9;
constexpr double kMaxPeakMiB = 16.0;
constexpr std::int64_t kMaxTerminalBytes = 200000;
constexpr double kMaxLogMicrosPerPost = 5.0;
constexpr double kMaxRankingMillis = 20.0;
// Used at any --scale, and also spelled out in the label of the ranking row.
constexpr std::int32_t kRankingUsers = 3275;
// The disk a run on a board with a huge sparse file may add: the log and
// such, never the file's holes.
constexpr std::int64_t kMaxSparseDiskGrowth = 1 << 20;

constexpr const char* kUsage =
    "usage: kudo-bench --kudo PATH [--folder DIR] [--scale F] [--runs N] [--keep]\n"
    "\n"
    "Generates the largest board the host's formats allow (3,275 users, 499\n"
    "databases in 1,169 groups, 1,000,000 message headers, 582 MB), runs kudo\n"
    "on it beside cat and prints each measurement against its target.\n"
    "\n"
    "  --kudo PATH    the kudo binary to measure\n"
    "  --folder DIR   where to write the board: a new or empty folder\n"
    "                 (default: a new folder in /tmp)\n"
    "  --scale F      message headers scaled by F, 0 < F <= 1 (default 1)\n"
    "  --runs N       timed runs of each kind, the fastest counts (default 3)\n"
    "  --keep         keep the board folder afterwards\n"
    "\n"
    "Exit status: 0 when every target is met, 1 when one is not, 2 on error.\n";

// An empty `kudo` means the option was not given, which ParseOptions refuses; an empty `folder`
// asks for a new one in /tmp. main replaces `kudo` with its resolved path.
struct Options {
  std::string kudo;
  std::string folder;
  double scale = 1.0;
  int runs = 3;
  bool keep = false;
};

// Thrown by ParseOptions, where main adds the usage text, and by BoardFolder, where main prints
// the message alone. The exit status is 2 either way.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Has std::exception as a base, so main must catch it ahead of that type to return 130 rather than
// 2.
class InterruptedError : public std::runtime_error {
 public:
  InterruptedError() : std::runtime_error("interrupted") {}
};

// Reads the arguments from left to right, so a repeated option takes its last value. --help ends
// the program as soon as it is reached, before --kudo is missed.
Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves `i` past it, so that the loop does not read the value as
    // an option. Whatever follows is taken, even text that begins with dashes.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--kudo") {
      options.kudo = value();
    } else if (arg == "--folder") {
      options.folder = value();
    } else if (arg == "--scale") {
      const std::string text = value();
      char* end = nullptr;
      options.scale = std::strtod(text.c_str(), &end);
      // Rejects text without a number, text with something after the number such as "0.5x", and
      // values out of range. Writing !(scale > 0) instead of scale <= 0 also rejects NaN, for
      // which every such comparison is false.
      if (end == text.c_str() || *end != '\0' || !(options.scale > 0) || options.scale > 1) {
        throw UsageError("--scale wants a number above 0 and at most 1, not '" + text + "'");
      }
    } else if (arg == "--runs") {
      const std::string text = value();
      char* end = nullptr;
      const long runs = std::strtol(text.c_str(), &end, 10);
      // strtol returns the largest or smallest long when the text overflows, so the range test
      // catches that case as well.
      if (end == text.c_str() || *end != '\0' || runs < 1 || runs > 100) {
        throw UsageError("--runs wants a whole number from 1 to 100, not '" + text + "'");
      }
      options.runs = static_cast<int>(runs);
    } else if (arg == "--keep") {
      options.keep = true;
    } else {
      throw UsageError("unknown argument '" + arg + "'");
    }
  }
  if (options.kudo.empty()) throw UsageError("--kudo PATH is required");
  return options;
}

// Turns an interrupt into an exception at points where the work can stop, so that it unwinds
// through main, which removes the board folder on the way. Long steps need a call after them, or
// the next step starts first.
void CheckInterrupt() {
  if (kudo::bench::Interrupted()) throw InterruptedError();
}

// The board folder: made here, and removed afterwards unless kept.
class BoardFolder {
 public:
  explicit BoardFolder(const std::string& requested) {
    if (requested.empty()) {
      // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
      // pointer to a literal.
      char name[] = "/tmp/kudo-bench-XXXXXX";
      if (::mkdtemp(name) == nullptr) {
        throw std::runtime_error(std::string("cannot create a folder in /tmp: ") + std::strerror(errno));
      }
      path_ = name;
      made_ = true;
      return;
    }
    std::error_code ec;
    // Made absolute so that the path holds from any working directory; children run inside the
    // board's folders.
    path_ = fs::absolute(requested, ec).lexically_normal().string();
    if (fs::exists(path_, ec)) {
      // Never write into, or later empty, a folder holding something else.
      if (!fs::is_directory(path_, ec) || !fs::is_empty(path_, ec)) {
        throw UsageError("--folder " + requested + " exists and is not an empty folder");
      }
    } else {
      if (!fs::create_directories(path_, ec)) {
        throw std::runtime_error("cannot create " + path_ + ": " + ec.message());
      }
      made_ = true;
    }
  }
  const std::string& path() const { return path_; }

  // Removes what the benchmark wrote: the folder itself when it made it.
  void Remove() {
    // Errors land in `ec` and are dropped, so a failed removal does not hide the result or the
    // exception on its way through main. There is no destructor to do this work; main has to call
    // it.
    std::error_code ec;
    if (made_) {
      fs::remove_all(path_, ec);
    } else {
      for (const auto& entry : fs::directory_iterator(path_, ec)) fs::remove_all(entry.path(), ec);
    }
  }

 private:
  std::string path_;
  bool made_ = false;
};

// RunBenchmark takes this before generating and again after the last measurement. The text serves
// only to see whether the two are equal.
std::string TodayLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &tm);
  return text;
}

// A value in kB from a /proc file ("Name:   1234 kB"), or -1.
std::int64_t ProcKiB(const char* path, const char* name) {
  std::ifstream in(path);
  std::string line;
  // The colon makes the whole name match, not just the beginning of a longer one.
  const std::string key = std::string(name) + ":";
  while (std::getline(in, line)) {
    // atoll skips the blanks before the number and stops at the unit after it.
    if (line.compare(0, key.size(), key) == 0) return std::atoll(line.c_str() + key.size());
  }
  // Also the result when the file cannot be opened, since no line is read then.
  return -1;
}

// Reads the files once so that every timed run finds them in the page cache.
void WarmPageCache(const std::string& folder, const std::vector<std::string>& names) {
  // The data read is thrown away; one buffer serves all files.
  std::vector<char> buffer(1 << 20);
  for (const std::string& name : names) {
    CheckInterrupt();
    const int fd = ::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read " + name + ": " + std::strerror(errno));
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
}

// One measured run of kudo without arguments, in the board's home folder. Any status other than 0
// throws, so the callers can use the result without checking it; RunSparse, which expects a
// failure, calls RunChild directly.
ChildResult RunKudo(const Options& options, const kudo::bench::GeneratedBoard& board,
                    Variant variant, ChildOutput output) {
  // Needed before each run because the run before it may have changed KUDO.DAT. It is done before
  // RunChild starts, so its time is not in the result.
  kudo::bench::ApplyVariant(board, variant);
  // On the terminal: colours on, and a terminal type for programs that ask.
  const std::vector<std::string> unset =
      output == ChildOutput::kTerminal ? std::vector<std::string>{"NO_COLOR"} : std::vector<std::string>{};
  const std::vector<std::string> set =
      output == ChildOutput::kTerminal ? std::vector<std::string>{"TERM=xterm"} : std::vector<std::string>{};
  ChildResult result = kudo::bench::RunChild({options.kudo}, board.folder, output, unset, set);
  // Checked before the status, or a child stopped by the interrupt would be reported as a failure
  // of kudo.
  CheckInterrupt();
  if (result.exitStatus != 0) {
    throw std::runtime_error("kudo ended with status " + std::to_string(result.exitStatus) +
                             "; the end of its output:\n" + result.outputTail);
  }
  return result;
}

const char* Verdict(bool pass) { return pass ? "PASS" : "FAIL"; }

// Bytes of disk the files below `folder` take (their blocks, as du counts
// them, so holes cost nothing).
std::int64_t DiskUse(const std::string& folder) {
  std::int64_t bytes = 0;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    // lstat measures a symbolic link itself and not its target. st_blocks counts units of 512
    // bytes whatever the file system's block size, so a file of 1 GiB made of holes adds next to
    // nothing. Entries that cannot be examined are left out.
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) == 0) bytes += static_cast<std::int64_t>(st.st_blocks) * 512;
  }
  return bytes;
}

// A run on the board with one of its files replaced by a sparse one of
// `size` bytes, holes alone: peak memory and the disk the run added.
struct SparseRun {
  // RunBenchmark fills the first five fields by position, so their order matters. RunSparse sets
  // `result` and `diskGrowth`; the growth is negative when a run frees more than it adds.
  const char* measure;
  std::string file;
  std::int64_t size;
  bool dryRun;
  ChildResult result;
  std::int64_t diskGrowth = 0;
};

// Swaps one file of the data folder for holes, runs kudo once and puts the file back. The exit
// status is not checked here, since the table expects it to be 1.
void RunSparse(const Options& options, const kudo::bench::GeneratedBoard& board, SparseRun* run) {
  kudo::bench::ApplyVariant(board, Variant::kScored);
  const std::string path = board.dataFolder + "/" + run->file;
  std::string saved;
  {
    std::ifstream in(path, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Cutting to zero first drops the old contents; extending alone would leave them at the start of
  // the file, ahead of the holes.
  fs::resize_file(path, 0);
  fs::resize_file(path, static_cast<std::uintmax_t>(run->size));
  // Measured with the sparse file already in place, so the difference holds only what the run
  // itself added.
  const std::int64_t before = DiskUse(board.folder);
  std::vector<std::string> argv{options.kudo};
  if (run->dryRun) argv.push_back("--dry-run");
  run->result = kudo::bench::RunChild(argv, board.folder, ChildOutput::kPipe);
  CheckInterrupt();
  run->diskGrowth = DiskUse(board.folder) - before;
  // Puts the saved bytes back, so a board kept with --keep does not end up with a file of holes.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(saved.data(), static_cast<std::streamsize>(saved.size()));
}

// With the blanks around them the columns are 28, 28, 24 and 8 wide, which the dashed line under
// the heading must match. A longer text is not cut; it pushes the row out of line.
void Row(const char* measure, const std::string& value, const std::string& target, const char* result) {
  std::printf("| %-26s | %-26s | %-22s | %-6s |\n", measure, value.c_str(), target.c_str(), result);
}

// The format must take exactly one double; whole numbers are passed as doubles with "%.0f". Texts
// with several numbers are joined from several calls.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Generates the board, warms the cache, times cat and kudo, then prints the table and the checks.
// Returns 0 or 1 for the verdict; errors and interrupts leave as exceptions, and main gives those
// their status.
int RunBenchmark(const Options& options, BoardFolder& folder) {
  const kudo::bench::BoardSize size = kudo::bench::ScaledBoardSize(options.scale);
  // The size of one header, the same as kHeaderSize in bench_board.cpp; the two must change
  // together.
  const std::int64_t expectedBytes = size.headers * 582;

  struct statvfs space {};
  // When statvfs fails, the check is skipped and a full disk shows up later as a write error.
  if (::statvfs(folder.path().c_str(), &space) == 0) {
    const double available = static_cast<double>(space.f_bavail) * static_cast<double>(space.f_frsize);
    // The 64 MB on top leave room for the other files and what the runs write: 646 MB in all at
    // full scale.
    if (available < static_cast<double>(expectedBytes) + 64e6) {
      throw std::runtime_error("not enough free space in " + folder.path() + " for " +
                               std::to_string(expectedBytes / 1000000) + " MB of message files");
    }
  }
  const std::int64_t availableKiB = ProcKiB("/proc/meminfo", "MemAvailable");
  // Asks for a quarter more than the message files, about 728 MB at full scale. ProcKiB's -1 skips
  // the warning, which never stops the benchmark.
  if (availableKiB >= 0 && availableKiB * 1024 < expectedBytes * 5 / 4) {
    std::fprintf(stderr,
                 "kudo-bench: warning: %lld MiB of memory available, too little to keep the "
                 "message files in the page cache; the times will include disk reads\n",
                 static_cast<long long>(availableKiB / 1024));
  }

  const std::string today = TodayLocal();
  std::fprintf(stderr, "kudo-bench: writing the board in %s ...\n", folder.path().c_str());
  const auto generationStart = std::chrono::steady_clock::now();
  const kudo::bench::GeneratedBoard board =
      kudo::bench::GenerateBoard(folder.path(), size, static_cast<std::int64_t>(std::time(nullptr)));
  const double generationSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - generationStart).count();
  CheckInterrupt();

  std::fprintf(stderr, "kudo-bench: warming the page cache ...\n");
  WarmPageCache(board.messageFolder, board.messageFileNames);

  std::fprintf(stderr, "kudo-bench: timing cat and %d runs of kudo of each kind ...\n", options.runs);
  std::vector<std::string> catArgs = {"/bin/cat"};
  // The names are relative, so cat has to run in the message folder.
  catArgs.insert(catArgs.end(), board.messageFileNames.begin(), board.messageFileNames.end());
  double catSeconds = 0;
  for (int i = 0; i < options.runs; ++i) {
    const ChildResult cat = kudo::bench::RunChild(catArgs, board.messageFolder, ChildOutput::kDevNull);
    CheckInterrupt();
    if (cat.exitStatus != 0) throw std::runtime_error("cat failed with status " + std::to_string(cat.exitStatus));
    // The first round sets the value; starting from 0 alone would keep 0 as the fastest.
    if (i == 0 || cat.seconds < catSeconds) catSeconds = cat.seconds;
  }

  // The bench's own resident memory when it starts kudo: a forked child
  // starts with a copy of it, so ru_maxrss cannot show less.
  const std::int64_t benchRssKiB = ProcKiB("/proc/self/status", "RssAnon");

  // Rounds of the three kinds side by side, so that a slow moment of the
  // machine does not fall on one kind only; the fastest run of each counts.
  double scored = 0, nothingScored = 0, allExcluded = 0;
  std::int64_t peakKiB = 0, pipeBytes = 0;
  kudo::bench::RunOutputs outputs;
  for (int i = 0; i < options.runs; ++i) {
    const ChildResult a = RunKudo(options, board, Variant::kScored, ChildOutput::kPipe);
    // Read right after the first scored run, because the next RunKudo puts the starting KUDO.DAT
    // back and would spoil its digest.
    if (i == 0) {
      outputs = kudo::bench::ReadRunOutputs(board.folder, board.dataFolder);
      pipeBytes = a.outputBytes;
    }
    const ChildResult b = RunKudo(options, board, Variant::kNothingScored, ChildOutput::kPipe);
    const ChildResult c = RunKudo(options, board, Variant::kAllExcluded, ChildOutput::kPipe);
    scored = i == 0 ? a.seconds : std::min(scored, a.seconds);
    nothingScored = i == 0 ? b.seconds : std::min(nothingScored, b.seconds);
    allExcluded = i == 0 ? c.seconds : std::min(allExcluded, c.seconds);
    // The largest of all rounds, unlike the times, where the smallest counts.
    peakKiB = std::max({peakKiB, a.maxRssKiB, b.maxRssKiB, c.maxRssKiB});
  }

  std::fprintf(stderr, "kudo-bench: running kudo on an 80x25 terminal ...\n");
  // Run once: its time is only printed, while the bytes it writes are held against a limit.
  const ChildResult terminal = RunKudo(options, board, Variant::kScored, ChildOutput::kTerminal);

  std::fprintf(stderr, "kudo-bench: runs on sparse files ...\n");
  // The 64-bit type matters for the 2 GiB size, which does not fit a 32-bit int.
  SparseRun sparse[] = {
      {"NET.1 of 1 GiB, holes", "NET.1", std::int64_t{1} << 30, false, {}},
      {"KUDO.DAT of 2 GiB, holes", "KUDO.DAT", std::int64_t{1} << 31, false, {}},
      {"  the same, dry run", "KUDO.DAT", std::int64_t{1} << 31, true, {}},
  };
  for (SparseRun& run : sparse) RunSparse(options, board, &run);

  std::fprintf(stderr, "kudo-bench: timing the ranking ...\n");
  const kudo::bench::RankingTiming ranking = kudo::bench::TimeRanking(kRankingUsers, 20);
  const bool sameDay = TodayLocal() == today;

  // Derived measures.
  const double ratio = scored / catSeconds;
  // A run with every database excluded reads no message file, so subtracting it takes out the
  // fixed costs. With 0.60 s and 0.10 s, 582 MB in 0.50 s make 1.16 GB/s.
  const double scanSeconds = scored - allExcluded;
  // On a small board, noise can make the difference zero or negative. The huge value then stands
  // for a scan too short to measure, and it passes the target.
  const double scanRate = scanSeconds > 0 ? static_cast<double>(board.messageBytes) / scanSeconds : 1e300;
  const double catRate = static_cast<double>(board.messageBytes) / catSeconds;
  const double peakMiB = static_cast<double>(peakKiB) / 1024.0;
  // These two runs differ only in NET.1, so the difference is what the scored posts cost: 0.2 s
  // over 100,000 posts is 2 us each. A board without scored posts gives 0.
  const double logMicros =
      board.scoredPosts > 0 ? (scored - nothingScored) / static_cast<double>(board.scoredPosts) * 1e6 : 0;
  const double rankingMillis = ranking.bestSeconds * 1e3;

  std::printf("Board: %d users, %d databases in %d groups, %lld headers (%.1f MB), "
              "%lld posts dated %s from this node; written in %.1f s\n",
              size.users, size.databases, size.groups, static_cast<long long>(board.headers),
              static_cast<double>(board.messageBytes) / 1e6, static_cast<long long>(board.scoredPosts),
              board.yesterdayLongDate.c_str(), generationSeconds);
  std::printf("Runs: fastest of %d; kudo with posts scored %.3f s, nothing scored %.3f s, "
              "every database excluded %.3f s; on the terminal %.3f s\n\n",
              options.runs, scored, nothingScored, allExcluded, terminal.seconds);

  std::printf("| %-26s | %-26s | %-22s | %-6s |\n", "Measure", "Value", "Target", "Result");
  std::printf("|%s|%s|%s|%s|\n", std::string(28, '-').c_str(), std::string(28, '-').c_str(),
              std::string(24, '-').c_str(), std::string(8, '-').c_str());
  // The same test as the ratio row below, put in seconds.
  Row("Whole run, not a terminal", Format("%.3f s", scored),
      Format("<= 2 x cat = %.3f s", kMaxRunToCat * catSeconds), Verdict(ratio <= kMaxRunToCat));
  Row("cat of the message files", Format("%.3f s", catSeconds), "(reference)", "-");
  Row("Ratio run / cat", Format("%.2f", ratio), "<= 2.00", Verdict(ratio <= kMaxRunToCat));
  Row("Scan throughput", Format("%.2f GB/s", scanRate / 1e9) + Format(" (%.2f x cat)", scanRate / catRate),
      ">= 1 GB/s", Verdict(scanRate >= kMinScanBytesPerSecond));
  Row("Peak resident memory", Format("%.1f MiB", peakMiB), "<= 16 MiB", Verdict(peakMiB <= kMaxPeakMiB));
  Row("Terminal output", std::to_string(terminal.outputBytes) + " bytes", "<= 200,000 bytes",
      Verdict(terminal.outputBytes <= kMaxTerminalBytes));
  Row("Log cost per scored post", Format("%.2f us", logMicros), "< 5 us",
      Verdict(logMicros < kMaxLogMicrosPerPost));
  // A fast ranking that leaves the table out of order fails too.
  Row("Ranking, 3,275 users", Format("%.2f ms", rankingMillis), "< 20 ms",
      Verdict(rankingMillis < kMaxRankingMillis && ranking.sorted));
  bool sparseBounded = true;
  for (const SparseRun& run : sparse) {
    const double mib = static_cast<double>(run.result.maxRssKiB) / 1024.0;
    // The run must stay small in memory and on disk and also end with status 1; a status of 0
    // would mean that the file of holes was accepted.
    const bool pass = mib <= kMaxPeakMiB && run.diskGrowth <= kMaxSparseDiskGrowth && run.result.exitStatus == 1;
    // Keeps one failure to the end, while the loop still prints all rows.
    sparseBounded = sparseBounded && pass;
    Row(run.measure,
        Format("%.1f MiB, ", mib) + Format("disk %+.0f KiB", static_cast<double>(run.diskGrowth) / 1024.0) +
            Format(", exit %.0f", run.result.exitStatus),
        "<= 16 MiB, +1 MiB, exit 1", Verdict(pass));
  }

  std::printf("\nScan throughput: message bytes / (scored run - run with every database excluded).\n");
  // Printed for information, with no target. It shows 0.00 when the difference is not positive,
  // instead of dividing by it.
  std::printf("Scan without scoring: message bytes / (nothing scored - every database excluded) = %.2f GB/s.\n",
              nothingScored > allExcluded
                  ? static_cast<double>(board.messageBytes) / (nothingScored - allExcluded) / 1e9
                  : 0.0);
  std::printf("Log cost: (scored run - run with nothing scored) / %lld scored posts.\n",
              static_cast<long long>(board.scoredPosts));
  std::printf("Peak memory: ru_maxrss of kudo (this program held %.1f MiB when it forked).\n",
              static_cast<double>(benchRssKiB) / 1024.0);
  std::printf("Sparse files: one file of the board made a file of holes alone (no line end, far beyond any\n"
              "board's score file); peak memory is ru_maxrss of kudo, disk the blocks the board's files gained\n"
              "(du); the run must refuse the file (exit 1).\n");
  std::printf("Console output through the pipe: %lld bytes.\n", static_cast<long long>(pipeBytes));
  std::printf("Outputs of the first scored run: bulletin %016llx, failed ratio %016llx, "
              "KUDO.DAT %016llx, log (times masked) %016llx\n",
              static_cast<unsigned long long>(outputs.bulletinDigest),
              static_cast<unsigned long long>(outputs.failedRatioDigest),
              static_cast<unsigned long long>(outputs.scoreFileDigest),
              static_cast<unsigned long long>(outputs.logDigest));

  // Tells whether the measurements can be relied on, apart from whether they meet the targets. If
  // it turns false, the exit status is 1 even when each row says PASS.
  bool sound = true;
  // The generator counted its qualifying headers on its own, so equal numbers show that kudo
  // scored as many posts as the board holds.
  if (outputs.loggedPosts != board.scoredPosts) {
    std::printf("CHECK: the log names %lld scored posts, the board holds %lld\n",
                static_cast<long long>(outputs.loggedPosts), static_cast<long long>(board.scoredPosts));
    sound = false;
  }
  if (!outputs.complete) {
    std::printf("CHECK: the log of the scored run does not end with the closing lines\n");
    sound = false;
  }
  // Does not clear `sound`, because `pass` below already requires a sorted table.
  if (!ranking.sorted) std::printf("CHECK: the ranking left the table out of order\n");
  // Headers are dated relative to the day of generation, so after midnight the posts meant as
  // yesterday's no longer are.
  if (!sameDay) {
    std::printf("CHECK: the date changed during the benchmark; run it again\n");
    sound = false;
  }
  if (options.keep) std::printf("Board kept in %s\n", folder.path().c_str());

  // Repeats the tests of the rows above; a new row with a target needs its test here as well, or
  // it cannot change the exit status.
  const bool pass = ratio <= kMaxRunToCat && scanRate >= kMinScanBytesPerSecond && peakMiB <= kMaxPeakMiB &&
                    terminal.outputBytes <= kMaxTerminalBytes && logMicros < kMaxLogMicrosPerPost &&
                    rankingMillis < kMaxRankingMillis && ranking.sorted && sparseBounded;
  return pass && sound ? 0 : 1;
}

}  // namespace

// Returns 0 or 1 from RunBenchmark, 2 on an error and 130 on an interrupt. The folder exists only
// within the outer try block, and the inner one removes it before an exception goes further.
int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "kudo-bench: %s\n%s", e.what(), kUsage);
    return 2;
  }
  // Children run in other folders, where a relative path would lead elsewhere. realpath allocates
  // the result, so each way out has to free it.
  char* resolved = ::realpath(options.kudo.c_str(), nullptr);
  if (resolved == nullptr || ::access(resolved, X_OK) != 0) {
    std::fprintf(stderr, "kudo-bench: %s is not an executable file\n", options.kudo.c_str());
    std::free(resolved);
    return 2;
  }
  options.kudo = resolved;
  std::free(resolved);

  // Installed before the board folder is made, so that an interrupt from then on can end in the
  // folder's removal.
  kudo::bench::InstallInterruptHandler();
  int status = 2;
  try {
    // If the constructor throws, there is no folder object to clean up, and the outer handlers
    // report the error.
    BoardFolder folder(options.folder);
    try {
      status = RunBenchmark(options, folder);
    } catch (...) {
      // Removes the board, then passes the exception on unchanged for the outer handlers to turn
      // into a message and a status.
      if (!options.keep) folder.Remove();
      throw;
    }
    if (!options.keep) folder.Remove();
  } catch (const InterruptedError&) {
    std::fprintf(stderr, "kudo-bench: interrupted\n");
    // The shell's convention for a program ended by SIGINT: 128 plus signal number 2.
    return 130;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kudo-bench: %s\n", e.what());
    return 2;
  }
  return status;
}
