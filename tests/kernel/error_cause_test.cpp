#include "kernel/error_cause.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "platform/files/os_error.h"
#include "run/failure_recording_file_system.h"
#include "support/test_env.h"

namespace kudo {
namespace {

TEST(ErrorCause, NamesTheNumberTheTextTheSiteAndTheDetail) {
  test::TestEnv t;
  t.state.host.dataPath = "C:\\BBS\\DATA\\";
  FileFailure failure{kPathNotFound, "open", "BULLETIN\\KUDO.BBS", "/srv/bbs/BULLETIN/KUDO.BBS", ENOENT, ""};
  struct Case {
    KudoError error;
    std::string line;
  };
  const Case cases[] = {
      {{kPathNotFound, 100, {}, failure},
       "Error 76: Path not found accessing KUDO.LOG: cannot open BULLETIN\\KUDO.BBS "
       "(/srv/bbs/BULLETIN/KUDO.BBS): " + OsErrorText(ENOENT)},
      {{kInputPastEndOfFile, 90, "KUDO.CFG has 11 lines; 12 are needed"},
       "Error 62: Input past end of file accessing KUDO.CFG: KUDO.CFG has 11 lines; 12 are needed"},
      {{kFileNotFound, 80}, "Error 53: File not found accessing C:\\BBS\\DATA\\NET.1"},
      {{kFileNotFound, 5}, "Error 53: File not found accessing MAIN.CFG"},
      {{kOverflow, 50}, "Error 6: Overflow accessing Dynamic User Array - Line 50"},
      {{kSubscriptOutOfRange, 0, "DATA\\USERFILE.DAT holds 3,276 users; at most 3,275 fit"},
       "Error 9: Subscript out of range accessing Unknown - Line 0: DATA\\USERFILE.DAT holds 3,276 users; "
       "at most 3,275 fit"},
      {{99, 110}, "Error 99: Unprintable error accessing Unknown - Line 110"},
      // A failure whose cause the file layer did not record: the whole
      // line, with no text of the operating system.
      {{kDeviceIoError, 100, {}, FileFailure{kDeviceIoError, "write", "BULLETIN.TXT$", "/srv/bbs/BULLETIN.TXT$", 0, ""}},
       "Error 57: Device I/O error accessing KUDO.LOG: cannot write BULLETIN.TXT$ (/srv/bbs/BULLETIN.TXT$)"},
      {{kDeviceIoError, 100}, "Error 57: Device I/O error accessing KUDO.LOG"},
  };
  for (const Case& c : cases) {
    const ErrorCause cause = DescribeError(t.state, c.error);
    EXPECT_EQ(cause.cp437, c.line);
    EXPECT_EQ(cause.utf8, c.line);
  }
  // A failure without an operation or errno says what it knows.
  FileFailure refused{kPathFileAccessError, "", "DATA\\KUDO.DAT", "", 0, "a link to outside the board"};
  EXPECT_EQ(DescribeError(t.state, KudoError{kPathFileAccessError, 90, {}, refused}).cp437,
            "Error 75: Path/File access error accessing KUDO.CFG: DATA\\KUDO.DAT: a link to outside the board");
}

// The board's names are code page 437, host paths and system texts UTF-8:
// each line gets them in its own encoding.
TEST(ErrorCause, EachPlaceGetsItsOwnEncoding) {
  test::TestEnv t;
  t.state.host.dataPath = "D\x81TEN\\";  // 0x81 is ü in code page 437
  FileFailure failure{kFileNotFound, "open", "D\x81TEN\\NET.1", "/srv/d\xC3\xBCten/NET.1", ENOENT, ""};
  const ErrorCause cause = DescribeError(t.state, KudoError{kFileNotFound, 80, {}, failure});
  EXPECT_EQ(cause.cp437,
            "Error 53: File not found accessing D\x81TEN\\NET.1: cannot open D\x81TEN\\NET.1 "
            "(/srv/d\x81ten/NET.1): " + OsErrorText(ENOENT));
  EXPECT_EQ(cause.utf8,
            "Error 53: File not found accessing D\xC3\xBCTEN\\NET.1: cannot open D\xC3\xBCTEN\\NET.1 "
            "(/srv/d\xC3\xBCten/NET.1): " + OsErrorText(ENOENT));
  // A host path that is not UTF-8 is shown as code page 437; a character
  // code page 437 lacks is a question mark in the log.
  failure.hostPath = "/srv/\x81-\xE2\x82\xAC";
  const ErrorCause odd = DescribeError(t.state, KudoError{kFileNotFound, 80, {}, failure});
  EXPECT_NE(odd.cp437.find("(/srv/\x81-?)"), std::string::npos) << odd.cp437;
  EXPECT_NE(odd.utf8.find("(/srv/\xC3\xBC-\xE2\x82\xAC)"), std::string::npos) << odd.utf8;
}

// A failure reaches the report with its own cause: an earlier failure of
// the same number lends it nothing, and one that comes without a cause is
// named by the run's name for the file and its host path alone.
TEST(ErrorCause, EachFailureCarriesItsOwnCause) {
  test::TestEnv t;
  std::unique_ptr<File> file;
  auto reported = [&](const FileStatus& status, std::string_view name) {
    try {
      CheckFile(t.state, status, name);
    } catch (const KudoError& error) {
      EXPECT_EQ(error.number, status.number());
      return error.file.value_or(FileFailure{});
    }
    ADD_FAILURE() << "nothing raised";
    return FileFailure{};
  };
  ASSERT_EQ(t.files->Open("OLD.TXT", OpenMode::kTextRead, &file), kFileNotFound);
  const FileFailure bare = reported(FileStatus(kFileNotFound), "NEW.TXT");
  EXPECT_EQ(bare.name, "NEW.TXT");
  EXPECT_EQ(bare.hostPath, t.dir.File("NEW.TXT"));
  EXPECT_EQ(bare.operation, "");
  EXPECT_EQ(bare.osError, 0);

  const FileFailure own = reported(t.files->Open("NEW.TXT", OpenMode::kTextRead, &file), "NEW.TXT");
  EXPECT_EQ(own.name, "NEW.TXT");
  EXPECT_EQ(own.operation, "open");
  EXPECT_EQ(own.hostPath, t.dir.File("NEW.TXT"));
  EXPECT_EQ(own.osError, ENOENT);
  EXPECT_NO_THROW(CheckFile(t.state, FileStatus(kNoError), "NEW.TXT"));
}

TEST(ErrorCause, GoesToTheEndOfTheLogAndToStandardError) {
  test::TestEnv t;
  test::CapturedErrors errors;
  Env env{t.screen, t.clock, *t.files, &errors};
  RunState state(env);
  t.clock.time = "01:02:03";
  WriteLog(state, "1");
  WriteLog(state, "Accessing KUDO.CFG");
  RecordErrorCause(state, KudoError{kInputPastEndOfFile, 90, "KUDO.CFG has 3 lines; 12 are needed"});
  const std::string line = "Error 62: Input past end of file accessing KUDO.CFG: KUDO.CFG has 3 lines; 12 are needed";
  const std::string log = test::ReadLog(state, t.dir);
  EXPECT_TRUE(log.ends_with("01:02:03 Accessing KUDO.CFG\r\n01:02:03 " + line + "\r\n")) << log;
  EXPECT_EQ(errors.lines, std::vector<std::string>{"kudo: " + line});
  CloseAllChannels(state);

  // Before the log is open, and without standard error, nothing fails.
  RunState early(env);
  RecordErrorCause(early, KudoError{kFileNotFound, 100});
  EXPECT_EQ(errors.lines.size(), 2u);
  test::TestEnv quiet;
  RecordErrorCause(quiet.state, KudoError{kFileNotFound, 100});
}

}  // namespace
}  // namespace kudo
