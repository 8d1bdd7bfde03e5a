#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace kudo {

// The host folder that stands for each DOS drive letter A to Z, if any.
using DriveMap = std::array<std::optional<std::string>, 26>;

// Reads KUDO_DRIVE_A .. KUDO_DRIVE_Z from the environment.
DriveMap DriveMapFromEnvironment();

// The real file system. Relative DOS names start at `currentDirectory` (an
// absolute host path); drive letters resolve through `drives`.
std::unique_ptr<FileSystem> MakePosixFileSystem(std::string currentDirectory, DriveMap drives);

}  // namespace kudo
