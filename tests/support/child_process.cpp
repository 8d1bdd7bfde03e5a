/*
 * Runs programs as child processes for the tests and collects their exit status and output.
 * FindClockedKudo fills in the tools, CopiedInto can move them to another folder, and KudoAt turns
 * them into a command line for RunProgram. RunProgram builds the child's environment, forks, sends
 * the output to temporary files and reads them back once Wait has reaped the child.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/test_env.h"

// Declared outside the namespaces, so that it names the C library's own variable.
extern char** environ;

namespace kudo::test {

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // With <= an empty last entry is still visited: "/bin:" gives "/bin" and then "".
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    for (const std::string& folder : {dir, std::string("/usr/sbin"), std::string("/sbin")}) {
      // An empty PATH entry means the current folder, as in a shell.
      const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

int KudoLines(const std::string& text) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find("kudo:", at)) != std::string::npos; ++at) {
    // Counts a match only at the start of a line: "kudo: a\nsee kudo: b" gives 1.
    if (at == 0 || text[at - 1] == '\n') ++n;
  }
  return n;
}

std::string KudoBinary() {
  const char* kudo = std::getenv("KUDO_BINARY");
  if (kudo == nullptr || *kudo == '\0') return "";
  // Made absolute because RunProgram changes folder before it starts the program.
  return std::filesystem::absolute(kudo).string();
}

std::vector<std::string> ClockedKudo::KudoAt(const std::string& clock) const {
  if (!clockLibrary.empty()) {
    // Going through env sets the preload for kudo alone, not for env itself. Its full path is
    // needed, as execve does not search PATH.
    return {FindProgram("env"), "LD_PRELOAD=" + clockLibrary, "KUDO_FIXED_CLOCK=" + clock, kudo};
  }
  return {faketime, clock, kudo};
}

std::optional<std::string> FindClockedKudo(ClockedKudo* tools) {
#ifdef KUDO_FIXED_CLOCK_LIBRARY
  tools->clockLibrary = KUDO_FIXED_CLOCK_LIBRARY;
#else
  tools->faketime = FindProgram("faketime");
#endif
  if (!tools->HasClock()) return "faketime is not installed";
  tools->kudo = KudoBinary();
  if (tools->kudo.empty()) return "KUDO_BINARY does not name the kudo binary";
  return std::nullopt;
}

ClockedKudo CopiedInto(const ClockedKudo& tools, const std::string& folder) {
  ClockedKudo copy = tools;
  auto place = [&](std::string* path, const char* name) {
    // A tool that is not in use keeps its empty path, so HasClock and KudoAt choose the same way
    // for the copy.
    if (path->empty()) return;
    const std::string target = folder + "/" + name;
    std::filesystem::copy_file(*path, target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms(0755));
    *path = target;
  };
  place(&copy.kudo, "kudo");
  place(&copy.clockLibrary, "fixed_clock.so");
  return copy;
}

std::vector<std::string> PreloadedClockEnvironment() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Our own options are carried over because the new value replaces the variable: "a=1" becomes
  // "a=1:verify_asan_link_order=0".
  const std::string ours = asan != nullptr ? std::string(asan) + ":" : "";
  return {"TZ=UTC", "ASAN_OPTIONS=" + ours + "verify_asan_link_order=0"};
}

namespace {

// Waits for the child; kills it once `limit` (when not zero) has passed.
bool Wait(pid_t pid, std::chrono::milliseconds limit, int* status) {
  if (limit.count() == 0) return waitpid(pid, status, 0) == pid;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    const pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    if (done < 0) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so no zombie stays behind and the status shows how it really
      // ended.
      return waitpid(pid, status, 0) == pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                         const ProgramOptions& options) {
  // Files rather than pipes: a child can write a lot without blocking while we only wait for it.
  TempDir outputs;
  const std::string outPath = outputs.File("out");
  const std::string errPath = outputs.File("err");

  // PWD names the folder the program starts in, as a shell's cd leaves
  // it, unless the test names it (or leaves it out) itself.
  std::vector<std::string> environment = options.environment;
  const bool namesPwd = std::any_of(environment.begin(), environment.end(), [](const std::string& given) {
    return given == "PWD" || given.rfind("PWD=", 0) == 0;
  });
  if (!namesPwd) environment.push_back("PWD=" + std::filesystem::absolute(folder).lexically_normal().string());
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string variable = *v;
    bool replaced = false;
    for (const std::string& given : environment) {
      const std::size_t eq = given.find('=');
      // The "=" is part of the comparison, so giving TZ does not also drop TZDIR. A bare name has
      // no "=", and substr then takes it whole.
      const std::string name = given.substr(0, eq) + "=";
      if (variable.compare(0, name.size(), name) == 0) replaced = true;
    }
    if (!replaced) variables.push_back(variable);
  }
  for (const std::string& given : environment) {
    if (given.find('=') != std::string::npos) variables.push_back(given);
  }
  std::vector<char*> envp;
  // The pointers lead into the strings of `variables`, which must not change until the child has
  // started.
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  // All allocation is done before the fork; the child makes only async-signal-safe calls, so a
  // lock held by another thread cannot hang it.
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Sharing one descriptor shares the file offset, so the two streams follow each other instead
    // of overwriting.
    const int err = options.errorsWithOutput ? out : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      // As in a shell, 126 means the child could not be set up and 127 below that the program did
      // not start. _exit keeps the child from running our exit handlers or flushing our buffers.
      _exit(126);
    }
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  ProgramResult result;
  int status = 0;
  // When the fork or the wait fails, the result keeps status -1 and empty output.
  if (pid < 0 || !Wait(pid, options.timeLimit, &status)) return result;
  // A child killed at the time limit gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadHostFile(outPath);
  result.err = ReadHostFile(errPath);
  return result;
}

}  // namespace kudo::test
