#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace kudo {

struct RunState;

// Opens `name` on channel 1 (the channel each configuration file is read
// on in turn). A failure is raised at the current error site.
File& OpenChannelOne(RunState& state, std::string_view name, OpenMode mode);

// Closes channel 1 so the next file can use it; the channel is empty
// afterwards even when closing fails (the failure is then raised).
void CloseChannelOne(RunState& state);

// The first `size` bytes of `file`; bytes beyond its end read as `fill`.
std::string ReadBlock(RunState& state, File& file, std::size_t size, char fill);

}  // namespace kudo
