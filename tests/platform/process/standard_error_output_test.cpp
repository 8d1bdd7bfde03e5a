#include "platform/process/error_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/captured_output.h"

namespace kudo {
namespace {

// A pseudo-terminal: the master end read here, the slave end a process's
// terminal.
struct Terminal {
  Terminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
  }
  ~Terminal() {
    if (master >= 0) close(master);
  }
  // What the terminal shows, until the writers have closed it.
  std::string Shown() const {
    std::string text;
    char buffer[256];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // EIO once no process holds the slave end
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }
  int master = -1;
  std::string slave;
};

enum class Target { kTerminal, kFile };

// Runs a child whose standard output and error go to the terminal or the
// file, writes one line through standard error and "done" on standard
// output, then ends.
void WriteFromChild(const Terminal& terminal, int file, Target out, Target err) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int tty = open(terminal.slave.c_str(), O_RDWR | O_NOCTTY);
    if (tty < 0) _exit(3);
    dup2(out == Target::kTerminal ? tty : file, STDOUT_FILENO);
    dup2(err == Target::kTerminal ? tty : file, STDERR_FILENO);
    close(tty);
    MakeStandardErrorOutput()->WriteLine("kudo: the cause");
    if (write(STDOUT_FILENO, "done\n", 5) != 5) _exit(4);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST(StandardErrorOutput, SilentOnlyWhereOutputAndErrorAreOneTerminal) {
  struct Case {
    Target out, err;
    bool onTerminal, inFile;  // where the line shows
  };
  const Case cases[] = {
      {Target::kTerminal, Target::kTerminal, false, false},
      {Target::kTerminal, Target::kFile, false, true},
      {Target::kFile, Target::kTerminal, true, false},
      {Target::kFile, Target::kFile, false, true},  // as cron with 2>&1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.out)) + std::to_string(static_cast<int>(c.err)));
    Terminal terminal;
    if (terminal.slave.empty()) GTEST_SKIP() << "no pseudo-terminal available";
    test::CapturedOutput file;
    WriteFromChild(terminal, file.fd(), c.out, c.err);
    const std::string shown = terminal.Shown();
    EXPECT_EQ(shown.find("kudo: the cause") != std::string::npos, c.onTerminal) << shown;
    EXPECT_EQ(file.Contents().find("kudo: the cause\n") != std::string::npos, c.inFile) << file.Contents();
    if (c.out == Target::kTerminal) {
      EXPECT_NE(shown.find("done"), std::string::npos) << shown;
    }
  }
}

// Two terminals are not one: each keeps its own line.
TEST(StandardErrorOutput, WritesWhereErrorIsAnotherTerminal) {
  Terminal screen, other;
  if (screen.slave.empty() || other.slave.empty()) GTEST_SKIP() << "no pseudo-terminal available";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int a = open(screen.slave.c_str(), O_RDWR | O_NOCTTY);
    const int b = open(other.slave.c_str(), O_RDWR | O_NOCTTY);
    if (a < 0 || b < 0) _exit(3);
    dup2(a, STDOUT_FILENO);
    dup2(b, STDERR_FILENO);
    close(a);
    close(b);
    MakeStandardErrorOutput()->WriteLine("kudo: the cause");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_NE(other.Shown().find("kudo: the cause"), std::string::npos);
}

}  // namespace
}  // namespace kudo
