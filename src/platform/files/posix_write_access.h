#pragma once

#include "platform/files/overlay_file_system.h"

namespace kudo {

// What the host would allow this process to write, asked with faccessat
// on the effective user and group, so that asking changes nothing: a file
// must be writable, a folder writable and searchable.
WriteAccess PosixWriteAccess();

}  // namespace kudo
