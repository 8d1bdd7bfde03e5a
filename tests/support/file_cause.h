#pragma once

#include "platform/files/file_system.h"

namespace kudo::test {

// The cause a status carries; empty (number 0) where it carries none.
inline FileFailure CauseOf(const FileStatus& status) {
  return status.cause() != nullptr ? *status.cause() : FileFailure{};
}

}  // namespace kudo::test
