// Writes the seed corpora: small valid files made with the board encoders,
// and a few broken ones, one folder per fuzz target.
//
//   kudo-fuzz-seeds FOLDER     (FOLDER/<target>/<seed>)

#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_board.h"
#include "support/board_fixture.h"

namespace {

namespace fs = std::filesystem;
using kudo::fuzz::BoardFiles;

// Returns a copy of one default file's bytes, or an empty string when DefaultBoard has no such
// path, so a misspelt path raises no error here.
std::string FileOf(std::string_view path) {
  for (const auto& [name, bytes] : kudo::fuzz::DefaultBoard()) {
    if (name == path) return bytes;
  }
  return {};
}

// Lowest byte first: 5 becomes 05 00 00 00 and -1 becomes FF FF FF FF. The cast to unsigned keeps
// the shift free of sign extension.
std::string Int32(std::int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
  return bytes;
}

// Writes each seed to root/target/name. A failed write is reported and remembered in ok_, and the
// remaining seeds are still attempted; main turns the flag into the exit status.
class Seeds {
 public:
  explicit Seeds(fs::path root) : root_(std::move(root)) {}
  void Add(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path folder = root_ / target;
    fs::create_directories(folder);
    // Truncating replaces the seed an earlier run left under the same name.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
      ok_ = false;
    }
  }
  bool ok() const { return ok_; }

 private:
  fs::path root_;
  bool ok_ = true;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  namespace t = kudo::test;
  Seeds seeds(argv[1]);

  seeds.Add("fuzz_main_cfg", "board", FileOf("MAIN.CFG"));
  seeds.Add("fuzz_main_cfg", "short", "Tiny");
  seeds.Add("fuzz_main_cfg", "full-name", t::EncodeMainCfg(std::string(40, 'N')));
  seeds.Add("fuzz_main_cfg", "empty", "");

  seeds.Add("fuzz_syspaths_cfg", "board", FileOf("SYSPATHS.CFG"));
  seeds.Add("fuzz_syspaths_cfg", "lower-case", t::EncodeSysPathsCfg("data   ", "msgs"));
  seeds.Add("fuzz_syspaths_cfg", "rooted", t::EncodeSysPathsCfg("\\BOARD\\DATA", "/board/msgs/"));
  seeds.Add("fuzz_syspaths_cfg", "missing-folder", t::EncodeSysPathsCfg("NOWHERE", "MSGS"));
  seeds.Add("fuzz_syspaths_cfg", "short", FileOf("SYSPATHS.CFG").substr(0, 200));

  const std::string groups = FileOf("DBGROUP.CFG");
  seeds.Add("fuzz_dbgroup_cfg", "board", groups);
  seeds.Add("fuzz_dbgroup_cfg", "partial-record", groups + std::string(44, 'x'));
  seeds.Add("fuzz_dbgroup_cfg", "lower-case-letter", t::EncodeGroupRecord({'M', 'a', "lower"}));
  // The default groups already include one with letter A, so this record repeats it.
  seeds.Add("fuzz_dbgroup_cfg", "duplicate-letter", groups + t::EncodeGroupRecord({'M', 'A', std::string(50, 'D')}));
  seeds.Add("fuzz_dbgroup_cfg", "empty", "");

  const std::string databases = FileOf("DATABASE.CFG");
  seeds.Add("fuzz_database_cfg", "board", databases);
  seeds.Add("fuzz_database_cfg", "partial-record", databases.substr(0, 262 + 130));
  seeds.Add("fuzz_database_cfg", "long-fields",
            t::EncodeDatabaseRecord({"EIGHTCHR", std::string(32, 'd'), 'A'}));
  seeds.Add("fuzz_database_cfg", "empty", "");

  const std::string users = FileOf("DATA/USERFILE.DAT");
  // Each input for this target puts a four-byte number ahead of the user records.
  seeds.Add("fuzz_user_record", "board", Int32(1) + users);
  // Three whole records are followed by the first 500 bytes of another, so number 4 meets a record
  // that is cut short.
  seeds.Add("fuzz_user_record", "partial-record", Int32(4) + users + users.substr(0, 500));
  seeds.Add("fuzz_user_record", "beyond", Int32(5) + users);
  seeds.Add("fuzz_user_record", "user-zero", Int32(0) + users.substr(0, 1048));
  // 0x01FF is 511; its low byte alone is 255, the level user 1 has on the default board.
  seeds.Add("fuzz_user_record", "level-0x01ff", Int32(-1) + t::EncodeUserRecord({"High Byte", 0x01FF, 0, 7}));

  seeds.Add("fuzz_net1", "board", FileOf("DATA/NET.1"));
  seeds.Add("fuzz_net1", "nine-characters", "NODE 1234\r\n");
  seeds.Add("fuzz_net1", "real-number", "NODE      +2.5E0 \r\nsecond line\r\n");
  seeds.Add("fuzz_net1", "overflow", "NODE     99999999999\n");
  seeds.Add("fuzz_net1", "empty", "");

  for (int v = 0; v < 4; ++v) seeds.Add("fuzz_kudo_cfg", "variant-" + std::to_string(v), kudo::fuzz::KudoCfgVariant(v));
  // The variants have at least twelve lines; this one stops after the eleventh.
  seeds.Add("fuzz_kudo_cfg", "eleven-lines",
            t::EncodeTextLines({"10", "B", "0", "0", "0", "01-01-1996", "12-31-1996", "B.TXT", "F.TXT", "N", "N"}));
  // Bare LF endings, an empty line where the variants have their second date, and text after a
  // Ctrl-Z. J is not a hex digit, so the escape ends at 1A.
  seeds.Add("fuzz_kudo_cfg", "lf-ctrl-z",
            "2.5\nL\n1e3\n-4\n3.5\n01-01-96\n\n/BULLETIN.TXT\nFAILED.TXT \ny\n1\nGENERAL\n\x1AJUNK");

  // The first byte of each input carries v as a raw byte, not as a digit.
  for (int v = 0; v < 4; ++v) {
    seeds.Add("fuzz_message_headers", "variant-" + std::to_string(v),
              std::string(1, static_cast<char>(v)) + FileOf("MSGS/GENERAL.DAT"));
  }
  t::MessageSpec post;
  post.postDate = std::string(kudo::fuzz::kYesterdayLong);
  // The largest signed 32-bit value. Two such posts add up to 4294967294, too much for a signed
  // 32-bit sum.
  post.postLength = 2147483647;
  seeds.Add("fuzz_message_headers", "longest-posts",
            std::string(1, '\0') + t::EncodeMessageHeader(post) + t::EncodeMessageHeader(post));
  // One more than a signed 16-bit number can hold; `post` keeps the date and the largest length
  // set above.
  post.authorNumber = 32768;
  seeds.Add("fuzz_message_headers", "author-32768", std::string(1, '\1') + t::EncodeMessageHeader(post));
  seeds.Add("fuzz_message_headers", "partial-header", std::string(1, '\2') + FileOf("MSGS/GENERAL.DAT").substr(0, 581));

  const std::string scores = FileOf("DATA/KUDO.DAT");
  seeds.Add("fuzz_kudo_dat", "board", scores);
  seeds.Add("fuzz_kudo_dat", "with-tail", scores + t::EncodeScoreRecord({4, 9, 9, 9, 9}) + "xyz");
  seeds.Add("fuzz_kudo_dat", "user-zero", t::EncodeScoreRecord({0, 77, 1, 1, 1}) + scores.substr(20));
  seeds.Add("fuzz_kudo_dat", "user-32768", t::EncodeScoreRecord({32768, 1, 1, 1, 1}));
  // 2147483640 is 7 below the signed 32-bit limit, so adding 8 would pass it.
  seeds.Add("fuzz_kudo_dat", "near-overflow",
            t::EncodeScoreRecord({1, 2147483640, 2147483647, 1, 2147483600}) + scores.substr(20, 19));

  BoardFiles board = kudo::fuzz::DefaultBoard();
  seeds.Add("fuzz_whole_run", "board", kudo::fuzz::ChunksFromBoard(board));
  // An empty input has no chunks, so BoardFromChunks returns the default board unchanged.
  seeds.Add("fuzz_whole_run", "default", "");
  for (int v = 1; v < 4; ++v) {
    // SetFile overwrites the same entry each time, so these boards differ from the default in
    // KUDO.CFG alone.
    kudo::fuzz::SetFile(board, "KUDO.CFG", kudo::fuzz::KudoCfgVariant(v));
    seeds.Add("fuzz_whole_run", "variant-" + std::to_string(v), kudo::fuzz::ChunksFromBoard(board));
  }
  // Files left out: chunk tag with bit 0x80, no length.
  seeds.Add("fuzz_whole_run", "missing-files", std::string("\x87\x00\x00\x85\x00\x00\x89\x00\x00", 9));

  return seeds.ok() ? 0 : 1;
}
