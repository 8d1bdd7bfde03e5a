#include "kernel/scan_buffer.h"

#include <new>

namespace kudo {

namespace {

constexpr std::size_t kPageSize = 4096;
static_assert(ScanBuffer::kBytes % kPageSize == 0);

}  // namespace

unsigned char* ScanBuffer::Data() {
  if (!bytes_) {
    // Not zero-filled: the scan only looks at bytes a read has filled.
    // Aligned operator new, as the C library of Windows has no aligned_alloc.
    void* block = ::operator new(kBytes, std::align_val_t{kPageSize});
    bytes_.reset(static_cast<unsigned char*>(block));
  }
  return bytes_.get();
}

void ScanBuffer::Free::operator()(unsigned char* bytes) const {
  ::operator delete(bytes, std::align_val_t{kPageSize});
}

}  // namespace kudo
