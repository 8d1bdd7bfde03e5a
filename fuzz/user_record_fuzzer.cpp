// USERFILE.DAT records: the input's first four bytes are a user number
// (little-endian), the rest is the user file. ReadUserRecord is asked for
// that number and for the numbers around the file's end, then the file is
// the board's user file in a whole run, where the standings read it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "config/user_record.h"
#include "fuzz_board.h"
#include "kernel/errors.h"
#include "kernel/run_state.h"
#include "platform/env.h"
#include "platform/screen/screen_model.h"
#include "support/memory_file_system.h"

namespace {

void ReadDirectly(std::int32_t asked, const std::string& userFile) {
  kudo::test::MemoryFileSystem files;
  files.WriteFile("/board/USERFILE.DAT", userFile);
  kudo::ScreenModel screen;
  kudo::fuzz::FixedClock clock;
  kudo::Env env{screen, clock, files};
  kudo::RunState state(env);
  if (files.Open("USERFILE.DAT", kudo::OpenMode::kBinaryRead, &state.channels.one) != 0) {
    __builtin_trap();
  }
  const std::int32_t records = static_cast<std::int32_t>(userFile.size() / kudo::kUserRecordSize);
  for (const std::int32_t u : {asked, records, records + 1, 0, -1}) {
    kudo::UserRecord record;
    try {
      const bool found = kudo::ReadUserRecord(state, u, &record);
      // A record is found exactly when it starts inside the file.
      const std::int64_t offset = (static_cast<std::int64_t>(u) - 1) * kudo::kUserRecordSize;
      const bool inside = u >= 1 && offset < static_cast<std::int64_t>(userFile.size());
      if (found != inside) __builtin_trap();
      if (found && record.userName.size() != 40) __builtin_trap();
    } catch (const kudo::KudoError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::int32_t asked = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
      (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24));
  const std::string userFile(reinterpret_cast<const char*>(data + 4), size - 4);
  ReadDirectly(asked, userFile);

  kudo::fuzz::BoardFiles board = kudo::fuzz::DefaultBoard();
  kudo::fuzz::SetFile(board, "DATA/USERFILE.DAT", userFile);
  kudo::fuzz::RunBoard(board);
  return 0;
}
