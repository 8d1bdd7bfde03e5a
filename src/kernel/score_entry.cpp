/*
 * Converts one user's totals to and from a flat 20-byte record of five 4-byte fields, at offsets
 * 0, 4, 8, 12 and 16. Each field passes through the same pair of shift helpers, so the host's own
 * byte order never reaches the record. Both functions need 20 accessible bytes at `bytes`, and
 * check nothing.
 */
#include "kernel/score_entry.h"

#include <cstring>

namespace kudo {

namespace {

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void PutUint32(std::uint32_t value, unsigned char* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t GetUint32(const unsigned char* bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return value;
}

}  // namespace

void EncodeScoreEntry(const ScoreEntry& entry, unsigned char* bytes) {
  std::uint32_t alpBits = 0;
  // Copies the float's bits; a cast would convert the value, turning 1.5 into 1.
  std::memcpy(&alpBits, &entry.alp, sizeof alpBits);
  PutUint32(static_cast<std::uint32_t>(entry.userNumber), bytes);
  PutUint32(static_cast<std::uint32_t>(entry.points), bytes + 4);
  PutUint32(static_cast<std::uint32_t>(entry.posts), bytes + 8);
  PutUint32(alpBits, bytes + 12);
  PutUint32(static_cast<std::uint32_t>(entry.totalBytes), bytes + 16);
}

ScoreEntry DecodeScoreEntry(const unsigned char* bytes) {
  ScoreEntry entry;
  entry.userNumber = static_cast<std::int32_t>(GetUint32(bytes));
  entry.points = static_cast<std::int32_t>(GetUint32(bytes + 4));
  entry.posts = static_cast<std::int32_t>(GetUint32(bytes + 8));
  const std::uint32_t alpBits = GetUint32(bytes + 12);
  std::memcpy(&entry.alp, &alpBits, sizeof alpBits);
  entry.totalBytes = static_cast<std::int32_t>(GetUint32(bytes + 16));
  return entry;
}

}  // namespace kudo
