#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace kudo {

struct RunState;

inline constexpr int kGroupRecordSize = 128;
inline constexpr int kDatabaseRecordSize = 131;
// Each table is one block of at most 65,536 bytes, entry 0 included.
inline constexpr int kMaxGroupCount = 1169;
inline constexpr int kMaxDatabaseCount = 499;

// A DBGROUP.CFG record's fields: type ("M" for message databases), letter,
// name (50 bytes, blank padded, as read).
struct GroupEntry {
  char type = 0;
  char letter = 0;
  std::string name = std::string(50, '\0');
};

// A DATABASE.CFG record, kept whole (131 bytes).
struct DatabaseEntry {
  std::array<unsigned char, kDatabaseRecordSize> bytes{};

  std::string_view Name() const { return Field(0, 8); }           // 8 bytes
  std::string_view Description() const { return Field(40, 32); }  // 32 bytes
  char GroupLetter() const { return static_cast<char>(bytes[74]); }

 private:
  std::string_view Field(int offset, int width) const {
    return {reinterpret_cast<const char*>(bytes.data()) + offset, static_cast<std::size_t>(width)};
  }
};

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
