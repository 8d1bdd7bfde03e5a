// The lock of kLockedOutput against another process, as two runs on one
// board would meet.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_numbers.h"
#include "platform/files/posix_file_system.h"
#include "support/test_env.h"
#include "support/file_cause.h"

namespace kudo {
namespace {

using test::ReadHostFile;
using test::WriteHostFile;

TEST(LockedOutput, ABusyFileIsLeftAsItWasUntilItsHolderDies) {
  test::TempDir dir;
  WriteHostFile(dir.File("KUDO.LOG"), "yesterday's log");
  // The pipe orders the two processes: the child answers after its open and write, so the parent's
  // own attempt meets a lock already held.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  // This branch must not return, or the child would run the rest of the test as a second copy.
  if (holder == 0) {
    close(ready[0]);
    auto files = MakePosixFileSystem(dir.path(), DriveMap{});
    std::unique_ptr<File> log;
    const bool held = files->Open("KUDO.LOG", OpenMode::kLockedOutput, &log) == 0 &&
                      log->WriteAt(0, "the running log", 15) == 0;
    const char answer = held ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(1);
    for (;;) pause();
  }
  // Without this close, a child that died unanswered would leave the read below waiting, since the
  // parent itself would still hold a write end.
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  ASSERT_EQ(answer, 'y');

  auto files = MakePosixFileSystem(dir.path(), DriveMap{});
  std::unique_ptr<File> log;
  const FileStatus locked = files->Open("KUDO.LOG", OpenMode::kLockedOutput, &log);
  EXPECT_EQ(locked, kFileAlreadyOpen);
  // The refused open must not have emptied the file.
  EXPECT_EQ(ReadHostFile(dir.File("KUDO.LOG")), "the running log");
  const FileFailure failure = test::CauseOf(locked);
  EXPECT_EQ(failure.operation, "lock");
  EXPECT_EQ(failure.name, "KUDO.LOG");
  EXPECT_EQ(failure.osError, EWOULDBLOCK);

  // The system lets go of a dead holder's lock.
  kill(holder, SIGKILL);
  int status = 0;
  // Waiting for the child's end keeps the next open from racing with the release of the lock.
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  ASSERT_EQ(files->Open("KUDO.LOG", OpenMode::kLockedOutput, &log), 0);
  EXPECT_EQ(ReadHostFile(dir.File("KUDO.LOG")), "");
}

}  // namespace
}  // namespace kudo
