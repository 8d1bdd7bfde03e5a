/*
 * Exercises RankScoreTable, which sorts entries 1 to n of the score table into ascending points,
 * so the standings are read from index n down to 1. FillTable builds the table with every field
 * derived from the user number, and StandingsOrder reads the result back from the top. The tests
 * cover the order of ties, the bounds of the sorted range, the spinner steps and the error for a
 * count larger than the table.
 */
#include "standings/ranking.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/errors.h"
#include "support/test_env.h"

namespace kudo {
namespace {

// A table for users 1..n with the given points; every other field is tied
// to the user so that whole-entry moves can be checked.
void FillTable(RunState& state, const std::vector<std::int32_t>& points) {
  state.scoreTable.assign(points.size() + 1, ScoreEntry{});
  for (std::size_t k = 1; k <= points.size(); ++k) {
    const auto user = static_cast<std::int32_t>(k);
    state.scoreTable[k] = ScoreEntry{user, points[k - 1], user * 10, user * 1.5f, user * 100};
  }
}

// The users from index n down to 1: the order the bulletin lists them in.
std::vector<std::int32_t> StandingsOrder(const RunState& state, std::int32_t n) {
  std::vector<std::int32_t> users;
  for (std::int32_t i = n; i >= 1; --i) users.push_back(state.scoreTable[i].userNumber);
  return users;
}

struct TieCase {
  std::vector<std::int32_t> points;
  std::vector<std::int32_t> standings;
};

// The order of ties is fixed by the swaps and is not stable. With points 5, 3, 5, 3, swapping the
// first lowest remaining entry into place leaves users 2, 4, 3, 1 in ascending order, which reads
// from the top as 1, 3, 4, 2. A different sort could order the points correctly and still fail
// here.
TEST(Ranking, SelectionSortOrderIncludingTies) {
  const TieCase cases[] = {
      {{5, 3, 5, 3}, {1, 3, 4, 2}},
      {{7, 7, 7}, {3, 2, 1}},
      {{2, 9, 2, 9, 2}, {2, 4, 5, 3, 1}},
      {{-4, 0, 6}, {3, 2, 1}},
      {{0, -1, -7, 3}, {4, 1, 2, 3}},
  };
  for (const TieCase& c : cases) {
    test::TestEnv t;
    FillTable(t.state, c.points);
    const auto n = static_cast<std::int32_t>(c.points.size());
    RankScoreTable(t.state, n);
    EXPECT_EQ(StandingsOrder(t.state, n), c.standings) << "n = " << n;
    for (std::int32_t i = 1; i <= n; ++i) {
      const ScoreEntry& e = t.state.scoreTable[i];
      EXPECT_EQ(e.points, c.points[e.userNumber - 1]);
      EXPECT_EQ(e.posts, e.userNumber * 10);
      EXPECT_EQ(e.alp, e.userNumber * 1.5f);
      EXPECT_EQ(e.totalBytes, e.userNumber * 100);
      if (i > 1) {
        EXPECT_LE(t.state.scoreTable[i - 1].points, e.points);
      }
    }
  }
}

TEST(Ranking, SortsOnlyEntriesOneToNAndTurnsTheSpinnerNTimes) {
  struct Case {
    std::int32_t n;
    int spinnerCharacterStep;
    int spinnerColourStep;
  };
  // Counting calls by the two spinner cycles: n calls leave them at n mod 4
  // and n mod 6.
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{3, 3, 3}, Case{5, 1, 5}}) {
    test::TestEnv t;
    // Points fall as the user number rises, so sorting the first n entries exactly reverses them:
    // with n = 3, index 1 receives user 3 and index 4 keeps user 4.
    FillTable(t.state, {9, 8, 7, 6, 5, 4});
    // Entry 0 has the highest points, so a sort that wrongly took it in would move it.
    t.state.scoreTable[0] = ScoreEntry{0, 100, 1, 2, 3};
    const std::vector<ScoreEntry> before = t.state.scoreTable;
    RankScoreTable(t.state, c.n);
    EXPECT_EQ(t.state.spinnerCharacterStep, c.spinnerCharacterStep) << c.n;
    EXPECT_EQ(t.state.spinnerColourStep, c.spinnerColourStep) << c.n;
    EXPECT_EQ(t.state.site, 0);
    for (std::size_t i = 0; i < before.size(); ++i) {
      const bool sorted = i >= 1 && i <= static_cast<std::size_t>(c.n);
      const std::int32_t expectedUser =
          sorted ? c.n + 1 - static_cast<std::int32_t>(i) : before[i].userNumber;
      EXPECT_EQ(t.state.scoreTable[i].userNumber, expectedUser) << c.n << " " << i;
    }
  }
}

TEST(Ranking, CountBeyondTheTableIsSubscriptOutOfRangeAtSite50) {
  test::TestEnv t;
  FillTable(t.state, {1, 2, 3});
  try {
    RankScoreTable(t.state, 4);
    FAIL() << "no error";
  } catch (const KudoError& e) {
    EXPECT_EQ(e.number, kSubscriptOutOfRange);
    EXPECT_EQ(e.site, 50);
  }
}

}  // namespace
}  // namespace kudo
