#pragma once

#include <sys/types.h>

#include <string>

namespace kudo::test {

// Makes `at` a second name (hard link) of `target` as the account uid/gid
// would make it, so that the link is the attacker's own doing: the
// kernel's fs.protected_hardlinks, which stops an account linking a file
// it does not own, is set to 0 only around the link and put back at once.
// Needs root. Returns "" on success, else why it could not be made (a test
// then skips with that reason).
std::string HardLinkAs(const std::string& target, const std::string& at, uid_t uid, gid_t gid);

}  // namespace kudo::test
