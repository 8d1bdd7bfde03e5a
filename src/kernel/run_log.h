#pragma once

#include <string_view>

namespace kudo {

struct RunState;

// The run log KUDO.LOG. "1" starts it with its header; "2" writes a time
// stamp and a separator rule; any other text is written after a time stamp
// and one blank, each of its bytes from 0 to 31 as '?' (see
// AppendPrintable), so that every call writes exactly one line. Lines end
// with CR LF. Failures are raised at error site 100.
//
// The log of the run that scored a day must survive the runs after it that
// change no totals. So the lines are held in memory until the run knows
// whether it scores: OpenRunLog then replaces KUDO.LOG with them (the run
// goes on to score) or adds them after what KUDO.LOG holds (the run stops
// before, or fails on the way).
void WriteLog(RunState& state, std::string_view text);

// Puts the lines held so far into KUDO.LOG, replacing what it held
// (`replace`) or after it, and writes every later line there.
void OpenRunLog(RunState& state, bool replace);

// Takes the board's lock, KUDO.LCK in the data folder (in the home
// directory where the data folder takes no new file), held to the end of
// the run. When another run holds it, says that the board is busy (console
// and standard error), drops the lines held for the log and stops the run
// with exit status 1. A dry run takes no lock.
void LockBoard(RunState& state);

// Writes out the lines the run log still holds in memory, raising a failure
// at error site 100. Lines still held for a log not yet opened are added
// after what KUDO.LOG holds. Does nothing when the log was never started.
void FlushLog(RunState& state);

}  // namespace kudo
