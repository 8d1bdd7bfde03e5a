#include "platform/whole_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "platform/windows/windows_text.h"

namespace kudo {

// The C library's binary reads, the name as UTF-16 so that any name opens;
// standard input is switched to binary, so that no CR LF is taken apart.
bool ReadWholeFile(const std::string& name, std::string* bytes) {
  const bool standardInput = name == "-";
  if (standardInput) _setmode(_fileno(stdin), _O_BINARY);
  std::FILE* file = standardInput ? stdin : _wfopen(WideText(name).c_str(), L"rb");
  if (file == nullptr) return false;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  if (!standardInput) std::fclose(file);
  errno = failed ? (error != 0 ? error : EIO) : 0;
  return !failed;
}

}  // namespace kudo
