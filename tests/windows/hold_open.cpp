// Holds files open for reading and writing as a board's own programs do on
// Windows, runs a program while they are held, and waits for it:
//
//   kudo-hold-open [--deny-write] FILE... -- PROGRAM [ARGUMENT]...
//
// Others may read and write the held files (a DOS program's "deny none"),
// or with --deny-write only read them ("deny write"); never delete or
// rename them.
// The program gets this one's standard input, output and error; the held
// files are not handed on to it. Exit status: the program's; 125 when a
// file cannot be held or the program cannot be started.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One argument of a command line as the C runtime parses it back.
std::string Quoted(const std::string& argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (at < argc && std::string(argv[at]) == "--deny-write") {
    sharing = FILE_SHARE_READ;
    ++at;
  }
  std::vector<HANDLE> held;
  for (; at < argc && std::string(argv[at]) != "--"; ++at) {
    const HANDLE file = CreateFileA(argv[at], GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "kudo-hold-open: cannot hold %s open: error %lu\n", argv[at], GetLastError());
      return 125;
    }
    held.push_back(file);
  }
  if (at + 1 >= argc) {
    std::fprintf(stderr, "Usage: kudo-hold-open [--deny-write] FILE... -- PROGRAM [ARGUMENT]...\n");
    return 125;
  }
  std::string line;
  for (int i = at + 1; i < argc; ++i) line += (line.empty() ? "" : " ") + Quoted(argv[i]);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(argv[at + 1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
    std::fprintf(stderr, "kudo-hold-open: cannot start %s: error %lu\n", argv[at + 1], GetLastError());
    return 125;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  for (HANDLE file : held) CloseHandle(file);
  return static_cast<int>(status);
}
