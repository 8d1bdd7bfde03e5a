/*
 * Forks a child that raises SIGTERM while its terminal console is in use, and checks through a
 * pipe that the restoring sequences come last and that the signal still ends the process.
 */
#include "platform/screen/terminal_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/screen/screen_model.h"

namespace kudo {
namespace {

// A run killed mid-way still leaves the terminal usable.
TEST(TerminalSignals, TerminationGivesTheTerminalBackFirst) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    auto console = MakeTerminalConsole(pipeFds[1], true);
    console->HideCursor();
    console->SetStatusWindow();
    console->PrintText("working");
    raise(SIGTERM);
    // Reached only if the signal does not end the child, which then fails the WIFSIGNALED check.
    _exit(0);
  }
  // Without this close the read loop would never see the end of the pipe.
  close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const std::string restore = "\x1b[r\x1b[0m\x1b[?25h\r\n";
  ASSERT_GE(output.size(), restore.size());
  EXPECT_EQ(output.substr(output.size() - restore.size()), restore);
}

}  // namespace
}  // namespace kudo
