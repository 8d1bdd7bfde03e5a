#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board_run.h"
#include "support/board_fixture.h"

namespace kudo::test {

// The running day of a contest: yesterday's posts in two databases (one
// too short to score), carried totals in KUDO.DAT with a record beyond the
// users that must survive, and last run's bulletin and failed ratio file.
inline Board SweepBoard() {
  Board board;
  board.databases = {{"GENERAL", "General Discussion", 'A'}, {"CHAT", "Chatter", 'A'}};
  board.users = {{"Ann Poster", 10, 20, 10}, {"Bob Writer", 10, 5, 5}, {"Cy Reader", 10, 0, 0}};
  auto post = [](std::int32_t author, std::int32_t length) {
    MessageSpec m;
    m.authorNumber = author;
    m.postDate = "Jun 14, 1996";
    m.postLength = length;
    return m;
  };
  board.messages = {{"GENERAL", {post(1, 800), post(2, 1600), post(3, 50)}}, {"CHAT", {post(1, 400)}}};
  board.kudoCfg = std::vector<std::string>{"10", "Bytes", "0", "100", "0", "01-01-1996", "12-31-1996",
                                           "BULLETIN.TXT", "FAILED.TXT", "Y", "N", "NOTHING"};
  board.kudoDat = std::vector<ScoreSpec>{
      {1, 30, 2, 400, 800}, {2, 10, 1, 900, 900}, {3, 0, 0, 0, 0}, {4, 7, 7, 7, 7}};
  board.rawFiles = {{"BULLETIN.TXT", "Yesterday's bulletin\r\n"}, {"FAILED.TXT", "0\r\n3\r\nLOWALP\r\n"}};
  return board;
}

// KUDO.DAY and KUDO.PRV as the run of the morning before leaves them
// beside the sweep board's KUDO.DAT (that day had no posts, so KUDO.DAT
// stays as it was), for a board whose data folder takes no new file;
// none where that run does otherwise.
inline std::vector<std::pair<std::string, std::string>> RecordOfTheDayBefore() {
  BoardRun before(SweepBoard(), "06-14-1996");
  const std::string scores = before.File("DATA/KUDO.DAT");
  if (before.Run() != 0 || before.File("DATA/KUDO.DAT") != scores) return {};
  return {{"DATA/KUDO.DAY", before.File("DATA/KUDO.DAY")}, {"DATA/KUDO.PRV", before.File("DATA/KUDO.PRV")}};
}

}  // namespace kudo::test
