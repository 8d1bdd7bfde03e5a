#pragma once

namespace kudo {

// The errno a POSIX system gives for a failure that the program numbers
// `errorNumber` (error_numbers.h): ENOENT for a missing file or folder,
// EACCES for an access error, ENOSPC for a full disk, EIO for a device I/O
// error and anything without a closer match. For file systems that fail
// without an operating system behind them (in memory, injected faults), so
// that their failures read like real ones.
int ErrnoForErrorNumber(int errorNumber);

}  // namespace kudo
