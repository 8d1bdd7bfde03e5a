#pragma once

#include <cstddef>
#include <string>

#include "kernel/run_records.h"

namespace kudo {

struct RunState;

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
