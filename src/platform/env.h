#pragma once

#include "platform/process/clock.h"
#include "platform/screen/console.h"
#include "platform/process/error_output.h"
#include "platform/files/file_system.h"

namespace kudo {

// The operating system as the run sees it. main() builds the real one;
// tests put fakes in its place.
struct Env {
  Console& console;
  Clock& clock;
  FileSystem& files;
  // Standard error, for the cause of a failure; none where it is null.
  ErrorOutput* errors = nullptr;
};

}  // namespace kudo
