#pragma once

#include <string_view>

namespace kudo {

// The process's standard output and standard error, for what the program
// prints outside the console (its help, version and the dry run's
// preview). Each writes all of `bytes` as WriteAll does; false when the
// device fails for good.
bool WriteStandardOutput(std::string_view bytes);
bool WriteStandardError(std::string_view bytes);

// Whether standard output is a terminal (a console), where colours may be
// shown.
bool StandardOutputIsTerminal();

}  // namespace kudo
