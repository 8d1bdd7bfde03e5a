#include "standings/failed_ratio_info.h"

#include <string>

#include "run/errors.h"
#include "run/run_state.h"
#include "run/trailing_blanks.h"

namespace kudo {

void WriteFailedRatioInfo(RunState& state) {
  SiteScope scope(state, 100);
  Console& console = state.env.console;
  console.SetColour(15);
  const std::string name(WithoutTrailingBlanks(state.settings.failedRatioInfoFile));
  console.PrintText(" - Updating " + name + "...");
  console.EndLine();

  TextWriter& out = *state.channels.failedRatioWriter;
  Check(state, out.WriteLine("0"));

  const std::int32_t users = state.host.userCount;
  if (users > 0 && static_cast<std::size_t>(users) >= state.penaltyFlags.size()) {
    Raise(state, kSubscriptOutOfRange);
  }
  for (std::int32_t u = 1; u <= users; ++u) {
    const bool tooShort = state.penaltyFlags[u][kTooShort] == -1;
    const bool lowAlp = state.penaltyFlags[u][kLowAlp] == -1;
    if (tooShort || lowAlp) Check(state, out.WriteLine(std::to_string(u)));
    if (tooShort) Check(state, out.WriteLine("TOOSHORT"));
    if (lowAlp) Check(state, out.WriteLine("LOWALP"));
  }
  Check(state, out.Flush());
}

}  // namespace kudo
