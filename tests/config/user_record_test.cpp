/*
 * Checks ReadUserRecord, which fetches one 1048-byte record, numbered from 1, from the user file
 * open on channel one. The channel must be filled before the call. A good read fills the caller's
 * record and also the run state's own userRecord; a number outside the file returns false, and a
 * failing device raises a KudoError.
 */
#include "config/user_record.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "kernel/errors.h"
#include "kernel/run_state.h"
#include "platform/error_numbers.h"
#include "support/board_fixture.h"
#include "support/test_env.h"

namespace kudo {
namespace {

// The user file `bytes` opened on channel 1, as the standings stage does.
void OpenUserFile(test::TestEnv& t, const std::string& bytes) {
  test::WriteHostFile(t.dir.File("USERFILE.DAT"), bytes);
  ASSERT_EQ(t.env.files.Open("USERFILE.DAT", OpenMode::kBinaryRead, &t.state.channels.one), 0);
}

TEST(UserRecord, ReadsTheFourFields) {
  test::TestEnv t;
  const test::UserSpec second{"Second User", 255, 1234567, -5};
  std::string bytes = test::EncodeUserRecord({}) + test::EncodeUserRecord(second) +
                      test::EncodeUserRecord({"Third", 20, 3, 4});
  // A name stored with other padding is kept as stored.
  bytes.replace(2 * 1048, 8, std::string("Third\0\0\0", 8));
  OpenUserFile(t, bytes);

  UserRecord record;
  ASSERT_TRUE(ReadUserRecord(t.state, 2, &record));
  EXPECT_EQ(record.userName, "Second User" + std::string(29, ' '));
  EXPECT_EQ(record.securityLevel, 255);
  EXPECT_EQ(record.totalCalls, 1234567);
  EXPECT_EQ(record.totalPosts, -5);
  // The read went into a local record, yet the state's copy has changed as well.
  EXPECT_EQ(t.state.userRecord.userName, record.userName);

  // The state's own record may also be the destination.
  ASSERT_TRUE(ReadUserRecord(t.state, 3, &t.state.userRecord));
  EXPECT_EQ(t.state.userRecord.userName, std::string("Third\0\0\0", 8) + std::string(32, ' '));
  EXPECT_EQ(t.state.userRecord.totalPosts, 4);
}

TEST(UserRecord, SecurityLevelIsTheWhole16BitValue) {
  test::TestEnv t;
  std::string bytes = test::EncodeUserRecord({});
  // The low byte comes first, so FF 01 is 0x01FF, or 511. Reading one byte alone would give 255.
  bytes[373] = '\xFF';
  bytes[374] = '\x01';
  OpenUserFile(t, bytes);
  UserRecord record;
  ASSERT_TRUE(ReadUserRecord(t.state, 1, &record));
  EXPECT_EQ(record.securityLevel, 0x01FF);
}

TEST(UserRecord, RecordsOutsideTheFileAreNotRead) {
  test::TestEnv t;
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += test::EncodeUserRecord({"User", 10, i, i});
  OpenUserFile(t, bytes);
  UserRecord record;
  ASSERT_TRUE(ReadUserRecord(t.state, 4, &record));
  // A copy, since later reads could change the state's record; the checks after the loop show that
  // refused reads leave it alone.
  const UserRecord before = t.state.userRecord;
  // 0 gives the position -1047; 5 gives 4193, past the length 4192; the
  // extremes lie beyond any 32-bit position.
  for (std::int32_t u : {0, -1, 5, 6, INT32_MIN, INT32_MAX, 2049279}) {
    EXPECT_FALSE(ReadUserRecord(t.state, u, &record)) << u;
  }
  EXPECT_EQ(t.state.userRecord.totalCalls, before.totalCalls);
  EXPECT_EQ(t.state.userRecord.userName, before.userName);
}

TEST(UserRecord, APartialLastRecordReadsAsZerosBeyondTheEnd) {
  test::TestEnv t;
  const std::string third = test::EncodeUserRecord({"Third", 30, 33, 333});
  const std::string fourth = test::EncodeUserRecord({"Fourth", 40, 44, 444});
  // 3 x 1048 + 500 bytes: the fourth record's posts (offset 838) are cut off.
  OpenUserFile(t, test::EncodeUserRecord({}) + test::EncodeUserRecord({}) + third +
                      fourth.substr(0, 500));
  UserRecord record;
  ASSERT_TRUE(ReadUserRecord(t.state, 3, &record));
  EXPECT_EQ(record.totalPosts, 333);
  // The fourth record starts at position 3145, within the 3644 bytes, so it is read although
  // incomplete. The security level at offset 373 survives the cut at 500.
  ASSERT_TRUE(ReadUserRecord(t.state, 4, &record));
  EXPECT_EQ(record.userName, "Fourth" + std::string(34, ' '));
  EXPECT_EQ(record.securityLevel, 40);
  EXPECT_EQ(record.totalCalls, 44);
  EXPECT_EQ(record.totalPosts, 0);
}

// A user file whose reads fail, to see the failure raised where it happens.
class FailingFile : public File {
 public:
  FileStatus ReadAt(std::int64_t, void*, std::size_t, std::size_t* got) override {
    *got = 0;
    return kDeviceIoError;
  }
  FileStatus WriteAt(std::int64_t, const void*, std::size_t) override { return kBadFileMode; }
  // Reports two records, so that record 1 passes the range check and the failure comes from
  // ReadAt.
  FileStatus Length(std::int64_t* length) override {
    *length = 2 * 1048;
    return kNoError;
  }
  FileStatus Sync() override { return kNoError; }
  FileStatus Close() override { return kNoError; }
};

TEST(UserRecord, AReadFailureIsRaisedAtTheCallersSite) {
  test::TestEnv t;
  t.state.channels.one = std::make_unique<FailingFile>();
  // Must be in place before the read, since the error takes its site from here.
  SiteScope scope(t.state, 100);
  UserRecord record;
  try {
    ReadUserRecord(t.state, 1, &record);
    FAIL() << "no error";
  } catch (const KudoError& error) {
    EXPECT_EQ(error.number, kDeviceIoError);
    EXPECT_EQ(error.site, 100);
  }
}

}  // namespace
}  // namespace kudo
