#include "config/channel_one.h"

#include <memory>

#include "run/errors.h"
#include "run/run_state.h"

namespace kudo {

File& OpenChannelOne(RunState& state, std::string_view name, OpenMode mode) {
  CloseChannelOne(state);
  Check(state, state.env.files.Open(name, mode, &state.channels.one));
  return *state.channels.one;
}

void CloseChannelOne(RunState& state) {
  std::unique_ptr<File> file = std::move(state.channels.one);
  if (file) Check(state, file->Close());
}

std::string ReadBlock(RunState& state, File& file, std::size_t size, char fill) {
  std::string block(size, fill);
  std::size_t got = 0;
  Check(state, file.ReadAt(0, block.data(), size, &got));
  for (std::size_t i = got; i < size; ++i) block[i] = fill;
  return block;
}

}  // namespace kudo
