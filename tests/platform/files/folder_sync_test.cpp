#include "platform/files/folder_sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "support/test_env.h"

namespace kudo {
namespace {

// The fsync stand-in: each call fails with the next errno of the script, or
// succeeds for a 0 (and once the script is used up).
std::vector<int> script;
std::size_t calls = 0;

int ScriptedFsync(int) {
  const int error = calls < script.size() ? script[calls] : 0;
  ++calls;
  if (error == 0) return 0;
  errno = error;
  return -1;
}

TEST(FolderSync, RetriesAnInterruptedSyncAndStopsAtAnyOtherError) {
  struct Case {
    std::vector<int> errors;
    int folderResult;  // of SyncFolder, which reports only real I/O failures
    int fileResult;    // of FsyncRetryingInterrupts
    std::size_t calls;
  };
  const Case cases[] = {
      {{0}, 0, 0, 1},
      {{EINTR, EINTR, 0}, 0, 0, 3},
      {{EINTR, EIO, 0}, EIO, EIO, 2},
      {{EIO, 0}, EIO, EIO, 1},
      {{ENOSPC, 0}, ENOSPC, ENOSPC, 1},
      {{EINTR, EDQUOT, 0}, EDQUOT, EDQUOT, 2},
      {{EINVAL, 0}, 0, EINVAL, 1},  // a folder that cannot be synced
      {{EBADF, 0}, 0, EBADF, 1},
  };
  test::TempDir dir;
  const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  for (const Case& c : cases) {
    std::string trace;
    for (int e : c.errors) trace += std::to_string(e) + " ";
    SCOPED_TRACE(trace);
    script = c.errors;
    calls = 0;
    EXPECT_EQ(SyncFolder(folder, ScriptedFsync), c.folderResult);
    EXPECT_EQ(calls, c.calls);
    calls = 0;
    EXPECT_EQ(FsyncRetryingInterrupts(folder, ScriptedFsync), c.fileResult);
    EXPECT_EQ(calls, c.calls);
  }
  close(folder);
  EXPECT_EQ(SyncFolder(folder), 0);  // a folder that cannot be opened is left alone
}

}  // namespace
}  // namespace kudo
