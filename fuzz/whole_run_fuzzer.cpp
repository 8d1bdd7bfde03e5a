// A whole run on a fuzzed board: the input is split into the board's files
// (see BoardFromChunks), laid over the default board, and run with the
// fixed clock.

#include <cstddef>
#include <cstdint>

#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kudo::fuzz::RunBoard(kudo::fuzz::BoardFromChunks(data, size));
  return 0;
}
