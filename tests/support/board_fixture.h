#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kudo::test {

// A readable description of a host BBS directory, written out by WriteBoard.
// Fields left at their defaults give a small, valid board.

struct GroupSpec {
  char type = 'M';
  char letter = 'A';
  std::string name = "General";
};

struct DatabaseSpec {
  std::string name = "GENERAL";  // up to 8 characters
  std::string description = "General Discussion";
  char groupLetter = 'A';
};

struct UserSpec {
  std::string name = "Some User";
  std::int16_t securityLevel = 10;
  std::int32_t totalCalls = 10;
  std::int32_t totalPosts = 5;
};

struct MessageSpec {
  std::int32_t authorNumber = 1;
  std::string authorName = "Some User";
  std::string originNode = "1";  // numeric text
  std::string subject = "Hello";
  std::int16_t postStatus = 0;
  std::string postDate = "Jan 01, 1996";  // long date
  std::int32_t postLength = 800;
};

struct ScoreSpec {
  std::int32_t userNumber = 0;
  std::int32_t points = 0;
  std::int32_t posts = 0;
  float alp = 0;
  std::int32_t totalBytes = 0;
};

struct Board {
  std::string systemName = "Test Board";
  // As stored in SYSPATHS.CFG (40-byte fields); relative to the board folder.
  std::string dataPathField = "DATA";
  std::string messagePathField = "MSGS";
  std::vector<GroupSpec> groups = {GroupSpec{}};
  std::vector<DatabaseSpec> databases = {DatabaseSpec{}};
  std::vector<UserSpec> users = {UserSpec{}};
  std::string net1FirstLine = "NODE     1";  // number from the 10th character
  // Messages per database name (the message file is <name>.DAT in MSGS).
  std::vector<std::pair<std::string, std::vector<MessageSpec>>> messages;
  // KUDO.CFG lines, written with CR LF after each; nullopt writes no file.
  std::optional<std::vector<std::string>> kudoCfg = std::vector<std::string>{
      "10", "Bytes", "0", "0", "0", "01-01-1996", "12-31-1996",
      "BULLETIN.TXT", "FAILED.TXT", "Y", "N", "NOTHING"};
  // An existing KUDO.DAT in the data folder, or none.
  std::optional<std::vector<ScoreSpec>> kudoDat;
};

// Record encoders, byte for byte.
std::string EncodeMainCfg(const std::string& systemName);           // 362 bytes
std::string EncodeSysPathsCfg(const std::string& dataPath, const std::string& messagePath);  // 360
std::string EncodeGroupRecord(const GroupSpec& group);                // 128
std::string EncodeDatabaseRecord(const DatabaseSpec& database);       // 131
std::string EncodeUserRecord(const UserSpec& user);                   // 1048
std::string EncodeMessageHeader(const MessageSpec& message);          // 582
std::string EncodeScoreRecord(const ScoreSpec& score);                // 20

// Writes the whole board into `folder` (which exists): MAIN.CFG,
// SYSPATHS.CFG, DBGROUP.CFG, DATABASE.CFG, KUDO.CFG in the folder;
// USERFILE.DAT, NET.1 and KUDO.DAT in the data folder; the message files in
// the message folder.
void WriteBoard(const Board& board, const std::string& folder);

// Host path of the data folder and message folder of a written board.
std::string DataFolder(const Board& board, const std::string& folder);
std::string MessageFolder(const Board& board, const std::string& folder);

}  // namespace kudo::test
