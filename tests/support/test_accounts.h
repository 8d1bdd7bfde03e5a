#pragma once

#include <sys/types.h>

#include <optional>

#include "platform/process/privileges.h"
#include "support/child_process.h"

namespace kudo::test {

// The accounts beside kTestUser that tools/create-test-accounts creates for the tests of runs
// started as root: a second ordinary account, and a group that holds both.
inline constexpr const char* kSecondTestUser = "kudotest2";
inline constexpr const char* kSharedGroup = "kudoshare";
// A user ID that no account has (the tests check that it has none).
inline constexpr uid_t kUidWithoutAccount = 43210;

// Why a test that needs the test user cannot run.
inline constexpr const char* kNoTestUser = "no user kudotest (sudo tools/create-test-accounts creates it)";

// The test user's account, with its groups; none where it is missing.
std::optional<Account> TestAccount();
// The second test user's account; none where it is missing.
std::optional<Account> SecondTestAccount();

}  // namespace kudo::test
