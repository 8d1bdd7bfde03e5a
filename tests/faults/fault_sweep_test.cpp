// Every file operation of a whole run, failed in turn: the run must end
// with the report of that step's site, and leave KUDO.DAT and the bulletin
// either as they were or complete and new, with no temporary file behind.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board_run.h"
#include "platform/error_numbers.h"
#include "support/faulty_file_system.h"
#include "sweep_board.h"

namespace kudo {
namespace {

using test::FileOp;

constexpr std::array<FileOp, 8> kKinds = {FileOp::kOpen,  FileOp::kRead, FileOp::kWrite,
                                          FileOp::kLength, FileOp::kSync, FileOp::kClose,
                                          FileOp::kRemove, FileOp::kRename};

const char* KindName(FileOp kind) {
  switch (kind) {
    case FileOp::kOpen: return "open";
    case FileOp::kRead: return "read";
    case FileOp::kWrite: return "write";
    case FileOp::kLength: return "length";
    case FileOp::kSync: return "sync";
    case FileOp::kClose: return "close";
    case FileOp::kRemove: return "remove";
    case FileOp::kRename: return "rename";
    case FileOp::kAny: break;
  }
  return "any";
}

// One file operation of the fault-free run.
struct Op {
  FileOp kind;
  std::string name;     // the DOS name the run used ("from" of a rename)
  OpenMode mode;        // of the file's open
  int openOrdinal = 0;  // 1 for the first open of this name, 2 for the next...
};

// Records every operation, in order, on the way to another file system.
class RecordingFileSystem : public FileSystem {
 public:
  explicit RecordingFileSystem(FileSystem& base) : base_(base) {}

  FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override;
  FileStatus Remove(std::string_view name) override {
    ops.push_back({FileOp::kRemove, std::string(name), OpenMode::kBinaryRead, 0});
    return base_.Remove(name);
  }
  FileStatus Rename(std::string_view from, std::string_view to) override {
    ops.push_back({FileOp::kRename, std::string(from), OpenMode::kOutput, 0});
    return base_.Rename(from, to);
  }
  // What the base foretells, so that the run takes the same way as on it.
  WriteAnswer MayWrite(std::string_view name) override { return base_.MayWrite(name); }
  // The base's replacement, its steps recorded as the fault injector counts
  // them (support/faulty_file_system.h).
  FileStatus Replace(std::string_view name, std::string_view temporaryName,
                     std::unique_ptr<Replacement>* file) override;

  std::vector<Op> ops;

 private:
  FileSystem& base_;
  std::map<std::string, int> opens_;
};

// The base's file (or replacement) with every operation recorded as one
// of the file `opened`.
template <class Base>
class RecordingOf : public Base {
 public:
  RecordingOf(std::vector<Op>& ops, Op opened, std::unique_ptr<Base> base)
      : ops_(ops), opened_(std::move(opened)), base_(std::move(base)) {}

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    Record(FileOp::kRead);
    return base_->ReadAt(offset, buf, n, got);
  }
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    Record(FileOp::kWrite);
    return base_->WriteAt(offset, data, n);
  }
  FileStatus Length(std::int64_t* length) override {
    Record(FileOp::kLength);
    return base_->Length(length);
  }
  FileStatus Sync() override {
    Record(FileOp::kSync);
    return base_->Sync();
  }
  FileStatus Close() override {
    Record(FileOp::kClose);
    return base_->Close();
  }

 protected:
  void Record(FileOp kind) {
    Op op = opened_;
    op.kind = kind;
    ops_.push_back(std::move(op));
  }
  std::vector<Op>& ops_;
  Op opened_;
  std::unique_ptr<Base> base_;
};

using RecordingFile = RecordingOf<File>;

// A replacement's commit is a sync, a close and, for a scratch file, its
// rename and the sync of its folder.
class RecordingReplacement : public RecordingOf<Replacement> {
 public:
  RecordingReplacement(std::vector<Op>& ops, Op opened, bool inPlace, std::unique_ptr<Replacement> base)
      : RecordingOf(ops, std::move(opened), std::move(base)), inPlace_(inPlace) {}

  FileStatus Commit() override {
    Record(FileOp::kSync);
    Record(FileOp::kClose);
    if (!inPlace_) Record(FileOp::kRename);
    const FileStatus committed = base_->Commit();
    if (!inPlace_) Record(FileOp::kSync);
    return committed;
  }
  bool WritesInPlace() const override { return inPlace_; }

 private:
  bool inPlace_;
};

FileStatus RecordingFileSystem::Replace(std::string_view name, std::string_view temporaryName,
                                        std::unique_ptr<Replacement>* file) {
  std::unique_ptr<Replacement> base;
  if (const int rc = base_.Replace(name, temporaryName, &base); rc != kNoError) return rc;
  const bool inPlace = base->WritesInPlace();
  const std::string opName(inPlace ? name : temporaryName);
  const Op op{FileOp::kOpen, opName, OpenMode::kOutput, ++opens_[opName]};
  ops.push_back(op);
  *file = std::make_unique<RecordingReplacement>(ops, op, inPlace, std::move(base));
  return kNoError;
}

FileStatus RecordingFileSystem::Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) {
  const Op op{FileOp::kOpen, std::string(name), mode, ++opens_[std::string(name)]};
  ops.push_back(op);
  std::unique_ptr<File> base;
  const int rc = base_.Open(name, mode, &base);
  if (rc == kNoError) *file = std::make_unique<RecordingFile>(ops, op, std::move(base));
  return rc;
}

bool IsMessageFile(const std::string& name) {
  return name == "MSGS\\GENERAL.DAT" || name == "MSGS\\CHAT.DAT";
}

// A run-log write of the database selection: the board's two databases
// are both scanned, so the selection's writes are those that come right
// before a scan opens its message file (whatever the log's buffering).
bool IsSelectionWrite(const std::vector<Op>& ops, std::size_t at) {
  for (std::size_t i = at + 1; i < ops.size(); ++i) {
    if (ops[i].name == "KUDO.LOG") continue;
    return ops[i].kind == FileOp::kOpen && IsMessageFile(ops[i].name);
  }
  return false;
}

// The site lines of the report that failing an operation must give.
using Expected = std::vector<std::string>;

// The run sequence's own steps, closing every channel at the end included.
const Expected kRunSequenceSite = {"Unknown - Line 0", "",
                                   "Unexpected Error.  Please contact the author."};

// The site of each step, by the file it works on. An empty site: the
// database selection's own handler shows the text alone.
std::optional<Expected> ExpectedFor(const std::vector<Op>& ops, std::size_t at, bool afterLastLogLine) {
  const Op& op = ops[at];
  // After the closing log lines the run sequence closes every channel.
  if (op.kind == FileOp::kClose && afterLastLogLine) return kRunSequenceSite;
  const std::string& n = op.name;
  if (n == "KUDO.LOG") {
    if (op.kind == FileOp::kWrite && IsSelectionWrite(ops, at)) return Expected{};
    return test::kLogSite;
  }
  if (n == "MAIN.CFG") {
    if (op.mode == OpenMode::kTextRead) {
      return Expected{"MAIN.CFG", "", "Please run KUDO from your \\VBBS Direcory!"};
    }
    return Expected{"MAIN.CFG"};
  }
  if (n == "DBGROUP.CFG" || n == "DATABASE.CFG" || n == "SYSPATHS.CFG" || n == "KUDO.CFG") {
    return Expected{n};
  }
  if (n == "DATA\\USERFILE.DAT") {
    // Counted at start-up (site 70); read again by the standings (100).
    return op.openOrdinal == 1 ? Expected{n} : test::kLogSite;
  }
  if (n == "DATA\\NET.1") return Expected{n};
  // The board's lock, taken right after the host files are read (in the
  // home directory where the data folder takes no new file).
  if (n == "DATA\\KUDO.LCK" || n == "KUDO.LCK") return test::kLogSite;
  // The failed ratio info file is checked, and its scratch file created,
  // by the settings stage (90); the scratch file is written and put in
  // place by the standings (100).
  if (n == "FAILED.TXT") {
    // Written in place: its replacement opened by the settings stage, its
    // writes and commit by the standings.
    return op.mode == OpenMode::kOutput && op.kind != FileOp::kOpen ? test::kLogSite : test::kSettingsSite;
  }
  if (n == "FAILED.TXT$") return op.kind == FileOp::kOpen ? test::kSettingsSite : test::kLogSite;
  // KUDO.DAT, the record of the day scored and the totals before it:
  // looked for, checked and loaded by the settings stage (90), then
  // opened again, copied and (in place, where no scratch file may be
  // made) written by the update (100). The standings stage begins where
  // the user file is opened again.
  if (n == "DATA\\KUDO.DAT" || n == "DATA\\KUDO.DAY" || n == "DATA\\KUDO.PRV") {
    for (std::size_t i = 0; i < at; ++i) {
      if (ops[i].kind == FileOp::kOpen && ops[i].name == "DATA\\USERFILE.DAT" && ops[i].openOrdinal == 2) {
        return test::kLogSite;
      }
    }
    return test::kSettingsSite;
  }
  // The score file's replacement, and the bulletin: tested for being
  // replaceable, written under a temporary name, renamed into place.
  if (n == "DATA\\KUDO.TMP" || n == "BULLETIN.TXT" || n == "BULLETIN.TXT$") return test::kLogSite;
  // The scratch files of the record of the day and the totals before it,
  // written by the update (100) just before KUDO.DAT is renamed.
  if (n == "DATA\\KUDO.DA$" || n == "DATA\\KUDO.PR$") return test::kLogSite;
  if (IsMessageFile(n)) return test::kScanSite;
  return std::nullopt;
}

std::string ErrorText(int error) { return error == kDiskFull ? "Disk full" : "Device I/O error"; }

// The ways the sweep board is run: the contest phase of its day, and how
// its existing outputs are put in place (renamed from a scratch file, or,
// each having a second name, written in place; or, in memory, with
// KUDO.DAT and KUDO.DAY written in place in a data folder that takes no
// new file, whoever runs the test).
struct Variant {
  const char* what;
  const char* start;  // KUDO.CFG line 6
  const char* close;  // line 7
  bool hardLinked;
  bool closedDataFolder = false;
};

const Variant kVariants[] = {
    {"running day", "01-01-1996", "12-31-1996", false}, {"first day", "06-14-1996", "12-31-1996", false},
    {"final day", "01-01-1996", "06-14-1996", false},   {"running day, in place", "01-01-1996", "12-31-1996", true},
    {"first day, in place", "06-14-1996", "12-31-1996", true}, {"final day, in place", "01-01-1996", "06-14-1996", true},
};

const Variant kClosedDataFolder[] = {
    {"running day, data folder closed", "01-01-1996", "12-31-1996", false, true},
    {"first day, data folder closed", "06-14-1996", "12-31-1996", false, true},
    {"final day, data folder closed", "01-01-1996", "06-14-1996", false, true},
};

test::Board BoardOf(const Variant& v) {
  test::Board board = test::SweepBoard();
  (*board.kudoCfg)[5] = v.start;
  (*board.kudoCfg)[6] = v.close;
  // A folder that takes no new file holds the record of the day before
  // and the totals before it.
  if (v.closedDataFolder) {
    for (const auto& [name, bytes] : test::RecordOfTheDayBefore()) board.rawFiles.push_back({name, bytes});
  }
  return board;
}

// A fresh copy of the variant's board.
std::unique_ptr<test::BoardRun> CopyOf(const Variant& v, const test::Board& board) {
  test::HostRights closed;
  closed.closedFolders = {"/board/DATA"};
  auto run = std::make_unique<test::BoardRun>(board, "06-15-1996", v.closedDataFolder ? &closed : nullptr);
  if (v.hardLinked) {
    std::filesystem::create_directory(run->dir.File("LINKS"));
    for (const char* name : {"DATA/KUDO.DAT", "BULLETIN.TXT", "FAILED.TXT"}) {
      std::filesystem::create_hard_link(run->dir.File(name),
                                        run->dir.File("LINKS/" + std::filesystem::path(name).filename().string()));
    }
  }
  return run;
}

// One output of the day: where the run puts it in place among its
// operations, and from where it may hold bytes of neither state.
struct Placed {
  std::size_t placed = 0;                           // the rename, or the in-place commit's close
  std::size_t firstWrite = static_cast<std::size_t>(-1);  // in place only
  bool inPlace = false;
};

Placed PlacementOf(const std::vector<Op>& ops, const std::string& name, const std::string& scratch) {
  Placed p;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    if (op.kind == FileOp::kRename && op.name == scratch) p.placed = i;
    if (op.name == name && op.mode == OpenMode::kOutput) {
      p.inPlace = true;
      if (op.kind == FileOp::kClose) p.placed = i;
      if (op.kind == FileOp::kWrite && p.firstWrite > i) p.firstWrite = i;
    }
  }
  return p;
}

// The fault-free run on the sweep board: its operations in order, and the
// files it leaves.
struct Reference {
  explicit Reference(const Variant& v) : variant(v), board(BoardOf(v)) {
    const auto copy = CopyOf(variant, board);
    test::BoardRun& run = *copy;
    oldScores = run.File("DATA/KUDO.DAT");
    oldDay = run.File("DATA/KUDO.DAY");
    hadDay = run.Exists("DATA/KUDO.DAY");
    oldBulletin = run.File("BULLETIN.TXT");
    oldFailed = run.File("FAILED.TXT");
    RecordingFileSystem recorder(*run.files);
    test::FaultyFileSystem counter(recorder);
    status = run.Run(counter);
    screen = run.Screen();
    newScores = run.File("DATA/KUDO.DAT");
    newBulletin = run.File("BULLETIN.TXT");
    newDay = run.File("DATA/KUDO.DAY");
    newFailed = run.File("FAILED.TXT");
    for (const auto& [path, bytes] : run.Files()) leftBehind.insert(path);
    ops = recorder.ops;
    for (const FileOp kind : kKinds) counted += counter.Count(kind);
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (ops[i].name == "KUDO.LOG" && ops[i].kind == FileOp::kWrite) lastLogWrite = i;
    }
    scores = PlacementOf(ops, "DATA\\KUDO.DAT", "DATA\\KUDO.TMP");
    bulletin = PlacementOf(ops, "BULLETIN.TXT", "BULLETIN.TXT$");
    failed = PlacementOf(ops, "FAILED.TXT", "FAILED.TXT$");
    day = PlacementOf(ops, "DATA\\KUDO.DAY", "DATA\\KUDO.DA$");
  }

  const Variant variant;
  const test::Board board;
  int status = -1;
  std::string screen;
  std::string oldScores, oldBulletin, oldFailed, oldDay, newScores, newBulletin, newDay, newFailed;
  bool hadDay = false;
  std::set<std::string> leftBehind;
  std::vector<Op> ops;
  long counted = 0;
  std::size_t lastLogWrite = 0;
  Placed scores, bulletin, failed, day;
};

// An output after a failure at operation `at`: new once put in place, old
// before it is touched, and in between (written in place) either.
void ExpectOldOrNew(const std::string& actual, const Placed& p, std::size_t at, const std::string& old,
                    const std::string& fresh, const char* what) {
  if (at > p.placed) {
    EXPECT_EQ(actual, fresh) << what;
  } else if (!p.inPlace || at < p.firstWrite) {
    EXPECT_EQ(actual, old) << what;
  }
}

// Fails, in turn, every operation of the reference run that `chosen`
// picks, each on a fresh copy of the board, and checks the outcome.
// Returns the number of fault points swept.
template <typename Choose>
long Sweep(const Reference& ref, const Choose& chosen, std::string* perKind) {
  SCOPED_TRACE(ref.variant.what);
  EXPECT_EQ(ref.status, 0) << ref.screen;
  EXPECT_EQ(static_cast<long>(ref.ops.size()), ref.counted);
  EXPECT_NE(ref.newScores, ref.oldScores);
  EXPECT_NE(ref.newBulletin, ref.oldBulletin);
  EXPECT_NE(ref.newFailed, ref.oldFailed);
  // The standings files go in place first, the record next, KUDO.DAT last.
  EXPECT_LT(ref.bulletin.placed, ref.day.placed);
  EXPECT_LT(ref.failed.placed, ref.day.placed);
  EXPECT_LT(ref.day.placed, ref.scores.placed);
  EXPECT_NE(ref.bulletin.placed, 0u);
  EXPECT_NE(ref.newDay, "");
  if (ref.variant.closedDataFolder) {
    EXPECT_NE(ref.oldDay, "");
  }
  EXPECT_EQ(ref.scores.inPlace, ref.variant.hardLinked || ref.variant.closedDataFolder);
  EXPECT_EQ(ref.day.inPlace, ref.variant.closedDataFolder);
  EXPECT_EQ(ref.bulletin.inPlace, ref.variant.hardLinked);
  // The record beyond the users is kept, but on the first day.
  if (std::string(ref.variant.what).find("first") == std::string::npos) {
    EXPECT_EQ(ref.newScores.substr(60), ref.oldScores.substr(60));
  }

  long swept = 0;
  for (const FileOp kind : kKinds) {
    const int error = kind == FileOp::kWrite ? kDiskFull : kDeviceIoError;
    long k = 0;
    long ofKind = 0;
    for (std::size_t at = 0; at < ref.ops.size(); ++at) {
      const Op& op = ref.ops[at];
      if (op.kind != kind) continue;
      ++k;
      const bool afterLastLogLine = at > ref.lastLogWrite;
      if (!chosen(op, afterLastLogLine)) continue;
      SCOPED_TRACE(std::string(KindName(kind)) + " #" + std::to_string(k) + " of " + op.name);
      const std::optional<Expected> expected = ExpectedFor(ref.ops, at, afterLastLogLine);
      if (!expected) {
        ADD_FAILURE() << "no site known for " << op.name;
        continue;
      }

      const auto copy = CopyOf(ref.variant, ref.board);
      test::BoardRun& run = *copy;
      test::FaultyFileSystem faulty(*run.files);
      faulty.WritePartly(true);
      faulty.FailAt(kind, k, error);
      const int status = run.Run(faulty);
      ++swept;
      ++ofKind;
      EXPECT_TRUE(faulty.Fired());
      EXPECT_EQ(faulty.FailedName(), op.name);
      EXPECT_EQ(status, 1) << run.Screen();
      test::ExpectReport(run, ErrorText(error), *expected);
      const std::string scores = run.File("DATA/KUDO.DAT");
      ExpectOldOrNew(scores, ref.scores, at, ref.oldScores, ref.newScores, "KUDO.DAT");
      ExpectOldOrNew(run.File("BULLETIN.TXT"), ref.bulletin, at, ref.oldBulletin, ref.newBulletin, "bulletin");
      ExpectOldOrNew(run.File("FAILED.TXT"), ref.failed, at, ref.oldFailed, ref.newFailed, "failed ratio file");
      // The record of the day: the one before the run (in a folder that
      // takes new files, the board keeps none before it) until the new one
      // is put in place.
      ExpectOldOrNew(run.File("DATA/KUDO.DAY"), ref.day, at, ref.oldDay, ref.newDay, "KUDO.DAY");
      if (at <= ref.day.placed && !ref.hadDay) {
        EXPECT_FALSE(run.Exists("DATA/KUDO.DAY"));
      }
      // The day's totals never stand without the record of their day.
      if (scores == ref.newScores) {
        EXPECT_EQ(run.File("DATA/KUDO.DAY"), ref.newDay);
      }
      for (const auto& [path, bytes] : run.Files()) {
        EXPECT_EQ(ref.leftBehind.count(path), 1u) << "left behind: " << path;
      }
      // The next run neither loses the day nor counts it twice.
      EXPECT_EQ(run.Run(), 0) << run.Screen();
      EXPECT_EQ(run.File("DATA/KUDO.DAT"), ref.newScores) << "the day lost or counted twice";
      EXPECT_EQ(run.File("DATA/KUDO.DAY"), ref.newDay);
      EXPECT_EQ(run.File("BULLETIN.TXT"), ref.newBulletin);
      EXPECT_EQ(run.File("FAILED.TXT"), ref.newFailed);
    }
    *perKind += std::string(perKind->empty() ? "" : ", ") + KindName(kind) + " " + std::to_string(ofKind);
  }
  return swept;
}

template <typename Choose, std::size_t N = std::size(kVariants)>
long SweepAll(const Choose& chosen, const Variant (&variants)[N] = kVariants) {
  long swept = 0;
  std::string perVariant;
  for (const Variant& v : variants) {
    std::string perKind;
    const long n = Sweep(Reference(v), chosen, &perKind);
    swept += n;
    perVariant += std::string(perVariant.empty() ? "" : "; ") + v.what + " " + std::to_string(n);
  }
  std::cout << "[ fault points swept: " << swept << " (" << perVariant << ") ]" << std::endl;
  return swept;
}

TEST(FaultSweep, EveryFailingStepIsReportedAtItsSiteAndLosesNothing) {
  const long swept = SweepAll([](const Op& op, bool afterLastLogLine) {
    return !(op.kind == FileOp::kClose && afterLastLogLine);
  });
  RecordProperty("fault_points_swept", static_cast<int>(swept));
}

// KUDO.DAT and KUDO.DAY written in place in a data folder that takes no
// new file, where the totals before the day cannot be kept.
TEST(FaultSweep, EveryFailingStepInAClosedDataFolderIsReportedAndLosesNothing) {
  const long swept = SweepAll([](const Op&, bool) { return true; }, kClosedDataFolder);
  RecordProperty("fault_points_swept", static_cast<int>(swept));
}

// Closing every channel after the closing log lines is a step of the run
// sequence (site 0): its failure is reported like any other, though the
// day's outputs are already in place.
TEST(FaultSweep, ClosingTheFilesAtTheEndIsReportedToo) {
  const long swept = SweepAll([](const Op& op, bool afterLastLogLine) {
    return op.kind == FileOp::kClose && afterLastLogLine;
  });
  RecordProperty("fault_points_swept", static_cast<int>(swept));
}

// The first contest day drops the old totals only by putting the new
// KUDO.DAT in place: a failing run keeps them, and a KUDO.DAT that is a
// link stays a link, the file behind it replaced.
TEST(FaultSweep, TheFirstDayReplacesTheOldTotalsInPlaceOfDeletingThem) {
#if defined(_WIN32)
  GTEST_SKIP() << "KUDO.DAT as a symbolic link: symbolic links are POSIX-only here";
#endif
  test::Board board = test::SweepBoard();
  (*board.kudoCfg)[5] = "06-14-1996";
  {
    test::BoardRun run(board);
    const std::string old = run.File("DATA/KUDO.DAT");
    test::FaultyFileSystem faulty(*run.files);
    faulty.FailAt(FileOp::kRename, 5, kDeviceIoError);
    EXPECT_EQ(run.Run(faulty), 1) << run.Screen();
    ASSERT_EQ(faulty.FailedName(), "DATA\\KUDO.TMP");
    EXPECT_EQ(run.File("DATA/KUDO.DAT"), old);
  }
  test::BoardRun linked(board);
  test::BoardRun plain(board);
  std::filesystem::rename(linked.dir.File("DATA/KUDO.DAT"), linked.dir.File("KEPT.DAT"));
  std::filesystem::create_symlink("../KEPT.DAT", linked.dir.File("DATA/KUDO.DAT"));
  ASSERT_EQ(linked.Run(), 0) << linked.Screen();
  ASSERT_EQ(plain.Run(), 0) << plain.Screen();
  EXPECT_TRUE(std::filesystem::is_symlink(linked.dir.File("DATA/KUDO.DAT")));
  EXPECT_EQ(linked.File("KEPT.DAT"), plain.File("DATA/KUDO.DAT"));
  // The three users' totals from zero; nothing of the old file is kept.
  EXPECT_EQ(plain.File("DATA/KUDO.DAT").size(), 60u);
  EXPECT_NE(linked.File("KUDO.LOG").find("First Day Of Contest - Deleting old KUDO.DAT file"),
            std::string::npos);
}

}  // namespace
}  // namespace kudo
