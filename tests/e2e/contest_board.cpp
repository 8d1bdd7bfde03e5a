#include "e2e/contest_board.h"

#include <chrono>
#include <cstdio>

namespace kudo::test {

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::chrono::year_month_day Shifted(int year, int month, int day, int shift) {
  using namespace std::chrono;
  return year_month_day(sys_days(std::chrono::year(year) / month / day) + days(shift));
}

}  // namespace

std::string HostDate(int year, int month, int day, int shift) {
  const auto date = Shifted(year, month, day, shift);
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  return text;
}

std::string LongDate(int year, int month, int day, int shift) {
  const auto date = Shifted(year, month, day, shift);
  char text[16];
  std::snprintf(text, sizeof text, "%s %02u, %04d", kMonths[static_cast<unsigned>(date.month()) - 1],
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  return text;
}

namespace {

MessageSpec Post(std::int32_t author, const std::string& name, const std::string& date,
                 std::int32_t length, const std::string& subject,
                 const std::string& origin = "42", std::int16_t status = 0) {
  MessageSpec message;
  message.authorNumber = author;
  message.authorName = name;
  message.originNode = origin;
  message.subject = subject;
  message.postStatus = status;
  message.postDate = date;
  message.postLength = length;
  return message;
}

}  // namespace

// A contest from 03-01-1996 to 03-03-1996, run daily from 03-01 (scoring
// 02-29, the leap day: not started) to 03-05 (scoring 03-04: ended).
// Settings: 10 points per 80 bytes (points = floor(length / 8)), bytes
// unit, minimum ALP 300, minimum length 160, at most 100 points a post,
// rules shown, level 255 permitted except user 1, "junk" excluded (the
// list is upper-cased, so it excludes JUNK).
//
// Hand computation of the scores (points, posts, totalBytes, alp):
//
// 03-01 (first day; the stale KUDO.DAT is deleted first)
//   Alice (2)  1000 B: 125, capped to 100             -> 100, 1, 1000, 1000
//   Dave (5)    100 B:  12; short, docked 12; ALP 100
//                       < 300, docked 12 again        -> -12, 1,  100,  100
//   Sysop (1)   480 B:  60                            ->  60, 1,  480,  480
//   Carol (4)   800 B: 100, equal to the cap, kept    -> 100, 1,  800,  800
//   Bob (3)     600 B status 1: not counted; JUNK skipped; UPLOADS is in a
//               file group; in ECHO 400 B: 50         ->  50, 1,  400,  400
//   Eve (6)     900 B from node 7: not counted        ->   0, 0,    0,    0
//   Ranking 60,100,50,100,-12,0,0 ends as users 5,6,7,3,1,2,4: the bulletin
//   lists Carol, Alice (the tie: Carol first), Bob; user 1 is left out.
//   Failed: 5 TOOSHORT LOWALP.
// 03-02 (running)
//   Alice  300 B: 37                                  -> 137, 2, 1300,  650
//   Dave   200 B: 25; not short; ALP 150, docked 25   -> -12, 2,  300,  150
//   Carol  250 B: 31                                  -> 131, 2, 1050,  525
//   Sysop  150 B: 18; short, docked 18; ALP 315       ->  60, 2,  630,  315
//   Bob    520 B: 65                                  -> 115, 2,  920,  460
//   Frank (7) 400 B from origin "42.0" (value 42): 50 ->  50, 1,  400,  400
//   Bulletin: Alice 137, Carol 131, Bob 115, Frank 50. Failed: 1 TOOSHORT,
//   5 LOWALP.
// 03-03 (final day)
//   Alice   79 B:  9; short, docked 9; ALP 459        -> 137, 3, 1379,  459
//   Sysop 2000 B: 250, capped to 100                  -> 160, 3, 2630,  876
//   Carol  400 B: 50                                  -> 181, 3, 1450,  483
//   Bob   1040 B: 130, capped to 100                  -> 215, 3, 1960,  653
//   Frank  120 B: 15; short, docked 15; ALP 260 < 300, docked 15 again;
//          his 900 B status-1 post and a post from node 420 do not count
//                                                     ->  35, 2,  520,  260
//   Final standings: Bob 215, Carol 181, Alice 137, Frank 35 (ALP shown in
//   the low-ALP colour); Dave (-12) and Eve (0) have no row. Failed:
//   2 TOOSHORT, 7 TOOSHORT LOWALP.
// 03-04 is after the contest: the run stops, KUDO.DAT and the bulletin stay
// as the final day left them, and the failed ratio info file is empty.
//
// PCR: Alice 12/40 = 0.300, Bob never called (0 calls) 0.000, Carol 1/16 =
// 0.0625 shown 0.063, Frank 2/3 shown 0.667. Carol's 36-character name is
// cut to its first 35 bytes.
Board ContestBoard(int shift) {
  Board board;
  board.systemName = "Lakeside Test BBS";
  board.dataPathField = "DATA";
  board.messagePathField = "MSGS";
  board.net1FirstLine = "NODE ID: 42";
  board.groups = {
      GroupSpec{'M', 'A', "Main Message Areas"},
      GroupSpec{'F', 'F', "File Areas"},
      GroupSpec{'M', 'N', "Network Echoes"},
  };
  board.databases = {
      DatabaseSpec{"GENERAL", "General Chat", 'A'},
      DatabaseSpec{"JUNK", "Test Messages", 'A'},
      DatabaseSpec{"UPLOADS", "Upload Announcements", 'F'},
      DatabaseSpec{"ECHO", "Network Echo", 'N'},
      DatabaseSpec{"EMPTY", "Empty Area", 'A'},  // no message file yet
  };
  board.users = {
      UserSpec{"Sam Sysop", 255, 999, 350},
      UserSpec{"Alice Archer", 50, 40, 12},
      UserSpec{"Bob Baker", 20, 0, 3},
      UserSpec{"Carol Cole-Castellanos of the Valley", 255, 16, 1},
      UserSpec{"Dave Dunn", 10, 25, 9},
      UserSpec{"Eve Evans", 10, 5, 0},
      UserSpec{"Frank Fox", 30, 3, 2},
  };
  const std::string feb29 = LongDate(1996, 2, 29, shift), mar01 = LongDate(1996, 3, 1, shift),
                    mar02 = LongDate(1996, 3, 2, shift), mar03 = LongDate(1996, 3, 3, shift),
                    mar04 = LongDate(1996, 3, 4, shift);
  board.messages = {
      {"GENERAL",
       {
           Post(2, "Alice Archer", feb29, 400, "Leap day greetings"),
           Post(2, "Alice Archer", mar01, 1000, "Welcome to the contest"),
           Post(5, "Dave Dunn", mar01, 100, "me too"),
           Post(1, "Sam Sysop", mar01, 480, "Contest rules"),
           Post(4, "Carol Cole-Castellanos of the Valley", mar01, 800, "Hello from the valley"),
           Post(3, "Bob Baker", mar01, 600, "Withdrawn post", "42", 1),
           Post(2, "Alice Archer", mar02, 300, "Re: Welcome to the contest"),
           Post(5, "Dave Dunn", mar02, 200, "Re: me too"),
           Post(4, "Carol Cole-Castellanos of the Valley", mar02, 250, "Re: Hello from the valley"),
           Post(1, "Sam Sysop", mar02, 150, "ok"),
           Post(2, "Alice Archer", mar03, 79, "Re: Re: Welcome"),
           Post(1, "Sam Sysop", mar03, 2000, "Final day reminder"),
           Post(4, "Carol Cole-Castellanos of the Valley", mar03, 400, "Last call"),
           Post(2, "Alice Archer", mar04, 900, "Too late"),
       }},
      {"JUNK",
       {
           Post(2, "Alice Archer", mar01, 500, "test 1"),
           Post(2, "Alice Archer", mar02, 500, "test 2"),
       }},
      {"UPLOADS", {Post(3, "Bob Baker", mar01, 700, "New upload: GAMES.ZIP")}},
      {"ECHO",
       {
           Post(3, "Bob Baker", mar01, 400, "Echo test"),
           Post(6, "Eve Evans", mar01, 900, "Greetings from node 7", "7"),
           Post(3, "Bob Baker", mar02, 520, "Re: Echo test"),
           Post(7, "Frank Fox", mar02, 400, "First post", "42.0"),
           Post(3, "Bob Baker", mar03, 1040, "Long echo essay"),
           Post(7, "Frank Fox", mar03, 120, "ok thanks"),
           Post(7, "Frank Fox", mar03, 900, "Held post", "42", 1),
           Post(0, "Remote Poster", mar03, 500, "From afar", "420"),
       }},
  };
  board.kudoCfg = std::vector<std::string>{
      "10",        "Bytes", "300", "160", "100", HostDate(1996, 3, 1, shift), HostDate(1996, 3, 3, shift),
      "TEXT\\KUDOSTND.TXT", "FAILED.TXT", "Y", "1", "junk", "NOSUCH"};
  // Left over from an earlier contest.
  board.kudoDat = std::vector<ScoreSpec>{
      ScoreSpec{1, 999, 9, 500, 4500},
      ScoreSpec{2, 50, 1, 400, 400},
  };
  return board;
}

}  // namespace kudo::test
