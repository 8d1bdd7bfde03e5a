/*
 * Keeps one file open at a time in state.channels.one, with its name in oneName for the errors
 * that closing and reading raise.
 */
#include "config/channel_one.h"

#include <memory>

#include "kernel/errors.h"
#include "kernel/run_state.h"

namespace kudo {

// The old file is closed first, while oneName still names it, so a failure to close reports the
// right file.
File& OpenChannelOne(RunState& state, std::string_view name, OpenMode mode) {
  CloseChannelOne(state);
  CheckFile(state, state.env.files.Open(name, mode, &state.channels.one), name);
  state.channels.oneName = std::string(name);
  return *state.channels.one;
}

void CloseChannelOne(RunState& state) {
  std::unique_ptr<File> file = std::move(state.channels.one);
  if (file) CheckFile(state, file->Close(), state.channels.oneName);
}

std::string ReadBlock(RunState& state, File& file, std::size_t size, char fill) {
  std::string block(size, fill);
  std::size_t got = 0;
  CheckFile(state, file.ReadAt(0, block.data(), size, &got), state.channels.oneName);
  for (std::size_t i = got; i < size; ++i) block[i] = fill;
  return block;
}

}  // namespace kudo
