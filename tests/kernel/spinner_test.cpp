/*
 * Advances the spinner repeatedly after a text and checks that it redraws one cell, leaving the
 * text alone.
 */
#include "kernel/spinner.h"

#include <gtest/gtest.h>

#include "support/test_env.h"

namespace kudo {
namespace {

TEST(Spinner, ShapesAndColoursCycleIndependently) {
  test::TestEnv t;
  t.screen.PrintText(" - Sorting");
  const char shapes[] = {'\xC4', '\\', '\xB3', '/'};
  const int colours[] = {8, 7, 15, 14, 15, 7};
  // Four shapes and six colours line up again after 12 calls, so 24 cover two rounds; call 4 pairs
  // the first shape with colour 15.
  for (int call = 0; call < 24; ++call) {
    AdvanceSpinner(t.state);
    EXPECT_EQ(t.screen.Row(1)[11], shapes[call % 4]) << call;
    EXPECT_EQ(t.screen.ColourAt(1, 12), colours[call % 6]) << call;
    EXPECT_EQ(t.screen.Colour(), colours[call % 6]);
    EXPECT_EQ(t.screen.CursorColumn(), 13);
    EXPECT_EQ(t.screen.CursorRow(), 1);
  }
  EXPECT_EQ(t.screen.RowTrimmed(1).substr(0, 10), " - Sorting");
}

}  // namespace
}  // namespace kudo
