#pragma once

#include <memory>
#include <string>

#include "platform/files/drive_map.h"
#include "platform/files/file_system.h"
#include "platform/files/folder_walk.h"

namespace kudo {

// The file system of the system the program runs on: the POSIX one
// (posix_file_system.h), or on Windows the one of windows/windows_file_system.h.
std::unique_ptr<FileSystem> MakeHostFileSystem(HeldFolder home, DriveMap drives);

// The same with its home at the folder `currentDirectory` (a host path).
std::unique_ptr<FileSystem> MakeHostFileSystem(std::string currentDirectory, DriveMap drives);

}  // namespace kudo
