/*
 * Checks what LoadHostConfiguration leaves in a RunState after reading a board's files from a
 * fresh folder. A test describes a Board, has it written out, runs the load once, then inspects
 * the host settings, the group and database tables, the open channels and the log. Errors arrive
 * as KudoError values whose number tells the kind of failure and whose site tells where in the
 * load it arose. The order of files matters: the paths from SYSPATHS.CFG decide where USERFILE.DAT
 * and NET.1 are looked for, so a failure in one file keeps the later ones from being reached.
 */
#include "config/host_configuration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/database_records.h"
#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "platform/files/host_file_system.h"
#include "support/board_fixture.h"
#include "support/test_env.h"

namespace kudo {
namespace {

using test::Board;

// Loads the host configuration of `board` written into a fresh folder.
struct Loaded {
  explicit Loaded(const Board& board) {
    test::WriteBoard(board, t.dir.path());
    WriteLog(t.state, "1");
  }
  // Runs the load; returns the error it raised, or nullopt.
  std::optional<KudoError> Load() {
    // Only KudoError becomes a return value. An exception of another type escapes and fails the
    // test.
    try {
      LoadHostConfiguration(t.state);
    } catch (const KudoError& error) {
      return error;
    }
    return std::nullopt;
  }
  // Owns both the folder and the run state, so a Loaded must outlive the references a test takes
  // into l.t.state.
  test::TestEnv t;
};

TEST(HostConfiguration, ReadsEveryFileInOrder) {
  Board board;
  board.systemName = "The Board";
  board.dataPathField = "data";
  board.messagePathField = "msgs\\sub";
  board.groups = {{'M', 'A', "Main Group"}, {'F', 'b', std::string(50, 'x')}};
  board.databases = {{"GENERAL", "General Talk", 'A'}, {"FILES", "Files", 'b'}};
  board.users = {{}, {}, {}};
  // "NODE" and five blanks fill nine characters, which puts the 7 at the tenth, where the number
  // starts.
  board.net1FirstLine = "NODE     7";
  Loaded l(board);
  ASSERT_EQ(l.Load(), std::nullopt);

  const HostConfiguration& host = l.t.state.host;
  // The name keeps its full stored width: 9 characters and 31 blanks make 40.
  EXPECT_EQ(host.systemName, "The Board" + std::string(31, ' '));
  EXPECT_EQ(host.dataPath, "DATA\\");
  EXPECT_EQ(host.messagePath, "MSGS\\SUB\\");
  EXPECT_EQ(host.userCount, 3);
  EXPECT_EQ(host.localNodeNumber, 7);
  EXPECT_EQ(host.groupCount, 2);
  EXPECT_EQ(host.databaseCount, 2);

  RunState& state = l.t.state;
  // Two groups give three elements because entries are numbered from 1 and element 0 is extra. The
  // databases table below is laid out the same way.
  ASSERT_EQ(state.groups.size(), 3u);
  EXPECT_EQ(GroupAt(state, 1).type, 'M');
  EXPECT_EQ(GroupAt(state, 1).letter, 'A');
  EXPECT_EQ(GroupAt(state, 1).name, "Main Group" + std::string(40, ' '));
  EXPECT_EQ(GroupAt(state, 2).letter, 'b');
  EXPECT_EQ(GroupAt(state, 2).name, std::string(50, 'x'));
  ASSERT_EQ(state.databases.size(), 3u);
  // The board's vector counts from 0 and DatabaseAt from 1, so databases[1] is entry 2. All 131
  // bytes are compared, which also covers bytes that no accessor returns.
  const std::string record = test::EncodeDatabaseRecord(board.databases[1]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(DatabaseAt(state, 2).bytes.data()), 131),
            record);
  // Text fields come back padded: 8 characters for the name, 12 + 20 = 32 for the description.
  EXPECT_EQ(DatabaseAt(state, 1).Name(), "GENERAL ");
  EXPECT_EQ(DatabaseAt(state, 1).Description(), "General Talk" + std::string(20, ' '));
  EXPECT_EQ(DatabaseAt(state, 1).GroupLetter(), 'A');

  // Only the user file stays open.
  EXPECT_EQ(state.channels.one, nullptr);
  EXPECT_NE(state.channels.userFile, nullptr);
  // A successful load leaves no site set behind it.
  EXPECT_EQ(state.site, 0);

  // The exact sequence is checked, so adding, dropping or reordering a log line in the load breaks
  // this test. Each table is dimensioned right after the file that gives its size is accessed.
  EXPECT_EQ(test::LogTexts(l.t),
            (std::vector<std::string>{"Accessing MAIN.CFG", "Accessing DBGROUP.CFG",
                                      " - Dimensioning DBGroup Array", "Accessing DATABASE.CFG",
                                      " - Dimensioning Database Configuration Array",
                                      "Accessing SYSPATHS.CFG", "Accessing USERFILE.DAT",
                                      "Accessing NET.1"}));
}

TEST(HostConfiguration, EntriesBeyondTheTablesAreSubscriptErrors) {
  Loaded l(Board{});
  ASSERT_EQ(l.Load(), std::nullopt);
  RunState& state = l.t.state;
  // The lookups have no site of their own; the error carries whichever site is in force, here 40.
  SiteScope scope(state, 40);
  // Relies on the default board holding fewer than two groups and two databases, so that 2 lies
  // past the end. 0 must fail too, although element 0 exists in the vectors.
  for (std::int32_t k : {0, 2, -1}) {
    try {
      GroupAt(state, k);
      ADD_FAILURE() << "group " << k;
    } catch (const KudoError& error) {
      EXPECT_EQ(error.number, 9);
      EXPECT_EQ(error.site, 40);
    }
    EXPECT_THROW(DatabaseAt(state, k), KudoError) << k;
  }
}

TEST(HostConfiguration, CountsWholeRecordsOnly) {
  struct Case {
    std::string file;
    std::size_t length;
    // A pointer to member lets one loop check three different counters.
    std::int32_t HostConfiguration::*count;
    std::int32_t expected;
  };
  // The count is the length divided by the record size, rounded down: 300 / 128 gives 2 with 44
  // bytes left over, and 261 is one byte short of two 131-byte records, so it gives 1. An
  // incomplete tail is ignored without an error.
  const std::vector<Case> cases = {
      {"DBGROUP.CFG", 0, &HostConfiguration::groupCount, 0},
      {"DBGROUP.CFG", 127, &HostConfiguration::groupCount, 0},
      {"DBGROUP.CFG", 300, &HostConfiguration::groupCount, 2},
      {"DATABASE.CFG", 261, &HostConfiguration::databaseCount, 1},
      {"DATABASE.CFG", 262, &HostConfiguration::databaseCount, 2},
      {"DATA/USERFILE.DAT", 1048 * 3 + 100, &HostConfiguration::userCount, 3},
      {"DATA/USERFILE.DAT", 1047, &HostConfiguration::userCount, 0},
  };
  for (const Case& c : cases) {
    Board board;
    board.truncations = {{c.file, c.length}};
    Loaded l(board);
    ASSERT_EQ(l.Load(), std::nullopt) << c.file << " " << c.length;
    // Member access binds tighter than ".*", so this reads the counter that c.count selects within
    // host.
    EXPECT_EQ(l.t.state.host.*c.count, c.expected) << c.file << " " << c.length;
  }
}

TEST(HostConfiguration, FormsPathsFromTheFieldsAsWritten) {
  const std::string nuls(3, '\0');
  struct Case {
    std::string field;
    std::string path;
  };
  // The stored field loses its trailing blanks, is put in upper case and then gets a "\". An empty
  // field therefore yields a lone "\", and a field of 40 characters yields a path of 41.
  const std::vector<Case> cases = {
      {"msgs", "MSGS\\"},
      {"  Msgs Here", "  MSGS HERE\\"},     // leading and inner blanks stay
      {"C:\\Bbs\\Msgs\\", "C:\\BBS\\MSGS\\\\"},  // a "\" is appended whatever the field ends in
      {"msgs" + nuls, "MSGS" + nuls + "\\"},  // only blanks are trimmed
      {"", "\\"},
      {std::string(40, 'q'), std::string(40, 'Q') + "\\"},
      {"\x84msgs", "\x84MSGS\\"},  // only a to z change case
  };
  for (const Case& c : cases) {
    Board board;
    board.messagePathField = c.field;
    Loaded l(board);
    ASSERT_EQ(l.Load(), std::nullopt) << c.field;
    EXPECT_EQ(l.t.state.host.messagePath, c.path);
  }
}

TEST(HostConfiguration, ShortMainAndSysPathsReadAsBlanksBeyondTheirEnd) {
  Board board;
  // The data path starts at offset 80, after the NULs. The message path lies wholly beyond the end
  // of the file, so it reads as blanks, which trim away and leave just "\" below. NULs would have
  // stayed in the path.
  board.rawFiles = {{"MAIN.CFG", "Tiny"},
                    {"SYSPATHS.CFG", std::string(80, '\0') + "data"}};
  Loaded l(board);
  ASSERT_EQ(l.Load(), std::nullopt);
  EXPECT_EQ(l.t.state.host.systemName, "Tiny" + std::string(36, ' '));
  EXPECT_EQ(l.t.state.host.dataPath, "DATA\\");
  EXPECT_EQ(l.t.state.host.messagePath, "\\");
  // The host's files are only read.
  EXPECT_EQ(test::ReadHostFile(l.t.dir.File("MAIN.CFG")), "Tiny");
}

// A missing SYSPATHS.CFG reads as empty, and is not made: it names the
// root of the current drive for both folders, here the board folder,
// mapped as C:.
TEST(HostConfiguration, MissingSysPathsGivesTheRootPaths) {
  test::TempDir dir;
  Board board;
  board.missingFiles = {"SYSPATHS.CFG"};
  // Both files go straight into the board folder instead of DATA, because that is where the path
  // "\" leads. The user file holds two whole records.
  board.rawFiles = {{"USERFILE.DAT", std::string(2 * 1048, '\0')}, {"NET.1", "NODE     5\r\n"}};
  test::WriteBoard(board, dir.path());
  DriveMap drives;
  // Drives are indexed from A, so C is element 2.
  drives['C' - 'A'] = dir.path();
  std::unique_ptr<FileSystem> files = MakeHostFileSystem(dir.path(), drives);
  ScreenModel screen;
  test::FakeClock clock;
  Env env{screen, clock, *files};
  RunState state(env);
  WriteLog(state, "1");
  LoadHostConfiguration(state);
  EXPECT_EQ(state.host.dataPath, "\\");
  EXPECT_EQ(state.host.messagePath, "\\");
  EXPECT_EQ(state.host.userCount, 2);
  EXPECT_EQ(state.host.localNodeNumber, 5);
  EXPECT_FALSE(test::HostFileExists(dir.File("SYSPATHS.CFG")));
  // The load leaves the user file open. It is closed here, before the file system and the
  // temporary folder are destroyed.
  CloseAllChannels(state);
}

TEST(HostConfiguration, MissingBinaryFilesReadAsEmptyAndAreNotCreated) {
  Board board;
  board.missingFiles = {"DBGROUP.CFG", "DATABASE.CFG", "DATA/USERFILE.DAT"};
  Loaded l(board);
  ASSERT_EQ(l.Load(), std::nullopt);
  const HostConfiguration& host = l.t.state.host;
  EXPECT_EQ(host.groupCount, 0);
  EXPECT_EQ(host.databaseCount, 0);
  EXPECT_EQ(host.userCount, 0);
  // Only the extra element 0 remains, so entry 1 is already out of range.
  EXPECT_EQ(l.t.state.groups.size(), 1u);
  EXPECT_EQ(l.t.state.databases.size(), 1u);
  for (const char* file : {"DBGROUP.CFG", "DATABASE.CFG", "DATA/USERFILE.DAT"}) {
    EXPECT_FALSE(test::HostFileExists(l.t.dir.File(file))) << file;
  }
}

TEST(HostConfiguration, TableLimits) {
  struct Case {
    std::string file;
    std::size_t records;
    int recordSize;
    std::optional<int> failingSite;
  };
  // The largest tables that load have 1169 groups and 499 databases. One record more raises error
  // 9, the number a bad subscript gives, at site 20 or 30 depending on the table.
  const std::vector<Case> cases = {
      {"DBGROUP.CFG", 1169, 128, std::nullopt},
      {"DBGROUP.CFG", 1170, 128, 20},
      {"DATABASE.CFG", 499, 131, std::nullopt},
      {"DATABASE.CFG", 500, 131, 30},
  };
  for (const Case& c : cases) {
    Board board;
    // Whole records filled with a single letter are enough, as only their number matters here.
    board.rawFiles = {{c.file, std::string(c.records * static_cast<std::size_t>(c.recordSize), 'M')}};
    Loaded l(board);
    const std::optional<KudoError> error = l.Load();
    if (!c.failingSite) {
      ASSERT_EQ(error, std::nullopt) << c.file << " " << c.records;
      const std::int32_t count =
          c.file == "DBGROUP.CFG" ? l.t.state.host.groupCount : l.t.state.host.databaseCount;
      EXPECT_EQ(count, static_cast<std::int32_t>(c.records));
      continue;
    }
    ASSERT_NE(error, std::nullopt) << c.file << " " << c.records;
    EXPECT_EQ(error->number, 9);
    EXPECT_EQ(error->site, *c.failingSite);
  }
}

TEST(HostConfiguration, EachFileFailsAtItsOwnSite) {
  struct Case {
    std::string what;
    Board board;
    int number;
    int site;
  };
  std::vector<Case> cases;
  {
    Board b;
    b.missingFiles = {"MAIN.CFG"};
    cases.push_back({"missing MAIN.CFG", b, 53, 5});
  }
  {
    Board b;
    // A missing folder is an error, whereas a missing USERFILE.DAT in a folder that exists just
    // counts as no users.
    b.rawFiles = {{"SYSPATHS.CFG", test::EncodeSysPathsCfg("NOWHERE", "MSGS")}};
    cases.push_back({"data folder that does not exist", b, 76, 70});
  }
  {
    Board b;
    b.missingFiles = {"DATA/NET.1"};
    cases.push_back({"missing NET.1", b, 53, 80});
  }
  {
    Board b;
    // An existing but empty file fails on reading its first line, with 62, and not with the 53 of
    // a missing file.
    b.rawFiles = {{"DATA/NET.1", ""}};
    cases.push_back({"empty NET.1", b, 62, 80});
  }
  {
    Board b;
    // One more than INT32_MAX, so the number overflows instead of wrapping to a negative node.
    b.net1FirstLine = "NODE     2147483648";
    cases.push_back({"node number beyond 32 bits", b, 6, 80});
  }
  for (const Case& c : cases) {
    Loaded l(c.board);
    const std::optional<KudoError> error = l.Load();
    ASSERT_NE(error, std::nullopt) << c.what;
    EXPECT_EQ(error->number, c.number) << c.what;
    EXPECT_EQ(error->site, c.site) << c.what;
  }
}

TEST(HostConfiguration, MissingMainCfgTouchesNoOtherFile) {
  Board board;
  board.missingFiles = {"MAIN.CFG", "DBGROUP.CFG"};
  Loaded l(board);
  ASSERT_NE(l.Load(), std::nullopt);
  EXPECT_FALSE(test::HostFileExists(l.t.dir.File("MAIN.CFG")));
  EXPECT_FALSE(test::HostFileExists(l.t.dir.File("DBGROUP.CFG")));
  // A single log line shows that the load stopped at the first failure, before it came to
  // DBGROUP.CFG.
  EXPECT_EQ(test::LogTexts(l.t), std::vector<std::string>{"Accessing MAIN.CFG"});
}

TEST(HostConfiguration, NodeNumberFromTheTenthCharacter) {
  struct Case {
    std::string line;
    std::int32_t node;
  };
  // The first nine characters are skipped whatever they are, and a line with nothing after them
  // gives 0. Parsing skips blanks, takes a sign, fraction or exponent, and stops at the first
  // character that does not fit, so "  -7 x" gives -7. Halves round to the even neighbour: 2.5
  // becomes 2 and 3.5 becomes 4.
  const std::vector<Case> cases = {
      {"NODE     1", 1},       {"123456789", 0},      {"NODE", 0},
      {"12345678942", 42},     {"XXXXXXXXX  -7 x", -7}, {"XXXXXXXXX2.5", 2},
      {"XXXXXXXXX3.5", 4},     {"XXXXXXXXX1E3", 1000}, {"XXXXXXXXXabc", 0},
      {"XXXXXXXXX-2147483648", INT32_MIN},
  };
  for (const Case& c : cases) {
    Board board;
    board.net1FirstLine = c.line;
    Loaded l(board);
    ASSERT_EQ(l.Load(), std::nullopt) << c.line;
    EXPECT_EQ(l.t.state.host.localNodeNumber, c.node) << c.line;
  }
}

}  // namespace
}  // namespace kudo
