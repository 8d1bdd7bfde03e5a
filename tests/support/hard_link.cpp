#include "support/hard_link.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace kudo::test {

namespace {

constexpr const char* kSetting = "/proc/sys/fs/protected_hardlinks";

bool SetProtection(const std::string& value) {
  std::ofstream setting(kSetting);
  setting << value << '\n';
  setting.close();
  return static_cast<bool>(setting);
}

}  // namespace

std::string HardLinkAs(const std::string& target, const std::string& at, uid_t uid, gid_t gid) {
  const passwd* account = getpwuid(uid);
  if (account == nullptr) return "uid " + std::to_string(uid) + " has no account";
  const std::string name = account->pw_name;
  // Tests run side by side: one at a time turns the protection off and on.
  const UniqueFd lock(open("/tmp/kudo-tests-protected-hardlinks.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock || flock(lock.get(), LOCK_EX) != 0) return "cannot take the lock of the tests that link";
  std::string old;
  if (std::ifstream current(kSetting); !(current >> old)) return std::string("cannot read ") + kSetting;
  if (old != "0" && !SetProtection("0")) return std::string("cannot set ") + kSetting + " to 0 here";
  const pid_t pid = fork();
  if (pid == 0) {
    if (initgroups(name.c_str(), gid) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) {
      _exit(200);
    }
    _exit(link(target.c_str(), at.c_str()) == 0 ? 0 : errno);
  }
  int status = 0;
  const bool waited = pid > 0 && waitpid(pid, &status, 0) == pid;
  const bool restored = old == "0" || SetProtection(old);
  if (!restored) return std::string("cannot put ") + kSetting + " back to " + old;
  if (!waited || !WIFEXITED(status)) return "the linking child did not finish";
  if (WEXITSTATUS(status) == 200) return "the linking child could not take the account's rights";
  if (WEXITSTATUS(status) != 0) return std::string("link: ") + std::strerror(WEXITSTATUS(status));
  return "";
}

}  // namespace kudo::test
