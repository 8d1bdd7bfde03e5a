/*
 * Loads the group and database tables from files of fixed-size records into the run state, and
 * hands out single entries by number. Both loaders get their bytes from one helper, which sizes
 * the block by the file's length, and cut it into entries numbered from 1. Entry 0 exists but
 * holds no record. The lookups check against the size of the loaded table, not the counts kept
 * beside it in the host data.
 */
#include "config/database_records.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"

namespace kudo {

namespace {

// The whole records of a table file: counted by the file's length (a
// trailing partial record is ignored), logged, checked against the table's
// limit, then read in one block. Records the file no longer holds when the
// read comes (it shrank meanwhile) read as zeros.
std::string ReadTableFile(RunState& state, File& file, int recordSize, int limit,
                          std::string_view dimensioningLine, std::string_view what,
                          std::int32_t* count) {
  // Errors carry the name channel one was opened under, not one taken from `file`, so both must
  // refer to the same open file.
  const std::string& name = state.channels.oneName;
  std::int64_t length = 0;
  CheckFile(state, file.Length(&length), name);
  const std::int64_t records = length / recordSize;
  WriteLog(state, dimensioningLine);
  // The limit is tested before the count is narrowed to 32 bits and before memory is sized from
  // it; both steps rely on Raise not returning.
  if (records > limit) {
    Raise(state, kSubscriptOutOfRange,
          name + " holds " + GroupedNumber(records) + " " + std::string(what) + "; at most " +
              GroupedNumber(limit) + " fit");
  }
  *count = static_cast<std::int32_t>(records);

  const std::size_t size = static_cast<std::size_t>(records) * static_cast<std::size_t>(recordSize);
  std::string bytes(size, '\0');
  std::size_t got = 0;
  // An empty table skips the read, leaving `got` at 0 and the block empty.
  if (size > 0) CheckFile(state, file.ReadAt(0, bytes.data(), size, &got), name);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(got, size)), bytes.end(), '\0');
  return bytes;
}

}  // namespace

void LoadGroupTable(RunState& state, File& file) {
  std::int32_t count = 0;
  const std::string bytes = ReadTableFile(state, file, kGroupRecordSize, kMaxGroupCount,
                                          " - Dimensioning DBGroup Array", "groups", &count);
  // One entry more than the count lets k serve directly as the index: three records make four
  // entries, and entry 3 comes from the bytes at twice the record size.
  state.groups.assign(static_cast<std::size_t>(count) + 1, GroupEntry{});
  for (std::int32_t k = 1; k <= count; ++k) {
    const char* record = bytes.data() + static_cast<std::size_t>(k - 1) * kGroupRecordSize;
    GroupEntry& entry = state.groups[static_cast<std::size_t>(k)];
    entry.type = record[0];
    entry.letter = record[1];
    // All 50 bytes are kept, padding included, so a comparison with a trimmed name must allow for
    // it.
    entry.name.assign(record + 2, 50);
  }
  state.host.groupCount = count;
}

void LoadDatabaseTable(RunState& state, File& file) {
  std::int32_t count = 0;
  const std::string bytes = ReadTableFile(state, file, kDatabaseRecordSize, kMaxDatabaseCount,
                                          " - Dimensioning Database Configuration Array", "databases",
                                          &count);
  state.databases.assign(static_cast<std::size_t>(count) + 1, DatabaseEntry{});
  for (std::int32_t k = 1; k <= count; ++k) {
    const char* record = bytes.data() + static_cast<std::size_t>(k - 1) * kDatabaseRecordSize;
    std::memcpy(state.databases[static_cast<std::size_t>(k)].bytes.data(), record,
                kDatabaseRecordSize);
  }
  state.host.databaseCount = count;
}

const GroupEntry& GroupAt(RunState& state, std::int32_t k) {
  // Testing k < 1 first keeps a negative k from turning into a huge unsigned index, and refuses
  // the unused entry 0. With three records the size is 4, so k = 4 fails.
  if (k < 1 || static_cast<std::size_t>(k) >= state.groups.size()) {
    Raise(state, kSubscriptOutOfRange,
          "group " + GroupedNumber(k) + " of DBGROUP.CFG; it holds " +
              GroupedNumber(static_cast<std::int64_t>(state.groups.size()) - 1));
  }
  return state.groups[static_cast<std::size_t>(k)];
}

const DatabaseEntry& DatabaseAt(RunState& state, std::int32_t k) {
  if (k < 1 || static_cast<std::size_t>(k) >= state.databases.size()) {
    Raise(state, kSubscriptOutOfRange,
          "database " + GroupedNumber(k) + " of DATABASE.CFG; it holds " +
              GroupedNumber(static_cast<std::int64_t>(state.databases.size()) - 1));
  }
  return state.databases[static_cast<std::size_t>(k)];
}

}  // namespace kudo
