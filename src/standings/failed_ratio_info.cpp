/*
 * Produces the failed ratio file through channels opened earlier: one function writes lines from
 * the penalty flags and flushes without committing, the other commits without writing a line. The
 * first dereferences failedRatioWriter, so it must be set by then; the second returns at once when
 * no file is open.
 */
#include "standings/failed_ratio_info.h"

#include <string>

#include "kernel/errors.h"
#include "kernel/run_state.h"
#include "kernel/trailing_blanks.h"

namespace kudo {

void WriteFailedRatioInfo(RunState& state) {
  SiteScope scope(state, 100);
  Console& console = state.env.console;
  console.SetColour(15);
  const std::string name(WithoutTrailingBlanks(state.settings.failedRatioInfoFile));
  console.PrintText(" - Updating " + name + "...");
  console.EndLine();

  const std::string& fileName = state.settings.failedRatioInfoFile;
  TextWriter& out = *state.channels.failedRatioWriter;
  CheckFile(state, out.WriteLine("0"), fileName);

  const std::int32_t users = state.host.userCount;
  // Rows are indexed from 1, so 500 users need at least 501 rows.
  if (users > 0 && static_cast<std::size_t>(users) >= state.penaltyFlags.size()) {
    Raise(state, kSubscriptOutOfRange,
          "the penalty flags hold " + GroupedNumber(static_cast<std::int64_t>(state.penaltyFlags.size())) +
              " rows for " + GroupedNumber(users) + " users");
  }
  for (std::int32_t u = 1; u <= users; ++u) {
    const bool tooShort = state.penaltyFlags[u][kTooShort] == -1;
    const bool lowAlp = state.penaltyFlags[u][kLowAlp] == -1;
    // The number is written once even with both reasons: user 7 gives "7", "TOOSHORT", "LOWALP".
    if (tooShort || lowAlp) CheckFile(state, out.WriteLine(std::to_string(u)), fileName);
    if (tooShort) CheckFile(state, out.WriteLine("TOOSHORT"), fileName);
    if (lowAlp) CheckFile(state, out.WriteLine("LOWALP"), fileName);
  }
  CheckFile(state, out.Flush(), fileName);
}

void EmptyFailedRatioInfo(RunState& state) {
  SiteScope scope(state, 90);
  Channels& channels = state.channels;
  if (!channels.failedRatio) return;
  channels.failedRatioWriter.reset();
  const FileStatus committed = channels.failedRatio->Commit();
  channels.failedRatio.reset();
  // Checked only after the channel is released, so a failed commit leaves no file in it.
  CheckFile(state, committed, state.settings.failedRatioInfoFile);
}

}  // namespace kudo
