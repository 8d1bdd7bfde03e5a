/*
 * Builds small boards in memory, converts them to and from fuzz input, and runs the program on
 * them. BoardFromChunks starts from a copy of DefaultBoard and applies edits through SetFile and
 * DropFile; RunBoard writes the files into a new memory file system, calls kudo::Run and traps on
 * a bad status or a leftover temporary file. ChunksFromBoard writes the same chunk format. Both
 * directions index kBoardPaths, so reordering that table changes what existing inputs mean.
 */
#include "fuzz_board.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "platform/env.h"
#include "platform/screen/screen_model.h"
#include "run/run_sequence.h"
#include "support/board_fixture.h"
#include "support/memory_file_system.h"

namespace kudo::fuzz {

namespace {

using test::EncodeMessageHeader;
using test::MessageSpec;

constexpr std::string_view kBoardFolder = "/board";

MessageSpec Post(std::int32_t author, std::string_view date, std::string origin,
                 std::int16_t status, std::int32_t length) {
  MessageSpec m;
  m.authorNumber = author;
  m.authorName = "Author " + std::to_string(author);
  m.originNode = std::move(origin);
  m.subject = "Subject of a post";
  m.postStatus = status;
  m.postDate = std::string(date);
  m.postLength = length;
  return m;
}

std::string Headers(const std::vector<MessageSpec>& posts) {
  std::string bytes;
  for (const MessageSpec& post : posts) bytes += EncodeMessageHeader(post);
  return bytes;
}

BoardFiles MakeDefaultBoard() {
  BoardFiles board;
  board.emplace_back("MAIN.CFG", test::EncodeMainCfg("Fuzz Board"));
  board.emplace_back("SYSPATHS.CFG", test::EncodeSysPathsCfg("DATA", "MSGS"));
  board.emplace_back("DBGROUP.CFG", test::EncodeGroupRecord({'M', 'A', "General"}) +
                                        test::EncodeGroupRecord({'F', 'B', "Files"}));
  board.emplace_back("DATABASE.CFG",
                     test::EncodeDatabaseRecord({"GENERAL", "General Discussion", 'A'}) +
                         test::EncodeDatabaseRecord({"CHAT", "Chatter", 'A'}) +
                         test::EncodeDatabaseRecord({"SKIPME", "Excluded", 'A'}) +
                         test::EncodeDatabaseRecord({"FILES", "File Talk", 'B'}));
  board.emplace_back("KUDO.CFG", KudoCfgVariant(0));
  board.emplace_back("DATA/USERFILE.DAT", test::EncodeUserRecord({"The Sysop", 255, 100, 50}) +
                                              test::EncodeUserRecord({"Ann Poster", 20, 40, 30}) +
                                              test::EncodeUserRecord({"Bob Lurker", 10, 0, 3}));
  board.emplace_back("DATA/NET.1", "NODE     1\r\n");
  board.emplace_back("DATA/KUDO.DAT", test::EncodeScoreRecord({1, 50, 3, 300, 900}) +
                                          test::EncodeScoreRecord({2, 120, 6, 333, 2000}) +
                                          test::EncodeScoreRecord({3, 0, 0, 0, 0}));
  const std::string y(kYesterdayLong);
  // The last three posts each depart in one field from the ordinary ones: origin node 2, status 1,
  // and a date one day earlier.
  board.emplace_back("MSGS/GENERAL.DAT",
                     Headers({Post(1, y, "1", 0, 800), Post(2, y, "1", 0, 1000),
                              Post(3, y, "1", 0, 60), Post(2, y, "2", 0, 900),
                              Post(1, y, "1", 1, 500), Post(2, "Jun 13, 1996", "1", 0, 700)}));
  board.emplace_back("MSGS/CHAT.DAT", Headers({Post(3, y, "1", 0, 2400), Post(2, y, " 1.0", 0, 79)}));
  board.emplace_back("BULLETIN.TXT", "Last run's bulletin\r\n");
  return board;
}

// A leftover temporary: the score file's (KUDO.TMP) or a bulletin's ("$"
// after its name), made by the run and still there after it. A fuzzed
// KUDO.CFG may name such a file as the bulletin itself; then it is not
// looked for.
bool LeavesTemporary(const test::MemoryFileSystem& files, const BoardFiles& board) {
  // Files the board brought itself are not leftovers, even when they carry a temporary's name.
  std::set<std::string> before;
  std::string settings;
  for (const auto& [path, bytes] : board) {
    before.insert(std::string(kBoardFolder) + "/" + path);
    if (path == "KUDO.CFG") settings = bytes;
  }
  // Upper-casing lets kudo.tmp match in any letter case. The search covers the whole settings
  // text, so a $ in any line turns off the check for names ending in $.
  for (char& c : settings) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool tmpNamed = settings.find("KUDO.TMP") != std::string::npos;
  const bool dollarNamed = settings.find('$') != std::string::npos;
  for (const std::string& path : files.AllFiles()) {
    if (before.count(path) != 0) continue;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!tmpNamed && name == "KUDO.TMP") return true;
    if (!dollarNamed && !name.empty() && name.back() == '$') return true;
  }
  return false;
}

}  // namespace

const BoardFiles& DefaultBoard() {
  // Built once, on the first call; code that edits a board works on a copy.
  static const BoardFiles board = MakeDefaultBoard();
  return board;
}

std::string KudoCfgVariant(int variant) {
  std::vector<std::string> lines;
  switch (variant) {
    // Any number outside 0 to 3 gets the default rules.
    default:
    case 0:
      lines = {"10", "Bytes", "0", "100", "0", "01-01-1996", "12-31-1996",
               "BULLETIN.TXT", "FAILED.TXT", "Y", "1", "SKIPME"};
      break;
    case 1:
      lines = {"7", "lines", "3.5", "1.5", "40", "01-01-1996", "12-31-1996",
               "BULLETIN.TXT", "FAILED.TXT", "N", "Y", "skipme", "CHAT"};
      break;
    case 2:
      lines = {"10", "B", "400", "200", "25", "06-14-1996", "06-14-1996",
               "BULLETIN.TXT", "FAILED.TXT", "Y", "N", "SKIPME"};
      break;
    case 3:
      lines = {"2147483647", "L", "0", "0", "0", "06-14-1996", "12-31-1996",
               "BULLETIN.TXT", "FAILED.TXT", "Y", "1", ""};
      break;
  }
  return test::EncodeTextLines(lines);
}

// Replaces in place, so the file order, and with it the order of the chunks ChunksFromBoard
// writes, stays the same; a new path goes to the end.
void SetFile(BoardFiles& board, std::string_view path, std::string bytes) {
  for (auto& [name, content] : board) {
    if (name == path) {
      content = std::move(bytes);
      return;
    }
  }
  board.emplace_back(std::string(path), std::move(bytes));
}

void DropFile(BoardFiles& board, std::string_view path) {
  board.erase(std::remove_if(board.begin(), board.end(),
                             [&](const auto& file) { return file.first == path; }),
              board.end());
}

int RunBoard(const BoardFiles& board) {
  // A new file system for each call keeps one input's files from affecting the next.
  test::MemoryFileSystem files{std::string(kBoardFolder)};
  for (const auto& [path, bytes] : board) {
    files.WriteFile(std::string(kBoardFolder) + "/" + path, bytes);
  }
  // The folders a board's paths name exist even when their files do not.
  files.MakeFolder(std::string(kBoardFolder) + "/DATA");
  files.MakeFolder(std::string(kBoardFolder) + "/MSGS");

  ScreenModel screen;
  FixedClock clock;
  Env env{screen, clock, files};
  const int status = kudo::Run(env);
  if (status != 0 && status != 1) __builtin_trap();
  // Compares against the board as given, since the file system now also holds what the run wrote.
  if (LeavesTemporary(files, board)) __builtin_trap();
  return status;
}

BoardFiles BoardFromChunks(const std::uint8_t* data, std::size_t size) {
  BoardFiles board = DefaultBoard();
  std::size_t at = 0;
  // Each pass consumes at least the tag, so the loop ends on any input. A later chunk overrides an
  // earlier one for the same path. The bytes 04 02 00 68 69 set KUDO.CFG to hi.
  while (at < size) {
    const std::uint8_t tag = data[at++];
    // With 11 paths a tag of 0x0C wraps around: 12 % 11 = 1, which is SYSPATHS.CFG.
    const std::string_view path = kBoardPaths[(tag & 0x7F) % kBoardPathCount];
    std::size_t length = 0;
    // A missing length byte counts as zero, and the cap below keeps the chunk inside the input.
    if (at < size) length = data[at++];
    if (at < size) length |= static_cast<std::size_t>(data[at++]) << 8;
    length = std::min(length, size - at);
    // A tag of 0x87 leaves out index 7, DATA/KUDO.DAT. Any bytes such a chunk carries are skipped.
    if ((tag & 0x80) != 0) {
      DropFile(board, path);
    } else {
      SetFile(board, path, std::string(reinterpret_cast<const char*>(data + at), length));
    }
    at += length;
  }
  return board;
}

// A default file absent from `files` gets no chunk here, and decoding then takes it from the
// default board, so a seed that leaves a file out needs its own chunk with bit 0x80.
std::string ChunksFromBoard(const BoardFiles& files) {
  std::string chunks;
  for (const auto& file : files) {
    const std::string& path = file.first;
    const std::string& bytes = file.second;
    const auto* known = std::find_if(std::begin(kBoardPaths), std::end(kBoardPaths),
                                     [&](const char* p) { return path == p; });
    if (known == std::end(kBoardPaths)) continue;
    // Two bytes hold at most 65535, so longer content is cut. A length of 300, 0x012C, goes out as
    // 2C 01.
    const std::size_t length = std::min<std::size_t>(bytes.size(), 0xFFFF);
    // The index is below 0x80, so the bit that means leaving the file out stays clear.
    chunks += static_cast<char>(known - std::begin(kBoardPaths));
    chunks += static_cast<char>(length & 0xFF);
    chunks += static_cast<char>(length >> 8);
    chunks.append(bytes, 0, length);
  }
  return chunks;
}

}  // namespace kudo::fuzz
