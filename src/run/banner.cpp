/*
 * Prints a title, credits and two ruled lines, switching the console colour between them.
 */
#include "run/banner.h"

#include <string>

#include "run/run_state.h"

namespace kudo {

const char* const kCreditLines[3] = {
    "Daily message-posting contest for the board",
    "Scores yesterday's posts, keeps the totals, writes the standings",
    "Run once a day from the board's home directory",
};

void ShowBanner(RunState& state) {
  Console& console = state.env.console;
  console.Clear();
  console.SetColour(15);
  console.PrintText(std::string("KUDO ver ") + std::string(kVersion));
  console.EndLine();
  console.SetColour(9);
  // The 9 is the length of "KUDO ver ", so the underline matches the title.
  console.PrintText(std::string(9 + kVersion.size(), '~'));
  console.EndLine();
  console.SetColour(15);
  for (const char* credit : kCreditLines) {
    console.PrintText(credit);
    console.EndLine();
  }
  console.SetColour(9);
  // Fills the row exactly; the pending wrap and the line end move down only once.
  console.PrintText(std::string(80, '\xC4'));
  console.EndLine();
}

}  // namespace kudo
