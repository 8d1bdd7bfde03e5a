#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kudo {

// The records the run keeps of the board and of the contest, as the stages
// fill them from the host BBS's files and from KUDO.CFG. The stages that
// read and write these files hold their formats; these are only the values.

inline constexpr int kGroupRecordSize = 128;
inline constexpr int kDatabaseRecordSize = 131;
inline constexpr int kUserRecordSize = 1048;
// The user's name: a user record's first bytes, blank-padded.
inline constexpr std::size_t kUserNameWidth = 40;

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

// The four fields of a USERFILE.DAT record the standings use.
struct UserRecord {
  std::string userName;  // 40 bytes as stored
  std::int16_t securityLevel = 0;
  std::int32_t totalCalls = 0;
  std::int32_t totalPosts = 0;
};

// One user's totals as the board's KUDO.DAT holds them before a run and as
// the KUDO.DAT the run put in place holds them, for a caller that shows
// what the run changed.
struct TotalsChange {
  std::int32_t userNumber = 0;
  std::string name;  // the user's name as the user file holds it (code page 437, blank-padded)
  std::int32_t pointsBefore = 0;
  std::int32_t postsBefore = 0;
  std::int32_t pointsAfter = 0;
  std::int32_t postsAfter = 0;
};

// The contest settings from KUDO.CFG; read-only after start-up.
struct ContestSettings {
  std::int32_t awardPer80Chars = 0;
  std::int16_t alpInLines = 0;  // -1: ALP in lines of 80 characters; 0: bytes
  std::string alpUnit = " Bytes";
  float minAvgLengthPerPost = 0;
  float minLengthOfPosts = 0;
  std::int32_t maxPointsPerPost = 0;
  std::string contestStartingDate;
  std::string contestClosingDate;
  std::string yesterdaysDate;
  std::string bulletinFile;
  std::string failedRatioInfoFile;
  std::int16_t configDisplayed = 0;
  std::int16_t sl255Rule = 0;
  std::string dbsToExclude;
};

}  // namespace kudo
