#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The used fields read in place from a header's 582 bytes (little-endian),
// without copying; texts are whole fields, padding included. The bytes must
// outlive the view.
class MessageHeaderView {
 public:
  explicit MessageHeaderView(const unsigned char* bytes) : bytes_(bytes) {}

  std::int32_t AuthorNumber() const { return Int32At(0); }
  std::string_view AuthorName() const { return TextAt(8, 40); }
  std::string_view OriginNode() const { return TextAt(88, 80); }
  std::string_view Subject() const { return TextAt(268, 64); }
  std::int16_t PostStatus() const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes_[332] | (bytes_[333] << 8)));
  }
  std::string_view PostDate() const { return TextAt(338, 12); }
  std::int32_t PostLength() const { return Int32At(482); }

 private:
  std::int32_t Int32At(int offset) const {
    const unsigned char* p = bytes_ + offset;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) |
                                     (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
  }
  std::string_view TextAt(int offset, int width) const {
    return {reinterpret_cast<const char*>(bytes_) + offset, static_cast<std::size_t>(width)};
  }

  const unsigned char* bytes_;
};

// Copies the used fields of the header at `bytes` into `header`, reusing
// its strings' storage.
void DecodeMessageHeader(const unsigned char* bytes, MessageHeader* header);

}  // namespace kudo
