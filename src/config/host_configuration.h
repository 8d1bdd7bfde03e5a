#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kudo {

struct RunState;

// What the host BBS's own files say about the board; filled once at start-up.
struct HostConfiguration {
  std::string systemName;   // MAIN.CFG bytes 0 to 39, as read (40 bytes)
  std::string dataPath;     // upper-cased, trailing blanks removed, "\" appended
  std::string messagePath;  // likewise
  std::int32_t userCount = 0;
  std::int32_t localNodeNumber = 0;
  std::int32_t groupCount = 0;
  std::int32_t databaseCount = 0;
};

// The size of the block of SYSPATHS.CFG that is read.
inline constexpr std::size_t kSysPathsBlockSize = 360;

// The data and message folders a SYSPATHS.CFG block names, as the run
// takes them; a block shorter than kSysPathsBlockSize reads as blanks
// beyond its end.
struct SysPaths {
  std::string dataPath;
  std::string messagePath;
};
SysPaths SysPathsOfBlock(std::string block);

// Reads MAIN.CFG, DBGROUP.CFG, DATABASE.CFG, SYSPATHS.CFG, USERFILE.DAT and
// NET.1 from the current directory and the data folder, logging each
// access, each under its own error site. Leaves USERFILE.DAT open.
void LoadHostConfiguration(RunState& state);

}  // namespace kudo
