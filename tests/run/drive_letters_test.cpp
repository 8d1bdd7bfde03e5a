#include "run/drive_letters.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kudo {
namespace {

#if defined(_WIN32)
// Windows sets with _putenv_s, where an empty value removes the variable.
void setenv(const char* name, const char* value, int) { _putenv_s(name, value); }
void unsetenv(const char* name) { _putenv_s(name, ""); }
#endif

TEST(DriveMapFromEnvironment, ReadsOneVariablePerLetter) {
  setenv("KUDO_DRIVE_C", "/srv/dosc", 1);
  setenv("KUDO_DRIVE_Z", "", 1);
  // A value inherited from the calling shell would make the D check fail.
  unsetenv("KUDO_DRIVE_D");
  const DriveMap drives = DriveMapFromEnvironment();
  EXPECT_EQ(drives['C' - 'A'], std::optional<std::string>("/srv/dosc"));
  EXPECT_FALSE(drives['D' - 'A']);
  EXPECT_FALSE(drives['Z' - 'A']);  // empty means no mapping
  // The environment outlives the test, so later tests in this process would see leftovers.
  unsetenv("KUDO_DRIVE_C");
  unsetenv("KUDO_DRIVE_Z");
}

}  // namespace
}  // namespace kudo
