/*
 * Starts one child process, measures it and waits for it to finish. RunChild opens the output
 * channel, notes the start time and forks; the child side goes straight into ExecChild, which
 * replaces the process image. The parent records the pid in g_child, reads the output to its end
 * with Drain, then collects status and memory use with Reap. The signal handler shares g_child and
 * g_interrupted with this path, so one child at a time is tracked.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kudo::bench {

namespace {

constexpr std::size_t kTailBytes = 4096;

volatile std::sig_atomic_t g_interrupted = 0;
volatile pid_t g_child = 0;

void OnInterrupt(int signal) {
  g_interrupted = 1;
  // Copying the pid once makes the test and the kill use the same value. Zero must not reach kill,
  // where it would mean the whole process group.
  const pid_t child = g_child;
  if (child > 0) ::kill(child, signal);
}

// In the child, after fork: never returns.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const std::string& directory,
                            const std::vector<std::string>& unsetEnv,
                            const std::vector<std::string>& setEnv) {
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  if (::chdir(directory.c_str()) != 0) {
    const char message[] = "kudo-bench: cannot enter the board folder\n";
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(126);
  }
  for (const std::string& name : unsetEnv) ::unsetenv(name.c_str());
  for (const std::string& pair : setEnv) {
    const std::size_t eq = pair.find('=');
    // The final 0 keeps a value that is already set. As the removals ran first, a name in both
    // lists takes the value given here. A=b=c sets A to b=c, and an entry without = is skipped.
    if (eq != std::string::npos) ::setenv(pair.substr(0, eq).c_str(), pair.c_str() + eq + 1, 0);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

// Reads `fd` to its end (or, for a terminal, to EIO once the child has
// closed it), counting the bytes and keeping the last few KiB.
void Drain(int fd, ChildResult* result) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result->outputBytes += n;
    result->outputTail.append(buffer, static_cast<std::size_t>(n));
    // Trimming waits until the tail passes 8192 bytes, so small reads do not each shift the
    // string: at 8193 bytes the first 4097 go and 4096 stay.
    if (result->outputTail.size() > 2 * kTailBytes) {
      result->outputTail.erase(0, result->outputTail.size() - kTailBytes);
    }
  }
}

void Reap(pid_t pid, std::chrono::steady_clock::time_point start, ChildResult* result) {
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  g_child = 0;
  result->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result->maxRssKiB = usage.ru_maxrss;  // KiB on Linux
  // A child ended by SIGINT, signal 2, reports 130.
  result->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (result->outputTail.size() > kTailBytes) {
    result->outputTail.erase(0, result->outputTail.size() - kTailBytes);
  }
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Restarts an interrupted read or wait4, so output is still drained while the child reacts to
  // the signal.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return g_interrupted != 0; }

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& directory,
                     ChildOutput output, const std::vector<std::string>& unsetEnv,
                     const std::vector<std::string>& setEnv) {
  if (argv.empty()) throw std::invalid_argument("RunChild: no program");
  ChildResult result;

  if (output == ChildOutput::kTerminal) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (pid == 0) ExecChild(argv, directory, unsetEnv, setEnv);
    g_child = pid;
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // Draining comes before reaping: a child that fills the terminal's buffer blocks until someone
    // reads, and waiting first would then hang.
    Drain(master, &result);
    ::close(master);
    Reap(pid, start, &result);
    return result;
  }

  // The flag closes this descriptor at exec, while the copies made by dup2 lack it and survive as
  // the child's standard streams.
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) throw std::runtime_error(std::string("/dev/null: ") + std::strerror(errno));
  int pipeFds[2] = {-1, -1};
  if (output == ChildOutput::kPipe && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    ::close(devNull);
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  const int out = output == ChildOutput::kPipe ? pipeFds[1] : devNull;

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ExecChild(argv, directory, unsetEnv, setEnv);
  }
  g_child = pid;
  ::close(devNull);
  // The parent's write end has to be closed first; while it stays open, read would wait for more
  // instead of reporting the end.
  if (output == ChildOutput::kPipe) {
    ::close(pipeFds[1]);
    Drain(pipeFds[0], &result);
    ::close(pipeFds[0]);
  }
  Reap(pid, start, &result);
  return result;
}

}  // namespace kudo::bench
