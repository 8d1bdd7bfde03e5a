#include "kernel/scan_buffer.h"

#include <cstdlib>
#include <new>

namespace kudo {

namespace {

constexpr std::size_t kPageSize = 4096;
static_assert(ScanBuffer::kBytes % kPageSize == 0);

}  // namespace

unsigned char* ScanBuffer::Data() {
  if (!bytes_) {
    // Not zero-filled: the scan only looks at bytes a read has filled.
    void* block = std::aligned_alloc(kPageSize, kBytes);
    if (block == nullptr) throw std::bad_alloc();
    bytes_.reset(static_cast<unsigned char*>(block));
  }
  return bytes_.get();
}

void ScanBuffer::Free::operator()(unsigned char* bytes) const { std::free(bytes); }

}  // namespace kudo
