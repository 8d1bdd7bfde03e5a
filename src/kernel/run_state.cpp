#include "kernel/run_state.h"

#include "kernel/errors.h"
#include "platform/error_numbers.h"

namespace kudo {

namespace {

template <typename F>
void CloseChannel(RunState& state, std::unique_ptr<F>& file, std::string_view name, int* firstError,
                  FileFailure* firstFailure) {
  if (file) {
    const FileStatus error = file->Close();
    if (*firstError == kNoError && error != kNoError) {
      *firstError = error.number();
      if (firstFailure != nullptr) *firstFailure = CauseOf(state, error, name);
    }
  }
  file.reset();
}

}  // namespace

int CloseAllChannels(RunState& state, FileFailure* firstFailure, bool keepLog) {
  Channels& channels = state.channels;
  // Text a writer still holds goes out before its file is closed. A run
  // that ends here after a failure has nothing more to report, and a run
  // that went well has flushed its writers already.
  for (TextWriter* writer :
       {channels.logWriter.get(), channels.failedRatioWriter.get(), channels.bulletinWriter.get()}) {
    if (writer) writer->Flush();
  }
  if (!keepLog) channels.logWriter.reset();
  channels.failedRatioWriter.reset();
  channels.bulletinWriter.reset();
  int firstError = kNoError;
  const std::string& data = state.host.dataPath;
  const std::string& bulletin = state.settings.bulletinFile;
  CloseChannel(state, channels.one, channels.oneName, &firstError, firstFailure);
  CloseChannel(state, channels.bulletin, bulletin, &firstError, firstFailure);
  CloseChannel(state, channels.scoreFile, data + "KUDO.DAT", &firstError, firstFailure);
  CloseChannel(state, channels.failedRatio, state.settings.failedRatioInfoFile, &firstError, firstFailure);
  // The day's outputs not yet put in place are discarded.
  CloseChannel(state, channels.scores, data + "KUDO.DAT", &firstError, firstFailure);
  CloseChannel(state, channels.dayRecord, data + "KUDO.DAY", &firstError, firstFailure);
  CloseChannel(state, channels.previousScores, data + "KUDO.PRV", &firstError, firstFailure);
  CloseChannel(state, channels.userFile, data + "USERFILE.DAT", &firstError, firstFailure);
  CloseChannel(state, channels.lock, state.lockName.empty() ? data + "KUDO.LCK" : state.lockName, &firstError,
               firstFailure);
  if (!keepLog) CloseChannel(state, channels.log, "KUDO.LOG", &firstError, firstFailure);
  return firstError;
}

}  // namespace kudo
