#pragma once

#include <cstdint>
#include <string>

namespace kudo {

inline constexpr int kMessageHeaderSize = 582;

// The fields of a 582-byte message header that the scan uses.
struct MessageHeader {
  std::int32_t authorNumber = 0;  // offset 0
  std::string authorName;         // offset 8, 40 bytes
  std::string originNode;         // offset 88, 80 bytes
  std::string subject;            // offset 268, 64 bytes
  std::int16_t postStatus = 0;    // offset 332
  std::string postDate;           // offset 338, 12 bytes
  std::int32_t postLength = 0;    // offset 482
};

}  // namespace kudo
