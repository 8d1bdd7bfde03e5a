#pragma once

#include <cstddef>
#include <cstdint>

namespace kudo {

// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial and
// final value 0xFFFFFFFF: the checksum of zlib and PNG). Continues `crc`,
// the checksum of the bytes before these; 0 starts afresh.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace kudo
