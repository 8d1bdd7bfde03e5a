/*
 * Both overloads only move their arguments on to the POSIX maker, so callers get a host file
 * system without naming its kind.
 */
#include "platform/files/host_file_system.h"

#include "platform/files/posix_file_system.h"

namespace kudo {

std::unique_ptr<FileSystem> MakeHostFileSystem(HeldFolder home, DriveMap drives) {
  return MakePosixFileSystem(std::move(home), std::move(drives));
}

std::unique_ptr<FileSystem> MakeHostFileSystem(std::string currentDirectory, DriveMap drives) {
  return MakePosixFileSystem(std::move(currentDirectory), std::move(drives));
}

}  // namespace kudo
