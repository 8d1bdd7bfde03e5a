#include "kernel/run_log.h"

#include <string>

#include "kernel/credit_lines.h"
#include "kernel/errors.h"
#include "kernel/run_state.h"
#include "kernel/version.h"
#include "platform/screen/control_bytes.h"

namespace kudo {

namespace {

constexpr int kLogSite = 100;

// A line for a log that is not open is the error of writing to a channel
// that is not open.
void WriteRaw(RunState& state, std::string_view text) {
  if (!state.channels.logWriter) Raise(state, kBadFileNameOrNumber, "the run log is not open");
  CheckFile(state, state.channels.logWriter->Write(text), "KUDO.LOG");
}

// Another run holds the board's lock: this one has changed nothing and
// must not. It says so on the console and on standard error, not through
// the error report, and ends.
[[noreturn]] void StopBusy(RunState& state) {
  Console& console = state.env.console;
  const std::string& lock = state.lockName;
  console.PrintText("The board is busy: another run of KUDO holds " + lock + ".");
  console.EndLine();
  console.PrintText("Nothing was changed.");
  console.EndLine();
  if (state.env.errors != nullptr) {
    state.env.errors->WriteLine("kudo: the board is busy: another kudo run holds " + lock +
                                "; nothing was changed");
  }
  // Not even the log: its lines are dropped.
  state.channels.logWriter.reset();
  throw RunStop{1};
}

void StartLog(RunState& state) {
  Channels& channels = state.channels;
  channels.logBuffer = MemoryFile{};
  channels.logWriter = std::make_unique<TextWriter>(channels.logBuffer);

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
}

}  // namespace

void WriteLog(RunState& state, std::string_view text) {
  SiteScope scope(state, kLogSite);
  if (text == "1") {
    StartLog(state);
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

void OpenRunLog(RunState& state, bool replace) {
  SiteScope scope(state, kLogSite);
  Channels& channels = state.channels;
  if (channels.log || !channels.logWriter) return;
  // The lines so far are in the writer's file, the memory buffer.
  channels.logWriter.reset();
  std::int64_t offset = 0;
  if (replace) {
    CheckFile(state, state.env.files.Open("KUDO.LOG", OpenMode::kOutput, &channels.log), "KUDO.LOG");
  } else {
    CheckFile(state, state.env.files.Open("KUDO.LOG", OpenMode::kBinaryReadWrite, &channels.log), "KUDO.LOG");
    CheckFile(state, channels.log->Length(&offset), "KUDO.LOG");
  }
  channels.logWriter = std::make_unique<TextWriter>(*channels.log, kTextWriterBufferSize, offset);
  WriteRaw(state, channels.logBuffer.bytes());
  channels.logBuffer = MemoryFile{};
  // A log that cannot be written stops the run here, before any of the
  // day's files is touched.
  CheckFile(state, channels.logWriter->Flush(), "KUDO.LOG");
}

void LockBoard(RunState& state) {
  SiteScope scope(state, kLogSite);
  if (state.options.dryRun) return;
  std::string name = state.host.dataPath + "KUDO.LCK";
  FileStatus opened = state.env.files.Open(name, OpenMode::kLockedOutput, &state.channels.lock);
  if (opened == kPermissionDenied || opened == kPathFileAccessError) {
    // A data folder that takes no new file (its files written in place):
    // the lock file stands in the home directory instead.
    std::unique_ptr<File> existing;
    const FileStatus found = state.env.files.Open(name, OpenMode::kTextRead, &existing);
    if (found == kFileNotFound) {
      name = "KUDO.LCK";
      opened = state.env.files.Open(name, OpenMode::kLockedOutput, &state.channels.lock);
    } else if (found != kNoError) {
      // A look that fails otherwise (a failing disk) is the cause to report.
      opened = found;
    }
  }
  state.lockName = name;
  if (opened == kFileAlreadyOpen) StopBusy(state);
  CheckFile(state, opened, name);
}

void FlushLog(RunState& state) {
  SiteScope scope(state, kLogSite);
  if (state.channels.logWriter && !state.channels.log) OpenRunLog(state, false);
  if (state.channels.logWriter) CheckFile(state, state.channels.logWriter->Flush(), "KUDO.LOG");
}

}  // namespace kudo
