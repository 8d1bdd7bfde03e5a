#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kudo::test {

// A readable description of a host BBS directory, written out by WriteBoard.
// Fields left at their defaults give a small, valid board.
//
// Text fields are written as given and padded with blanks to their width
// (longer texts are cut); bytes no field covers are zero. A caller who
// wants other padding gives a text of the full width.

struct GroupSpec {
  char type = 'M';
  char letter = 'A';
  std::string name = "General";  // 50 bytes
};

struct DatabaseSpec {
  std::string name = "GENERAL";  // 8 bytes; also the message file's stem
  std::string description = "General Discussion";  // 32 bytes
  char groupLetter = 'A';
};

struct UserSpec {
  std::string name = "Some User";  // 40 bytes
  std::int16_t securityLevel = 10;
  std::int32_t totalCalls = 10;
  std::int32_t totalPosts = 5;
};

struct MessageSpec {
  std::int32_t authorNumber = 1;
  std::string authorName = "Some User";   // 40 bytes
  std::string originNode = "1";           // 80 bytes, numeric text
  std::string subject = "Hello";          // 64 bytes
  std::int16_t postStatus = 0;
  std::string postDate = "Jan 01, 1996";  // 12 bytes, long date
  std::int32_t postLength = 800;
};

// A post of `length` bytes by user `author`, by default on the day before
// the usual run day of the tests (06-15-1996).
MessageSpec Post(std::int32_t author, std::int32_t length, std::string date = "Jun 14, 1996");

struct ScoreSpec {
  std::int32_t userNumber = 0;
  std::int32_t points = 0;
  std::int32_t posts = 0;
  float alp = 0;
  std::int32_t totalBytes = 0;
};

struct Board {
  std::string systemName = "Test Board";  // 40 bytes
  // As stored in SYSPATHS.CFG (40-byte fields): a folder relative to the
  // board folder ("\" or "/" separated), or a host path starting with "/".
  std::string dataPathField = "DATA";
  std::string messagePathField = "MSGS";
  std::vector<GroupSpec> groups = {GroupSpec{}};
  std::vector<DatabaseSpec> databases = {DatabaseSpec{}};
  std::vector<UserSpec> users = {UserSpec{}};
  // Written with CR LF; the node number is read from the 10th character.
  std::string net1FirstLine = "NODE     1";
  // Message headers per database name; the message file is the name with
  // trailing blanks removed + ".DAT" in the message folder.
  std::vector<std::pair<std::string, std::vector<MessageSpec>>> messages;
  // KUDO.CFG lines, written with CR LF after each; nullopt writes no file.
  std::optional<std::vector<std::string>> kudoCfg = std::vector<std::string>{
      "10", "Bytes", "0", "0", "0", "01-01-1996", "12-31-1996",
      "BULLETIN.TXT", "FAILED.TXT", "Y", "N", "NOTHING"};
  // An existing KUDO.DAT in the data folder, or none.
  std::optional<std::vector<ScoreSpec>> kudoDat;

  // Bad input, applied in this order after everything above is written.
  // Paths are relative to the board folder, "/" separated ("DATA/NET.1").
  std::vector<std::pair<std::string, std::string>> rawFiles;  // replace whole
  std::vector<std::pair<std::string, std::size_t>> truncations;  // cut (or zero-extend) to
  std::vector<std::string> missingFiles;                          // removed
};

// Record encoders, byte for byte.
std::string EncodeMainCfg(const std::string& systemName);  // 362 bytes
std::string EncodeSysPathsCfg(const std::string& dataPath,
                              const std::string& messagePath);  // 360 bytes
std::string EncodeGroupRecord(const GroupSpec& group);           // 128 bytes
std::string EncodeDatabaseRecord(const DatabaseSpec& database);  // 131 bytes
std::string EncodeUserRecord(const UserSpec& user);              // 1048 bytes
std::string EncodeMessageHeader(const MessageSpec& message);     // 582 bytes
std::string EncodeScoreRecord(const ScoreSpec& score);           // 20 bytes
// Lines each followed by CR LF.
std::string EncodeTextLines(const std::vector<std::string>& lines);

// Writes the whole board into `folder` (which exists): MAIN.CFG,
// SYSPATHS.CFG, DBGROUP.CFG, DATABASE.CFG and KUDO.CFG in the folder;
// USERFILE.DAT, NET.1 and KUDO.DAT in the data folder; one message file per
// entry of `messages` in the message folder. Folders are created as needed.
// Throws std::runtime_error when a file cannot be written.
void WriteBoard(const Board& board, const std::string& folder);

// Host path of the data folder and message folder of a written board.
std::string DataFolder(const Board& board, const std::string& folder);
std::string MessageFolder(const Board& board, const std::string& folder);

}  // namespace kudo::test
