#pragma once

#include <string>
#include <string_view>

#include "kernel/errors.h"

namespace kudo {

// The standard text of an error number ("Unprintable error" for numbers
// without one).
std::string_view StandardText(int number);

// What the report names after "Error occured accessing ", as one line
// ("KUDO.LOG", "Dynamic User Array - Line 50", "Unknown - Line 0").
std::string SiteFileName(const RunState& state, int site);

// Prints the error report of `error` on the console at the cursor, in the
// current colour: the error's text, then the file being accessed as its site
// names it. Writes nothing to the run log.
void ReportError(RunState& state, const KudoError& error);

}  // namespace kudo
