#pragma once

namespace kudo {

// Where an operating-system error arose: on the file named itself, or on one
// of the folders on its path. A missing file and a missing folder are
// different errors (53 and 76).
enum class OsErrorPlace { kFile, kFolder };

// Maps an errno value to the program's error number (error_numbers.h). This
// is the one place where operating-system errors are translated; 0 maps to
// 0, and anything not in the table is a device I/O error (57).
int ErrorNumberFromOs(int osError, OsErrorPlace place = OsErrorPlace::kFile);

// The other way: the errno a POSIX system gives for a failure that the
// program numbers `errorNumber`: ENOENT for a missing file or folder, EACCES
// for an access error, ENOSPC for a full disk, EIO for a device I/O error
// and anything without a closer match. For file systems that fail without
// an operating system behind them (in memory, injected faults), so that
// their failures read like real ones.
int ErrnoForErrorNumber(int errorNumber);

}  // namespace kudo
