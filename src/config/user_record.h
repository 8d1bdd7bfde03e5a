#pragma once

#include <cstdint>
#include <string>

namespace kudo {

struct RunState;

inline constexpr int kUserRecordSize = 1048;

// The four fields of a USERFILE.DAT record the standings use.
struct UserRecord {
  std::string userName;  // 40 bytes as stored
  std::int16_t securityLevel = 0;
  std::int32_t totalCalls = 0;
  std::int32_t totalPosts = 0;
};

// Reads user u's record through the standings stage's user file. Returns
// false, reading nothing, when the record is not in the file (u <= 0 or
// beyond its end); a record cut short by the file's end reads as zeros
// beyond it. A read failure is raised at the current site.
bool ReadUserRecord(RunState& state, std::int32_t u, UserRecord* record);

}  // namespace kudo
