/*
 * Clears the console, then prints the title, a line of tildes, the credit lines and a rule 80
 * characters wide, setting the colour before each part.
 */
#include "run/banner.h"

#include <string>

#include "kernel/credit_lines.h"
#include "kernel/run_state.h"
#include "kernel/version.h"

namespace kudo {

void ShowBanner(RunState& state) {
  Console& console = state.env.console;
  console.Clear();
  console.SetColour(15);
  console.PrintText(std::string("KUDO ver ") + std::string(kVersion));
  console.EndLine();
  console.SetColour(9);
  // "KUDO ver " has 9 characters, so the tildes match the title's length.
  console.PrintText(std::string(9 + kVersion.size(), '~'));
  console.EndLine();
  console.SetColour(15);
  for (const char* credit : kCreditLines) {
    console.PrintText(credit);
    console.EndLine();
  }
  console.SetColour(9);
  console.PrintText(std::string(80, '\xC4'));
  console.EndLine();
}

}  // namespace kudo
