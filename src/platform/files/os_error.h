#pragma once

#include <string>

namespace kudo {

// Where an operating-system error arose: on the file named itself, or on one
// of the folders on its path. A missing file and a missing folder are
// different errors (53 and 76).
enum class OsErrorPlace { kFile, kFolder };

// The operating system's own error codes: errno values on POSIX, the codes
// of GetLastError on Windows. A failure's osError holds one of these.

// Maps an OS error code (an errno value on POSIX) to the program's error number (error_numbers.h). This
// is the one place where operating-system errors are translated; 0 maps to
// 0, and anything not in the table is a device I/O error (57).
int ErrorNumberFromOs(int osError, OsErrorPlace place = OsErrorPlace::kFile);

// The other way: the errno a POSIX system gives for a failure that the
// program numbers `errorNumber`: ENOENT for a missing file or folder, EACCES
// for an access error, ENOSPC for a full disk, EIO for a device I/O error
// and anything without a closer match. For file systems that fail without
// an operating system behind them (in memory, injected faults), so that
// their failures read like real ones.
// On Windows, the Windows code closest to each of these.
int ErrnoForErrorNumber(int errorNumber);

// The system's own text for an OS error code: strerror on POSIX, the
// system message (FormatMessageW) on Windows.
std::string OsErrorText(int osError);

}  // namespace kudo
