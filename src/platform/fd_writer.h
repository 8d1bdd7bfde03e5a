#pragma once

#include <string_view>

namespace kudo {

// Writes all of `bytes` to the file descriptor with write(2), retrying after
// interruptions and short writes and waiting while a non-blocking descriptor
// is full. A closed pipe raises no SIGPIPE. Returns false when the device
// fails for good; the bytes not written are then lost.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace kudo
