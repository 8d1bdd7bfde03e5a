#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace kudo {

// Reads text lines from a File, in large blocks. A line ends at CR LF, a
// lone LF or a lone CR; a Ctrl-Z (0x1A) byte ends the text; a last line
// without a line end is a line. The file stays owned by the caller.
class TextReader {
 public:
  explicit TextReader(File& file);
  // True when no further line can be read.
  bool AtEnd();
  // Reads the next line without its line end. Reading at the end is error
  // 62 (input past end of file); a read failure gives its error number.
  int ReadLine(std::string* line);

 private:
  int Fill();
  File& file_;
  std::string buffer_;
  std::size_t pos_ = 0;
  std::int64_t offset_ = 0;
  bool eof_ = false;
  int error_ = 0;
};

// Writes text sequentially to a File from its start.
class TextWriter {
 public:
  explicit TextWriter(File& file) : file_(file) {}
  int Write(std::string_view text);
  // Writes text and CR LF.
  int WriteLine(std::string_view text);

 private:
  File& file_;
  std::int64_t offset_ = 0;
};

}  // namespace kudo
