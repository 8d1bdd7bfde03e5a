#pragma once

#include <cstdint>

namespace kudo {

inline constexpr int kScoreEntrySize = 20;
// The score table is one block of at most 65,536 bytes.
inline constexpr int kMaxUserCount = 65536 / kScoreEntrySize - 1;  // 3,275

// One user's contest totals; the same 20 bytes, little-endian, in KUDO.DAT.
struct ScoreEntry {
  std::int32_t userNumber = 0;
  std::int32_t points = 0;
  std::int32_t posts = 0;
  float alp = 0;
  std::int32_t totalBytes = 0;
};

void EncodeScoreEntry(const ScoreEntry& entry, unsigned char* bytes);
ScoreEntry DecodeScoreEntry(const unsigned char* bytes);

}  // namespace kudo
