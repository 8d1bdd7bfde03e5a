/*
 * Drives the run log through WriteLog and checks the bytes of KUDO.LOG, or the number and site of
 * the KudoError raised. The text "1" has to come first, since it starts the log; a line written
 * before it raises an error.
 */
#include "kernel/run_log.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/errors.h"
#include "support/test_env.h"

namespace kudo {
namespace {

const std::string kRule70(70, '\xC4');

std::string Header() {
  // The 14 tildes underline the title, which is 14 bytes long with its last one, \xE1.
  return std::string("KUDO ver 1.09\xE1\r\n") + std::string(14, '~') + "\r\n" +
         "Daily message-posting contest for the board\r\n"
         "Scores yesterday's posts, keeps the totals, writes the standings\r\n"
         "Run once a day from the board's home directory\r\n" +
         std::string(80, '\xC4') + "\r\n";
}

TEST(RunLog, HeaderThenTimeStampedLines) {
  test::TestEnv t;
  test::WriteHostFile(t.dir.File("KUDO.LOG"), "an older run's log that must go\r\n");
  t.clock.time = "07:05:09";
  // "1" replaces the old file and writes the header without a time; "2" becomes the rule. "3" has
  // no such meaning and is logged as it stands.
  WriteLog(t.state, "1");
  WriteLog(t.state, "2");
  WriteLog(t.state, "");
  WriteLog(t.state, "x");
  WriteLog(t.state, "3");
  WriteLog(t.state, "Accessing MAIN.CFG");
  EXPECT_EQ(test::ReadLog(t),
            Header() + "07:05:09 " + kRule70 + "\r\n" +  // 79 characters
                "07:05:09 \r\n"                          // 9 characters
                "07:05:09 x\r\n"
                "07:05:09 3\r\n"
                "07:05:09 Accessing MAIN.CFG\r\n");
}

TEST(RunLog, FailureToOpenIsSite100) {
  test::TestEnv t;
  test::WriteHostFile(t.dir.File("KUDO.LOG/inside"), "");  // KUDO.LOG is a folder
  // This call must return normally even though the log cannot be opened; the error is expected
  // from OpenRunLog below.
  WriteLog(t.state, "1");
  try {
    OpenRunLog(t.state, true);
    FAIL() << "no error";
  } catch (const KudoError& e) {
    EXPECT_EQ(e.site, 100);
    EXPECT_EQ(e.number, kPathFileAccessError);
  }
  // The site travels in the error; the one in the run's state is 0 afterwards.
  EXPECT_EQ(t.state.site, 0);
}

TEST(RunLog, LineBeforeTheLogIsOpenIsAnErrorNotACrash) {
  test::TestEnv t;
  for (const char* text : {"2", "Accessing MAIN.CFG"}) {
    try {
      WriteLog(t.state, text);
      FAIL() << "no error for " << text;
    } catch (const KudoError& e) {
      EXPECT_EQ(e.number, kBadFileNameOrNumber);
      EXPECT_EQ(e.site, 100);
    }
  }
  EXPECT_FALSE(test::HostFileExists(t.dir.File("KUDO.LOG")));
}

}  // namespace
}  // namespace kudo
