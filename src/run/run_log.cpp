#include "run/run_log.h"

#include <string>

#include "platform/control_bytes.h"
#include "run/banner.h"
#include "run/errors.h"
#include "run/run_state.h"

namespace kudo {

namespace {

constexpr int kLogSite = 100;

// A line for a log that is not open is the error of writing to a channel
// that is not open.
void WriteRaw(RunState& state, std::string_view text) {
  if (!state.channels.logWriter) Raise(state, kBadFileNameOrNumber, "the run log is not open");
  CheckFile(state, state.channels.logWriter->Write(text), "KUDO.LOG");
}

// Another run holds the log's lock: this one has changed nothing and must
// not. It says so on the console and on standard error, not through the
// error report, and ends.
[[noreturn]] void StopBusy(RunState& state) {
  Console& console = state.env.console;
  console.PrintText("The board is busy: another run of KUDO holds KUDO.LOG.");
  console.EndLine();
  console.PrintText("Nothing was changed.");
  console.EndLine();
  if (state.env.errors != nullptr) {
    state.env.errors->WriteLine(
        "kudo: the board is busy: another kudo run holds KUDO.LOG; nothing was changed");
  }
  throw RunStop{1};
}

void OpenLog(RunState& state) {
  Channels& channels = state.channels;
  // The log's lock is held for the whole run, so that a second run on the
  // same board finds it busy before it reads anything. A dry run changes
  // nothing and takes no lock.
  const OpenMode mode = state.options.dryRun ? OpenMode::kOutput : OpenMode::kLockedOutput;
  const int opened = state.env.files.Open("KUDO.LOG", mode, &channels.log);
  if (opened == kFileAlreadyOpen && mode == OpenMode::kLockedOutput) StopBusy(state);
  CheckFile(state, opened, "KUDO.LOG");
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
  CheckFile(state, channels.logWriter->Flush(), "KUDO.LOG");
}

}  // namespace

void WriteLog(RunState& state, std::string_view text) {
  SiteScope scope(state, kLogSite);
  if (text == "1") {
    OpenLog(state);
    return;
  }
  // The line goes to the writer in one piece, so that the file never ends
  // in part of a line. It is built in the storage of the last line. The
  // text may hold a caller's name or subject: its control bytes are
  // written as '?', so that it stays one line of the log.
  std::string& line = state.logLine;
  line.assign(state.env.clock.TimeOfDay());
  line += ' ';
  if (text == "2") {
    line.append(70, '\xC4');
  } else {
    AppendPrintable(line, text);
  }
  line += "\r\n";
  WriteRaw(state, line);
}

void FlushLog(RunState& state) {
  SiteScope scope(state, kLogSite);
  if (state.channels.logWriter) CheckFile(state, state.channels.logWriter->Flush(), "KUDO.LOG");
}

}  // namespace kudo
