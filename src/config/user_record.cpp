#include "config/user_record.h"

#include <array>
#include <cstdint>

#include "kernel/errors.h"
#include "kernel/run_state.h"

namespace kudo {

namespace {

constexpr std::size_t kUserNameOffset = 0;
constexpr std::size_t kSecurityLevelOffset = 373;
constexpr std::size_t kTotalCallsOffset = 385;
constexpr std::size_t kTotalPostsOffset = 838;

std::uint32_t LittleEndian(const unsigned char* bytes, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

bool ReadUserRecord(RunState& state, std::int32_t u, UserRecord* record) {
  File* file = state.channels.one.get();
  if (file == nullptr) Raise(state, kBadFileNameOrNumber, "the user file is not open");
  const std::string& name = state.channels.oneName;

  // The 1-based byte position of the record. Positions a 32-bit offset
  // cannot express lie outside any user file the formats allow.
  const std::int64_t p = (static_cast<std::int64_t>(u) - 1) * kUserRecordSize + 1;
  if (p <= 0 || p > INT32_MAX) return false;
  std::int64_t length = 0;
  CheckFile(state, file->Length(&length), name);
  if (p > length) return false;

  // A record cut short by the end of the file reads as zeros beyond it.
  std::array<unsigned char, kUserRecordSize> buffer{};
  std::size_t got = 0;
  CheckFile(state, file->ReadAt(p - 1, buffer.data(), buffer.size(), &got), name);
  for (std::size_t i = got; i < buffer.size(); ++i) buffer[i] = 0;

  UserRecord& read = state.userRecord;
  read.userName.assign(reinterpret_cast<const char*>(buffer.data()) + kUserNameOffset,
                       kUserNameWidth);
  read.securityLevel =
      static_cast<std::int16_t>(LittleEndian(buffer.data() + kSecurityLevelOffset, 2));
  read.totalCalls = static_cast<std::int32_t>(LittleEndian(buffer.data() + kTotalCallsOffset, 4));
  read.totalPosts = static_cast<std::int32_t>(LittleEndian(buffer.data() + kTotalPostsOffset, 4));
  if (record != nullptr && record != &read) *record = read;
  return true;
}

}  // namespace kudo
