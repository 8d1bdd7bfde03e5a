#include "platform/process/privileges.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "support/test_accounts.h"
#include "support/test_env.h"

namespace kudo {
namespace {

// The rights a process has after TakeRights.
struct Rights {
  bool ok = false;
  uid_t uid = 0, euid = 0;
  gid_t gid = 0, egid = 0;
  bool rootRegained = false;
  std::vector<gid_t> groups;
};

// Takes the rights in a child process, so that this one keeps its own.
Rights TakeInChild(const Account& account) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string why;
    // The switch would last for the rest of the process, and later tests need root again; hence
    // the child.
    const bool ok = TakeRights(account, "the test's", &why);
    gid_t groups[256];
    const int n = getgroups(256, groups);
    const bool regained = setuid(0) == 0;
    std::ostringstream out;
    out << ok << ' ' << getuid() << ' ' << geteuid() << ' ' << getgid() << ' ' << getegid() << ' '
        << regained;
    for (int i = 0; i < n; ++i) out << ' ' << groups[i];
    const std::string text = out.str();
    if (write(fds[1], text.data(), text.size()) < 0) _exit(2);
    // _exit leaves at once, without running the exit handlers or flushing the output buffers
    // copied from the test process.
    _exit(0);
  }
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

TEST(Privileges, AnAccountHasTheGroupsOfItsEntry) {
  const std::optional<Account> self = AccountOf(geteuid());
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->name, NameOfUid(geteuid()));
  EXPECT_NE(std::find(self->groups.begin(), self->groups.end(), self->gid), self->groups.end());
  const std::optional<Account> nobody = AccountOf(test::kUidWithoutAccount);
  // The result is judged only where the uid really has no entry; the name then falls back to "uid
  // " and the number.
  if (getpwuid(test::kUidWithoutAccount) == nullptr) {
    EXPECT_FALSE(nobody.has_value());
    EXPECT_EQ(NameOfUid(test::kUidWithoutAccount), "uid " + std::to_string(test::kUidWithoutAccount));
  }
}

TEST(Privileges, RootTakesTheRightsOfAnAccountForGood) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can take another user's rights";
  const std::optional<Account> user = test::TestAccount();
  if (!user) GTEST_SKIP() << test::kNoTestUser;
  const Rights rights = TakeInChild(*user);
  EXPECT_TRUE(rights.ok);
  EXPECT_EQ(rights.uid, user->uid);
  EXPECT_EQ(rights.euid, user->uid);
  EXPECT_EQ(rights.gid, user->gid);
  EXPECT_EQ(rights.egid, user->gid);
  EXPECT_FALSE(rights.rootRegained);
  // Sorted copies, since getgroups promises no order. Equality demands the account's groups
  // exactly: one missing fails as surely as one left over.
  std::vector<gid_t> held = rights.groups, wanted = user->groups;
  std::sort(held.begin(), held.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(held, wanted);
  EXPECT_EQ(std::find(held.begin(), held.end(), 0u), held.end());
}

// Each change of rights that fails stops the switch there, and the
// message names the step and its cause.
TEST(Privileges, AFailedStepStopsTheSwitchAndSaysWhich) {
  // Static, so that the lambdas can use them without a capture; only a lambda that captures
  // nothing converts to a plain function pointer.
  static int calls;
  static int failAt;
  const auto step = [](int n) {
    ++calls;
    // With failAt 2, the groups call returns 0, the group call fails with EPERM, and the user call
    // must not happen, so calls ends at 2.
    if (n != failAt) return 0;
    errno = EPERM;
    return -1;
  };
  static int (*stepOf)(int) = nullptr;
  stepOf = +step;
  // The user comes last for a reason: once the uid is no longer root's, the process may not change
  // its groups any more.
  const RightsCalls failing{
      [](size_t, const gid_t*) { return stepOf(1); },
      [](gid_t, gid_t, gid_t) { return stepOf(2); },
      [](uid_t, uid_t, uid_t) { return stepOf(3); },
  };
  const Account account{4321, 4322, "bbs", {4322}};
  const char* const steps[] = {"its groups", "its group", "its user"};
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(steps[n - 1]);
    calls = 0;
    failAt = n;
    std::string why;
    EXPECT_FALSE(TakeRights(account, "the owner of the board's folder /srv/bbs", &why, failing));
    EXPECT_EQ(why, "cannot take the rights of bbs (uid 4321), the owner of the board's folder /srv/bbs (" +
                       std::string(steps[n - 1]) + "): Operation not permitted");
    EXPECT_EQ(calls, n);  // nothing after the failed step
  }
}

TEST(Privileges, WhoElseMayChangeAFileOrFolder) {
  const std::optional<Account> user = test::TestAccount();
  if (!user) GTEST_SKIP() << test::kNoTestUser;
  const group* shared = getgrnam(test::kSharedGroup);
  if (shared == nullptr) GTEST_SKIP() << "no group " << test::kSharedGroup << " (sudo tools/create-test-accounts creates it)";
  const std::string others = test::kSecondTestUser;
  struct Case {
    const char* description;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string expected;
  };
  const Case cases[] = {
      {"the account's own", user->uid, user->gid, 0755, ""},
      {"root's", 0, 0, 0755, ""},
      {"another account's", test::kUidWithoutAccount, user->gid, 0755,
       "belongs to uid " + std::to_string(test::kUidWithoutAccount)},
      {"written by anyone", user->uid, user->gid, 0757, "may be written by anyone"},
      {"written by anyone, sticky", 0, 0, 01777, "may be written by anyone"},
      {"written by the account's own group", user->uid, user->gid, 0775, ""},
      {"written by a group of several", user->uid, shared->gr_gid, 0775,
       "may be written by the group " + std::string(test::kSharedGroup) + ", which holds " + others},
      {"read by a group of several", user->uid, shared->gr_gid, 0755, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    struct stat st {};
    st.st_uid = c.owner;
    st.st_gid = c.group;
    st.st_mode = S_IFDIR | c.mode;
    EXPECT_EQ(WhoElseMayChange(st, -1, *user), c.expected);
  }
}

TEST(Privileges, WhoMayLookIntoAFolder) {
  const Account bbs{4321, 4321, "bbs", {4321, 100}};
  struct Case {
    const char* description;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool expected;
  };
  // Only the first class that fits counts: owner, then group, then others. So the owner is refused
  // at 0070 although it is also in group 4321, whose bits allow the search. At 0710, group 100
  // lets bbs in through the group bits; with group 0 it falls to the others' bits, which are 0.
  const Case cases[] = {
      {"its own", 4321, 4321, 0700, true},
      {"its own, not searchable", 4321, 4321, 0070, false},
      {"root-only", 0, 0, 0700, false},
      {"root's, searchable by its group", 0, 100, 0710, true},
      {"root's, searchable by another group", 0, 0, 0710, false},
      {"root's, searchable by anyone", 0, 0, 0701, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    struct stat st {};
    st.st_uid = c.owner;
    st.st_gid = c.group;
    st.st_mode = S_IFDIR | c.mode;
    EXPECT_EQ(MaySearch(st, -1, bbs), c.expected);
    // Root may search every one of these folders, even at 0070, where no class but the group has a
    // bit.
    EXPECT_TRUE(MaySearch(st, -1, Account{0, 0, "root", {0}}));
  }
}

// An access control list that lets another account write: the group bits
// of the mode then show its mask, whatever the file's group.
TEST(Privileges, AnAccessListThatLetsAnotherAccountWriteCounts) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to root";
  test::TempDir dir;
  const std::string path = dir.File("KUDO.CFG");
  test::WriteHostFile(path, "settings");
  // Owner and group are both root's, the account asked about below, so ownership cannot be what
  // gets reported.
  ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
  // The kernel's form of the list: a version, then (tag, permissions, id)
  // entries: the owner rw, user 4321 rw, the group r, the mask rw, others r.
  const auto put32 = [](std::string& out, std::uint32_t v) {
    // Lowest byte first, as the list's format demands on any machine: 4321 is 0x10E1 and becomes
    // E1 10 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // Each entry takes 8 bytes: two for the tag, two for the permissions, four for the id. With the
  // version in front, the five entries make 44 bytes.
  const auto entry = [&](std::string& out, std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    out += static_cast<char>(tag & 0xFF);
    out += static_cast<char>(tag >> 8);
    out += static_cast<char>(perm & 0xFF);
    out += static_cast<char>(perm >> 8);
    put32(out, id);
  };
  std::string list;
  put32(list, 2);
  // 0xFFFFFFFF fills the id of an entry that names nobody; only the entry for user 4321 carries a
  // real one. The kernel wants the entries in this order of tags.
  entry(list, 0x01, 6, 0xFFFFFFFF);
  entry(list, 0x02, 6, 4321);
  entry(list, 0x04, 4, 0xFFFFFFFF);
  // A list that names a user must have a mask, which caps what that user gets: 6 leaves 4321 its
  // write permission.
  entry(list, 0x10, 6, 0xFFFFFFFF);
  entry(list, 0x20, 4, 0xFFFFFFFF);
  if (setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
    GTEST_SKIP() << "no access control lists on " << dir.path() << ": " << std::strerror(errno);
  }
  const Account root{0, 0, "root", {0}};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  // Here the open descriptor is passed along with the stat result, because st alone cannot tell a
  // mask from ordinary group bits.
  EXPECT_EQ(WhoElseMayChange(st, fd, root), "has an access control list that may let other accounts write it");
  close(fd);
}

}  // namespace
}  // namespace kudo
