#include "platform/files/text_reader.h"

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
FileStatus TextReader::Fill() {
  if (error_ != kNoError) return error_;
  if (eof_) return kNoError;
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + kBlockSize);
  std::size_t got = 0;
  const FileStatus rc = file_.ReadAt(offset_, buffer_.data() + kept, kBlockSize, &got);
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

FileStatus TextReader::ReadLine(std::string* line) {
  std::size_t scanned = 0;  // bytes after pos_ known to hold no line end
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const std::size_t available = buffer_.size() - pos_;
    std::size_t end = scanned;
    while (end < available && start[end] != '\r' && start[end] != '\n') ++end;
    if (end > kMaxTextLine) return kOutOfStringSpace;
    if (end < available) {
      // A CR at the end of the buffer may be the first half of CR LF.
      if (start[end] == '\r' && end + 1 == available && !eof_) {
        scanned = end;
        if (const FileStatus rc = Fill(); rc != kNoError) return rc;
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
    if (const FileStatus rc = Fill(); rc != kNoError) return rc;
  }
}

TextWriter::TextWriter(File& file, std::size_t bufferSize)
    : file_(file), bufferSize_(bufferSize) {
  buffer_.reserve(bufferSize_);
}

TextWriter::TextWriter(File& file, std::size_t bufferSize, std::int64_t offset)
    : TextWriter(file, bufferSize) {
  offset_ = offset;
}

FileStatus TextWriter::Write(std::string_view text) { return Put(text, {}); }

FileStatus TextWriter::WriteLine(std::string_view text) { return Put(text, "\r\n"); }

// Appends text and its line end to the buffer, writing the buffer out when
// they do not fit or when it is full. Text that cannot fit an empty buffer
// goes to the file in one write of its own.
FileStatus TextWriter::Put(std::string_view text, std::string_view end) {
  if (error_ != kNoError) return error_;
  const std::size_t size = text.size() + end.size();
  if (size == 0) return kNoError;
  if (buffer_.size() + size > bufferSize_) {
    if (const FileStatus rc = Flush(); rc != kNoError) return rc;
    if (size > bufferSize_) {
      if (end.empty()) return WriteThrough(text);
      std::string whole;
      whole.reserve(size);
      whole.append(text);
      whole.append(end);
      return WriteThrough(whole);
    }
  }
  buffer_.append(text);
  buffer_.append(end);
  if (buffer_.size() == bufferSize_) return Flush();
  return kNoError;
}

FileStatus TextWriter::Flush() {
  if (error_ != kNoError) return error_;
  if (buffer_.empty()) return kNoError;
  const FileStatus rc = WriteThrough(buffer_);
  buffer_.clear();
  return rc;
}

FileStatus TextWriter::WriteThrough(std::string_view bytes) {
  const FileStatus rc = file_.WriteAt(offset_, bytes.data(), bytes.size());
  if (rc != kNoError) {
    error_ = rc;
    return rc;
  }
  offset_ += static_cast<std::int64_t>(bytes.size());
  return kNoError;
}

}  // namespace kudo
