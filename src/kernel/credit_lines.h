#pragma once

namespace kudo {

// The three credit lines under the program's name, in the banner and in the
// run log's header.
inline constexpr const char* kCreditLines[3] = {
    "Daily message-posting contest for the board",
    "Scores yesterday's posts, keeps the totals, writes the standings",
    "Run once a day from the board's home directory",
};

}  // namespace kudo
