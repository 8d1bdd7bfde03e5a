/*
 * Turns a Board description into the files of a host directory, byte for byte. Each encoder fills
 * a fixed-size Record at set offsets and returns its bytes; WriteBoard joins these records into
 * whole files. It writes the regular files first and then applies raw replacements, truncations
 * and removals, so a test can damage a board that was complete. Folder fields pass through
 * FolderOfField both when writing and when a test asks for a path, so the two agree.
 */
#include "support/board_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace kudo::test {

namespace {

namespace fs = std::filesystem;

// A zero-filled record of `size` bytes with fields put into it.
class Record {
 public:
  explicit Record(std::size_t size) : bytes_(size, '\0') {}

  // A text field: the text, cut to `width`, padded with blanks.
  void Text(std::size_t offset, std::size_t width, const std::string& text) {
    // Offsets are not checked against the record size: offset + width must fit within it.
    for (std::size_t i = 0; i < width; ++i) bytes_[offset + i] = i < text.size() ? text[i] : ' ';
  }
  void Byte(std::size_t offset, char value) { bytes_[offset] = value; }
  void Int16(std::size_t offset, std::int16_t value) {
    // Going through the unsigned type keeps the bit pattern, so -1 is stored as FF FF.
    Unsigned(offset, static_cast<std::uint16_t>(value), 2);
  }
  void Int32(std::size_t offset, std::int32_t value) {
    Unsigned(offset, static_cast<std::uint32_t>(value), 4);
  }
  void Single(std::size_t offset, float value) {
    std::uint32_t bits;
    // Copies the float's bits instead of converting its value: 800.0f is 0x44480000 and is stored
    // as 00 00 48 44.
    std::memcpy(&bits, &value, sizeof bits);
    Unsigned(offset, bits, 4);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  // Little-endian.
  void Unsigned(std::size_t offset, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
      // Lowest byte first: 800 is 0x0320, so four bytes come out as 20 03 00 00.
      bytes_[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
  }
  std::string bytes_;
};

std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The host folder a SYSPATHS.CFG field names, for a board in `folder`.
std::string FolderOfField(const std::string& field, const std::string& folder) {
  // "DATA\" becomes "DATA/", then "DATA", and ends as folder + "/DATA". A blank field gives the
  // board folder itself, and a lone "/" survives because the last character is never stripped.
  std::string path = TrimTrailingBlanks(field);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!path.empty() && path.front() == '/') return path;
  if (path.empty()) return folder;
  return folder + "/" + path;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The error is not looked at here; if the folder is absent, opening the file fails and the check
  // at the end throws.
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check flushes the buffer, so a write that fails only at that point is still
  // reported.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string EncodeMainCfg(const std::string& systemName) {
  Record r(362);
  r.Text(0, 40, systemName);
  return r.bytes();
}

std::string EncodeSysPathsCfg(const std::string& dataPath, const std::string& messagePath) {
  Record r(360);
  r.Text(80, 40, dataPath);
  r.Text(280, 40, messagePath);
  return r.bytes();
}

std::string EncodeGroupRecord(const GroupSpec& group) {
  Record r(128);
  r.Byte(0, group.type);
  r.Byte(1, group.letter);
  r.Text(2, 50, group.name);
  return r.bytes();
}

std::string EncodeDatabaseRecord(const DatabaseSpec& database) {
  Record r(131);
  r.Text(0, 8, database.name);
  r.Text(40, 32, database.description);
  r.Byte(74, database.groupLetter);
  return r.bytes();
}

// Fields are packed without alignment: the security level takes bytes 373-374, the calls 385-388
// and the posts 838-841.
std::string EncodeUserRecord(const UserSpec& user) {
  Record r(1048);
  r.Text(0, 40, user.name);
  r.Int16(373, user.securityLevel);
  r.Int32(385, user.totalCalls);
  r.Int32(838, user.totalPosts);
  return r.bytes();
}

std::string EncodeMessageHeader(const MessageSpec& message) {
  Record r(582);
  r.Int32(0, message.authorNumber);
  r.Text(8, 40, message.authorName);
  r.Text(88, 80, message.originNode);
  r.Text(268, 64, message.subject);
  r.Int16(332, message.postStatus);
  r.Text(338, 12, message.postDate);
  r.Int32(482, message.postLength);
  return r.bytes();
}

// The five 4-byte fields fill the record completely, so no byte is left at its zero default.
std::string EncodeScoreRecord(const ScoreSpec& score) {
  Record r(20);
  r.Int32(0, score.userNumber);
  r.Int32(4, score.points);
  r.Int32(8, score.posts);
  r.Single(12, score.alp);
  r.Int32(16, score.totalBytes);
  return r.bytes();
}

// The remaining fields keep their MessageSpec defaults, so the author name stays "Some User"
// whatever number is given.
MessageSpec Post(std::int32_t author, std::int32_t length, std::string date) {
  MessageSpec m;
  m.authorNumber = author;
  m.postDate = std::move(date);
  m.postLength = length;
  return m;
}

std::string EncodeTextLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string DataFolder(const Board& board, const std::string& folder) {
  return FolderOfField(board.dataPathField, folder);
}

std::string MessageFolder(const Board& board, const std::string& folder) {
  return FolderOfField(board.messagePathField, folder);
}

void WriteBoard(const Board& board, const std::string& folder) {
  // A folder cut to its field would name another folder than the one
  // created below: a test that depends on where its scratch folder lies.
  for (const std::string* field : {&board.dataPathField, &board.messagePathField}) {
    // Exactly 40 characters pass and 41 throw, before anything has been created on disk.
    if (field->size() > 40) throw std::runtime_error("a SYSPATHS.CFG folder longer than its 40 bytes: " + *field);
  }
  const std::string data = DataFolder(board, folder);
  const std::string messages = MessageFolder(board, folder);
  std::error_code ec;
  fs::create_directories(data, ec);
  fs::create_directories(messages, ec);

  WriteFile(folder + "/MAIN.CFG", EncodeMainCfg(board.systemName));
  WriteFile(folder + "/SYSPATHS.CFG", EncodeSysPathsCfg(board.dataPathField, board.messagePathField));

  // Records follow one another with no separator: two groups give 256 bytes, and an empty list
  // still writes an empty file.
  std::string groups;
  for (const GroupSpec& group : board.groups) groups += EncodeGroupRecord(group);
  WriteFile(folder + "/DBGROUP.CFG", groups);

  std::string databases;
  for (const DatabaseSpec& database : board.databases) databases += EncodeDatabaseRecord(database);
  WriteFile(folder + "/DATABASE.CFG", databases);

  if (board.kudoCfg) WriteFile(folder + "/KUDO.CFG", EncodeTextLines(*board.kudoCfg));

  std::string users;
  for (const UserSpec& user : board.users) users += EncodeUserRecord(user);
  WriteFile(data + "/USERFILE.DAT", users);
  WriteFile(data + "/NET.1", board.net1FirstLine + "\r\n");

  // An empty list writes a KUDO.DAT of zero bytes, which is a different case from having no file.
  if (board.kudoDat) {
    std::string scores;
    for (const ScoreSpec& score : *board.kudoDat) scores += EncodeScoreRecord(score);
    WriteFile(data + "/KUDO.DAT", scores);
  }

  for (const auto& [name, headers] : board.messages) {
    std::string file;
    for (const MessageSpec& header : headers) file += EncodeMessageHeader(header);
    // The name is trimmed but not cut to 8 characters, although its field in DATABASE.CFG is. A
    // repeated name overwrites the earlier file.
    WriteFile(messages + "/" + TrimTrailingBlanks(name) + ".DAT", file);
  }

  for (const auto& [path, bytes] : board.rawFiles) WriteFile(folder + "/" + path, bytes);
  for (const auto& [path, length] : board.truncations) {
    // The file must already exist. Two users make 2096 bytes, so cutting USERFILE.DAT to 1500
    // leaves one whole record and 452 bytes of the next.
    fs::resize_file(folder + "/" + path, length, ec);
    if (ec) throw std::runtime_error("cannot truncate " + path);
  }
  // Removal comes last, so it also takes away files written by rawFiles; a path that does not
  // exist is no error.
  for (const std::string& path : board.missingFiles) fs::remove(folder + "/" + path, ec);
}

}  // namespace kudo::test
