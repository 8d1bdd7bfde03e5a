#pragma once

#include <cstddef>
#include <memory>

#include "kernel/message_header.h"

namespace kudo {

// The scan's read buffer: one block of whole message headers, 1 MiB,
// page-aligned and left uninitialised. It is allocated on first use and
// kept for the run, so that the scan of each database reuses it.
class ScanBuffer {
 public:
  // Headers one block holds: 1801 x 582 bytes fill 1 MiB but for 394 bytes.
  static constexpr std::size_t kHeaders = 1801;
  static constexpr std::size_t kBytes = 1024 * 1024;
  static_assert(kHeaders * kMessageHeaderSize <= kBytes);
  static_assert((kHeaders + 1) * kMessageHeaderSize > kBytes);

  // The block; throws std::bad_alloc when it cannot be had.
  unsigned char* Data();

 private:
  struct Free {
    void operator()(unsigned char* bytes) const;
  };
  std::unique_ptr<unsigned char, Free> bytes_;
};

}  // namespace kudo
