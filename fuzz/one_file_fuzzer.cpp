// A whole run on the default board with one of its files replaced by the
// input: the reader of that file and everything downstream of what it read.
// The file is chosen at build time (KUDO_FUZZ_FILE).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_board.h"

#ifndef KUDO_FUZZ_FILE
#error "KUDO_FUZZ_FILE names the board file this target fuzzes"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kudo::fuzz::BoardFiles board = kudo::fuzz::DefaultBoard();
  kudo::fuzz::SetFile(board, KUDO_FUZZ_FILE, std::string(reinterpret_cast<const char*>(data), size));
  kudo::fuzz::RunBoard(board);
  return 0;
}
