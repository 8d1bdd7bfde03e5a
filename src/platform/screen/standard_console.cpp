/*
 * Asks isatty once, at creation; any failure, such as a closed descriptor, selects plain output.
 */
#include <unistd.h>

#include <memory>

#include "platform/screen/screen_model.h"

namespace kudo {

std::unique_ptr<Console> MakeStandardConsole(bool colours) {
  if (isatty(STDOUT_FILENO) == 1) return MakeTerminalConsole(STDOUT_FILENO, colours);
  return MakePlainConsole(STDOUT_FILENO);
}

}  // namespace kudo
