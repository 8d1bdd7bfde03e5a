#pragma once

#include <string>

namespace kudo {

// What the process holds from whoever started it, put right before the run
// does anything else:
// - every descriptor above standard error is closed, so that nothing the
//   parent left open (a file, a socket, a lock) is reachable from the run,
//   whatever rights it takes later;
// - standard input, output or error, when one is closed, is opened on
//   /dev/null, so that no file the run opens takes its number and receives
//   what is meant for the console;
// - no_new_privs is set: no program this process could ever run gains
//   rights from a set-user-ID bit or file capabilities.
// Returns false, with *message saying why, when the process must stop.
bool PrepareProcess(std::string* message);

}  // namespace kudo
