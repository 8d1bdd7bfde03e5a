#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/error_numbers.h"

namespace kudo {
namespace {

// What a power cut keeps: data as of the file's last sync, names as of
// their folder's last sync (a rename syncs its target's folder).
TEST(MemoryPowerCut, KeepsSyncedDataUnderDurableNames) {
  test::MemoryFileSystem files;
  files.WriteFile("/board/KUDO.DAT", "old");
  std::unique_ptr<File> file;
  ASSERT_EQ(files.Open("KUDO.DAT", OpenMode::kBinaryReadWrite, &file), 0);
  ASSERT_EQ(file->WriteAt(0, "new", 3), 0);
  EXPECT_EQ(files.DurableFiles().at("/board/KUDO.DAT"), "old") << "not synced";
  ASSERT_EQ(file->Sync(), 0);
  EXPECT_EQ(files.DurableFiles().at("/board/KUDO.DAT"), "new");
  ASSERT_EQ(file->Close(), 0);

  ASSERT_EQ(files.Open("KUDO.TMP", OpenMode::kOutput, &file), 0);
  ASSERT_EQ(file->WriteAt(0, "newer", 5), 0);
  ASSERT_EQ(file->Sync(), 0);
  ASSERT_EQ(file->Close(), 0);
  EXPECT_EQ(files.DurableFiles().count("/board/KUDO.TMP"), 0u) << "its name is not synced";
  ASSERT_EQ(files.Remove("FAILED.TXT"), kFileNotFound);

  // Cut after the rename, before its folder sync; and after both.
  int operations = 0;
  std::map<std::string, std::string> afterRename;
  files.SetOperationHook([&] {
    if (++operations == 1) afterRename = files.DurableFiles();
  });
  ASSERT_EQ(files.Rename("KUDO.TMP", "KUDO.DAT"), 0);
  EXPECT_EQ(operations, 2);
  EXPECT_EQ(afterRename, (std::map<std::string, std::string>{{"/board/KUDO.DAT", "new"}}));
  EXPECT_EQ(files.DurableFiles(), (std::map<std::string, std::string>{{"/board/KUDO.DAT", "newer"}}));
  const auto after = files.AfterPowerCut();
  EXPECT_EQ(after->ReadFile("/board/KUDO.DAT"), "newer");
}

// A cut in the middle of a write leaves its first half over the file's old
// bytes, under the name the file has on disk; a file not yet named there
// (a scratch file before its folder's sync) leaves nothing.
TEST(MemoryPowerCut, TearsAWriteInItsMiddle) {
  test::MemoryFileSystem files;
  files.WriteFile("/board/KUDO.DAT", "old totals");
  std::vector<std::map<std::string, std::string>> cuts;
  files.SetTearHook([&] { cuts.push_back(files.AfterPowerCut()->DurableFiles()); });
  std::unique_ptr<File> file;
  ASSERT_EQ(files.Open("KUDO.DAT", OpenMode::kBinaryReadWrite, &file), 0);
  ASSERT_EQ(file->WriteAt(0, "NEW TO", 6), 0);
  ASSERT_EQ(file->WriteAt(6, "x", 1), 0) << "one byte is never torn";
  ASSERT_EQ(file->Close(), 0);
  ASSERT_EQ(files.Open("KUDO.TMP", OpenMode::kOutput, &file), 0);
  ASSERT_EQ(file->WriteAt(0, "scratch", 7), 0);
  ASSERT_EQ(file->Close(), 0);
  const std::map<std::string, std::string> old{{"/board/KUDO.DAT", "old totals"}};
  const std::vector<std::map<std::string, std::string>> expected = {
      {{"/board/KUDO.DAT", "Nld totals"}}, {{"/board/KUDO.DAT", "NEW totals"}}, {{"/board/KUDO.DAT", "NEW Totals"}},
      // The scratch file's name is not on disk; the other file's unsynced
      // writes are not written back.
      old, old, old};
  EXPECT_EQ(cuts, expected);
  EXPECT_EQ(files.ReadFile("/board/KUDO.DAT"), "NEW TOxals") << "the write completes after the cut";
  EXPECT_EQ(files.DurableFiles().at("/board/KUDO.DAT"), "old totals");
}

// A write that does not fit a full disk writes what fits, then fails.
TEST(MemoryFullDisk, WritesWhatFitsThenFails) {
  test::MemoryFileSystem files;
  files.WriteFile("/board/KUDO.DAT", "0123456789");
  files.SetCapacity(14);
  std::unique_ptr<File> file;
  ASSERT_EQ(files.Open("KUDO.DAT", OpenMode::kBinaryReadWrite, &file), 0);
  EXPECT_EQ(file->WriteAt(8, "abcdefgh", 8), kDiskFull);
  EXPECT_EQ(files.ReadFile("/board/KUDO.DAT"), "01234567abcdef");
  EXPECT_EQ(file->WriteAt(14, "z", 1), kDiskFull);
  EXPECT_EQ(files.ReadFile("/board/KUDO.DAT"), "01234567abcdef");
  EXPECT_EQ(file->WriteAt(0, "AB", 2), 0) << "an overwrite needs no room";
}

}  // namespace
}  // namespace kudo
