#include "run/error_cause.h"

#include <cstring>
#include <string_view>

#include "platform/cp437.h"
#include "run/error_report.h"
#include "run/run_state.h"

namespace kudo {

namespace {

// One UTF-8 sequence at `at`: its code point and length, or length 0 when
// the bytes there are not one.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t* cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    *cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(at + k) & 0x3F);
  }
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *cp = value;
  return length;
}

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
struct Line {
  ErrorCause text;

  void Board(std::string_view cp437) {
    text.cp437 += cp437;
    text.utf8 += Cp437ToUtf8(cp437);
  }
  void Host(std::string_view host) {
    for (std::size_t at = 0; at < host.size();) {
      char32_t cp = 0;
      const std::size_t length = DecodeUtf8(host, at, &cp);
      if (length == 0) {
        const auto raw = static_cast<unsigned char>(host[at]);
        text.cp437 += static_cast<char>(raw);
        AppendCp437AsUtf8(text.utf8, raw);
        ++at;
        continue;
      }
      text.cp437 += static_cast<char>(Cp437ByteOf(cp));
      text.utf8.append(host.substr(at, length));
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
  if (failure.osError != 0) line.Host(std::strerror(failure.osError));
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
