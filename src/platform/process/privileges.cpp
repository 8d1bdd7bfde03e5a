/*
 * Looks up accounts in the user and group databases, judges from mode bits, ownership and access
 * lists who could alter or search a path, and switches the process to an account's IDs. AccountOf
 * builds the Account that the two judging functions compare against a stat result and that
 * TakeRights then applies. The member lookups behind group-writable paths are kept for the life of
 * the process, so later changes to the databases are not seen for a pair already asked about.
 */
#include "platform/process/privileges.h"

#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace kudo {

namespace {

// The accounts other than `uid` and root that are members of `gid`, by
// name: those listed in its group entry and those whose primary group it
// is. Looked up once per group.
const std::vector<std::string>& OtherMembers(gid_t gid, uid_t uid) {
  // The key includes `uid` because that account is left out of the answer, so one group can have
  // different answers for different accounts.
  static std::map<std::pair<gid_t, uid_t>, std::vector<std::string>> known;
  const auto key = std::make_pair(gid, uid);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  std::vector<std::string> others;
  const auto add = [&](const std::string& name) {
    if (std::find(others.begin(), others.end(), name) == others.end()) others.push_back(name);
  };
  if (const group* entry = getgrgid(gid)) {
    // The names are copied out of the C library's own storage before further database lookups are
    // made.
    std::vector<std::string> listed;
    for (char** member = entry->gr_mem; member != nullptr && *member != nullptr; ++member) {
      listed.emplace_back(*member);
    }
    for (const std::string& name : listed) {
      const passwd* account = getpwnam(name.c_str());
      // A listed name without an account entry counts as another member, since nothing shows that
      // it is `uid` or root.
      if (account == nullptr || (account->pw_uid != uid && account->pw_uid != 0)) add(name);
    }
  }
  setpwent();
  while (const passwd* account = getpwent()) {
    if (account->pw_gid == gid && account->pw_uid != uid && account->pw_uid != 0) add(account->pw_name);
  }
  endpwent();
  // Entries are never erased and a std::map keeps its elements in place, so the returned reference
  // stays valid as more groups are added.
  return known.emplace(key, std::move(others)).first->second;
}

std::string GroupName(gid_t gid) {
  if (const group* entry = getgrgid(gid)) return entry->gr_name;
  return "gid " + std::to_string(gid);
}

// True when the file has an access control list beyond its mode bits.
bool HasAccessList(int fd) {
  // Going through /proc lets this work for an O_PATH descriptor, which fgetxattr refuses. Size 0
  // asks only for the attribute's length.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

}  // namespace

bool RunningAsRoot() { return geteuid() == 0; }

std::optional<uid_t> OwnerOf(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return std::nullopt;
  return st.st_uid;
}

std::string NameOfUid(uid_t uid) {
  if (const passwd* account = getpwuid(uid)) return account->pw_name;
  return "uid " + std::to_string(uid);
}

std::optional<Account> AccountOf(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  if (entry == nullptr) return std::nullopt;
  Account account{uid, entry->pw_gid, entry->pw_name, {}};
  int count = 32;
  for (;;) {
    account.groups.resize(static_cast<std::size_t>(count));
    // getgrouplist takes the room in `n` and, when that is too small, returns -1 with the needed
    // number there. With 40 groups the first try at 32 fails, and the next has room for max(40,
    // 64) = 64; the list is then cut to 40.
    int n = count;
    if (getgrouplist(account.name.c_str(), account.gid, account.groups.data(), &n) >= 0) {
      account.groups.resize(static_cast<std::size_t>(n));
      break;
    }
    count = std::max(n, count * 2);
  }
  return account;
}

std::string WhoElseMayChange(const struct stat& st, int fd, const Account& account) {
  if (st.st_uid != account.uid && st.st_uid != 0) return "belongs to " + NameOfUid(st.st_uid);
  if (S_ISLNK(st.st_mode)) return "";  // a link's own mode bits mean nothing
  if ((st.st_mode & S_IWOTH) != 0) return "may be written by anyone";
  // With an access list, the group bits hold its mask, the upper limit for named users and groups.
  // A clear write bit therefore rules them out too, and the list matters only when the bit is set.
  if ((st.st_mode & S_IWGRP) != 0) {
    if (fd >= 0 && HasAccessList(fd)) return "has an access control list that may let other accounts write it";
    const std::vector<std::string>& others = OtherMembers(st.st_gid, account.uid);
    if (!others.empty()) {
      std::string who;
      for (const std::string& name : others) who += (who.empty() ? "" : ", ") + name;
      return "may be written by the group " + GroupName(st.st_gid) + ", which holds " + who;
    }
  }
  return "";
}

bool MaySearch(const struct stat& st, int fd, const Account& account) {
  if (account.uid == 0) return true;
  // The owner's own bit decides alone, as in the kernel: mode 0055 refuses the owner even though
  // group and others may search.
  if (st.st_uid == account.uid) return (st.st_mode & S_IXUSR) != 0;
  const bool member = st.st_gid == account.gid ||
                      std::find(account.groups.begin(), account.groups.end(), st.st_gid) != account.groups.end();
  if (member && (st.st_mode & S_IXGRP) != 0) return true;
  if ((st.st_mode & S_IXOTH) != 0) return true;
  // An access list's entries for other users and groups are bounded by the
  // group bits.
  return (st.st_mode & S_IXGRP) != 0 && fd >= 0 && HasAccessList(fd);
}

RightsCalls RealRightsCalls() { return RightsCalls{::setgroups, ::setresgid, ::setresuid}; }

bool TakeRights(const Account& account, const std::string& owner, std::string* message,
                const RightsCalls& calls) {
  const std::string who = account.name + " (uid " + std::to_string(account.uid) + ")";
  const auto failed = [&](const char* step) {
    *message = "cannot take the rights of " + who + ", " + owner + " (" + step + "): " + std::strerror(errno);
    return false;
  };
  // Groups and group IDs must change while the process is still root; once the user ID has
  // changed, it no longer has the right to set them.
  if (calls.setgroups(account.groups.size(), account.groups.data()) != 0) return failed("its groups");
  if (calls.setresgid(account.gid, account.gid, account.gid) != 0) return failed("its group");
  if (calls.setresuid(account.uid, account.uid, account.uid) != 0) return failed("its user");
  // Trying setuid(0) is the actual proof: it must fail once real, effective and saved IDs have all
  // changed. An account with uid 0 skips this, as it would succeed there.
  if (account.uid != 0 && (setuid(0) == 0 || geteuid() != account.uid || getuid() != account.uid ||
                           getegid() != account.gid)) {
    *message = "after taking the rights of " + who + ", root's rights could still be taken back";
    return false;
  }
  // Reads back what the kernel holds instead of relying on the calls' results. An account with
  // primary group 1000 that also lists gid 0 is refused here; one whose primary group is 0 is
  // exempt.
  if (account.gid != 0) {
    std::vector<gid_t> held(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int n = getgroups(static_cast<int>(held.size()), held.data());
    if (n < 0 || getegid() == 0 || std::find(held.begin(), held.begin() + n, 0u) != held.begin() + n) {
      *message = "after taking the rights of " + who + ", root's group (gid 0) is still among its groups";
      return false;
    }
  }
  return true;
}

}  // namespace kudo
