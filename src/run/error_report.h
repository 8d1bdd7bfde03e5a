#pragma once

#include <string_view>

#include "run/errors.h"

namespace kudo {

// The standard text of an error number ("Unprintable error" for numbers
// without one).
std::string_view StandardText(int number);

// Prints the error report of `error` on the console at the cursor, in the
// current colour: the error's text, then the file being accessed as its site
// names it. Writes nothing to the run log.
void ReportError(RunState& state, const KudoError& error);

}  // namespace kudo
