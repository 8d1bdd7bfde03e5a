/*
 * Checks SelectDatabase, which compares the letter of one database with the message groups and
 * announces the database on screen and in the log when they match. SetTables fills the tables of a
 * RunState directly, without reading board files, and must come before the selection. Between
 * calls the state keeps the letter of the last heading, which decides whether the next call prints
 * one, so the order of calls matters. The tests that read log lines call WriteLog first; the
 * failure test opens its log by hand.
 */
#include "scoring/database_selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "run/failure_recording_file_system.h"
#include "support/board_fixture.h"
#include "support/faulty_file_system.h"
#include "support/test_env.h"

namespace kudo {
namespace {

// Entry 0 of both tables is a filler, so that database n stands at index n, counted from 1 as
// SelectDatabase takes it. The counts leave the filler out: two databases give a table of three
// entries and a count of 2.
void SetTables(RunState& state, const std::vector<test::GroupSpec>& groups,
               const std::vector<test::DatabaseSpec>& databases) {
  state.groups.assign(1, GroupEntry{});
  for (const test::GroupSpec& g : groups) {
    const std::string record = test::EncodeGroupRecord(g);
    GroupEntry entry;
    // A group record holds the type in byte 0, the letter in byte 1 and the name in the 50 bytes
    // from offset 2.
    entry.type = record[0];
    entry.letter = record[1];
    entry.name = record.substr(2, 50);
    state.groups.push_back(entry);
  }
  state.databases.assign(1, DatabaseEntry{});
  for (const test::DatabaseSpec& d : databases) {
    const std::string record = test::EncodeDatabaseRecord(d);
    DatabaseEntry entry;
    std::memcpy(entry.bytes.data(), record.data(), record.size());
    state.databases.push_back(entry);
  }
  state.host.groupCount = static_cast<std::int32_t>(groups.size());
  state.host.databaseCount = static_cast<std::int32_t>(databases.size());
}

// The run log's lines after its six header lines, without line ends.
std::vector<std::string> LogLines(test::TestEnv& t) {
  std::istringstream in(test::ReadLog(t));
  std::vector<std::string> lines;
  std::string line;
  for (int i = 0; std::getline(in, line); ++i) {
    // getline splits at the \n only, so the \r of the line end is still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (i >= 6) lines.push_back(line);
  }
  return lines;
}

// The result is the value SelectDatabase returns: -1 when the database is eligible, 0 when it is
// not.
struct EligibilityCase {
  const char* what;
  std::vector<test::GroupSpec> groups;
  char databaseLetter;
  std::int16_t result;
};

TEST(DatabaseSelection, EligibleOnlyUnderAMessageGroupOfTheSameLetter) {
  const EligibilityCase cases[] = {
      {"no groups", {}, 'A', 0},
      {"letter matches no group", {{'M', 'B', "Other"}}, 'A', 0},
      {"group of another type", {{'F', 'A', "Files"}}, 'A', 0},
      {"lower-case letter is another group", {{'M', 'a', "Lower"}}, 'A', 0},
      {"message group", {{'M', 'A', "General"}}, 'A', -1},
      {"match after other entries", {{'F', 'A', "Files"}, {'M', 'B', "B"}, {'M', 'A', "General"}}, 'A', -1},
  };
  for (const EligibilityCase& c : cases) {
    test::TestEnv t;
    WriteLog(t.state, "1");
    SetTables(t.state, c.groups, {{"GENERAL", "General Discussion", c.databaseLetter}});
    // Set to a known value to show that the call leaves the site as it found it, whether or not
    // the database matches.
    t.state.site = 7;
    EXPECT_EQ(SelectDatabase(t.state, 1), c.result) << c.what;
    EXPECT_EQ(t.state.site, 7) << c.what;
    // A database that is not eligible leaves no trace. Were the heading letter changed here, the
    // next eligible database of that letter would lose its heading.
    if (c.result == 0) {
      EXPECT_EQ(t.screen.RowTrimmed(1), "") << c.what;
      EXPECT_TRUE(LogLines(t).empty()) << c.what;
      EXPECT_EQ(t.state.day.lastHeadingLetter, "") << c.what;
    }
  }
}

TEST(DatabaseSelection, HeadingStatusLineAndLogLines) {
  test::TestEnv t;
  WriteLog(t.state, "1");
  SetTables(t.state, {{'M', 'A', "Programming"}},
            {{"GENERAL", "General Discussion", 'A'}, {"PROGRAMS", "Code", 'A'}});
  ASSERT_EQ(SelectDatabase(t.state, 1), -1);

  // An 11-character name gets 67 dashes; the heading fills the row.
  EXPECT_EQ(t.screen.Row(1), "Programming " + std::string(67, '-') + ">");
  // The 11 letters of the name are in colour 10; from the blank in column 12 on, the dashes and
  // the > are in colour 2.
  EXPECT_EQ(t.screen.ColourAt(1, 1), 10);
  EXPECT_EQ(t.screen.ColourAt(1, 11), 10);
  EXPECT_EQ(t.screen.ColourAt(1, 12), 2);
  EXPECT_EQ(t.screen.ColourAt(1, 80), 2);
  // A 7-character name gets one filling blank; the text is padded to 80.
  EXPECT_EQ(t.screen.Row(2), " GENERAL  - General Discussion" + std::string(50, ' '));
  EXPECT_EQ(t.screen.ColourAt(2, 2), 15);
  EXPECT_EQ(t.screen.ColourAt(2, 80), 15);
  // The full row does not push the cursor to the next one: it rests on column 80, and the next
  // announcement still begins in row 3.
  EXPECT_EQ(t.screen.CursorRow(), 2);
  EXPECT_EQ(t.screen.CursorColumn(), 80);
  EXPECT_EQ(t.screen.Colour(), 7);
  EXPECT_EQ(t.state.day.lastHeadingLetter, "A");

  // Same group again: no heading; an 8-character name gets no filling blank.
  ASSERT_EQ(SelectDatabase(t.state, 2), -1);
  EXPECT_EQ(t.screen.Row(3), " PROGRAMS - Code" + std::string(64, ' '));
  // Each announcement logs two lines, a blank one and the database's title; the group heading is
  // not logged. The dashes fill the title line to 79 characters: 9 for the time, 18 for the title,
  // a blank, 50 dashes and the >.
  EXPECT_EQ(LogLines(t), (std::vector<std::string>{
                             "12:34:56 ",
                             "12:34:56 General Discussion " + std::string(50, '-') + ">",
                             "12:34:56 ",
                             "12:34:56 Code " + std::string(64, '-') + ">",
                         }));
}

// The search goes on after a match, so two entries with letter A announce the database twice. The
// heading appears once, with the first entry's name, because that entry has already set the last
// heading letter.
TEST(DatabaseSelection, DuplicateGroupLetterAnnouncesOncePerEntry) {
  test::TestEnv t;
  WriteLog(t.state, "1");
  SetTables(t.state, {{'M', 'A', "First"}, {'M', 'A', "Second"}}, {{"GENERAL", "Talk", 'A'}});
  ASSERT_EQ(SelectDatabase(t.state, 1), -1);
  EXPECT_EQ(t.screen.RowTrimmed(1), "First " + std::string(73, '-') + ">");
  EXPECT_EQ(t.screen.RowTrimmed(2), " GENERAL  - Talk");
  EXPECT_EQ(t.screen.RowTrimmed(3), " GENERAL  - Talk");
  EXPECT_EQ(t.screen.RowTrimmed(4), "");
  EXPECT_EQ(LogLines(t).size(), 4u);
}

// Only the last letter is remembered, not the letters seen so far: the order A, A, B, A gives
// three headings, Alpha's twice, and with the four status lines fills seven rows.
TEST(DatabaseSelection, HeadingAgainWheneverTheGroupChanges) {
  test::TestEnv t;
  WriteLog(t.state, "1");
  SetTables(t.state, {{'M', 'A', "Alpha"}, {'M', 'B', "Beta"}},
            {{"ONE", "One", 'A'}, {"TWO", "Two", 'A'}, {"THREE", "Three", 'B'}, {"FOUR", "Four", 'A'}});
  for (std::int32_t n = 1; n <= 4; ++n) ASSERT_EQ(SelectDatabase(t.state, n), -1);
  const std::vector<std::string> expected = {
      "Alpha " + std::string(73, '-') + ">",
      " ONE      - One",
      " TWO      - Two",
      "Beta " + std::string(74, '-') + ">",
      " THREE    - Three",
      "Alpha " + std::string(73, '-') + ">",
      " FOUR     - Four",
  };
  for (int row = 1; row <= 7; ++row) EXPECT_EQ(t.screen.RowTrimmed(row), expected[row - 1]) << row;
}

TEST(DatabaseSelection, UnexpectedFailureShowsItsTextAndEndsTheRun) {
  test::TestEnv t;
  test::FaultyFileSystem faulty(*t.files);
  test::CapturedErrors errors;
  Env env{t.screen, t.clock, faulty, &errors};
  // A state of its own, since the one in t is not tied to the faulty file system or the captured
  // errors.
  RunState state(env);
  // A log that writes every line at once, so that the first log line fails.
  ASSERT_EQ(faulty.Open("KUDO.LOG", OpenMode::kOutput, &state.channels.log), 0);
  state.channels.logWriter = std::make_unique<TextWriter>(*state.channels.log);
  SetTables(state, {{'M', 'A', "General"}}, {{"GENERAL", "Talk", 'A'}});
  faulty.FailAt(test::FileOp::kWrite, 1, kDiskFull);
  try {
    SelectDatabase(state, 1);
    // Reached only if SelectDatabase returns; the failure must leave it as a RunStop.
    FAIL() << "the selection went on";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.exitStatus, 1);
  }
  EXPECT_TRUE(faulty.Fired());
  // The plain standard text, without the report's prefix or file line.
  EXPECT_EQ(t.screen.RowTrimmed(3), "Disk full");
  // The heading and the status line took rows 1 and 2 before the log was written, so the text
  // stands in row 3 and nothing follows it.
  EXPECT_EQ(t.screen.RowTrimmed(4), "");
  EXPECT_EQ(t.screen.CursorRow(), 4);
  // The cause goes to standard error (the log itself is what failed).
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0].rfind("kudo: Error 61: Disk full accessing KUDO.LOG: ", 0), 0u) << errors.lines[0];
  // The first KUDO.LOG begins at offset 36; searching from 40 demands a second one, in the cause.
  EXPECT_NE(errors.lines[0].find("KUDO.LOG", 40), std::string::npos) << errors.lines[0];
}

}  // namespace
}  // namespace kudo
