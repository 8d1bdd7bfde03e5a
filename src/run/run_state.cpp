#include "run/run_state.h"

namespace kudo {

namespace {

void CloseChannel(std::unique_ptr<File>& file) {
  if (file) file->Close();
  file.reset();
}

}  // namespace

void CloseAllChannels(RunState& state) {
  Channels& channels = state.channels;
  channels.logWriter.reset();
  channels.failedRatioWriter.reset();
  channels.bulletinWriter.reset();
  CloseChannel(channels.one);
  CloseChannel(channels.bulletin);
  CloseChannel(channels.scoreFile);
  CloseChannel(channels.failedRatio);
  CloseChannel(channels.userFile);
  CloseChannel(channels.log);
  // A bulletin left unfinished is discarded, so callers keep the last whole one.
  if (!state.bulletinTempName.empty()) {
    state.env.files.Remove(state.bulletinTempName);
    state.bulletinTempName.clear();
  }
}

}  // namespace kudo
