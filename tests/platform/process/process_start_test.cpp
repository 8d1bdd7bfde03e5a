// What a run keeps of what its parent left it: no descriptor above 2, a
// closed standard descriptor filled with /dev/null, and no_new_privs set;
// both in a child calling the function and in the built kudo.

#include "platform/process/process_start.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <chrono>
#include <climits>
#include <initializer_list>
#include <vector>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/child_process.h"

namespace kudo::test {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

std::string LinkText(const std::string& path) {
  char text[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), text, sizeof text);
  return n < 0 ? "" : std::string(text, static_cast<std::size_t>(n));
}

TEST(ProcessStart, ClosesWhatTheParentLeftAndSetsNoNewPrivs) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Inherited: a pipe, a file at a high number; standard input closed.
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[0], 900) != 900) _exit(100);
    const int file = open("/proc/self/status", O_RDONLY);
    close(0);
    std::string why;
    if (!PrepareProcess(&why)) _exit(101);
    int failed = 0;
    for (int fd : {ends[0], ends[1], 900, file}) failed |= IsOpen(fd) ? 1 : 0;
    if (LinkText("/proc/self/fd/0") != "/dev/null") failed |= 2;
    if (!IsOpen(1) || !IsOpen(2)) failed |= 4;
    if (prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1) failed |= 8;
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  const int failed = WEXITSTATUS(status);
  EXPECT_EQ(failed & 1, 0) << "a descriptor above 2 is still open";
  EXPECT_EQ(failed & 2, 0) << "the closed standard input is not /dev/null";
  EXPECT_EQ(failed & 4, 0) << "standard output or error was touched";
  EXPECT_EQ(failed & 8, 0) << "no_new_privs is not set";
  EXPECT_LT(failed, 100) << "the child could not set up or PrepareProcess failed";
}

#ifdef __NR_close_range
// Makes the listed system calls fail with `error` in this process from now
// on, as an old kernel or a seccomp filter of a service manager does.
// Returns false where the filter cannot be set.
bool RefuseSystemCalls(std::initializer_list<long> calls, int error) {
  std::vector<sock_filter> program = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (const long call : calls) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Where close_range is refused (Linux before 5.9, or a filter that does
// not know it), every inherited descriptor is closed all the same: those
// /proc/self/fd lists, and where that cannot be read either, every number
// below the descriptor limit.
TEST(ProcessStart, ClosesWhatTheParentLeftWithoutCloseRange) {
  struct Case {
    const char* description;
    bool procReadable;
  };
  for (const Case c : {Case{"listed in /proc/self/fd", true}, Case{"below the descriptor limit", false}}) {
    SCOPED_TRACE(c.description);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A few descriptors, the highest just below a small limit.
      constexpr int kHigh = 200;
      const rlimit limit{kHigh + 1, kHigh + 1};
      int ends[2];
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || pipe(ends) != 0 || dup2(ends[0], kHigh) != kHigh) _exit(100);
      // Without /proc, every open fails: the listing cannot be read.
      bool set = false;
      if (c.procReadable) {
        set = RefuseSystemCalls({__NR_close_range}, ENOSYS);
      } else {
#ifdef __NR_open
        set = RefuseSystemCalls({__NR_close_range, __NR_openat, __NR_open}, ENOSYS);
#else
        set = RefuseSystemCalls({__NR_close_range, __NR_openat}, ENOSYS);
#endif
      }
      if (!set) _exit(102);
      if (close_range(3, ~0U, 0) == 0) _exit(103);  // the filter must hold
      std::string why;
      if (!PrepareProcess(&why)) _exit(101);
      int failed = 0;
      for (int fd : {ends[0], ends[1], kHigh}) failed |= IsOpen(fd) ? 1 : 0;
      _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const int failed = WEXITSTATUS(status);
    if (failed == 102) GTEST_SKIP() << "a seccomp filter cannot be set here";
    EXPECT_NE(failed, 103) << "close_range was not refused";
    EXPECT_EQ(failed, 0) << (failed == 1 ? "a descriptor above 2 is still open" : "the child could not set up");
  }
}
#endif

// The built kudo, its standard output a full pipe so that it waits in its
// first write: once it has set no_new_privs, the descriptor it inherited
// must be gone.
TEST(ProcessStart, TheProgramDropsAnInheritedDescriptorFirst) {
  const std::string kudo = KudoBinary();
  ASSERT_FALSE(kudo.empty()) << "KUDO_BINARY does not name the kudo binary";
  int out[2], extra[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe2(extra, O_CLOEXEC), 0);
  fcntl(out[1], F_SETPIPE_SZ, 4096);
  fcntl(out[1], F_SETFL, O_NONBLOCK);
  const std::string fill(4096, 'x');
  while (write(out[1], fill.data(), fill.size()) > 0) {
  }
  fcntl(out[1], F_SETFL, 0);
  constexpr int kInherited = 57;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(extra[1], kInherited);  // without close-on-exec
    execl(kudo.c_str(), kudo.c_str(), "--help", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(extra[1]);
  const std::string proc = "/proc/" + std::to_string(pid);
  bool sealed = false;
  for (int i = 0; i < 500 && !sealed; ++i) {
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line == "NoNewPrivs:\t1") sealed = true;
    }
    if (!sealed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(sealed) << "kudo did not set no_new_privs";
  const bool stillOpen = !LinkText(proc + "/fd/" + std::to_string(kInherited)).empty();
  // Let it finish: drain its output.
  char buffer[4096];
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(out[0]);
  close(extra[0]);
  EXPECT_FALSE(stillOpen) << "descriptor " << kInherited << " is still open in kudo";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kudo::test
