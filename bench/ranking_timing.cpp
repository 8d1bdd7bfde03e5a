/*
 * Measures how long RankScoreTable takes on a generated table and checks that the result is in
 * order. TimeRanking builds one RunState over fake devices, then for each repetition refills the
 * table, times the single ranking call and scans the points. Filling and scanning stay outside the
 * measured span.
 */
#include "ranking_timing.h"

#include <chrono>
#include <memory>
#include <string>

#include "kernel/run_state.h"
#include "platform/env.h"
#include "platform/error_numbers.h"
#include "standings/ranking.h"

namespace kudo::bench {

namespace {

// A console that shows nothing: the spinner's cost without a device.
class DiscardingConsole : public Console {
 public:
  void Clear() override {}
  void SetColour(int) override {}
  void HideCursor() override {}
  void MoveToColumn(int) override {}
  void SetStatusWindow() override {}
  void PrintText(std::string_view) override {}
  void PrintNumber(std::string_view) override {}
  void EndLine() override {}
  void Finish() override {}
};

class FixedClock : public Clock {
 public:
  std::string Today() override { return "06-15-1996"; }
  std::string TimeOfDay() override { return "12:00:00"; }
};

// The ranking touches no file; any attempt fails.
class NoFileSystem : public FileSystem {
 public:
  FileStatus Open(std::string_view, OpenMode, std::unique_ptr<File>*) override { return kDeviceUnavailable; }
  FileStatus Remove(std::string_view) override { return kDeviceUnavailable; }
  FileStatus Rename(std::string_view, std::string_view) override { return kDeviceUnavailable; }
};

// Slot 0 keeps a default entry and the users fill slots 1 to `users`, hence the extra element. The
// generator restarts from the same nonzero seed on each call, so every repetition ranks identical
// data; from zero, the shifts and xors would yield only zeros.
void FillTable(RunState& state, std::int32_t users) {
  state.scoreTable.assign(static_cast<std::size_t>(users) + 1, ScoreEntry{});
  std::uint32_t x = 0x2545F491u;
  for (std::int32_t k = 1; k <= users; ++k) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    ScoreEntry& entry = state.scoreTable[static_cast<std::size_t>(k)];
    entry.userNumber = k;
    // Many ties (a thousand distinct scores), some negative, some zero.
    entry.points = static_cast<std::int32_t>(x % 1000) * 37 - 3000;
    // 200 divides 1000, so entries tied on points have equal posts too and differ only in
    // userNumber.
    entry.posts = static_cast<std::int32_t>(x % 200);
  }
}

}  // namespace

RankingTiming TimeRanking(std::int32_t users, int repetitions) {
  DiscardingConsole console;
  FixedClock clock;
  NoFileSystem files;
  Env env{console, clock, files};
  RunState state(env);

  RankingTiming timing;
  timing.sorted = true;
  for (int rep = 0; rep < repetitions; ++rep) {
    // Ranking reorders the table in place, so without a refill later repetitions would time sorted
    // input.
    FillTable(state, users);
    const auto start = std::chrono::steady_clock::now();
    RankScoreTable(state, users);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // bestSeconds starts at 0, which no measured time could beat, so the first repetition sets it.
    if (rep == 0 || seconds < timing.bestSeconds) timing.bestSeconds = seconds;
    for (std::int32_t k = 2; k <= users; ++k) {
      if (state.scoreTable[static_cast<std::size_t>(k - 1)].points >
          state.scoreTable[static_cast<std::size_t>(k)].points) {
        timing.sorted = false;
      }
    }
  }
  return timing;
}

}  // namespace kudo::bench
