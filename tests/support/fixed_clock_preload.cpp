// Sets kudo's clock for the tests that run the built program on a given
// day. Preloaded (LD_PRELOAD) into kudo, it makes time() start at the
// moment in KUDO_FIXED_CLOCK, "YYYY-MM-DD HH:MM:SS" in UTC, and run on from
// there with the real clock. kudo reads the clock through time() alone.
// Everything it needs is in its environment: unlike a wrapper that keeps
// its clock in shared memory, nothing outlives a run, so a killed run
// cannot leave a stale semaphore that stops the next. Built with the
// program's own flags, so that its time() is the one kudo calls (__time64
// in a 32-bit build).

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The fixed moment, or -1 when KUDO_FIXED_CLOCK is missing or malformed.
std::time_t FixedMoment() {
  const char* text = std::getenv("KUDO_FIXED_CLOCK");
  std::tm t{};
  if (text == nullptr || std::sscanf(text, "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                                     &t.tm_hour, &t.tm_min, &t.tm_sec) != 6) {
    return -1;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return timegm(&t);
}

std::time_t RealNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

}  // namespace

extern "C" std::time_t time(std::time_t* out) noexcept {
  static const std::time_t fixed = FixedMoment();
  static const std::time_t realStart = RealNow();
  const std::time_t now = fixed == -1 ? RealNow() : fixed + (RealNow() - realStart);
  if (out != nullptr) *out = now;
  return now;
}
