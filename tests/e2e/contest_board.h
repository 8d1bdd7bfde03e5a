#pragma once

#include <string>

#include "support/board_fixture.h"

namespace kudo::test {

// The board of the end-to-end contest: a contest from 03-01-1996 to
// 03-03-1996 with every date `shift` days later (the hand computation of
// its scores is beside it), run daily from 03-01 to 03-05.
Board ContestBoard(int shift = 0);

// The day `shift` days after the given one, as MM-DD-YYYY and as the long
// date of a message header ("Mar 01, 1996").
std::string HostDate(int year, int month, int day, int shift = 0);
std::string LongDate(int year, int month, int day, int shift = 0);

}  // namespace kudo::test
