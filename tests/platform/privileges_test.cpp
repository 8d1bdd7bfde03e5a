/*
 * Checks what a process is left with once TakeBoardOwnersRights has been called on a folder. A
 * switch to another user is meant to be final, so the tests that run as root call it in a forked
 * child, which sends its ids and groups through a pipe as one line of text; the parent parses the
 * line and judges it. The tests that give a folder to another owner need root and skip themselves
 * without it.
 */
#include "platform/privileges.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "support/child_process.h"
#include "support/test_env.h"

namespace kudo {
namespace {

// The rights a process has after TakeBoardOwnersRights on a folder.
struct Rights {
  // Stays false when the pipe cannot be made or the child sends nothing, so a lost child fails the
  // test's check of ok.
  bool ok = false;
  uid_t uid = 0, euid = 0;
  gid_t gid = 0, egid = 0;
  bool rootRegained = false;
  std::vector<gid_t> groups;
};

// Takes the rights in a child process, so that this one keeps its own.
Rights TakeInChild(const std::string& folder) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string why;
    const bool ok = TakeBoardOwnersRights(folder, &why);
    gid_t groups[256];
    const int n = getgroups(256, groups);
    // Tried only after the groups are read, and reported beside the ids: it fails once neither the
    // real nor the saved uid is 0.
    const bool regained = setuid(0) == 0;
    std::ostringstream out;
    out << ok << ' ' << getuid() << ' ' << geteuid() << ' ' << getgid() << ' ' << getegid() << ' '
        << regained;
    for (int i = 0; i < n; ++i) out << ' ' << groups[i];
    const std::string text = out.str();
    if (write(fds[1], text.data(), text.size()) < 0) _exit(2);
    _exit(0);
  }
  // The parent's copy of the write end has to go, or the read loop below would wait forever after
  // the child has exited.
  close(fds[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Rights rights;
  std::istringstream in(text);
  in >> rights.ok >> rights.uid >> rights.euid >> rights.gid >> rights.egid >> rights.rootRegained;
  gid_t group;
  while (in >> group) rights.groups.push_back(group);
  return rights;
}

TEST(Privileges, AnOrdinaryUserKeepsItsRights) {
  test::TempDir dir;
  const uid_t uid = geteuid();
  if (uid == 0) {
    // Root in a folder of its own stays root.
    const Rights rights = TakeInChild(dir.path());
    EXPECT_TRUE(rights.ok);
    EXPECT_EQ(rights.euid, 0u);
    return;
  }
  std::string why;
  // Called in this process, without a child, because an ordinary user's rights are expected to
  // stay as they are.
  EXPECT_TRUE(TakeBoardOwnersRights(dir.path(), &why));
  EXPECT_EQ(geteuid(), uid);
}

TEST(Privileges, RootTakesTheRightsOfTheFoldersOwnerForGood) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can take another user's rights";
  const passwd* user = getpwnam(test::kTestUser);
  if (user == nullptr) GTEST_SKIP() << "no user " << test::kTestUser << " (.ci/run creates it)";
  test::TempDir dir;
  // The account's primary group counts, not the folder's group.
  ASSERT_EQ(chown(dir.path().c_str(), user->pw_uid, 4444), 0);
  const Rights rights = TakeInChild(dir.path());
  EXPECT_TRUE(rights.ok);
  EXPECT_EQ(rights.uid, user->pw_uid);
  EXPECT_EQ(rights.euid, user->pw_uid);
  EXPECT_EQ(rights.gid, user->pw_gid);
  EXPECT_EQ(rights.egid, user->pw_gid);
  EXPECT_FALSE(rights.rootRegained);
  EXPECT_NE(std::find(rights.groups.begin(), rights.groups.end(), user->pw_gid), rights.groups.end());
  // Root's group must be gone from the supplementary groups too, or the process would keep access
  // through it.
  EXPECT_EQ(std::find(rights.groups.begin(), rights.groups.end(), 0u), rights.groups.end());
  EXPECT_EQ(std::find(rights.groups.begin(), rights.groups.end(), 4444u), rights.groups.end());
}

TEST(Privileges, AnOwnerWithoutAnAccountGetsTheFoldersGroupAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can take another user's rights";
  constexpr uid_t kNobodysUid = 43210;
  if (getpwuid(kNobodysUid) != nullptr) GTEST_SKIP() << "uid 43210 has an account here";
  test::TempDir dir;
  ASSERT_EQ(chown(dir.path().c_str(), kNobodysUid, 54321), 0);
  const Rights rights = TakeInChild(dir.path());
  EXPECT_TRUE(rights.ok);
  EXPECT_EQ(rights.euid, kNobodysUid);
  EXPECT_EQ(rights.egid, 54321u);
  // Compared as a whole, so that one group left over from root fails the test.
  EXPECT_EQ(rights.groups, std::vector<gid_t>{54321});
  EXPECT_FALSE(rights.rootRegained);
}

}  // namespace
}  // namespace kudo
