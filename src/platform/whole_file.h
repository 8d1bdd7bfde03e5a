#pragma once

#include <string>

namespace kudo {

// Appends the whole of the file `name` (a host path; "-": standard input)
// to *bytes, read in binary. False, with errno set, where it cannot be
// opened or read; *bytes then holds what was read before.
bool ReadWholeFile(const std::string& name, std::string* bytes);

}  // namespace kudo
