#include "platform/text_reader.h"

#include <cstring>

#include "platform/error_numbers.h"

namespace kudo {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr char kCtrlZ = '\x1A';

}  // namespace

TextReader::TextReader(File& file) : file_(file) {}

// Drops the bytes already consumed and appends the next block. A Ctrl-Z in
// the new block ends the text there.
int TextReader::Fill() {
  if (error_ != kNoError) return error_;
  if (eof_) return kNoError;
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + kBlockSize);
  std::size_t got = 0;
  const int rc = file_.ReadAt(offset_, buffer_.data() + kept, kBlockSize, &got);
  buffer_.resize(kept + got);
  if (rc != kNoError) {
    error_ = rc;
    return rc;
  }
  offset_ += static_cast<std::int64_t>(got);
  if (got < kBlockSize) eof_ = true;
  if (const void* z = std::memchr(buffer_.data() + kept, kCtrlZ, got)) {
    buffer_.resize(static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data()));
    eof_ = true;
  }
  return kNoError;
}

bool TextReader::AtEnd() {
  if (pos_ < buffer_.size()) return false;
  if (eof_) return true;
  // A read error is not the end: ReadLine reports it.
  if (Fill() != kNoError) return false;
  return pos_ >= buffer_.size();
}

int TextReader::ReadLine(std::string* line) {
  std::size_t scanned = 0;  // bytes after pos_ known to hold no line end
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const std::size_t available = buffer_.size() - pos_;
    std::size_t end = scanned;
    while (end < available && start[end] != '\r' && start[end] != '\n') ++end;
    if (end < available) {
      // A CR at the end of the buffer may be the first half of CR LF.
      if (start[end] == '\r' && end + 1 == available && !eof_) {
        scanned = end;
        if (const int rc = Fill(); rc != kNoError) return rc;
        continue;
      }
      line->assign(start, end);
      std::size_t next = end + 1;
      if (start[end] == '\r' && next < available && start[next] == '\n') ++next;
      pos_ += next;
      return kNoError;
    }
    if (eof_) {
      if (available == 0) return kInputPastEndOfFile;
      line->assign(start, available);  // a last line without a line end
      pos_ = buffer_.size();
      return kNoError;
    }
    scanned = available;
    if (const int rc = Fill(); rc != kNoError) return rc;
  }
}

int TextWriter::Write(std::string_view text) {
  if (text.empty()) return kNoError;
  const int rc = file_.WriteAt(offset_, text.data(), text.size());
  if (rc == kNoError) offset_ += static_cast<std::int64_t>(text.size());
  return rc;
}

int TextWriter::WriteLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line.append("\r\n");
  return Write(line);
}

}  // namespace kudo
