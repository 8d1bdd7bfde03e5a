/*
 * Draws one spinner frame and moves on two step counters kept in RunState; with cycles of 4 and 6,
 * a pairing of shape and colour returns after 12 calls.
 */
#include "kernel/spinner.h"

#include "kernel/errors.h"
#include "kernel/run_state.h"

namespace kudo {

void AdvanceSpinner(RunState& state) {
  SiteScope scope(state, 100);
  static constexpr int kColours[6] = {8, 7, 15, 14, 15, 7};
  static constexpr char kShapes[4] = {'\xC4', '\\', '\xB3', '/'};
  Console& console = state.env.console;

  console.SetColour(kColours[state.spinnerColourStep]);
  // -1, as the increment below makes it 0.
  if (state.spinnerColourStep == 5) state.spinnerColourStep = -1;
  console.MoveToColumn(12);
  console.PrintText(std::string_view(&kShapes[state.spinnerCharacterStep], 1));
  if (state.spinnerCharacterStep == 3) state.spinnerCharacterStep = -1;
  ++state.spinnerCharacterStep;
  ++state.spinnerColourStep;
}

}  // namespace kudo
