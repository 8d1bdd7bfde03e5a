/*
 * Loads the totals a day starts from and builds the score file bytes that the day leaves.
 * ReadStartingTotals fills state.day.startingTotals from the source that totalsFrom selects, with
 * ReadTotals doing the bounded file reads. BuildScoreFile then encodes the score table and takes
 * the bytes past its last entry from that same string, so the string must be filled first and
 * still be unchanged when the file is built.
 */
#include "day/kept_totals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "day/day_record.h"
#include "kernel/errors.h"
#include "kernel/real_arithmetic.h"
#include "kernel/run_state.h"
#include "kernel/score_entry.h"

namespace kudo {

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

// The ALP as it follows from the stored totals, in the display unit.
int RecomputedAlp(const ScoreEntry& entry, bool inLines, float* alp) {
  // Without posts there is no average, and the division below would be by zero.
  if (entry.posts == 0) {
    *alp = 0;
    return kNoError;
  }
  if (int error = RoundToSingle(static_cast<double>(entry.totalBytes) / entry.posts, alp)) {
    // The average is rounded to single before the unit is applied: 1,000 bytes in 3 posts give
    // about 333.33, stored as 333 in bytes or about 4.17 in lines.
    return error;
  }
  *alp = inLines ? *alp / 80.0f : std::floor(*alp);
  return kNoError;
}

}  // namespace

std::string ReadTotals(RunState& state, File& file, const std::string& name, std::int64_t offset) {
  std::int64_t length = 0;
  CheckFile(state, file.Length(&length), name);
  // Whatever its size or holes, no more is held than a board's totals take.
  if (length - offset > kMaxScoreFileLength) {
    Raise(state, kBadRecordNumber,
          name + " is " + GroupedNumber(length) + " bytes long; a score file holds at most " +
              GroupedNumber(kMaxScoreFileLength) + " (" + GroupedNumber(kMaxUserCount) + " users)");
  }
  std::string bytes;
  // A file shorter than `offset` never enters the loop and yields an empty string.
  while (offset < length) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(length - offset, kReadBlock));
    const std::size_t at = bytes.size();
    bytes.resize(at + n);
    std::size_t got = 0;
    CheckFile(state, file.ReadAt(offset, bytes.data() + at, n, &got), name);
    // Drops the part of the block that a short read left unfilled, so no padding zeros pass for
    // totals.
    bytes.resize(at + got);
    if (got == 0) break;
    offset += static_cast<std::int64_t>(got);
  }
  return bytes;
}

void ReadStartingTotals(RunState& state, File& scores) {
  DayState& day = state.day;
  switch (day.totalsFrom) {
    case TotalsFrom::kZero:
      day.startingTotals.clear();
      return;
    case TotalsFrom::kDayBefore:
      return;
    case TotalsFrom::kScoreFile:
      day.startingTotals = ReadTotals(state, scores, state.host.dataPath + "KUDO.DAT", 0);
      return;
    case TotalsFrom::kKeptTotals: {
      const std::string name = state.host.dataPath + std::string(kPreviousScoresName);
      std::unique_ptr<File> kept;
      CheckFile(state, state.env.files.Open(name, OpenMode::kTextRead, &kept), name);
      // Starts past the 21-byte record line that PrepareDayRecord puts before the totals.
      day.startingTotals = ReadTotals(state, *kept, name, static_cast<std::int64_t>(kDayRecordTextLength));
      CheckFile(state, kept->Close(), name);
      return;
    }
  }
}

std::string BuildScoreFile(RunState& state, std::int32_t n,
                           const std::function<void(std::int32_t i, std::int32_t n)>& progress) {
  const bool inLines = state.settings.alpInLines != 0;
  std::string bytes(static_cast<std::size_t>(std::max(n, 0)) * kScoreEntrySize, '\0');
  for (std::int32_t i = 1; i <= n; ++i) {
    if (progress) progress(i, n);
    ScoreEntry& entry = state.scoreTable[static_cast<std::size_t>(i)];
    if (const int error = RecomputedAlp(entry, inLines, &entry.alp); error != kNoError) {
      Raise(state, error, "the ALP of user " + GroupedNumber(i) + " is beyond the range of a single-precision number");
    }
    // The table counts from 1 and the file from 0, so entry 1 goes to byte 0.
    EncodeScoreEntry(entry, reinterpret_cast<unsigned char*>(bytes.data()) + static_cast<std::size_t>(i - 1) * kScoreEntrySize);
  }
  const std::string& start = state.day.startingTotals;
  // With 3 entries of 20 bytes and 100 starting bytes, bytes 60 to 99 are carried over.
  if (start.size() > bytes.size()) bytes.append(start, bytes.size());
  return bytes;
}

}  // namespace kudo
