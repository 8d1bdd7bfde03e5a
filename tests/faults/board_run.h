#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/files/host_file_system.h"
#include "platform/screen/screen_model.h"
#include "run/run_sequence.h"
#include "support/board_fixture.h"
#include "support/memory_file_system.h"
#include "support/test_env.h"
#include "support/tree_snapshot.h"

namespace kudo::test {

// A board written into a fresh folder and run whole, as a scheduler runs
// it there: the fixed clock, the in-memory screen, the real file system or
// a wrapper around it. Given host rights, the board is run in memory
// instead (support/memory_file_system.h, its folder "/board"), where the
// host refuses and writes in place what the rights say, whoever runs it.
struct BoardRun {
  explicit BoardRun(const Board& board, std::string today = "06-15-1996", const HostRights* inMemory = nullptr) {
    WriteBoard(board, dir.path());
    clock.today = std::move(today);
    if (inMemory == nullptr) {
      files = MakeHostFileSystem(dir.path(), DriveMap{});
      return;
    }
    auto laid = std::make_unique<MemoryFileSystem>(kMemoryBoard, *inMemory);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      const std::string path = kMemoryBoard + ("/" + std::filesystem::relative(entry.path(), dir.path()).generic_string());
      if (entry.is_directory()) {
        laid->MakeFolder(path);
      } else {
        laid->WriteFile(path, ReadHostFile(entry.path().string()));
      }
    }
    memory = laid.get();
    files = std::move(laid);
  }

  int Run() { return Run(*files); }
  int Run(FileSystem& through) {
    Env env{screen, clock, through};
    status = kudo::Run(env);
    return status;
  }

  // The bytes of a file below the board folder ("DATA/KUDO.DAT"); empty
  // when it is missing.
  std::string File(const std::string& relative) const {
    if (memory != nullptr) return memory->ReadFile(kMemoryBoard + ("/" + relative)).value_or("");
    return ReadHostFile(dir.File(relative));
  }
  bool Exists(const std::string& relative) const {
    if (memory != nullptr) return memory->ReadFile(kMemoryBoard + ("/" + relative)).has_value();
    return HostFileExists(dir.File(relative));
  }

  // Every file below the board folder, by relative path, with its bytes.
  std::map<std::string, std::string> Files() const {
    if (memory == nullptr) return FilesBelow(dir.path());
    std::map<std::string, std::string> below;
    const std::string prefix = std::string(kMemoryBoard) + "/";
    for (const std::string& path : memory->AllFiles()) {
      if (path.compare(0, prefix.size(), prefix) == 0) below[path.substr(prefix.size())] = *memory->ReadFile(path);
    }
    return below;
  }

  // The `n` rows printed last: the rows above the cursor, which stands at
  // the start of the row after a report's last line.
  std::vector<std::string> LastRows(int n) const {
    std::vector<std::string> rows;
    for (int r = screen.CursorRow() - n; r < screen.CursorRow(); ++r) rows.push_back(screen.RowTrimmed(r));
    return rows;
  }

  // Every row of the screen, for failure messages.
  std::string Screen() const {
    std::string text;
    for (int r = 1; r <= ScreenModel::kRows; ++r) text += screen.RowTrimmed(r) + "\n";
    return text;
  }

  static constexpr const char* kMemoryBoard = "/board";

  TempDir dir;
  ScreenModel screen;
  FakeClock clock;
  std::unique_ptr<FileSystem> files;
  MemoryFileSystem* memory = nullptr;  // `files`, where the board runs in memory
  int status = -1;
};

// The report's first line (the error's text, possibly after what the row
// already held), then "Error occured accessing " and the site's file, and
// the site's further lines. An empty `site` expects the text alone, as
// the database selection's own handler shows it.
inline void ExpectReport(const BoardRun& run, const std::string& text,
                         const std::vector<std::string>& site) {
  const std::vector<std::string> rows = run.LastRows(static_cast<int>(site.size()) + 1);
  const std::string& first = rows.front();
  EXPECT_TRUE(first.size() >= text.size() && first.compare(first.size() - text.size(), text.size(), text) == 0)
      << "expected the report \"" << text << "\"\n" << run.Screen();
  for (std::size_t i = 0; i < site.size(); ++i) {
    const std::string expected = i == 0 ? "Error occured accessing " + site[0] : site[i];
    EXPECT_EQ(rows[i + 1], expected) << run.Screen();
  }
  if (site.empty()) {
    EXPECT_EQ(run.Screen().find("Error occured accessing"), std::string::npos) << run.Screen();
  }
}

// The site lines of the reports the runs here meet.
inline const std::vector<std::string> kLogSite = {"KUDO.LOG"};
inline const std::vector<std::string> kSettingsSite = {"KUDO.CFG"};
inline const std::vector<std::string> kScanSite = {
    "Dynamic User Array - Line 50", "", "Error expected to be trapped.  Please contact the author."};

}  // namespace kudo::test
