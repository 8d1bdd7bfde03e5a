#pragma once

// The numeric user and group IDs of POSIX accounts. Windows has none of
// these; there they stand as plain numbers so that the root-run machinery
// compiles, though it never runs (a Windows program has no set-user-ID
// start to guard against).
#if defined(_WIN32)
#include <cstdint>
using uid_t = std::uint32_t;
using gid_t = std::uint32_t;
#else
#include <sys/types.h>
#endif
