/*
 * Re-runs the permission tests without root's rights: it copies the running test program into a
 * temporary folder given to the test user, starts the copy through setpriv, and judges the child
 * by its exit status and printed summary. The folder goes on return, also after a failed ASSERT.
 */
#include "support/test_user_run.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_env.h"

namespace kudo::test {

void RunPermissionCasesAsTestUser() {
  if (geteuid() != 0) GTEST_SKIP() << "not root: the permission cases ran as this user";
  const passwd* user = getpwnam(kTestUser);
  if (user == nullptr) {
    GTEST_SKIP() << "no user " << kTestUser
                 << " (sudo tools/create-test-accounts creates it): the permission cases did not run as an ordinary user";
  }
  const std::string setpriv = FindProgram("setpriv");
  if (setpriv.empty()) GTEST_SKIP() << "no setpriv: the permission cases did not run as an ordinary user";

  TempDir scratch;
  // TempDir made the folder as root; the child needs to own it to create its own temporary files
  // there.
  ASSERT_EQ(chown(scratch.path().c_str(), user->pw_uid, user->pw_gid), 0);
  const std::string program = scratch.File("tests");
  // On Linux this link names the program now running, whatever path it was started by.
  std::filesystem::copy_file("/proc/self/exe", program);
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  std::vector<std::string> environment = {"TMPDIR=" + scratch.path(), "HOME=" + scratch.path()};
  if (const char* kudo = std::getenv("KUDO_BINARY")) {
    const std::string copy = scratch.File("kudo");
    std::filesystem::copy_file(kudo, copy);
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    environment.push_back("KUDO_BINARY=" + copy);
  }

  const std::string name = kTestUser;
  const ProgramResult result = RunProgram(
      {setpriv, "--reuid=" + name, "--regid=" + name, "--groups=" + std::to_string(kTestUserOtherGroup),
       "--", program, "--gtest_filter=Permission*"},
      scratch.path(), environment);
  std::cout << result.out << result.err;
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("[  PASSED  ]"), std::string::npos);
  // GoogleTest exits with 0 even when tests were skipped, so only the output shows that a case did
  // not run.
  EXPECT_EQ(result.out.find("[  SKIPPED ]"), std::string::npos);
}

}  // namespace kudo::test
