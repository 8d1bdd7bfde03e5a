/*
 * Forks a child that keeps exchanging two paths while the parent goes on, so that a test can run
 * code against entries that change under it.
 */
#include "support/entry_swapper.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kudo::test {

EntrySwapper::EntrySwapper(const std::string& a, const std::string& b, long rounds, std::chrono::seconds cap,
                           const Account* as) {
  pid_ = fork();
  if (pid_ != 0) return;
  // The groups go first: once the user is changed, the process may no longer have the right to set
  // them.
  if (as != nullptr && (setgroups(as->groups.size(), as->groups.data()) != 0 ||
                        setresgid(as->gid, as->gid, as->gid) != 0 || setresuid(as->uid, as->uid, as->uid) != 0)) {
    _exit(1);
  }
  const auto end = std::chrono::steady_clock::now() + cap;
  // The clock is read only each 1024 rounds, starting with round 0, so a cap of zero exchanges
  // nothing.
  for (long i = 0; i < rounds && (i % 1024 != 0 || std::chrono::steady_clock::now() < end); ++i) {
    renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  }
  _exit(0);
}

void EntrySwapper::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Forgetting the pid makes a second Stop, such as the destructor's, do nothing; the number may
  // by then belong to another process.
  pid_ = -1;
}

}  // namespace kudo::test
