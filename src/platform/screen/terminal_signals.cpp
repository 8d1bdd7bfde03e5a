/*
 * Restores the terminal on a fatal signal: the handler writes one fixed sequence to the stored
 * descriptor, then raises the signal again.
 */
#include "platform/screen/terminal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace kudo {

namespace {

volatile sig_atomic_t terminalFd = -1;

constexpr char kRestore[] = "\x1b[r\x1b[0m\x1b[?25h\r\n";

void OnSignal(int signal) {
  if (terminalFd >= 0) {
    // Only async-signal-safe calls here.
    ssize_t ignored = write(terminalFd, kRestore, sizeof kRestore - 1);
    (void)ignored;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // The signal stays blocked until this handler returns; the raised one then takes the default
  // action.
  raise(signal);
}

}  // namespace

void RestoreTerminalOnSignal(int fd) {
  // Stored first, as a handler can run once installed.
  terminalFd = fd;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace kudo
