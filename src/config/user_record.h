#pragma once

#include <cstdint>

#include "kernel/run_records.h"

namespace kudo {

struct RunState;

// Reads user u's record through the standings stage's user file. Returns
// false, reading nothing, when the record is not in the file (u <= 0 or
// beyond its end); a record cut short by the file's end reads as zeros
// beyond it. A read failure is raised at the current site.
bool ReadUserRecord(RunState& state, std::int32_t u, UserRecord* record);

}  // namespace kudo
