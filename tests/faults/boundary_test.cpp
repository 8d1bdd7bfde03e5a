// Boundary values, as whole runs: the table limits, 32-bit sums, author
// numbers around the table, records cut short, empty files and the line
// ends of KUDO.CFG.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "board_run.h"
#include "platform/files/overlay_file_system.h"

namespace kudo {
namespace {

// The largest signed 32-bit value, 2147483647, from which the sum cases place a total exactly on
// the limit or just past it.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

using test::Post;

// Three users with carried totals; yesterday's posts by users 1 and 2.
test::Board BoundaryBoard() {
  // With the default award of 10 points per 80 bytes, the 800-byte post earns user 1 100 points
  // (40 to 140) and the 1600-byte post earns user 2 200 (10 to 210). User 3 posts nothing and
  // stays at 0. The expected scores below rest on these numbers, so changing a length or a carried
  // total here means reworking them.
  test::Board board;
  board.users = {{"Ann Poster", 10, 20, 10}, {"Bob Writer", 10, 8, 4}, {"Cy Reader", 10, 1, 0}};
  board.messages = {{"GENERAL", {Post(1, 800), Post(2, 1600)}}};
  board.kudoDat = std::vector<test::ScoreSpec>{{1, 40, 2, 0, 700}, {2, 10, 1, 0, 300}, {3, 0, 0, 0, 0}};
  return board;
}

// Joins the encoded records without any separator, 20 bytes each, so a whole score file can be
// compared byte for byte, order included.
std::string Scores(const std::vector<test::ScoreSpec>& records) {
  std::string bytes;
  for (const test::ScoreSpec& r : records) bytes += test::EncodeScoreRecord(r);
  return bytes;
}

// Tests index into these lines: entry 0 is the award and entry 3 the minimum post length. They
// must also give the same results as the settings a default board writes, because the line-end
// test compares the two.
const std::vector<std::string> kCfgLines = {"10", "Bytes", "0", "0", "0", "01-01-1996", "12-31-1996",
                                            "BULLETIN.TXT", "FAILED.TXT", "Y", "N", "NOTHING"};

// Stands on both sides of each table's limit: the last size that fits completes, and one entry
// more stops the run with a report naming the file being read.
TEST(Boundary, TableLimits) {
  struct Case {
    const char* what;
    int groups;
    int databases;
    std::vector<std::string> site;  // empty: the run completes
  };
  const Case cases[] = {
      {"1,169 groups", 1169, 1, {}},
      {"1,170 groups", 1170, 1, {"DBGROUP.CFG"}},
      {"499 databases", 1, 499, {}},
      {"500 databases", 1, 500, {"DATABASE.CFG"}},
  };
  // Each case builds a new board in a fresh folder, so no scores carry over from one to the next.
  // A failed ASSERT leaves the whole test, skipping the remaining cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Board board = BoundaryBoard();
    // Only the first group and database meet; the others are of no group.
    board.groups.resize(static_cast<std::size_t>(c.groups), {'F', 'Z', "Files"});
    // The other table is held at one entry in each case, so just one limit is tested at a time.
    board.databases.resize(static_cast<std::size_t>(c.databases), {"OTHER", "Other", 'Y'});
    test::BoardRun run(board);
    // Taken after the constructor has written the board and before the run, so a stopped run can
    // be shown to have left the score file untouched.
    const std::string oldScores = run.File("DATA/KUDO.DAT");
    if (c.site.empty()) {
      ASSERT_EQ(run.Run(), 0) << run.Screen();
      // The first database was scanned: user 1 gained 100 points.
      EXPECT_EQ(run.File("DATA/KUDO.DAT").substr(4, 4), test::EncodeScoreRecord({0, 140}).substr(4, 4));
    } else {
      ASSERT_EQ(run.Run(), 1);
      test::ExpectReport(run, "Subscript out of range", c.site);
      EXPECT_EQ(run.File("DATA/KUDO.DAT"), oldScores);
    }
  }
}

TEST(Boundary, AuthorNumbersAroundTheTable) {
  struct Case {
    std::int32_t author;
    const char* report;  // nullptr: the run completes
  };
  // Three users make entries 0 to 3 valid, so -1 and 4 fall just outside. 32767 is still reported
  // as a bad subscript, while 32768, one more than a signed 16-bit number holds, is reported as an
  // overflow instead.
  const Case cases[] = {
      {-1, "Subscript out of range"}, {0, nullptr}, {3, nullptr}, {4, "Subscript out of range"},
      {32767, "Subscript out of range"}, {32768, "Fatal Error - Contact Author - Overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.author);
    test::Board board = BoundaryBoard();
    // Replaces both of the board's posts, so users 1 and 2 gain nothing. Their records still
    // change: the fourth field is worked out anew as total bytes over posts, 700 / 2 = 350 for
    // user 1.
    board.messages = {{"GENERAL", {Post(c.author, 800)}}};
    test::BoardRun run(board);
    const std::string oldScores = run.File("DATA/KUDO.DAT");
    if (c.report != nullptr) {
      ASSERT_EQ(run.Run(), 1);
      test::ExpectReport(run, c.report, test::kScanSite);
      EXPECT_EQ(run.File("DATA/KUDO.DAT"), oldScores);
      continue;
    }
    ASSERT_EQ(run.Run(), 0) << run.Screen();
    if (c.author == 0) {
      // Entry 0 takes the post, and is neither stored nor listed.
      EXPECT_EQ(run.File("DATA/KUDO.DAT"), Scores({{1, 40, 2, 350, 700}, {2, 10, 1, 300, 300}, {3, 0, 0, 0, 0}}));
    } else {
      // User 3 starts from zeros: 800 bytes earn 100 points, and one post makes the fourth field
      // 800 / 1 = 800.
      EXPECT_EQ(run.File("DATA/KUDO.DAT"), Scores({{1, 40, 2, 350, 700}, {2, 10, 1, 300, 300}, {3, 100, 1, 800, 800}}));
      EXPECT_NE(run.File("BULLETIN.TXT").find("Cy Reader"), std::string::npos);
    }
  }
}

TEST(Boundary, ThirtyTwoBitSumsAtTheEdge) {
  struct Case {
    const char* what;
    std::string award;
    test::ScoreSpec carried;  // user 1's totals before the run
    std::int32_t length;      // of user 1's post
    bool overflows;
    std::string minLength = "0";  // KUDO.CFG line 4
    std::int32_t awarded = 10;    // the post's points, when it is not docked
  };
  // 80 bytes earn 10 points, so a carried maximum less 10 lands exactly on the limit, while 88
  // bytes earn 11 and pass it by one. In the negative case, -2 - 2147483647 is one below the
  // 32-bit minimum.
  const Case cases[] = {
      {"points reach the maximum", "10", {1, kMax - 10, 1, 0, 100}, 80, false},
      {"points pass it", "10", {1, kMax - 10, 1, 0, 100}, 88, true},
      {"bytes reach the maximum", "10", {1, 0, 1, 0, kMax - 80}, 80, false},
      {"bytes pass it", "10", {1, 0, 1, 0, kMax - 80}, 81, true},
      {"posts pass the maximum", "10", {1, 0, kMax, 0, 100}, 80, true},
      {"one post's points pass it", "2147483647", {1, 0, 0, 0, 0}, 160, true},
      {"points pass the minimum", "-2147483647", {1, -2, 1, 0, 100}, 80, true},
      // A 7-byte post is worth 0 points and is docked 0 for its length: the
      // subtraction of the dock stays inside the range at both of its ends.
      {"a 0-point dock at the maximum", "10", {1, kMax, 1, 0, 100}, 7, false, "100", 0},
      {"a 0-point dock at the minimum", "10", {1, std::numeric_limits<std::int32_t>::min(), 1, 0, 100}, 7,
       false, "100", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Board board = BoundaryBoard();
    // A copy, because the shared lines must stay unchanged for the other cases and tests.
    std::vector<std::string> lines = kCfgLines;
    lines[0] = c.award;
    lines[3] = c.minLength;
    board.kudoCfg = lines;
    board.kudoDat = std::vector<test::ScoreSpec>{c.carried};
    // One user and one carried record keep the score file to a single 20-byte record, which the
    // size check and the offsets below rely on.
    board.users.resize(1);
    board.messages = {{"GENERAL", {Post(1, c.length)}}};
    test::BoardRun run(board);
    const std::string oldScores = run.File("DATA/KUDO.DAT");
    if (c.overflows) {
      ASSERT_EQ(run.Run(), 1) << run.Screen();
      test::ExpectReport(run, "Fatal Error - Contact Author - Overflow", test::kScanSite);
      EXPECT_EQ(run.File("DATA/KUDO.DAT"), oldScores);
    } else {
      ASSERT_EQ(run.Run(), 0) << run.Screen();
      const std::string stored = run.File("DATA/KUDO.DAT");
      ASSERT_EQ(stored.size(), 20u);
      const test::ScoreSpec& was = c.carried;
      // These sums are formed in 32 bits too. They stay in range because this branch is reached
      // just for the cases marked as not overflowing.
      const std::string expected = test::EncodeScoreRecord(
          {1, was.points + c.awarded, was.posts + 1, 0, was.totalBytes + c.length});
      // userNumber, points, posts and totalBytes; the ALP follows them.
      EXPECT_EQ(stored.substr(0, 12), expected.substr(0, 12));
      EXPECT_EQ(stored.substr(16), expected.substr(16));
      if (c.minLength != "0") {
        EXPECT_NE(run.File("KUDO.LOG").find(" - Docked 0 for a post below minimum length of 100 Bytes"),
                  std::string::npos);
      }
    }
  }
}

// A trailing partial record is never counted, and changes nothing.
TEST(Boundary, TrailingPartialRecordsChangeNothing) {
  test::BoardRun reference(BoundaryBoard());
  ASSERT_EQ(reference.Run(), 0) << reference.Screen();

  // The post it belongs to would be worth 1000 points, so counting the cut header would visibly
  // change user 1's score.
  const std::string partialHeader = test::EncodeMessageHeader(Post(1, 8000)).substr(0, 581);
  struct Case {
    const char* file;
    std::string tail;
  };
  const Case cases[] = {
      {"DBGROUP.CFG", std::string(127, 'M')},
      {"DATABASE.CFG", std::string(130, 'x')},
      {"DATA/USERFILE.DAT", test::EncodeUserRecord({"Half A User", 10, 1, 1}).substr(0, 1047)},
      {"MSGS/GENERAL.DAT", partialHeader},
      {"DATA/KUDO.DAT", test::EncodeScoreRecord({1, 999, 9, 9, 9}).substr(0, 19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::BoardRun run(BoundaryBoard());
    // The old contents are read before the file is rewritten, so the complete records stay in
    // front and the tail follows them.
    test::WriteHostFile(run.dir.File(c.file), run.File(c.file) + c.tail);
    ASSERT_EQ(run.Run(), 0) << run.Screen();
    // The run updates the three complete score records and leaves the stray 19 bytes behind them,
    // so they are expected at the end of that file alone. The std::string makes this a comparison
    // of text, not of pointers.
    const std::string tail = c.file == std::string("DATA/KUDO.DAT") ? c.tail : "";
    EXPECT_EQ(run.File("DATA/KUDO.DAT"), reference.File("DATA/KUDO.DAT") + tail);
    EXPECT_EQ(run.File("BULLETIN.TXT"), reference.File("BULLETIN.TXT"));
    EXPECT_EQ(run.File("FAILED.TXT"), reference.File("FAILED.TXT"));
  }
}

// A score file that ends inside a user's record: the missing bytes read
// as zeros.
TEST(Boundary, ScoreFileEndingInsideAUsersRecord) {
  test::Board board = BoundaryBoard();
  // Drops the typed score records, so that the raw bytes below supply the file.
  board.kudoDat.reset();
  board.rawFiles = {{"DATA/KUDO.DAT", Scores({{1, 40, 2, 0, 700}, {2, 10, 1, 0, 300}}) +
                                          test::EncodeScoreRecord({3, 5, 1, 0, 100}).substr(0, 19)}};
  test::BoardRun run(board);
  ASSERT_EQ(run.Run(), 0) << run.Screen();
  // Unlike a tail behind the last user, this cut record belongs to user 3 and is completed to 20
  // bytes. The lost byte is the high one of the total of 100, itself zero, so the record keeps its
  // values and its fourth field becomes 100 / 1 = 100.
  EXPECT_EQ(run.File("DATA/KUDO.DAT"),
            Scores({{1, 140, 3, 500, 1500}, {2, 210, 2, 950, 1900}, {3, 5, 1, 100, 100}}));
}

TEST(Boundary, EmptyFiles) {
  struct Case {
    const char* file;
    const char* report;  // nullptr: the run completes
    std::vector<std::string> site;
  };
  const Case cases[] = {
      {"MAIN.CFG", nullptr, {}},
      {"DBGROUP.CFG", nullptr, {}},
      {"DATABASE.CFG", nullptr, {}},
      {"DATA/KUDO.DAT", nullptr, {}},
      {"MSGS/GENERAL.DAT", nullptr, {}},
      // No users: yesterday's posts name users beyond the table.
      {"DATA/USERFILE.DAT", "Subscript out of range", test::kScanSite},
      {"DATA/NET.1", "Input past end of file", {"DATA\\NET.1"}},
      {"KUDO.CFG", "Input past end of file", {"KUDO.CFG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::BoardRun run(BoundaryBoard());
    // Empties the file after the board is written, so it exists with no bytes, which is a
    // different case from a missing file.
    test::WriteHostFile(run.dir.File(c.file), "");
    if (c.report != nullptr) {
      ASSERT_EQ(run.Run(), 1) << run.Screen();
      test::ExpectReport(run, c.report, c.site);
      continue;
    }
    ASSERT_EQ(run.Run(), 0) << run.Screen();
    const std::string scores = run.File("DATA/KUDO.DAT");
    // Three users of 20 bytes each: the file is written in full even when it started out empty.
    ASSERT_EQ(scores.size(), 60u);
    const std::string file = c.file;
    // Without groups, databases or messages there is no post to score, so user 1 keeps 40. An
    // empty MAIN.CFG does not stop the scan and gives 140; an empty KUDO.DAT loses the carried
    // points and gives 100.
    const bool scanned = file == "MAIN.CFG" || file == "DATA/KUDO.DAT";
    // User 1's points: the carried 40 (none after an empty KUDO.DAT), plus
    // 100 when the post was scanned.
    const std::int32_t points = (file == "DATA/KUDO.DAT" ? 0 : 40) + (scanned ? 100 : 0);
    EXPECT_EQ(scores.substr(4, 4), test::EncodeScoreRecord({0, points}).substr(4, 4));
  }
}

// A board file that is missing is read as an empty one is, in a whole run
// and in the dry run's layer over it: the same screen, log and outputs,
// and nothing is made in its place.
TEST(Boundary, MissingBoardFilesReadAsEmptyOnesAndAreNeverCreated) {
  for (const char* file : {"DBGROUP.CFG", "DATABASE.CFG", "MSGS/GENERAL.DAT", "DATA/USERFILE.DAT"}) {
    SCOPED_TRACE(file);
    test::BoardRun empty(BoundaryBoard());
    test::WriteHostFile(empty.dir.File(file), "");
    const int status = empty.Run();
    std::map<std::string, std::string> expected = empty.Files();
    expected.erase(file);

    test::BoardRun missing(BoundaryBoard());
    std::filesystem::remove(missing.dir.File(file));
    const auto before = test::SnapshotTree(missing.dir.path());
    {
      OverlayFileSystem dry(*missing.files);
      test::BoardRun preview(BoundaryBoard());  // its screen only
      Env env{preview.screen, missing.clock, dry};
      EXPECT_EQ(kudo::Run(env), status);
      EXPECT_EQ(preview.Screen(), empty.Screen());
      for (const auto& written : dry.WrittenFiles()) EXPECT_NE(written.hostPath, missing.dir.File(file));
    }
    EXPECT_TRUE(test::SnapshotTree(missing.dir.path()) == before) << "the dry run changed the board";
    EXPECT_EQ(missing.Run(), status) << missing.Screen();
    EXPECT_EQ(missing.Screen(), empty.Screen());
    EXPECT_EQ(missing.Files(), expected);
    EXPECT_FALSE(missing.Exists(file));
  }
}

TEST(Boundary, SettingsFileLineEnds) {
  // Runs with the settings file the board writes by default, as the yardstick for every variant
  // below.
  test::BoardRun reference(BoundaryBoard());
  ASSERT_EQ(reference.Run(), 0) << reference.Screen();

  std::string lf, crlf;
  for (const std::string& line : kCfgLines) {
    lf += line + "\n";
    crlf += line + "\r\n";
  }
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Dropping two characters from the CR LF text, or one from the LF text, removes just the last
  // line end. Ctrl-Z ends the text, so the junk after it must have no effect and the mark must not
  // become part of the last name.
  const Case cases[] = {
      {"LF", lf},
      {"CR LF, then Ctrl-Z and junk", crlf + "\x1A" "JUNK\r\n"},
      {"Ctrl-Z right after the last name", crlf.substr(0, crlf.size() - 2) + "\x1A"},
      {"no final line end", crlf.substr(0, crlf.size() - 2)},
      {"LF, no final line end", lf.substr(0, lf.size() - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::BoardRun run(BoundaryBoard());
    test::WriteHostFile(run.dir.File("KUDO.CFG"), c.bytes);
    ASSERT_EQ(run.Run(), 0) << run.Screen();
    // The log is compared as well, which works because each run has the same fixed clock.
    for (const char* file : {"DATA/KUDO.DAT", "BULLETIN.TXT", "FAILED.TXT", "KUDO.LOG"}) {
      EXPECT_EQ(run.File(file), reference.File(file)) << file;
    }
  }
}

}  // namespace
}  // namespace kudo
