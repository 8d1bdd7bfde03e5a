// The post scan: the input's first byte picks one of the contest rule sets
// (units, caps, minimums, an award that overflows), the rest is the message
// file of the first database, run whole.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  kudo::fuzz::BoardFiles board = kudo::fuzz::DefaultBoard();
  kudo::fuzz::SetFile(board, "KUDO.CFG", kudo::fuzz::KudoCfgVariant(data[0] % 4));
  kudo::fuzz::SetFile(board, "MSGS/GENERAL.DAT",
                      std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  kudo::fuzz::RunBoard(board);
  return 0;
}
