#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace kudo {

// The operating system as the run sees it. main() builds the real one;
// tests put fakes in its place.
struct Env {
  Console& console;
  Clock& clock;
  FileSystem& files;
};

}  // namespace kudo
