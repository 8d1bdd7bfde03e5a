/*
 * Checks ScanDatabase, which walks the 582-byte headers of one database's message file and scores
 * this system's posts of yesterday. A fixture builds a small board on disk and in a RunState; a
 * test then adjusts settings, writes headers, runs the scan and reads back the score table,
 * penalty flags, run log and screen row. Settings and files have to be in place before the scan,
 * and totals already in the table are carried on. Tests that put in their own file system or
 * console build a second RunState around a new Env.
 */
#include "scoring/post_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "support/board_fixture.h"
#include "support/faulty_file_system.h"
#include "support/test_env.h"

namespace kudo {
namespace {

// Tables get kUsers + 1 entries so that a user number serves directly as the index; slot 0 exists
// too, which is why an author number of 0 is accepted.
constexpr std::int32_t kUsers = 5;

// A board with one database, GENERAL, of users 1..5, node 1, whose
// yesterday is Jan 01, 1996; the run log is open.
struct ScanFixture {
  // An award of 1 per 80 characters makes the expected points length / 80, so 800 bytes give 10.
  // Cap and minimums keep defaults that reduce or dock nothing, and a test switches on just the
  // rule it needs.
  explicit ScanFixture(const std::string& databaseName = "GENERAL") {
    RunState& s = t.state;
    s.host.messagePath = "MSGS\\";
    s.host.localNodeNumber = 1;
    s.host.userCount = kUsers;
    s.scoreTable.assign(kUsers + 1, ScoreEntry{});
    s.penaltyFlags.assign(kUsers + 1, {0, 0, 0});
    s.settings.yesterdaysDate = "01-01-1996";
    s.settings.awardPer80Chars = 1;
    s.settings.dbsToExclude = ", NOTHING, ";
    const std::string record = test::EncodeDatabaseRecord({databaseName, "General Discussion", 'A'});
    s.databases.assign(2, DatabaseEntry{});
    std::memcpy(s.databases[1].bytes.data(), record.data(), record.size());
    s.host.databaseCount = 1;
    std::filesystem::create_directories(t.dir.File("MSGS"));
    WriteLog(s, "1");
  }

  // Switches both minimums from bytes to 80-byte lines: a minimum of 2 then docks 159 bytes
  // (1.9875) and passes 160 (2.0). The short-post message names Lines instead of Bytes.
  void UseLines() {
    t.state.settings.alpInLines = -1;
    t.state.settings.alpUnit = " Lines";
  }

  std::string MessageFile() const { return t.dir.File("MSGS/GENERAL.DAT"); }

  // Writes headers back to back with no message text behind them, so the lengths the scan works
  // with come from postLength in the header.
  void WriteMessages(const std::vector<test::MessageSpec>& messages) {
    std::string bytes;
    for (const test::MessageSpec& m : messages) bytes += test::EncodeMessageHeader(m);
    test::WriteHostFile(MessageFile(), bytes);
  }

  void Scan() { ScanDatabase(t.state, 1); }

  // Run-log lines after the header, time stamps removed.
  std::vector<std::string> Log() {
    return test::LogTexts(test::ReadLog(t));
  }

  const ScoreEntry& Entry(int user) const { return t.state.scoreTable[user]; }
  std::int16_t Flag(int user, int kind) const { return t.state.penaltyFlags[user][kind]; }

  test::TestEnv t;
};

// Fields not set here keep defaults that the scan accepts as a counted post of yesterday on node
// 1, so a test changes only the field it is about.
test::MessageSpec Post(std::int32_t author, std::int32_t length) {
  test::MessageSpec m;
  m.authorNumber = author;
  m.authorName = "User " + std::to_string(author);
  m.subject = "Subject";
  m.postLength = length;
  return m;
}

TEST(PostScan, ExclusionListIsUpperCasedAndNameTakenAsStored) {
  struct Case {
    const char* list;
    const char* name;
    bool excluded;
  };
  const Case cases[] = {
      {", GENERAL, ", "GENERAL", true},
      {", Other, general, ", "GENERAL", true},  // the last name, in any case
      {", GENERAL, ", "general", false},        // the name is not upper-cased
      {",   GENERAL, ", "GENERAL", false},      // a listed name keeps leading blanks
      {", GEN, ", "GENERAL", false},
      {", , ", "GENERAL", false},
  };
  for (const Case& c : cases) {
    // No case writes a message file, so a database that is not excluded ends as "No Msgs" and the
    // two outcomes can be told apart on the screen.
    ScanFixture f(c.name);
    f.t.state.settings.dbsToExclude = c.list;
    f.Scan();
    const std::string mark = f.t.screen.Row(1).substr(69, 7);
    if (c.excluded) {
      EXPECT_EQ(mark, "Skipped") << c.list;
      EXPECT_EQ(f.t.screen.ColourAt(1, 70), 14);
      EXPECT_FALSE(test::HostFileExists(f.MessageFile())) << "opened " << c.list;
    } else {
      EXPECT_EQ(mark, "No Msgs") << c.list;
      EXPECT_EQ(f.t.screen.ColourAt(1, 70), 12);
    }
    EXPECT_EQ(f.t.screen.Colour(), 7);
    EXPECT_TRUE(f.Log().empty());
  }
}

TEST(PostScan, MarksForShortFiles) {
  struct Case {
    std::size_t bytes;
    const char* mark;  // from column 70
    int cursorColumn;
  };
  // The cursor shows what was printed beyond the visible text: "% 0" fills columns 70 to 72 and
  // leaves it at 73, while "% 100" ends at 74 and its trailing blank moves it to 76. A file of 581
  // bytes is one short of a header, so the progress stays at 0.
  const Case cases[] = {
      {0, "No Msgs", 77},
      {1, "% 0", 73},
      {581, "% 0", 73},
      {582, "% 100", 76},  // a number item ends with a blank
  };
  for (const Case& c : cases) {
    ScanFixture f;
    test::WriteHostFile(f.MessageFile(), std::string(c.bytes, '\0'));
    f.Scan();
    EXPECT_EQ(f.t.screen.RowTrimmed(1).substr(69), c.mark) << c.bytes;
    EXPECT_EQ(f.t.screen.CursorColumn(), c.cursorColumn) << c.bytes;
    if (c.bytes > 0) {
      EXPECT_EQ(f.t.screen.ColourAt(1, 70), 5);
      EXPECT_EQ(f.t.screen.ColourAt(1, 72), 13);
    }
    EXPECT_EQ(f.t.screen.Colour(), 7);
    EXPECT_FALSE(f.t.state.channels.one) << "message file left open";
    EXPECT_TRUE(f.Log().empty());
  }
  // A missing file is treated like an empty one, and the scan must not leave a new file behind on
  // the board.
  ScanFixture missing;
  missing.Scan();
  EXPECT_EQ(missing.t.screen.RowTrimmed(1).substr(69), "No Msgs");
  EXPECT_FALSE(test::HostFileExists(missing.MessageFile()));
}

TEST(PostScan, OnlyThisSystemsCountedPostsOfYesterdayAreScored) {
  ScanFixture f;
  std::vector<test::MessageSpec> posts;
  auto add = [&](std::int32_t author, auto change) {
    test::MessageSpec m = Post(author, 800);
    change(m);
    posts.push_back(m);
  };
  // The origin node is compared as a leading number, not as text: "   1" and "1.0 via gate" both
  // equal node 1, while "2" and "1.5" do not. The date must match as text, so "Jan 1, 1996"
  // without the zero is rejected. Status 1 is rejected, yet status 2 counts.
  add(1, [](test::MessageSpec& m) { m.originNode = "   1"; });
  add(2, [](test::MessageSpec& m) { m.postStatus = 1; });
  add(3, [](test::MessageSpec& m) { m.originNode = "2"; });
  add(3, [](test::MessageSpec& m) { m.postDate = "Jan 02, 1996"; });
  add(3, [](test::MessageSpec& m) { m.postDate = "Jan 1, 1996"; });
  add(4, [](test::MessageSpec& m) { m.originNode = "1.0 via gate"; m.postStatus = 2; });
  add(5, [](test::MessageSpec& m) { m.originNode = "1.5"; });
  f.WriteMessages(posts);
  f.Scan();
  const std::int32_t expectedPosts[] = {0, 1, 0, 0, 1, 0};
  for (int u = 1; u <= kUsers; ++u) EXPECT_EQ(f.Entry(u).posts, expectedPosts[u]) << u;
  EXPECT_EQ(f.t.screen.RowTrimmed(1).substr(69), "% 100");
  EXPECT_EQ(f.Log().size(), 4u);  // post and award lines of users 1 and 4
}

TEST(PostScan, AwardIsTheWholePartOfLinesTimesTheAward) {
  struct Case {
    std::int32_t length;
    std::int32_t points;
    const char* lines;
  };
  // The line count is rounded to three places for the log while the points are cut: 159 / 80 =
  // 1.9875 shows as 1.988 but earns 1.
  const Case cases[] = {{79, 0, "0.988"}, {80, 1, "1.000"}, {159, 1, "1.988"}, {160, 2, "2.000"}, {1, 0, "0.013"}};
  ScanFixture f;
  std::vector<test::MessageSpec> posts;
  for (std::int32_t u = 1; u <= 5; ++u) posts.push_back(Post(u, cases[u - 1].length));
  f.WriteMessages(posts);
  f.Scan();
  const std::vector<std::string> log = f.Log();
  ASSERT_EQ(log.size(), 10u);
  for (int u = 1; u <= 5; ++u) {
    const Case& c = cases[u - 1];
    EXPECT_EQ(f.Entry(u).points, c.points) << c.length;
    EXPECT_EQ(f.Entry(u).posts, 1) << c.length;  // a 0-point post still counts
    EXPECT_EQ(f.Entry(u).totalBytes, c.length);
    EXPECT_EQ(f.Entry(u).userNumber, 0) << "the scan never writes userNumber";
    EXPECT_EQ(log[2 * (u - 1)], "User " + std::to_string(u) + " posted 'Subject'");
    EXPECT_EQ(log[2 * (u - 1) + 1], " - Awarded " + std::to_string(c.points) + " points for a " +
                                        std::to_string(c.length) + " byte post. (" + c.lines + " Lines)");
  }
}

TEST(PostScan, CapReducesOnlyAboveIt) {
  struct Case {
    std::int32_t cap;
    std::int32_t length;
    std::int32_t points;
    bool reduced;
    const char* award;
  };
  // Against a cap of 10, 800 bytes are worth exactly 10 and pass unchanged, while 880 bytes are
  // worth 11 and are reduced, with a third log line. A cap of 0 means no cap, so 8000 bytes keep
  // their 100.
  const Case cases[] = {
      {10, 800, 10, false, " - Awarded 10 points for a 800 byte post. (10.000 Lines)"},
      {10, 880, 10, true, " - Awarded 10 points for a 880 byte post. (11.000 Lines)"},
      {0, 8000, 100, false, " - Awarded 100 points for a 8000 byte post. (100.000 Lines)"},
  };
  for (const Case& c : cases) {
    ScanFixture f;
    f.t.state.settings.maxPointsPerPost = c.cap;
    f.WriteMessages({Post(1, c.length)});
    f.Scan();
    EXPECT_EQ(f.Entry(1).points, c.points) << c.length;
    const std::vector<std::string> log = f.Log();
    ASSERT_EQ(log.size(), c.reduced ? 3u : 2u) << c.length;
    EXPECT_EQ(log[1], c.award);
    if (c.reduced) {
      EXPECT_EQ(log[2], " - Post normally worth 11, but reduced to 10 at SysOp's Request.");
    }
  }
}

TEST(PostScan, WorkedExampleWithCapAndShortPostDock) {
  // 1000 bytes are 12.5 lines, which times 2 is 25, capped to 20. The fraction has to survive
  // until after the multiplication, since 12 whole lines would give 24. The dock takes back the
  // capped 20, not 25, which returns the user to 0; the post and its bytes still count.
  for (bool withMinimum : {false, true}) {
    ScanFixture f;
    RunState& s = f.t.state;
    s.settings.awardPer80Chars = 2;
    s.settings.maxPointsPerPost = 20;
    if (withMinimum) s.settings.minLengthOfPosts = 1200;
    test::MessageSpec m = Post(3, 1000);
    m.authorName = "Jane Doe";
    m.subject = "Long one   ";
    f.WriteMessages({m});
    f.Scan();
    std::vector<std::string> expected = {
        "Jane Doe posted 'Long one'",
        " - Awarded 20 points for a 1000 byte post. (12.500 Lines)",
        " - Post normally worth 25, but reduced to 20 at SysOp's Request.",
    };
    if (withMinimum) expected.push_back(" - Docked 20 for a post below minimum length of 1200 Bytes");
    EXPECT_EQ(f.Log(), expected);
    EXPECT_EQ(f.Entry(3).points, withMinimum ? 0 : 20);
    EXPECT_EQ(f.Entry(3).posts, 1);
    EXPECT_EQ(f.Entry(3).totalBytes, 1000);
    EXPECT_EQ(f.Flag(3, kTooShort), withMinimum ? -1 : 0);
    EXPECT_EQ(f.Flag(3, kLowAlp), 0);
  }
}

TEST(PostScan, DocksAtTheirBoundariesInBothUnits) {
  struct Case {
    bool lines;
    bool alpDock;  // else the short-post dock
    float minimum;
    std::int32_t length;
    bool docked;
  };
  // Both docks test for strictly less than the minimum, so a value equal to it passes. With a
  // single post the ALP is that post's own length, which lets the same figures serve both docks.
  const Case cases[] = {
      {false, false, 300, 299, true}, {false, false, 300, 300, false},
      {true, false, 2, 159, true},    {true, false, 2, 160, false},
      {false, true, 300, 299, true},  {false, true, 300, 300, false},
      {true, true, 2, 159, true},     {true, true, 2, 160, false},
      {false, true, 299.5f, 299, true},  // the ALP in bytes is a whole number
  };
  for (const Case& c : cases) {
    ScanFixture f;
    if (c.lines) f.UseLines();
    if (c.alpDock) {
      f.t.state.settings.minAvgLengthPerPost = c.minimum;
    } else {
      f.t.state.settings.minLengthOfPosts = c.minimum;
    }
    f.WriteMessages({Post(2, c.length)});
    f.Scan();
    const std::int32_t award = c.length / 80;
    EXPECT_EQ(f.Entry(2).points, c.docked ? 0 : award) << c.length << " " << c.minimum;
    EXPECT_EQ(f.Flag(2, kTooShort), !c.alpDock && c.docked ? -1 : 0);
    EXPECT_EQ(f.Flag(2, kLowAlp), c.alpDock && c.docked ? -1 : 0);
    const std::vector<std::string> log = f.Log();
    ASSERT_EQ(log.size(), c.docked ? 3u : 2u);
    if (c.docked && !c.alpDock) {
      EXPECT_EQ(log[2], " - Docked " + std::to_string(award) + " for a post below minimum length of " +
                            (c.lines ? "2 Lines" : "300 Bytes"));
    }
    if (c.docked && c.alpDock) {
      EXPECT_EQ(log[2], " - Docked " + std::to_string(award) + " points for an ALP below " +
                            (c.lines ? "2" : c.minimum == 300 ? "300" : "299.5"));
    }
  }
}

TEST(PostScan, ShortPostOfALowAlpAuthorIsDockedTwice) {
  ScanFixture f;
  f.t.state.settings.minLengthOfPosts = 300;
  f.t.state.settings.minAvgLengthPerPost = 300;
  f.WriteMessages({Post(4, 240)});
  f.Scan();
  // 240 bytes earn 3, and each dock takes back the full award: 3 - 3 - 3 = -3, so points may go
  // below zero. The short-post dock is logged first.
  EXPECT_EQ(f.Entry(4).points, -3);
  EXPECT_EQ(f.Flag(4, kTooShort), -1);
  EXPECT_EQ(f.Flag(4, kLowAlp), -1);
  EXPECT_EQ(f.Flag(3, kTooShort), 0);
  const std::vector<std::string> log = f.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], " - Docked 3 for a post below minimum length of 300 Bytes");
  EXPECT_EQ(log[3], " - Docked 3 points for an ALP below 300");
}

TEST(PostScan, AlpFollowsTheCarriedTotals) {
  for (bool lines : {false, true}) {
    ScanFixture f;
    if (lines) f.UseLines();
    f.WriteMessages({Post(1, 333), Post(1, 333), Post(1, 334)});
    f.Scan();
    EXPECT_EQ(f.Entry(1).posts, 3);
    EXPECT_EQ(f.Entry(1).totalBytes, 1000);
    // In bytes the average 333.33 is cut to 333. In lines the division by 80 works on the uncut
    // average, giving 4.1667; dividing 333 instead would give 4.1625. The comparison is exact, so
    // the order of the float conversions matters.
    const float expected = lines ? static_cast<float>(1000.0 / 3) / 80.0f : 333.0f;
    EXPECT_EQ(f.Entry(1).alp, expected);
    if (lines) {
      EXPECT_NEAR(f.Entry(1).alp, 4.166667f, 1e-6);
    }
  }
  // Totals carried from earlier runs take part in the low-ALP test.
  ScanFixture f;
  // The entry holds user number, points, posts, ALP and total bytes. With the new post, 900 + 1000
  // bytes over 9 + 1 posts give 190, below 200. Judged by this post alone the ALP would be 1000
  // and no dock would follow.
  f.t.state.scoreTable[1] = ScoreEntry{1, 50, 9, 100, 900};
  f.t.state.settings.minAvgLengthPerPost = 200;
  f.WriteMessages({Post(1, 1000)});
  f.Scan();
  EXPECT_EQ(f.Entry(1).alp, 190.0f);
  EXPECT_EQ(f.Entry(1).points, 50);  // 12 awarded, 12 docked
  EXPECT_EQ(f.Flag(1, kLowAlp), -1);
  EXPECT_EQ(f.Entry(1).userNumber, 1);
}

TEST(PostScan, AuthorNumberOutsideTheTable) {
  struct Case {
    std::int32_t author;
    int error;
  };
  // The number has to fit 16 bits before it is tried as an index, so 32768 and -32769 overflow,
  // while 32767 fits and fails as a subscript.
  const Case cases[] = {{-1, kSubscriptOutOfRange}, {0, kNoError},
                        {kUsers, kNoError},         {kUsers + 1, kSubscriptOutOfRange},
                        {32767, kSubscriptOutOfRange}, {32768, kOverflow},
                        {-32769, kOverflow}};
  for (const Case& c : cases) {
    ScanFixture f;
    f.WriteMessages({Post(c.author, 800)});
    int error = kNoError;
    try {
      f.Scan();
    } catch (const KudoError& e) {
      error = e.number;
      EXPECT_EQ(e.site, 50);
    }
    EXPECT_EQ(error, c.error) << c.author;
    if (c.error == kNoError) {
      EXPECT_EQ(f.Entry(c.author).points, 10);
    }
  }
}

// The award is worked out before the author's entry is looked up, so an
// overflowing award is reported even for an author outside the table.
TEST(PostScan, AwardOverflowComesBeforeTheAuthorCheck) {
  ScanFixture f;
  // 160 bytes are 2 lines, so the award would be 4,000,000,000, above the 32-bit limit of
  // 2,147,483,647. The post line is already in the log by then.
  f.t.state.settings.awardPer80Chars = 2000000000;
  f.WriteMessages({Post(kUsers + 1, 160)});
  try {
    f.Scan();
    ADD_FAILURE() << "no error";
  } catch (const KudoError& e) {
    EXPECT_EQ(e.number, kOverflow);
    EXPECT_EQ(e.site, 50);
  }
  EXPECT_EQ(f.Log(), (std::vector<std::string>{"User 6 posted 'Subject'"}));
}

// A score file whose posts were -1 leaves the count at 0 after one post:
// the ALP is then 0, as the score-file update gives it, not a division by
// zero.
TEST(PostScan, NoPostsLeftGiveAnAlpOfZero) {
  for (bool lines : {false, true}) {
    ScanFixture f;
    if (lines) f.UseLines();
    f.t.state.scoreTable[1] = ScoreEntry{1, 0, -1, 0, 0};
    f.t.state.settings.minAvgLengthPerPost = 1;
    f.WriteMessages({Post(1, 800)});
    f.Scan();
    EXPECT_EQ(f.Entry(1).posts, 0) << lines;
    EXPECT_EQ(f.Entry(1).totalBytes, 800) << lines;
    EXPECT_EQ(f.Entry(1).alp, 0.0f) << lines;
    EXPECT_EQ(f.Entry(1).points, 0) << lines;  // 10 awarded, 10 docked for the ALP
    EXPECT_EQ(f.Flag(1, kLowAlp), -1) << lines;
  }
}

TEST(PostScan, SumsLeavingThirtyTwoBitsOverflow) {
  struct Case {
    ScoreEntry start;
    std::int32_t length;
    std::int32_t award;
  };
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  // Each row brings one result past 2,147,483,647: points, total bytes, posts, then the award by
  // itself, 1000 lines times 10,000,000. The second row uses a 1-byte post, worth 0 points, so
  // that only the byte total can fail.
  const Case cases[] = {
      {{1, max, 0, 0, 0}, 80, 1},
      {{1, 0, 0, 0, max}, 1, 1},
      {{1, 0, max, 0, 0}, 80, 1},
      {{1, 0, 0, 0, 0}, 80 * 1000, 10000000},  // the award itself
  };
  for (const Case& c : cases) {
    ScanFixture f;
    f.t.state.scoreTable[1] = c.start;
    f.t.state.settings.awardPer80Chars = c.award;
    f.WriteMessages({Post(1, c.length)});
    try {
      f.Scan();
      ADD_FAILURE() << "no overflow";
    } catch (const KudoError& e) {
      EXPECT_EQ(e.number, kOverflow);
      EXPECT_EQ(e.site, 50);
    }
  }
}

TEST(PostScan, MessageFileFailuresAreSite50) {
  for (test::FileOp op : {test::FileOp::kOpen, test::FileOp::kLength, test::FileOp::kRead}) {
    ScanFixture f;
    f.WriteMessages({Post(1, 800)});
    test::FaultyFileSystem faulty(*f.t.files);
    Env env{f.t.screen, f.t.clock, faulty};
    RunState s(env);
    // Score table and flags are left out, since the fault strikes before any post is scored.
    s.host = f.t.state.host;
    s.settings = f.t.state.settings;
    s.databases = f.t.state.databases;
    faulty.FailAt(op, 1, kDeviceIoError);
    try {
      ScanDatabase(s, 1);
      ADD_FAILURE() << "no error";
    } catch (const KudoError& e) {
      EXPECT_EQ(e.number, kDeviceIoError);
      EXPECT_EQ(e.site, 50);
    }
    EXPECT_EQ(faulty.FailedName(), "MSGS\\GENERAL.DAT");
  }
}

// A file system whose one named file is cut to `keep` bytes once the scan
// has taken its length, as a host program may cut it meanwhile.
class CuttingFileSystem : public FileSystem {
 public:
  // The name is what the program opens, hostPath the same file on the real disk, which is resized
  // beneath the base file system. The base is held by reference and must outlive this object, as
  // this object must outlive the files it hands out.
  CuttingFileSystem(FileSystem& base, std::string name, std::string hostPath, std::uintmax_t keep)
      : base_(base), name_(std::move(name)), hostPath_(std::move(hostPath)), keep_(keep) {}
  FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override {
    const int error = base_.Open(name, mode, file);
    // Only a successful open is wrapped, since a failed one may give no file; other names pass
    // straight through.
    if (error == 0 && name == name_) *file = std::make_unique<Cut>(std::move(*file), *this);
    return error;
  }
  FileStatus Remove(std::string_view name) override { return base_.Remove(name); }
  FileStatus Rename(std::string_view from, std::string_view to) override { return base_.Rename(from, to); }

 private:
  class Cut : public File {
   public:
    Cut(std::unique_ptr<File> file, CuttingFileSystem& owner) : file_(std::move(file)), owner_(owner) {}
    FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
      return file_->ReadAt(offset, buf, n, got);
    }
    FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
      return file_->WriteAt(offset, data, n);
    }
    FileStatus Length(std::int64_t* length) override {
      // The length is taken before the cut, so the caller goes on with a size the file no longer
      // has.
      const int error = file_->Length(length);
      std::filesystem::resize_file(owner_.hostPath_, owner_.keep_);
      return error;
    }
    FileStatus Sync() override { return file_->Sync(); }
    FileStatus Close() override { return file_->Close(); }

   private:
    std::unique_ptr<File> file_;
    CuttingFileSystem& owner_;
  };

  FileSystem& base_;
  std::string name_;
  std::string hostPath_;
  std::uintmax_t keep_;
};

// The scan reads its headers in blocks into one buffer that serves every
// database: a post on either side of a block boundary counts once, and the
// headers a file no longer holds read as zeros, never as what an earlier
// block left in the buffer.
TEST(PostScan, BlocksAndDatabasesReadOnlyTheirOwnHeaders) {
  ScanFixture f;
  test::MessageSpec other = Post(1, 800);
  other.postDate = "Dec 31, 1995";
  // The filler is a day too old to score, so 1803 headers yield just four posts, and one lost or
  // read twice at the block boundary changes a count.
  std::vector<test::MessageSpec> general(1803, other);
  general[0] = Post(1, 800);
  general[1800] = Post(2, 800);  // the last header of the first block
  general[1801] = Post(3, 800);  // the first of the second
  general[1802] = Post(4, 800);
  f.WriteMessages(general);
  // OTHER holds three posts of user 5 when the scan takes its length, and
  // only the first, with part of the second, when it reads them.
  const std::string otherFile = f.t.dir.File("MSGS/OTHER.DAT");
  test::WriteHostFile(otherFile, test::EncodeMessageHeader(Post(5, 800)) +
                                     test::EncodeMessageHeader(Post(5, 800)) +
                                     test::EncodeMessageHeader(Post(5, 800)));
  const std::string record = test::EncodeDatabaseRecord({"OTHER", "Other", 'A'});
  f.t.state.databases.emplace_back();
  std::memcpy(f.t.state.databases[2].bytes.data(), record.data(), record.size());
  f.t.state.host.databaseCount = 2;

  // 682 bytes leave the first header whole and 100 bytes of the second. GENERAL's last block held
  // the posts of users 3 and 4; were any of that left behind the cut, it could be scored again and
  // push a count past 1.
  CuttingFileSystem cutting(*f.t.files, "MSGS\\OTHER.DAT", otherFile, 582 + 100);
  Env env{f.t.screen, f.t.clock, cutting};
  RunState s(env);
  s.host = f.t.state.host;
  s.settings = f.t.state.settings;
  s.databases = f.t.state.databases;
  s.scoreTable = f.t.state.scoreTable;
  s.penaltyFlags = f.t.state.penaltyFlags;
  // One run at a time holds the board's log.
  CloseAllChannels(f.t.state);
  WriteLog(s, "1");
  ScanDatabase(s, 1);
  ScanDatabase(s, 2);
  for (int u = 1; u <= kUsers; ++u) EXPECT_EQ(s.scoreTable[u].posts, 1) << u;
}

// The long date of yesterday is its own step: a month it cannot name is
// error 9 there, once a header is to be compared with it.
TEST(PostScan, YesterdayWithoutAMonthNameFailsInTheLongDate) {
  // One byte is less than a header, so the bad month is never looked at and the scan ends
  // normally; 582 bytes bring the first comparison and the error. Its site is 100, not the 50 seen
  // for failures in the scan itself.
  for (std::size_t bytes : {std::size_t{1}, std::size_t{582}}) {
    ScanFixture f;
    f.t.state.settings.yesterdaysDate = "13-01-1996";
    test::WriteHostFile(f.MessageFile(), std::string(bytes, '\0'));
    try {
      f.Scan();
      EXPECT_EQ(bytes, 1u) << "no header, nothing to compare";
    } catch (const KudoError& e) {
      EXPECT_EQ(bytes, 582u);
      EXPECT_EQ(e.number, kSubscriptOutOfRange);
      EXPECT_EQ(e.site, 100);
    }
  }
}

// Forwards to a screen and counts the progress numbers printed.
class CountingConsole : public ScreenModel {
 public:
  void PrintNumber(std::string_view numberText) override {
    ++numbers;
    ScreenModel::PrintNumber(numberText);
  }
  int numbers = 0;
};

TEST(PostScan, ProgressIsPrintedOnlyWhenThePercentageChanges) {
  test::TestEnv t;
  CountingConsole console;
  Env env{console, t.clock, *t.files};
  RunState s(env);
  s.host.messagePath = "MSGS\\";
  s.settings.yesterdaysDate = "01-01-1996";
  s.databases.assign(2, DatabaseEntry{});
  // Only the name is filled in, with a blank behind it that is dropped when the file name is
  // built, as GENERAL.DAT is found.
  std::memcpy(s.databases[1].bytes.data(), "GENERAL ", 8);
  test::WriteHostFile(t.dir.File("MSGS/GENERAL.DAT"), std::string(1000 * 582, '\0'));
  ScanDatabase(s, 1);
  // 1000 headers make ten to each percent, so printing a number for every header would come to
  // about a thousand.
  EXPECT_EQ(console.numbers, 101);  // 0 to 100
  EXPECT_EQ(console.RowTrimmed(1).substr(69), "% 100");
  EXPECT_EQ(console.CursorColumn(), 76);
}

TEST(PostScan, SetPenaltyFlagKnowsTwoKinds) {
  test::TestEnv t;
  t.state.penaltyFlags.assign(3, {0, 0, 0});
  t.state.currentHeader.authorNumber = 2;
  // The row comes from the author of the current header, here 2, and the kind picks the column: 1
  // for TOOSHORT, 2 for LOWALP. Kinds are matched in exact case, and an unknown one changes
  // nothing. Setting one flag to -1 leaves the other as it was.
  SetPenaltyFlag(t.state, "LOWALP");
  SetPenaltyFlag(t.state, "tooshort");
  SetPenaltyFlag(t.state, "OTHER");
  EXPECT_EQ(t.state.penaltyFlags[2], (std::array<std::int16_t, 3>{0, 0, -1}));
  SetPenaltyFlag(t.state, "TOOSHORT");
  EXPECT_EQ(t.state.penaltyFlags[2], (std::array<std::int16_t, 3>{0, -1, -1}));
  EXPECT_EQ(t.state.penaltyFlags[1], (std::array<std::int16_t, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace kudo
