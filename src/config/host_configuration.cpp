#include "config/host_configuration.h"

#include <cstdint>
#include <string>

#include "config/channel_one.h"
#include "config/database_records.h"
#include "config/user_record.h"
#include "kernel/errors.h"
#include "kernel/leading_number.h"
#include "kernel/real_arithmetic.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "kernel/trailing_blanks.h"
#include "platform/files/text_reader.h"

namespace kudo {

namespace {

// Error sites of the steps: one per file, so the report names it.
constexpr int kStartupSite = 50;
constexpr int kPresenceSite = 5;
constexpr int kMainCfgSite = 10;
constexpr int kDbGroupSite = 20;
constexpr int kDatabaseSite = 30;
constexpr int kSysPathsSite = 60;
constexpr int kUserFileSite = 70;
constexpr int kNet1Site = 80;

constexpr std::size_t kMainCfgBlock = 362;
constexpr std::size_t kSystemNameWidth = 40;
constexpr std::size_t kPathFieldWidth = 40;
constexpr std::size_t kDataPathOffset = 80;
constexpr std::size_t kMessagePathOffset = 280;
// NET.1's node number starts at the line's tenth character.
constexpr std::size_t kNodeNumberColumn = 9;

// A SYSPATHS.CFG folder field as a path: upper-cased, trailing blanks
// removed, "\" appended.
std::string PathFromField(const std::string& block, std::size_t offset) {
  std::string path = block.substr(offset, kPathFieldWidth);
  for (char& c : path) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return std::string(WithoutTrailingBlanks(path)) + '\\';
}

void ReadMainCfg(RunState& state, SiteScope& scope) {
  WriteLog(state, "Accessing MAIN.CFG");
  // Only a text open tells a missing MAIN.CFG apart (a binary open would
  // create it): the sign of being started outside the board's folder.
  scope.Set(kPresenceSite);
  OpenChannelOne(state, "MAIN.CFG", OpenMode::kTextRead);
  CloseChannelOne(state);

  scope.Set(kMainCfgSite);
  File& file = OpenChannelOne(state, "MAIN.CFG", OpenMode::kBinaryRead);
  // A MAIN.CFG shorter than its block reads as blanks beyond its end.
  const std::string block = ReadBlock(state, file, kMainCfgBlock, ' ');
  CloseChannelOne(state);
  state.host.systemName = block.substr(0, kSystemNameWidth);
}

void ReadTables(RunState& state, SiteScope& scope) {
  WriteLog(state, "Accessing DBGROUP.CFG");
  scope.Set(kDbGroupSite);
  LoadGroupTable(state, OpenChannelOne(state, "DBGROUP.CFG", OpenMode::kBinaryRead));
  CloseChannelOne(state);

  WriteLog(state, "Accessing DATABASE.CFG");
  scope.Set(kDatabaseSite);
  LoadDatabaseTable(state, OpenChannelOne(state, "DATABASE.CFG", OpenMode::kBinaryRead));
  CloseChannelOne(state);
}

void ReadSysPaths(RunState& state, SiteScope& scope) {
  WriteLog(state, "Accessing SYSPATHS.CFG");
  scope.Set(kSysPathsSite);
  File& file = OpenChannelOne(state, "SYSPATHS.CFG", OpenMode::kBinaryRead);
  // A short (or newly created, empty) SYSPATHS.CFG reads as blanks beyond
  // its end, so a missing field gives the path "\".
  const std::string block = ReadBlock(state, file, kSysPathsBlockSize, ' ');
  CloseChannelOne(state);
  SysPaths paths = SysPathsOfBlock(block);
  state.host.dataPath = std::move(paths.dataPath);
  state.host.messagePath = std::move(paths.messagePath);
}

// Counts the users; the user file stays open until the end of the run.
void OpenUserFile(RunState& state, SiteScope& scope) {
  WriteLog(state, "Accessing USERFILE.DAT");
  scope.Set(kUserFileSite);
  const std::string name = state.host.dataPath + "USERFILE.DAT";
  CheckFile(state, state.env.files.Open(name, OpenMode::kBinaryRead, &state.channels.userFile), name);
  std::int64_t length = 0;
  CheckFile(state, state.channels.userFile->Length(&length), name);
  const std::int64_t users = length / kUserRecordSize;
  if (users > INT32_MAX) {
    Raise(state, kOverflow, name + " holds " + GroupedNumber(users) + " users, beyond a 32-bit count");
  }
  state.host.userCount = static_cast<std::int32_t>(users);
}

void ReadNodeNumber(RunState& state, SiteScope& scope) {
  WriteLog(state, "Accessing NET.1");
  scope.Set(kNet1Site);
  const std::string name = state.host.dataPath + "NET.1";
  File& file = OpenChannelOne(state, name, OpenMode::kTextRead);
  std::string line;
  {
    TextReader reader(file);
    const FileStatus read = reader.ReadLine(&line);
    if (read == kInputPastEndOfFile) {
      Raise(state, read.number(), name + " is empty; its first line holds the node number");
    }
    if (read == kOutOfStringSpace) {
      Raise(state, read.number(),
            "the first line of " + name + " is longer than " + GroupedNumber(kMaxTextLine) + " bytes");
    }
    CheckFile(state, read, name);
  }
  CloseChannelOne(state);
  const std::string_view number =
      line.size() > kNodeNumberColumn ? std::string_view(line).substr(kNodeNumberColumn) : "";
  Check(state, RoundToInt32(LeadingNumber(number), &state.host.localNodeNumber),
        "the node number on the first line of " + name + " is beyond the range of a whole number");
}

}  // namespace

SysPaths SysPathsOfBlock(std::string block) {
  if (block.size() < kSysPathsBlockSize) block.resize(kSysPathsBlockSize, ' ');
  return SysPaths{PathFromField(block, kDataPathOffset), PathFromField(block, kMessagePathOffset)};
}

void LoadHostConfiguration(RunState& state) {
  SiteScope scope(state, kStartupSite);
  ReadMainCfg(state, scope);
  ReadTables(state, scope);
  ReadSysPaths(state, scope);
  OpenUserFile(state, scope);
  ReadNodeNumber(state, scope);
}

}  // namespace kudo
