/*
 * Passes one line of text to the sysop, either on the console and in the run log together or on
 * standard error alone.
 */
#include "day/day_notice.h"

#include "kernel/run_log.h"
#include "kernel/run_state.h"

namespace kudo {

void ShowAndLog(RunState& state, int colour, const std::string& text) {
  Console& console = state.env.console;
  console.SetColour(colour);
  console.PrintText(text);
  console.EndLine();
  WriteLog(state, text);
}

void TellSysop(RunState& state, const std::string& text) {
  if (state.env.errors != nullptr) state.env.errors->WriteLine("kudo: " + text);
}

}  // namespace kudo
