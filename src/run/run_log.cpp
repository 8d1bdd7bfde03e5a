#include "run/run_log.h"

#include <string>

#include "run/banner.h"
#include "run/errors.h"
#include "run/run_state.h"

namespace kudo {

namespace {

constexpr int kLogSite = 100;

// A line for a log that is not open is the error of writing to a channel
// that is not open.
void WriteRaw(RunState& state, std::string_view text) {
  if (!state.channels.logWriter) Raise(state, kBadFileNameOrNumber);
  Check(state, state.channels.logWriter->Write(text));
}

void OpenLog(RunState& state) {
  Channels& channels = state.channels;
  Check(state, state.env.files.Open("KUDO.LOG", OpenMode::kOutput, &channels.log));
  channels.logWriter = std::make_unique<TextWriter>(*channels.log, kTextWriterBufferSize);

  std::string header;
  header += "KUDO ver ";
  header += kVersion;
  header += "\r\n";
  header += std::string(9 + kVersion.size(), '~');
  header += "\r\n";
  for (const char* credit : kCreditLines) {
    header += credit;
    header += "\r\n";
  }
  header += std::string(80, '\xC4');
  header += "\r\n";
  WriteRaw(state, header);
  // A log that cannot be written stops the run here, before any other file
  // is touched.
  Check(state, channels.logWriter->Flush());
}

}  // namespace

void WriteLog(RunState& state, std::string_view text) {
  SiteScope scope(state, kLogSite);
  if (text == "1") {
    OpenLog(state);
    return;
  }
  // The line goes to the writer in one piece, so that the file never ends
  // in part of a line. It is built in the storage of the last line.
  std::string& line = state.logLine;
  line.assign(state.env.clock.TimeOfDay());
  line += ' ';
  if (text == "2") {
    line.append(70, '\xC4');
  } else {
    line += text;
  }
  line += "\r\n";
  WriteRaw(state, line);
}

void FlushLog(RunState& state) {
  SiteScope scope(state, kLogSite);
  if (state.channels.logWriter) Check(state, state.channels.logWriter->Flush());
}

}  // namespace kudo
