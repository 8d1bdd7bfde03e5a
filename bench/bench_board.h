#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kudo::bench {

// The size of the generated board. The defaults are the largest board the
// host's file formats allow.
struct BoardSize {
  int users = 3275;
  int groups = 1169;
  int databases = 499;
  std::int64_t headers = 1000000;
};

// The full-size board with the message headers scaled by `scale` (users,
// groups and databases stay at their limits, so the fixed costs of a run are
// those of the largest board).
BoardSize ScaledBoardSize(double scale);

// What a run is asked to do on the generated board.
enum class Variant {
  kScored,        // about a tenth of the headers are yesterday's local posts
  kNothingScored,  // the same files, but NET.1 names another node: no post counts
  kAllExcluded,   // every database is in the exclusion list: no message file is read
};

// A board written by GenerateBoard, with what the benchmark needs to know
// about it.
struct GeneratedBoard {
  std::string folder;      // the board's home directory
  std::string dataFolder;  // host path of the data folder
  std::string messageFolder;
  std::vector<std::string> messageFileNames;  // in the message folder
  std::int64_t headers = 0;
  std::int64_t messageBytes = 0;
  std::int64_t scoredPosts = 0;  // headers that qualify in the kScored variant
  std::string yesterdayLongDate;
  // The files that differ between variants, and the KUDO.DAT every run
  // starts from.
  std::string kudoCfgScored;
  std::string kudoCfgAllExcluded;
  std::string net1Scored;
  std::string net1NothingScored;
  std::string kudoDat;
};

// Writes the board into `folder` (which exists and is empty), the same bytes
// for the same size on the same day: message headers are dated relative to
// the local date of `now`. Message files are written in blocks of about
// 1 MiB, so the generator holds no file whole. Throws std::runtime_error
// when a file cannot be written.
GeneratedBoard GenerateBoard(const std::string& folder, const BoardSize& size, std::int64_t now);

// Puts the variant's KUDO.CFG and NET.1 in place and restores KUDO.DAT, so
// that every run starts from the same files.
void ApplyVariant(const GeneratedBoard& board, Variant variant);

}  // namespace kudo::bench
