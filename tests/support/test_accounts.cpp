/*
 * Looks a test user's name up in the password database and builds the account from its user ID; an
 * unknown name gives nullopt.
 */
#include "support/test_accounts.h"

#include <pwd.h>

namespace kudo::test {

namespace {

std::optional<Account> Named(const char* name) {
  const passwd* entry = getpwnam(name);
  if (entry == nullptr) return std::nullopt;
  return AccountOf(entry->pw_uid);
}

}  // namespace

std::optional<Account> TestAccount() { return Named(kTestUser); }
std::optional<Account> SecondTestAccount() { return Named(kSecondTestUser); }

}  // namespace kudo::test
