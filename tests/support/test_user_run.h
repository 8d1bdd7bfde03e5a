#pragma once

namespace kudo::test {

// Runs the tests of this test program whose suite name begins with
// "Permission" again, as the ordinary test user (kTestUser), from a copy of
// the program in a folder of that user's (the build folder may be closed to
// it), with TMPDIR there, the built kudo (KUDO_BINARY) copied beside it, and
// the user in one supplementary group besides its own (kTestUserOtherGroup).
// Such tests skip themselves when run as root, whom the kernel lets past
// every permission. Call it from one test of the program; it fails that
// test unless they all pass, none skipped. Skips (with the reason) when not
// root (the cases ran as this user already) or when the user or setpriv is
// missing.
void RunPermissionCasesAsTestUser();

// The supplementary group the test user gets for those runs.
inline constexpr unsigned kTestUserOtherGroup = 4242;

}  // namespace kudo::test
