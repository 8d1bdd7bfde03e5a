#pragma once

#include <string_view>

namespace kudo {

struct RunState;

// The run log KUDO.LOG. "1" opens it (created or emptied) and writes its
// header; "2" writes a time stamp and a separator rule; any other text is
// written after a time stamp and one blank, each of its bytes from 0 to 31
// as '?' (see AppendPrintable), so that every call writes exactly one line.
// Lines end with CR LF. Failures are raised at error site 100.
void WriteLog(RunState& state, std::string_view text);

// Writes out the lines the run log still holds in memory, raising a failure
// at error site 100. Does nothing when the log is not open.
void FlushLog(RunState& state);

}  // namespace kudo
