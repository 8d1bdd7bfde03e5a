#pragma once

#include <string>

#include "kernel/errors.h"

namespace kudo {

// The cause of a failure, for where a sysop looks after an unattended run:
// "Error 76: Path not found accessing KUDO.LOG: cannot open
// BULLETIN\KUDO.BBS (/srv/bbs/BULLETIN/KUDO.BBS): No such file or
// directory" -- the error number, its standard text, the file the console
// report names, and the detail the error carries.
struct ErrorCause {
  std::string cp437;  // for the run log
  std::string utf8;   // for standard error
};
ErrorCause DescribeError(const RunState& state, const KudoError& error);

// After the console report: the cause as the last line of the run log
// (when it is open; a failure to write it is ignored) and as one line on
// standard error, "kudo: " in front.
void RecordErrorCause(RunState& state, const KudoError& error);

}  // namespace kudo
