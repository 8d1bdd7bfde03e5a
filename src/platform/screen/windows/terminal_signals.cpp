#include "platform/screen/terminal_signals.h"

#include <io.h>
#include <windows.h>

#include "platform/screen/windows/console_restore.h"

namespace kudo {

namespace {

// Set once before the handler is installed, only read after.
HANDLE output = INVALID_HANDLE_VALUE;
bool remembered = false;
DWORD savedMode = 0;
UINT savedCodePage = 0;
WORD savedAttributes = 0;
bool haveAttributes = false;

constexpr char kRestore[] = "\x1b[r\x1b[0m\x1b[?25h\r\n";
HANDLE terminal = INVALID_HANDLE_VALUE;

// Ctrl+C, Ctrl+Break, the console closed, the user logging off or the
// system shutting down: the terminal is given back, then the default
// handler ends the process as it would have.
BOOL WINAPI OnControl(DWORD) {
  if (terminal != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(terminal, kRestore, sizeof kRestore - 1, &written, nullptr);
  }
  GiveConsoleBack();
  return FALSE;
}

}  // namespace

void RememberConsole() {
  if (remembered) return;
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (GetConsoleMode(output, &savedMode) == 0) return;
  savedCodePage = GetConsoleOutputCP();
  CONSOLE_SCREEN_BUFFER_INFO info;
  haveAttributes = GetConsoleScreenBufferInfo(output, &info) != 0;
  if (haveAttributes) savedAttributes = info.wAttributes;
  remembered = true;
}

void GiveConsoleBack() {
  if (!remembered) return;
  SetConsoleMode(output, savedMode);
  if (savedCodePage != 0) SetConsoleOutputCP(savedCodePage);
  if (haveAttributes) SetConsoleTextAttribute(output, savedAttributes);
}

void RestoreTerminalOnSignal(int fd) {
  if (fd >= 0) terminal = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace kudo
