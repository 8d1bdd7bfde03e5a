#include "run/run_state.h"

#include "platform/error_numbers.h"

namespace kudo {

namespace {

template <typename F>
void CloseChannel(std::unique_ptr<F>& file, int* firstError) {
  if (file) {
    const int error = file->Close();
    if (*firstError == kNoError) *firstError = error;
  }
  file.reset();
}

}  // namespace

int CloseAllChannels(RunState& state) {
  Channels& channels = state.channels;
  // Text a writer still holds goes out before its file is closed. A run
  // that ends here after a failure has nothing more to report, and a run
  // that went well has flushed its writers already.
  for (TextWriter* writer :
       {channels.logWriter.get(), channels.failedRatioWriter.get(), channels.bulletinWriter.get()}) {
    if (writer) writer->Flush();
  }
  channels.logWriter.reset();
  channels.failedRatioWriter.reset();
  channels.bulletinWriter.reset();
  int firstError = kNoError;
  CloseChannel(channels.one, &firstError);
  CloseChannel(channels.bulletin, &firstError);
  CloseChannel(channels.scoreFile, &firstError);
  CloseChannel(channels.failedRatio, &firstError);
  CloseChannel(channels.userFile, &firstError);
  CloseChannel(channels.log, &firstError);
  return firstError;
}

}  // namespace kudo
