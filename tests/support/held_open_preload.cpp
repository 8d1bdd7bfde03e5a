// Holds one open of kudo up, for the terminal test that looks at the screen
// in the middle of a run. Preloaded (LD_PRELOAD) into kudo, it makes every
// open (not an O_PATH look-up) of a file whose last component is
// KUDO_HOLD_OPEN_NAME wait until the file KUDO_HOLD_OPEN_RELEASE exists,
// then open as usual.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using OpenAtFunction = int (*)(int, const char*, int, ...);

void HoldUp(const char* path, int flags) {
  const char* name = std::getenv("KUDO_HOLD_OPEN_NAME");
  const char* release = std::getenv("KUDO_HOLD_OPEN_RELEASE");
  if (name == nullptr || release == nullptr || path == nullptr || (flags & O_PATH) != 0) return;
  const char* slash = std::strrchr(path, '/');
  if (std::strcmp(slash == nullptr ? path : slash + 1, name) != 0) return;
  // Bounded: a test that never releases it still ends.
  for (int i = 0; i < 6000 && access(release, F_OK) != 0; ++i) usleep(10000);
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// Named by their symbols: with 64-bit file positions the header maps openat
// to openat64, and either may be the one kudo calls.
extern "C" int HeldOpenAt(int folder, const char* path, int flags, ...) __asm__("openat");
extern "C" int HeldOpenAt64(int folder, const char* path, int flags, ...) __asm__("openat64");

extern "C" int HeldOpenAt(int folder, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  HoldUp(path, flags);
  static const auto real = reinterpret_cast<OpenAtFunction>(dlsym(RTLD_NEXT, "openat"));
  return real(folder, path, flags, mode);
}

extern "C" int HeldOpenAt64(int folder, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  HoldUp(path, flags);
  static const auto real = reinterpret_cast<OpenAtFunction>(dlsym(RTLD_NEXT, "openat64"));
  return real(folder, path, flags, mode);
}
