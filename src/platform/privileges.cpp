/*
 * Trades root's rights for those of the user owning the home folder, and does nothing when the
 * process is not root or root owns the folder. The owner is looked up first, then groups, group id
 * and user id are replaced in that order, and the result is tested. A false return can leave some
 * of them already changed.
 */
#include "platform/privileges.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kudo {

namespace {

// The folder as a message names it: its absolute path where it has one.
std::string Shown(const std::string& folder) {
  std::string shown = folder;
  if (char* real = realpath(folder.c_str(), nullptr)) {
    shown = real;
    std::free(real);
  }
  return shown;
}

}  // namespace

bool TakeBoardOwnersRights(const std::string& home, std::string* message) {
  if (geteuid() != 0) return true;
  struct stat st;
  if (stat(home.c_str(), &st) != 0) {
    *message = "cannot look at the board's folder " + Shown(home) + ": " + std::strerror(errno);
    return false;
  }
  if (st.st_uid == 0) return true;  // the sysop's own choice: the run stays root

  const uid_t uid = st.st_uid;
  gid_t gid = st.st_gid;
  std::string who = "user " + std::to_string(uid);
  int rc;
  if (const passwd* account = getpwuid(uid)) {
    gid = account->pw_gid;
    who = std::string(account->pw_name) + " (" + who + ")";
    rc = initgroups(account->pw_name, gid);
  } else {
    // Without a passwd entry, the folder's own group becomes the only supplementary group.
    rc = setgroups(1, &gid);
  }
  const auto failed = [&](const char* step) {
    *message = "cannot take the rights of " + who + ", who owns the board's folder " + Shown(home) +
               " (" + step + "): " + std::strerror(errno);
    return false;
  };
  if (rc != 0) return failed("its groups");
  if (setresgid(gid, gid, gid) != 0) return failed("its group");
  // The user id goes last, because changing groups needs the root rights this call gives up.
  if (setresuid(uid, uid, uid) != 0) return failed("its user");
  // setuid(0) is expected to fail here; success would mean root is still within reach.
  if (setuid(0) == 0 || geteuid() != uid || getuid() != uid || getegid() != gid) {
    *message = "after taking the rights of " + who + ", root's rights could still be taken back";
    return false;
  }
  return true;
}

}  // namespace kudo
