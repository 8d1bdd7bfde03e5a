// A data folder that takes no new file has its files written in place: the
// scratch file is refused, and the file itself is opened for writing. Where
// that open fails too (a failing disk), the run must fail with that cause,
// never pass over it nor report the scratch file's refusal. The system's
// openat is stood in for here, so that the real file system meets both.

#include <dlfcn.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "board_run.h"
#include "platform/error_numbers.h"
#include "run/failure_recording_file_system.h"
#include "sweep_board.h"

namespace {

// Armed by a test: an openat that creates `scratch` is refused with EACCES,
// as in a folder the process may not write; the next open of `file` that
// creates nothing then fails with `error`.
struct RefusedScratch {
  const char* scratch = nullptr;
  const char* file = nullptr;
  int error = 0;
  bool refused = false;
};
RefusedScratch armed;

const char* LastComponent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

// -1 with errno set where the armed failure takes this open, else 0.
int Intercept(const char* path, int flags) {
  if (armed.scratch == nullptr || path == nullptr || (flags & O_PATH) != 0) return 0;
  const char* entry = LastComponent(path);
  if ((flags & O_CREAT) != 0 && std::strcmp(entry, armed.scratch) == 0) {
    armed.refused = true;
    errno = EACCES;
    return -1;
  }
  if ((flags & O_CREAT) == 0 && armed.refused && std::strcmp(entry, armed.file) == 0) {
    armed = {};
    errno = EIO;
    return -1;
  }
  return 0;
}

using OpenAtFunction = int (*)(int, const char*, int, ...);

int Forward(const char* symbol, int folder, const char* path, int flags, mode_t mode) {
  if (Intercept(path, flags) != 0) return -1;
  const auto real = reinterpret_cast<OpenAtFunction>(dlsym(RTLD_NEXT, symbol));
  return real(folder, path, flags, mode);
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// Named by their symbols: with 64-bit file positions the header maps openat
// to openat64, and either may be the one the file system calls.
extern "C" int InterposedOpenAt(int folder, const char* path, int flags, ...) __asm__("openat");
extern "C" int InterposedOpenAt64(int folder, const char* path, int flags, ...) __asm__("openat64");

extern "C" int InterposedOpenAt(int folder, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return Forward("openat", folder, path, flags, mode);
}

extern "C" int InterposedOpenAt64(int folder, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return Forward("openat64", folder, path, flags, mode);
}

namespace kudo {
namespace {

struct InPlaceCase {
  const char* file;     // below the board folder
  const char* entry;    // its name in the data folder
  const char* scratch;  // its scratch file's
};

TEST(InPlaceOpen, AFailingDiskIsReportedWithItsOwnCause) {
  const InPlaceCase cases[] = {
      {"DATA/KUDO.PRV", "KUDO.PRV", "KUDO.PR$"},
      {"DATA/KUDO.DAY", "KUDO.DAY", "KUDO.DA$"},
      {"DATA/KUDO.DAT", "KUDO.DAT", "KUDO.TMP"},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(c.file);
    // The board after a run the morning before, so that KUDO.PRV and
    // KUDO.DAY exist; the reference is the next morning's run on a copy.
    test::Board board = test::SweepBoard();
    test::BoardRun run(board, "06-14-1996");
    test::BoardRun reference(board, "06-14-1996");
    ASSERT_EQ(run.Run(), 0) << run.Screen();
    ASSERT_EQ(reference.Run(), 0) << reference.Screen();
    ASSERT_TRUE(run.Exists(c.file));
    run.clock.today = reference.clock.today = "06-15-1996";
    ASSERT_EQ(reference.Run(), 0) << reference.Screen();
    const auto before = run.Files();

    test::CapturedErrors errors;
    armed = {c.scratch, c.entry, EIO, false};
    Env env{run.screen, run.clock, *run.files, &errors};
    const int status = kudo::Run(env);
    const bool fired = armed.scratch == nullptr;
    armed = {};
    EXPECT_TRUE(fired) << "the file was never opened in place";
    EXPECT_EQ(status, 1) << run.Screen();
    test::ExpectReport(run, "Device I/O error", test::kLogSite);
    ASSERT_FALSE(errors.lines.empty());
    const std::string& cause = errors.lines.back();
    EXPECT_NE(cause.find(std::string("cannot open DATA\\") + c.entry), std::string::npos) << cause;
    EXPECT_NE(cause.find(std::strerror(EIO)), std::string::npos) << cause;
    EXPECT_EQ(cause.find(std::strerror(EACCES)), std::string::npos) << cause;
    // Nothing of the day was put in place.
    for (const char* output : {"DATA/KUDO.DAT", "DATA/KUDO.DAY", "DATA/KUDO.PRV", "BULLETIN.TXT", "FAILED.TXT"}) {
      EXPECT_EQ(run.File(output), before.at(output)) << output;
    }

    // Once the disk is mended, the next run scores the day as the
    // reference did.
    ASSERT_EQ(run.Run(), 0) << run.Screen();
    for (const char* output : {"DATA/KUDO.DAT", "DATA/KUDO.DAY", "DATA/KUDO.PRV", "BULLETIN.TXT", "FAILED.TXT"}) {
      EXPECT_EQ(run.File(output), reference.File(output)) << output;
    }
  }
}

}  // namespace
}  // namespace kudo
