#include "kernel/error_cause.h"

#include <cstring>
#include <string_view>

#include "kernel/error_report.h"
#include "kernel/run_state.h"
#include "platform/files/os_error.h"
#include "platform/screen/control_bytes.h"
#include "platform/screen/cp437.h"

namespace kudo {

namespace {

// The code page 437 byte of a character; a control, or a character code
// page 437 lacks, is '?'.
unsigned char Cp437ByteOf(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<unsigned char>(cp);
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (Cp437ToCodePoint(static_cast<unsigned char>(b)) == cp) return static_cast<unsigned char>(b);
  }
  return '?';
}

// The two forms of a line, built from pieces of either kind: code page
// 437 text from the board, and host text (paths, system messages), which
// is UTF-8 where it is valid and taken as code page 437 where it is not.
// Control characters of either are '?' in the log's form and shown in
// caret notation in standard error's, so that the cause stays one line.
struct Line {
  ErrorCause text;

  void Board(std::string_view cp437) {
    AppendPrintable(text.cp437, cp437);
    AppendBoardTextForSysop(text.utf8, cp437);
  }
  void Host(std::string_view host) {
    AppendHostTextForSysop(text.utf8, host);
    for (std::size_t at = 0; at < host.size();) {
      char32_t cp = 0;
      const std::size_t length = DecodeUtf8(host, at, &cp);
      if (length == 0) {
        text.cp437 += host[at];  // not UTF-8: a code page 437 byte of 0x80 or more
        ++at;
        continue;
      }
      text.cp437 += static_cast<char>(Cp437ByteOf(cp));
      at += length;
    }
  }
};

void DescribeFailure(Line& line, const FileFailure& failure) {
  if (!failure.operation.empty()) line.Host("cannot " + failure.operation + " ");
  line.Board(failure.name);
  if (!failure.hostPath.empty()) {
    line.Host(" (");
    line.Host(failure.hostPath);
    line.Host(")");
  }
  const bool said = failure.osError != 0 || !failure.reason.empty();
  if (said) line.Host(": ");
  if (failure.osError != 0) line.Host(OsErrorText(failure.osError));
  if (!failure.reason.empty()) {
    if (failure.osError != 0) line.Host("; ");
    line.Host(failure.reason);
  }
}

}  // namespace

ErrorCause DescribeError(const RunState& state, const KudoError& error) {
  Line line;
  line.Host("Error " + std::to_string(error.number) + ": ");
  line.Host(StandardText(error.number));
  line.Host(" accessing ");
  line.Board(SiteFileName(state, error.site));
  if (error.file) {
    line.Host(": ");
    DescribeFailure(line, *error.file);
  }
  if (!error.detail.empty()) {
    line.Host(error.file ? "; " : ": ");
    line.Board(error.detail);
  }
  return line.text;
}

void RecordErrorCause(RunState& state, const KudoError& error) {
  const ErrorCause cause = DescribeError(state, error);
  if (TextWriter* log = state.channels.logWriter.get()) {
    std::string text(state.env.clock.TimeOfDay());
    text += ' ';
    text += cause.cp437;
    text += "\r\n";
    // The run is failing already: a log that cannot take the line keeps
    // what it has.
    if (log->Write(text) == kNoError) log->Flush();
  }
  if (state.env.errors != nullptr) state.env.errors->WriteLine("kudo: " + cause.utf8);
}

}  // namespace kudo
