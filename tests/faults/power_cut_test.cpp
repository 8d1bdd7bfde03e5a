// A power cut keeps less than a killed process: a file's data only as of
// its last sync, a name only as of its folder's last sync. The fault
// sweep's board is run whole in memory, in each contest phase that writes,
// with its outputs renamed into place or written in place, and the power
// is cut after every file operation in turn. What survives must be, for
// KUDO.DAT, the bulletin, the failed ratio file and the record of the
// scored day, each its old or its new state, new totals only beside the
// rest of their day, and a run on what survives, that day or the next,
// must complete the day exactly once. A cut in the middle of a write
// leaves it torn: only a file written in place may then hold neither
// state, and the next run must still complete the day exactly once.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_run.h"
#include "day/day_record.h"
#include "support/memory_file_system.h"
#include "sweep_board.h"

namespace kudo {
namespace {

constexpr const char* kScores = "/board/DATA/KUDO.DAT";
constexpr const char* kDayRecord = "/board/DATA/KUDO.DAY";
constexpr const char* kBulletin = "/board/BULLETIN.TXT";
constexpr const char* kFailed = "/board/FAILED.TXT";
constexpr const char* kNextMorning = "06-16-1996";

// A board as files and folders, laid into a fresh memory file system for
// every run.
struct BoardImage {
  explicit BoardImage(const test::Board& board) {
    test::TempDir dir;
    test::WriteBoard(board, dir.path());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      const std::string path = "/board/" + std::filesystem::relative(entry.path(), dir.path()).generic_string();
      if (entry.is_directory()) {
        folders.push_back(path);
      } else {
        files[path] = test::ReadHostFile(entry.path().string());
      }
    }
  }
  std::unique_ptr<test::MemoryFileSystem> Lay(const test::HostRights& rights = {}) const {
    auto memory = std::make_unique<test::MemoryFileSystem>("/board", rights);
    for (const std::string& folder : folders) memory->MakeFolder(folder);
    for (const auto& [path, bytes] : files) memory->WriteFile(path, bytes);
    return memory;
  }
  std::vector<std::string> folders;
  std::map<std::string, std::string> files;
};

std::optional<std::string> FileOf(const test::MemoryFileSystem& files, const char* path) {
  return files.ReadFile(path);
}

int RunOn(FileSystem& files, const std::string& today, bool catchUp = false) {
  ScreenModel screen;
  test::FakeClock clock;
  clock.today = today;
  Env env{screen, clock, files};
  RunOptions options;
  options.catchUp = catchUp;
  return Run(env, options);
}

struct Phase {
  std::string what;
  test::Board board;
  std::string today;
  test::HostRights rights;
};

// Each contest phase that writes, with its outputs renamed into place,
// written in place (each with a second name), and in a data folder that
// takes no new file (KUDO.DAT, its record and the kept totals there
// already, as a run there asks, each then written in place; the lock file
// stands in the home directory).
std::vector<Phase> Phases() {
  std::vector<test::Board> boards(3, test::SweepBoard());
  (*boards[1].kudoCfg)[5] = "06-14-1996";
  (*boards[2].kudoCfg)[6] = "06-14-1996";
  const char* days[] = {"running day", "first day", "final day"};
  test::HostRights linked;
  linked.inPlace = {kScores, kBulletin, kFailed, kDayRecord};
  test::HostRights closedFolder;
  closedFolder.closedFolders = {"/board/DATA"};
  std::vector<Phase> phases;
  const auto dayBefore = test::RecordOfTheDayBefore();
  for (int d = 0; d < 3; ++d) {
    // The record of the morning before and the totals before it, so that
    // a run after a cut can tell the day it was cut on from a day never
    // run, and a folder that takes no new file has them to be written in
    // place.
    for (const auto& [name, bytes] : dayBefore) boards[d].rawFiles.push_back({name, bytes});
    phases.push_back({days[d], boards[d], "06-15-1996", {}});
    phases.push_back({std::string(days[d]) + ", in place", boards[d], "06-15-1996", linked});
    test::Board closed = boards[d];
    closed.rawFiles.push_back({"DATA/KUDO.PRV", ""});
    phases.push_back({std::string(days[d]) + ", data folder closed", closed, "06-15-1996", closedFolder});
  }
  return phases;
}

// Whether the host writes `path` in place: a file with several names, or
// one in a folder that takes no new file.
bool WrittenInPlace(const test::HostRights& rights, const std::string& path) {
  return rights.inPlace.count(path) != 0 || rights.closedFolders.count(path.substr(0, path.rfind('/'))) != 0;
}

// Cuts the power after every file operation of the run in turn or, with
// `torn`, in the middle of every write, leaving it torn; in every phase
// that `chosen` picks. Prints the number of cuts and adds it to `*swept`.
template <typename Choose>
void SweepPowerCuts(bool torn, const Choose& chosen, long* sweptInAll) {
  long& swept = *sweptInAll;
  std::string perPhase;
  for (const Phase& phase : Phases()) {
    if (!chosen(phase)) continue;
    SCOPED_TRACE(phase.what);
    const BoardImage image(phase.board);

    // The run without a cut: how many operations and writes it makes, what
    // it leaves.
    auto reference = image.Lay(phase.rights);
    long operations = 0;
    long writes = 0;
    reference->SetOperationHook([&] { ++operations; });
    reference->SetTearHook([&] { ++writes; });
    ASSERT_EQ(RunOn(*reference, phase.today), 0);
    reference->SetOperationHook({});
    reference->SetTearHook({});
    const std::optional<std::string> oldScores = FileOf(*image.Lay(), kScores);
    const std::optional<std::string> newScores = FileOf(*reference, kScores);
    const std::optional<std::string> oldBulletin = FileOf(*image.Lay(), kBulletin);
    const std::optional<std::string> newBulletin = FileOf(*reference, kBulletin);
    const std::optional<std::string> newDayRecord = FileOf(*reference, kDayRecord);
    const std::optional<std::string> oldDayRecord = FileOf(*image.Lay(), kDayRecord);
    const std::optional<std::string> oldFailed = FileOf(*image.Lay(), kFailed);
    const std::optional<std::string> newFailed = FileOf(*reference, kFailed);
    // What the next morning's run leaves after the uncut run.
    auto nextMorning = reference->AfterPowerCut();
    ASSERT_EQ(RunOn(*nextMorning, kNextMorning), 0);
    ASSERT_NE(newFailed, oldFailed);
    ASSERT_NE(newScores, oldScores);
    ASSERT_NE(newBulletin, oldBulletin);
    // What the run stores must be on stable storage when it ends.
    for (const char* path : {kScores, kBulletin, kDayRecord, kFailed}) {
      const auto durable = reference->DurableFiles();
      const auto it = durable.find(path);
      EXPECT_EQ(it == durable.end() ? std::nullopt : std::optional<std::string>(it->second), FileOf(*reference, path))
          << path << " is not on stable storage at the end of the run";
    }

    {
      const long points = torn ? writes : operations;
      for (long k = 1; k <= points; ++k) {
        SCOPED_TRACE(std::string(torn ? "power cut tearing write " : "power cut after operation ") +
                     std::to_string(k) + " of " + std::to_string(points));
        auto files = image.Lay(phase.rights);
        std::unique_ptr<test::MemoryFileSystem> survived;
        long count = 0;
        const auto cut = [&] {
          if (++count == k) survived = files->AfterPowerCut();
        };
        if (torn) {
          files->SetTearHook(cut);
        } else {
          files->SetOperationHook(cut);
        }
        RunOn(*files, phase.today);
        files->SetOperationHook({});
        files->SetTearHook({});
        ASSERT_TRUE(survived);
        ++swept;

        const std::optional<std::string> scores = FileOf(*survived, kScores);
        const std::optional<std::string> bulletin = FileOf(*survived, kBulletin);
        const std::optional<std::string> failed = FileOf(*survived, kFailed);
        const std::optional<std::string> dayRecord = FileOf(*survived, kDayRecord);
        // A file written in place may be torn by a cut in its write; one
        // renamed into place never is.
        const auto oldOrNew = [&](const char* path, const std::optional<std::string>& now,
                                  const std::optional<std::string>& old, const std::optional<std::string>& fresh) {
          if (torn && WrittenInPlace(phase.rights, path)) return true;
          return now == old || now == fresh;
        };
        EXPECT_TRUE(oldOrNew(kScores, scores, oldScores, newScores)) << "KUDO.DAT torn";
        EXPECT_TRUE(oldOrNew(kBulletin, bulletin, oldBulletin, newBulletin)) << "bulletin torn";
        EXPECT_TRUE(oldOrNew(kFailed, failed, oldFailed, newFailed)) << "failed ratio file torn";
        // The record of the scored day is absent before the first run that
        // keeps one, and goes in place before KUDO.DAT: new totals never
        // stand beside an old (or no) record, nor beside old standings.
        // Written in place, it passes through a file that holds the new
        // record and the old one after it, and may be torn: what it reads
        // as is always the old record or the new one, torn or not.
        const auto recordOf = [](const std::optional<std::string>& bytes) {
          std::string day;
          std::uint32_t digest = 0;
          return bytes && ReadDayRecord(*bytes, &day, &digest) ? DayRecordText(day, digest) : std::string();
        };
        if (WrittenInPlace(phase.rights, kDayRecord)) {
          EXPECT_TRUE(recordOf(dayRecord) == recordOf(oldDayRecord) || recordOf(dayRecord) == recordOf(newDayRecord))
              << "KUDO.DAY reads as another record";
        } else {
          EXPECT_TRUE(oldOrNew(kDayRecord, dayRecord, oldDayRecord, newDayRecord)) << "KUDO.DAY torn";
        }
        if (scores == newScores) {
          EXPECT_EQ(dayRecord, newDayRecord) << "new totals without the record of their day";
          EXPECT_EQ(bulletin, newBulletin) << "new totals beside the old bulletin";
          EXPECT_EQ(failed, newFailed) << "new totals beside the old failed ratio file";
        }

        // A run the next morning (the power came back a day later), as the
        // shipped timer starts it, completes the day exactly once too, then
        // scores its own.
        {
          auto later = survived->AfterPowerCut();
          EXPECT_EQ(RunOn(*later, kNextMorning, true), 0);
          for (const char* path : {kScores, kBulletin, kFailed, kDayRecord}) {
            EXPECT_EQ(FileOf(*later, path), FileOf(*nextMorning, path)) << path << ", the next morning";
          }
        }

        // One more run completes the day exactly once.
        EXPECT_EQ(RunOn(*survived, phase.today), 0);
        EXPECT_EQ(FileOf(*survived, kScores), newScores) << "the day lost or counted twice";
        EXPECT_EQ(FileOf(*survived, kBulletin), newBulletin);
        EXPECT_EQ(FileOf(*survived, kFailed), newFailed);
        EXPECT_EQ(FileOf(*survived, kDayRecord), newDayRecord);
      }
    }
    perPhase += std::string(perPhase.empty() ? "" : ", ") + phase.what + " " +
                std::to_string(torn ? writes : operations);
  }
  std::cout << "[ power-cut points swept: " << swept << (torn ? " torn writes" : " after an operation") << " ("
            << perPhase << ") ]" << std::endl;
}

bool InClosedDataFolder(const Phase& phase) { return !phase.rights.closedFolders.empty(); }

TEST(PowerCut, EveryCutLeavesOldOrNewAndTheNextRunCountsTheDayOnce) {
  long swept = 0;
  SweepPowerCuts(false, [](const Phase&) { return true; }, &swept);
  RecordProperty("power_cut_points_swept", static_cast<int>(swept));
}

// A cut in the middle of a write: renamed into place or written in place
// as a file with several names (kept totals beside it).
TEST(PowerCut, EveryTornWriteIsMendedByTheNextRun) {
  long swept = 0;
  SweepPowerCuts(true, [](const Phase& phase) { return !InClosedDataFolder(phase); }, &swept);
  RecordProperty("power_cut_points_swept", static_cast<int>(swept));
}

// The same where KUDO.DAT, KUDO.DAY and KUDO.PRV are written in place in a
// data folder that takes no new file.
TEST(PowerCut, EveryTornWriteInAClosedDataFolderIsMendedByTheNextRun) {
  long swept = 0;
  SweepPowerCuts(true, InClosedDataFolder, &swept);
  RecordProperty("power_cut_points_swept", static_cast<int>(swept));
}

}  // namespace
}  // namespace kudo
