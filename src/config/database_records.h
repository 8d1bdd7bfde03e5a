#pragma once

#include <cstdint>

#include "kernel/run_records.h"
#include "platform/files/file_system.h"

namespace kudo {

struct RunState;

// Each table is one block of at most 65,536 bytes, entry 0 included.
inline constexpr int kMaxGroupCount = 1169;
inline constexpr int kMaxDatabaseCount = 499;

// Fill the group table (and groupCount) from an open DBGROUP.CFG: the count
// of whole records, the log line " - Dimensioning DBGroup Array", the table
// sized for entries 0 to groupCount (error 9 beyond kMaxGroupCount), then
// every record read. Failures are raised at the current site.
void LoadGroupTable(RunState& state, File& file);
// The same for DATABASE.CFG, the database table and databaseCount, with
// the log line " - Dimensioning Database Configuration Array".
void LoadDatabaseTable(RunState& state, File& file);

// Group entry k (1 to groupCount). Any other k raises error 9 at the
// current site; the database selection relies on this to end its search.
const GroupEntry& GroupAt(RunState& state, std::int32_t k);
// Database entry k (1 to databaseCount); any other k raises error 9.
const DatabaseEntry& DatabaseAt(RunState& state, std::int32_t k);

}  // namespace kudo
