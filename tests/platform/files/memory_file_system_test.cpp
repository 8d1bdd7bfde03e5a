#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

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

}  // namespace
}  // namespace kudo
