// A run as root opens no file that another account could have put in its
// way: in a folder that account may write, a second name (hard link) of a
// file, or a file of a third account, is refused before it is read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/error_numbers.h"
#include "platform/files/posix_file_system.h"
#include "support/file_cause.h"
#include "support/test_env.h"

namespace kudo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteHostFile;

// Accounts by number alone: the rule asks no account database.
constexpr uid_t kBoardsAccount = 43211;
constexpr uid_t kThirdAccount = 43212;

TEST(ForeignFile, InAFolderAnotherAccountMayWriteOnlyAFileOfRootsOrTheFoldersOwnerWithOneNameIsOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "only a run as root is held to this, and only root can give files away";
  struct Case {
    const char* description;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t fileOwner;
    bool secondName;
    const char* refusal;  // what the refusal says; nullptr: the file is opened
  };
  const Case cases[] = {
      {"a second name in root's folder anyone may write", 0, 0777, 0, true, "has 2 names (hard links)"},
      {"a second name in root's sticky folder", 0, 01777, 0, true, "has 2 names (hard links)"},
      {"a second name in the account's folder", kBoardsAccount, 0755, 0, true, "has 2 names (hard links)"},
      {"another's file in root's sticky folder", 0, 01777, kBoardsAccount, false, "belongs to uid 43211"},
      {"a third account's file in the account's folder", kBoardsAccount, 0755, kThirdAccount, false,
       "belongs to uid 43212"},
      {"the folder owner's own file", kBoardsAccount, 0755, kBoardsAccount, false, nullptr},
      {"root's file with one name in a folder anyone may write", 0, 01777, 0, false, nullptr},
      {"a second name in root's folder no one else may write", 0, 0755, 0, true, nullptr},
      {"another's file in root's folder no one else may write", 0, 0755, kBoardsAccount, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    TempDir dir;
    const std::string folder = dir.File("board/MSGS");
    fs::create_directories(folder);
    WriteHostFile(folder + "/GENERAL.DAT", "secret text");
    ASSERT_EQ(chown((folder + "/GENERAL.DAT").c_str(), c.fileOwner, c.fileOwner), 0);
    if (c.secondName) fs::create_hard_link(folder + "/GENERAL.DAT", dir.File("elsewhere"));
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const auto files = MakePosixFileSystem(dir.File("board"), DriveMap{});
    for (const OpenMode mode : {OpenMode::kBinaryRead, OpenMode::kTextRead, OpenMode::kBinaryReadWrite}) {
      std::unique_ptr<File> file;
      const FileStatus status = files->Open("MSGS\\GENERAL.DAT", mode, &file);
      if (c.refusal == nullptr) {
        EXPECT_EQ(status, 0);
        continue;
      }
      EXPECT_EQ(status, kPermissionDenied);
      EXPECT_FALSE(file);
      const std::string reason = test::CauseOf(status).reason;
      EXPECT_NE(reason.find(folder + "/GENERAL.DAT " + c.refusal), std::string::npos) << reason;
      EXPECT_NE(reason.find("a run as root uses no such file"), std::string::npos) << reason;
    }
    // Nor is such a file written in place, as a file with several names is.
    if (c.refusal != nullptr && c.secondName) {
      std::unique_ptr<Replacement> replacement;
      EXPECT_EQ(files->Replace("MSGS\\GENERAL.DAT", "MSGS\\GENERAL.DA$", &replacement), kPermissionDenied);
      EXPECT_EQ(test::ReadHostFile(folder + "/GENERAL.DAT"), "secret text");
    }
  }
}

}  // namespace
}  // namespace kudo
