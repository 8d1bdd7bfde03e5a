#include "platform/process/process_start.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace kudo {

// Windows hands a new process no descriptors but its standard ones, and
// has no set-user-ID programs to guard against. What is put right here:
// - standard input, output and error are binary, so that the C library
//   never turns a line end into CR LF (the console text and the dry run's
//   preview are the same bytes as on Linux);
// - a closed one is opened on NUL, so that nothing meant for the console
//   goes elsewhere;
// - a drive without its medium fails the open that reaches it instead of
//   stopping the unattended run with a dialog box.
bool PrepareProcess(std::string* message) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) == -1 || _get_osfhandle(fd) == -2) {
      const int null = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (null >= 0 && null != fd) {
        _dup2(null, fd);
        _close(null);
      }
      if (_get_osfhandle(fd) == -1) {
        *message = "cannot open NUL for a closed standard stream";
        return false;
      }
    }
    _setmode(fd, _O_BINARY);
  }
  return true;
}

}  // namespace kudo
