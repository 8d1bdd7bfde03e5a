// The tests of permission cases skip when run as root, whom the kernel lets
// past every permission, and CI runs as root: this runs them again as the
// ordinary test user.

#include <gtest/gtest.h>

#include "support/test_user_run.h"

namespace kudo::test {
namespace {

TEST(TestUserRun, PermissionCasesPassAsAnOrdinaryUser) { RunPermissionCasesAsTestUser(); }

}  // namespace
}  // namespace kudo::test
