#pragma once

namespace kudo {

// The console as the program found it, given back when the program ends
// by any path: its output mode (virtual-terminal processing), its output
// code page and its text attribute. Windows builds only.

// Notes the console of standard output as it stands now; later calls
// change nothing already noted.
void RememberConsole();

// Gives the console back as RememberConsole found it; safe to call more
// than once, and from the handler of Ctrl+C.
void GiveConsoleBack();

}  // namespace kudo
