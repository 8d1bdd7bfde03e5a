/*
 * Binds WriteAll and isatty to the standard descriptors, holding no state between calls.
 */
#include "platform/standard_streams.h"

#include <unistd.h>

#include "platform/fd_writer.h"

namespace kudo {

bool WriteStandardOutput(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); }

bool WriteStandardError(std::string_view bytes) { return WriteAll(STDERR_FILENO, bytes); }

// A closed descriptor also yields false.
bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace kudo
