#pragma once

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <stdexcept>
#include <string>

namespace kudo::test {

// An anonymous temporary file to hand a console as its output descriptor;
// Contents() reads back everything written so far.
class CapturedOutput {
 public:
  CapturedOutput() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("tmpfile failed");
  }
  ~CapturedOutput() { std::fclose(file_); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  int fd() const { return fileno(file_); }

  std::string Contents() const {
    std::string out;
    char buffer[4096];
#if defined(_WIN32)
    // Read from the start, then back to where the console writes next.
    const long long position = _lseeki64(fd(), 0, SEEK_CUR);
    _lseeki64(fd(), 0, SEEK_SET);
    for (;;) {
      const int n = _read(fd(), buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    _lseeki64(fd(), position, SEEK_SET);
#else
    for (off_t at = 0;;) {
      const ssize_t n = pread(fd(), buffer, sizeof buffer, at);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
#endif
    return out;
  }

 private:
  std::FILE* file_;
};

}  // namespace kudo::test
