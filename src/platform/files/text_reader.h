#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace kudo {

// The longest text line read: 32,767 bytes, the longest string the board's
// DOS-era programs can hold, far beyond any line of the files read as text
// (KUDO.CFG's settings and names, NET.1's node line, KUDO.DAY's record), so
// that a file without line ends (a sparse or garbage one) costs no more
// memory than this.
inline constexpr std::size_t kMaxTextLine = 32767;

// Reads text lines from a File, in large blocks. A line ends at CR LF, a
// lone LF or a lone CR; a Ctrl-Z (0x1A) byte ends the text; a last line
// without a line end is a line. The file stays owned by the caller.
class TextReader {
 public:
  explicit TextReader(File& file);
  // True when no further line can be read.
  bool AtEnd();
  // Reads the next line without its line end. Reading at the end is error
  // 62 (input past end of file); a line longer than kMaxTextLine is error 14
  // (out of string space), read no further; a read failure gives its error
  // number.
  FileStatus ReadLine(std::string* line);

 private:
  FileStatus Fill();
  File& file_;
  std::string buffer_;
  std::size_t pos_ = 0;
  std::int64_t offset_ = 0;
  bool eof_ = false;
  FileStatus error_;
};

// The buffer size for a TextWriter that writes many lines, such as the
// run log.
inline constexpr std::size_t kTextWriterBufferSize = 64 * 1024;

// Writes text sequentially to a File from its start.
//
// With a buffer size of 0 every call is one write to the file. With a
// buffer, text is gathered and written in blocks of that size: a call that
// fills the buffer writes it and returns that write's error number, and
// Flush() writes what is left. The owner calls Flush() and checks it
// before any other use of the file (sync, close) and before the file's
// contents count as written. The destructor does not touch the file, which
// may be closed by then: text not flushed is dropped.
//
// The first failed write ends the writer: that text and everything after
// it is dropped, and every later call returns the same error number, so
// the file always holds an unbroken beginning of the text.
class TextWriter {
 public:
  explicit TextWriter(File& file, std::size_t bufferSize = 0);
  // Writes from `offset` on, after what the file holds before it.
  TextWriter(File& file, std::size_t bufferSize, std::int64_t offset);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  FileStatus Write(std::string_view text);
  // Writes text and CR LF.
  FileStatus WriteLine(std::string_view text);
  // Writes the buffered text to the file.
  FileStatus Flush();

 private:
  FileStatus Put(std::string_view text, std::string_view end);
  FileStatus WriteThrough(std::string_view bytes);

  File& file_;
  const std::size_t bufferSize_;
  std::string buffer_;
  std::int64_t offset_ = 0;
  FileStatus error_;
};

}  // namespace kudo
