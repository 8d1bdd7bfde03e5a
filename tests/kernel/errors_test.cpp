#include "kernel/errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kudo {
namespace {

// The numbers of the sysop's messages: one minus sign before a negative
// number, the groups counted from its last digit.
TEST(GroupedNumber, GroupsEitherSign) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1234567, "1,234,567"},
      {-1, "-1"},
      {-999, "-999"},
      {-1234, "-1,234"},
      {-123456, "-123,456"},
      {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupedNumber(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace kudo
