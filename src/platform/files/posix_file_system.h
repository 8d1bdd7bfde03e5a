#pragma once

#include <memory>
#include <string>

#include "platform/files/drive_map.h"
#include "platform/files/file_system.h"
#include "platform/files/folder_walk.h"

namespace kudo {

// The real file system. Relative DOS names start at the held folder `home`
// (see OpenHomeFolder), looked up through its descriptor and never through
// its path, which only shows in reports; drive letters resolve through
// `drives`, each folder walked from its text at every use (a relative one
// from the home).
//
// Names are resolved one folder at a time through open folders (openat with
// O_NOFOLLOW), so what is checked on the way is what is opened. A symbolic
// link on the way, folder or last name, is followed only when it belongs to
// the running user (the effective user when the file system is made) or to
// root, or when its owner also owns its target; any other link fails the
// operation with error 75 and a reason naming it. Every open is
// non-blocking and checked with fstat: only regular files are read or
// written, and /dev/null or /dev/full as an output; anything else (a FIFO,
// a socket, a folder, another device) fails with error 75 naming what it
// is. Files are created 0666 less the umask and never writable by others.
// Every failure returns its cause: the operation, the DOS name, the host
// path and the errno. Replace keeps the old file's
// mode (and owner and group where the process may set them) and replaces
// the target of a symbolic link; a file with several names, or in a folder
// where no temporary file may be made, is written in place. MayWrite asks
// faccessat (for the effective user and group) along the same walk.
std::unique_ptr<FileSystem> MakePosixFileSystem(HeldFolder home, DriveMap drives);

// The same with its home at the folder that `currentDirectory` (a host
// path) leads to now, opened once.
std::unique_ptr<FileSystem> MakePosixFileSystem(std::string currentDirectory, DriveMap drives);

}  // namespace kudo
