/*
 * Rewrites control characters in text so that they cannot act on a terminal or in a file. The
 * Append functions do the work on the end of a caller's string, and the others wrap them to return
 * a new one. Board text is judged byte by byte, host text by decoded code point.
 */
#include "platform/screen/control_bytes.h"

#include "platform/screen/cp437.h"

namespace kudo {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

// "^@" to "^_", and "^?" for DEL: the caret, then the character the
// control's code differs from by 0x40.
void AppendCaret(std::string& out, unsigned char control) {
  out += '^';
  // ESC, 0x1B, plus 0x40 is 0x5B, '['. DEL plus 0x40 would leave ASCII, so it has its own case.
  out += control == kDelete ? '?' : static_cast<char>(control + 0x40);
}

}  // namespace

void AppendPrintable(std::string& out, std::string_view text) {
  // Only the appended part is changed; what `out` held before keeps its control bytes.
  const std::size_t from = out.size();
  out.append(text);
  for (std::size_t k = from; k < out.size(); ++k) {
    if (static_cast<unsigned char>(out[k]) < kFirstPrintable) out[k] = '?';
  }
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendPrintable(out, text);
  return out;
}

void AppendBoardTextForSysop(std::string& utf8, std::string_view cp437) {
  for (const char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    // DEL is tested here because code page 437 has a glyph for it, which would otherwise be shown.
    if (byte < kFirstPrintable || byte == kDelete) {
      AppendCaret(utf8, byte);
    } else {
      AppendCp437AsUtf8(utf8, byte);
    }
  }
}

std::string BoardTextForSysop(std::string_view cp437) {
  std::string utf8;
  utf8.reserve(cp437.size());
  AppendBoardTextForSysop(utf8, cp437);
  return utf8;
}

void AppendHostTextForSysop(std::string& utf8, std::string_view host) {
  for (std::size_t at = 0; at < host.size();) {
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8(host, at, &cp);
    if (length == 0) {
      // Not UTF-8: never a byte below 0x80, so never a control.
      AppendCp437AsUtf8(utf8, static_cast<unsigned char>(host[at]));
      // Just one byte is consumed, so valid UTF-8 right after a stray byte is still decoded.
      ++at;
      continue;
    }
    if (cp < kFirstPrintable || cp == kDelete) {
      AppendCaret(utf8, static_cast<unsigned char>(cp));
    } else if (cp >= kFirstC1 && cp <= kLastC1) {
      utf8 += "M-";
      // U+009B less 0x80 is 0x1B, shown as "M-^[".
      AppendCaret(utf8, static_cast<unsigned char>(cp - kFirstC1));
    } else {
      utf8.append(host.substr(at, length));
    }
    at += length;
  }
}

std::string HostTextForSysop(std::string_view host) {
  std::string utf8;
  utf8.reserve(host.size());
  AppendHostTextForSysop(utf8, host);
  return utf8;
}

}  // namespace kudo
