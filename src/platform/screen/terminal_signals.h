#pragma once

namespace kudo {

// When SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the program while it draws
// on the terminal `fd`, gives the terminal back first (scroll region reset,
// attributes reset, cursor shown, a fresh line), then dies of the signal as
// it would have.
void RestoreTerminalOnSignal(int fd);

}  // namespace kudo
