#include "platform/process/privileges.h"

#include <cerrno>

// Windows has no set-user-ID programs, so a run never starts with rights
// it has to give up: no account is ever taken and no path judged for one.
// The guide tells the sysop to run the scheduled task as the board's
// account instead.

namespace kudo {

std::optional<Account> AccountOf(uid_t) { return std::nullopt; }

std::string WhoElseMayChange(const struct stat&, int, const Account&) { return {}; }

bool MaySearch(const struct stat&, int, const Account&) { return true; }

bool RunningAsRoot() { return false; }

std::optional<uid_t> OwnerOf(int) { return std::nullopt; }

std::string NameOfUid(uid_t uid) { return "uid " + std::to_string(uid); }

namespace {
int Unsupported() {
  errno = ENOSYS;
  return -1;
}
int NoGroups(size_t, const gid_t*) { return Unsupported(); }
int NoGroupIds(gid_t, gid_t, gid_t) { return Unsupported(); }
int NoUserIds(uid_t, uid_t, uid_t) { return Unsupported(); }
}  // namespace

RightsCalls RealRightsCalls() { return {NoGroups, NoGroupIds, NoUserIds}; }

bool TakeRights(const Account&, const std::string&, std::string* message, const RightsCalls&) {
  *message = "cannot take another account's rights on Windows";
  return false;
}

}  // namespace kudo
