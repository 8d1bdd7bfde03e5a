#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/process/account_ids.h"

namespace kudo {

// An account a run may act as: its user, its primary group and the groups
// its entry in the user and group databases gives it.
struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
  std::vector<gid_t> groups;  // supplementary groups, the primary one among them
};

// The account of `uid` from the user database, with its groups; nullopt
// when it has no entry.
std::optional<Account> AccountOf(uid_t uid);

// Who besides `account` and root could change the file or folder `st`
// describes (`fd` is a descriptor of it, O_PATH will do, for its access
// control list): "" when no one; else the reason, such as "belongs to
// bbs", "may be written by anyone" or "may be written by the group staff,
// which holds alice". A group write bit is harmless only on a group with no
// other member (no other account has it as primary or supplementary
// group). A folder's sticky bit is not taken into account here.
std::string WhoElseMayChange(const struct stat& st, int fd, const Account& account);

// Whether `account` may look up names in the folder `st` describes (`fd`
// as above): root may; else its search bit for the account, taken as set
// where an access control list might grant it.
bool MaySearch(const struct stat& st, int fd, const Account& account);

// Whether the process acts with root's rights: its effective user is root.
bool RunningAsRoot();

// The owner of the file or folder held open as `fd` (O_PATH will do);
// nullopt where it cannot be looked at.
std::optional<uid_t> OwnerOf(int fd);

// The account name for messages: its name, or "uid N".
std::string NameOfUid(uid_t uid);

// The system calls that change a process's rights, so that a test can make
// one of them fail.
struct RightsCalls {
  int (*setgroups)(size_t, const gid_t*);
  int (*setresgid)(gid_t, gid_t, gid_t);
  int (*setresuid)(uid_t, uid_t, uid_t);
};
RightsCalls RealRightsCalls();

// Takes the rights of `account` for good: its groups, its primary group,
// then its user, as real, effective and saved IDs; then checks that root's
// rights cannot be taken back. Returns true when the process may go on;
// false, with *message saying why (for standard error), when it must stop
// having done nothing else. `owner` says whose account it is, for the
// message ("the owner of the board's folder /srv/bbs").
bool TakeRights(const Account& account, const std::string& owner, std::string* message,
                const RightsCalls& calls = RealRightsCalls());

}  // namespace kudo
