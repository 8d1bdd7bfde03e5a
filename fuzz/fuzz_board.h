#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/clock.h"

namespace kudo::fuzz {

// The board's files, by path below the board folder ("/" separated).
using BoardFiles = std::vector<std::pair<std::string, std::string>>;

// The paths of the files a board holds, in a fixed order; the whole-run
// target names them by index.
inline constexpr const char* kBoardPaths[] = {
    "MAIN.CFG",          "SYSPATHS.CFG",      "DBGROUP.CFG",      "DATABASE.CFG",
    "KUDO.CFG",          "DATA/USERFILE.DAT", "DATA/NET.1",       "DATA/KUDO.DAT",
    "MSGS/GENERAL.DAT",  "MSGS/CHAT.DAT",     "BULLETIN.TXT",
};
inline constexpr std::size_t kBoardPathCount = std::size(kBoardPaths);

// Today's date on the fixed clock: the contest's running days include the
// day before it.
inline constexpr std::string_view kToday = "06-15-1996";
// The long date of the day scored, as the message headers carry it.
inline constexpr std::string_view kYesterdayLong = "Jun 14, 1996";

// The clock of every fuzzed run.
class FixedClock : public Clock {
 public:
  std::string Today() override { return std::string(kToday); }
  std::string TimeOfDay() override { return "00:15:00"; }
};

// A small valid board on a running contest day: three users (user 1 of
// security level 255), a message group and a file group, four databases
// (one excluded, one in the file group), yesterday's posts from this node
// and others, a KUDO.DAT with carried totals and last run's bulletin.
const BoardFiles& DefaultBoard();

// KUDO.CFG of the default board with other rules: variant 0 is the
// default; 1 to 3 switch units, caps and minimums so that capping and both
// dockings are reached.
std::string KudoCfgVariant(int variant);

// Replaces (or adds) one file.
void SetFile(BoardFiles& board, std::string_view path, std::string bytes);
// Leaves one file out.
void DropFile(BoardFiles& board, std::string_view path);

// Runs the whole program on `board` laid out in a fresh in-memory file
// system, with the fixed clock and an in-memory screen. Traps (so the
// fuzzer reports it) when the run breaks a promise that holds for any
// input: an exit status other than 0 or 1, or a temporary file left
// behind. Returns the exit status.
int RunBoard(const BoardFiles& board);

// Splits a fuzz input into board files laid over the default board: a
// sequence of chunks, each one byte naming the file (its index modulo
// kBoardPathCount; with bit 0x80 set the file is left out instead), two
// bytes of length (little-endian) and that many bytes (fewer when the
// input ends).
BoardFiles BoardFromChunks(const std::uint8_t* data, std::size_t size);
// The inverse, for making seeds: one chunk per file.
std::string ChunksFromBoard(const BoardFiles& files);

}  // namespace kudo::fuzz
