// kudo-sample-board [OPTION]... FOLDER [MM-DD-YYYY]
//
// Lays out a complete, realistic host BBS directory in FOLDER, dated around
// the given day (default: today), for trying kudo out: a contest that began
// four days before that day and closes three days after it, four database
// groups, eight message databases, three dozen users and a few hundred
// messages from the last week. Run kudo in FOLDER on that day and it scores
// the posts of the day before.
//
// The board is the same for the same date: every choice comes from a fixed
// seed, and only the dates move with the day given.
//
// FOLDER is created when missing. The program writes only into an empty
// folder or into one that holds an earlier sample board (recognised by its
// marker file), which it then empties first; any other folder is refused,
// so a real board can never be overwritten.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "calendar/host_date_form.h"
#include "kernel/version.h"
#include "platform/screen/control_bytes.h"
#include "platform/screen/cp437.h"
#include "support/board_fixture.h"
#include "support/seeded_random.h"

namespace {

namespace fs = std::filesystem;
using kudo::test::Board;
using kudo::test::DatabaseSpec;
using kudo::test::GroupSpec;
using kudo::test::MessageSpec;
using kudo::test::ScoreSpec;
using kudo::test::UserSpec;

constexpr std::string_view kProgram = "kudo-sample-board";
constexpr std::string_view kMarkerName = ".kudo-sample-board";
constexpr std::string_view kMarkerText =
    "This folder holds a sample board written by kudo-sample-board.\n"
    "The next kudo-sample-board run on this folder empties it.\n";

// The contest settings of the sample board (KUDO.CFG lines 1 to 5): lengths
// in lines of 80 characters, so that the docks and the cap all show.
constexpr int kAwardPer80Chars = 10;
constexpr float kMinAvgLines = 4.0f;     // ALP below 4 lines is docked
constexpr float kMinPostLines = 2.5f;    // posts under 200 bytes are docked
constexpr int kMaxPointsPerPost = 250;   // posts over 2,000 bytes are capped
constexpr int kLocalNode = 7;
constexpr int kContestDaysBefore = 4;    // first contest day: the day - 4
constexpr int kContestDaysAfter = 3;     // last contest day: the day + 3
constexpr int kMessageDays = 7;          // messages from the day - 6 to the day

using Random = kudo::test::SeededRandom;

// ---------------------------------------------------------------------------
// Dates

using Day = std::chrono::sys_days;

std::string HostDate(Day day) {
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  return text;
}

std::string LongDate(Day day) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%s %02u, %04d",
                kMonths[static_cast<unsigned>(date.month()) - 1],
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  return text;
}

// Parses a date MM-DD-YYYY as kudo's settings take it (the separators are
// not examined); false with the reason unless it names a real day of the
// years 1980 to 2099 (the years a host date of the board's clock can hold).
bool ParseHostDate(std::string_view text, Day* day, std::string* why) {
  const kudo::HostDateCheck check = kudo::CheckHostDate(text);
  if (!check.valid) {
    *why = check.why;
    return false;
  }
  auto number = [&](std::size_t at, std::size_t width) {
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const std::chrono::year_month_day date{std::chrono::year(number(6, 4)),
                                         std::chrono::month(static_cast<unsigned>(number(0, 2))),
                                         std::chrono::day(static_cast<unsigned>(number(3, 2)))};
  if (date.year() < std::chrono::year(1980) || date.year() > std::chrono::year(2099)) {
    *why = "the year must be 1980 to 2099";
    return false;
  }
  *day = Day(date);
  return true;
}

// Today by the local time of the system clock.
Day Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return Day(std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                         std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                         std::chrono::day(static_cast<unsigned>(local.tm_mday))});
}

// ---------------------------------------------------------------------------
// The board

// How a user writes: how often, how long, and how often a one-liner.
struct Poster {
  UserSpec record;
  int weight;         // relative number of posts; 0 never posts
  int typicalLength;  // bytes
  int shortChance;    // percent of posts under 200 bytes
};

std::vector<Poster> Users() {
  // name, security level, calls, posts, weight, typical length, short chance
  struct Row {
    const char* name;
    std::int16_t level;
    std::int32_t calls;
    std::int32_t posts;
    int weight;
    int length;
    int shortChance;
  };
  static const Row kRows[] = {
      {"Marta Quill", 255, 1422, 903, 4, 900, 5},  // the sysop
      {"Gus Pennywhistle", 100, 611, 540, 6, 1100, 5},
      {"Lena Okafor", 50, 388, 297, 5, 1300, 3},
      {"Dale Ruddick", 30, 254, 61, 3, 260, 45},    // one-liners: low ALP
      {"Priya Raman", 50, 190, 210, 5, 1600, 2},
      {"The Wanderer", 30, 842, 120, 2, 700, 15},
      {"Hank Voorhees", 30, 77, 35, 2, 500, 20},
      {"Ines Castellanos", 50, 402, 388, 4, 2100, 2}, // long posts: the cap
      {"Mike Tobiassen", 20, 61, 12, 1, 400, 25},
      {"Rosa Delgado", 30, 133, 98, 3, 850, 10},
      {"Captain Carrier", 30, 509, 76, 2, 300, 40},
      {"Walt Brennan", 20, 45, 9, 1, 650, 10},
      {"Yuki Sato", 50, 288, 190, 3, 1200, 5},
      {"Bernie Stahl", 20, 12, 2, 1, 350, 30},
      {"Olga Petrova", 30, 160, 141, 3, 1000, 8},
      {"Sam Whitlock", 20, 38, 4, 0, 0, 0},
      {"Nadia Haddad", 50, 201, 166, 3, 1450, 4},
      {"Ferris Oduya", 20, 90, 31, 2, 600, 15},
      {"Trish McAllister", 30, 345, 260, 4, 950, 6},
      {"Ozzie Newcomb", 10, 0, 0, 0, 0, 0},         // has never called
      {"Kurt Lindqvist", 20, 27, 3, 1, 480, 20},
      {"Paloma Reyes", 30, 118, 73, 2, 780, 12},
      {"Zeb Harlan", 20, 56, 20, 1, 220, 50},
      {"Edith Blumenfeld", 50, 633, 512, 3, 1350, 3},
      {"Night Owl", 30, 920, 310, 3, 560, 18},
      {"Carlos Mendoza", 20, 44, 15, 1, 900, 10},
      {"Greta Halvorsen", 30, 150, 88, 2, 1050, 7},
      {"Ray Szymanski", 20, 33, 6, 1, 300, 35},
      {"Ada Whitfield", 50, 271, 245, 3, 1750, 3},
      {"Lou Ferrante", 20, 19, 1, 0, 0, 0},
      {"Mona Castille", 30, 102, 64, 2, 690, 12},
      {"Pete Vasquez", 20, 68, 22, 1, 520, 20},
      {"Iris Kowalczyk", 30, 187, 131, 2, 1150, 6},
      {"Bit Bandit", 20, 240, 40, 2, 250, 40},
      {"Tom Ashcroft", 20, 29, 7, 1, 610, 15},
      {"Vera Lindgren", 30, 95, 57, 2, 880, 9},
  };
  std::vector<Poster> users;
  for (const Row& row : kRows) {
    users.push_back({UserSpec{row.name, row.level, row.calls, row.posts}, row.weight,
                     row.length, row.shortChance});
  }
  return users;
}

// Posters of other systems, seen in the network echoes.
const char* const kRemoteNames[] = {
    "Hollis Grange", "Bea Tremont", "Max Kettering", "Dr. Diskette", "June Albright",
    "Corey Nakamura", "Stella Brandt", "Rusty Gates",
};
const int kRemoteNodes[] = {3, 12, 27, 41};

const char* const kSubjects[] = {
    "Welcome to the posting contest!",
    "Best modem init string for a 14.4?",
    "Anyone still running a 286?",
    "New door game in the games menu",
    "Weekend cookout at the park",
    "Printer driver trouble",
    "Favourite text editor",
    "QWK readers compared",
    "Upload ratios and you",
    "Looking for an old tracker tune",
    "Local weather this week",
    "Best pizza in town",
    "Hard drive making clicking noises",
    "Compiling under DOS extenders",
    "Who's going to the swap meet?",
    "Sound card IRQ conflicts",
    "Book club: this month's pick",
    "Chess by mail, anyone?",
    "Backing up to floppies",
    "Ham radio license study group",
    "Movie night picks",
    "Need help with batch files",
    "Memory managers: which one?",
    "The new echo rules",
    "Happy birthday to the sysop!",
    "Selling my old monitor",
    "Garden is finally growing",
    "Stuck on level 7",
    "Long distance bills",
    "Fixing a sticky keyboard",
    "Thoughts on the new color scheme",
    "Graphics formats for the web",
    "What's your handle's story?",
    "Test, please ignore",
};

struct Area {
  DatabaseSpec database;
  int weight;     // share of the day's messages
  bool network;   // an echo: many posts come from other systems
};

std::vector<GroupSpec> Groups() {
  return {
      GroupSpec{'M', 'A', "Local Message Bases"},
      GroupSpec{'M', 'N', "Network Echo Conferences"},
      GroupSpec{'F', 'F', "File Libraries"},
      GroupSpec{'D', 'G', "Door Games"},
  };
}

// In table order. TEST is excluded in KUDO.CFG, FILES belongs to a file
// group and FORSALE has no messages yet; the groups alternate so that the
// console shows a heading again when a group comes back.
std::vector<Area> Areas() {
  return {
      {DatabaseSpec{"GENERAL", "General Discussion", 'A'}, 30, false},
      {DatabaseSpec{"TECH", "Computers and Technology", 'A'}, 18, false},
      {DatabaseSpec{"TEST", "Test Messages", 'A'}, 5, false},
      {DatabaseSpec{"NETCHAT", "Network Chat Echo", 'N'}, 15, true},
      {DatabaseSpec{"FILES", "New Upload Announcements", 'F'}, 8, false},
      {DatabaseSpec{"FORSALE", "Buy, Sell and Trade", 'A'}, 0, false},
      {DatabaseSpec{"SYSOP", "Ask the SysOp", 'A'}, 10, false},
      {DatabaseSpec{"RETRO", "Retro Computing Echo", 'N'}, 12, true},
  };
}

template <typename T, typename Weight>
std::size_t PickWeighted(Random& random, const std::vector<T>& items, Weight weight) {
  int total = 0;
  for (const T& item : items) total += weight(item);
  int pick = random.Between(1, total);
  for (std::size_t i = 0; i < items.size(); ++i) {
    pick -= weight(items[i]);
    if (pick <= 0) return i;
  }
  return items.size() - 1;
}

int PostLength(Random& random, const Poster& poster) {
  if (random.Percent(poster.shortChance)) return random.Between(24, 199);
  if (random.Percent(6)) return random.Between(2100, 6400);  // a long essay
  const int typical = poster.typicalLength;
  return std::max(40, random.Between(typical * 2 / 5, typical * 9 / 5));
}

std::string Subject(Random& random) {
  const int count = static_cast<int>(sizeof kSubjects / sizeof kSubjects[0]);
  std::string subject = kSubjects[random.Between(0, count - 1)];
  if (random.Percent(55)) subject = "Re: " + subject;
  return subject;
}

struct DatedMessage {
  Day day;
  MessageSpec header;
};

// The messages of every area, oldest first, from the day - 6 to the day.
std::vector<std::vector<DatedMessage>> Messages(Random& random, const std::vector<Area>& areas,
                                                const std::vector<Poster>& users, Day theDay) {
  std::vector<std::vector<DatedMessage>> files(areas.size());
  const int remoteNameCount = static_cast<int>(sizeof kRemoteNames / sizeof kRemoteNames[0]);
  const int remoteNodeCount = static_cast<int>(sizeof kRemoteNodes / sizeof kRemoteNodes[0]);
  for (int back = kMessageDays - 1; back >= 0; --back) {
    const Day day = theDay - std::chrono::days(back);
    // Fewer messages on the day itself: it has only begun.
    const int count = back == 0 ? random.Between(8, 14) : random.Between(40, 58);
    for (int m = 0; m < count; ++m) {
      const std::size_t area =
          PickWeighted(random, areas, [](const Area& a) { return a.weight; });
      MessageSpec header;
      header.postDate = LongDate(day);
      header.subject = Subject(random);
      if (areas[area].network && random.Percent(45)) {
        // From another system: not this board's user, not this node.
        header.authorNumber = 0;
        header.authorName = kRemoteNames[random.Between(0, remoteNameCount - 1)];
        header.originNode = std::to_string(kRemoteNodes[random.Between(0, remoteNodeCount - 1)]);
        header.postLength = random.Between(150, 2400);
      } else {
        const std::size_t user =
            PickWeighted(random, users, [](const Poster& p) { return p.weight; });
        header.authorNumber = static_cast<std::int32_t>(user) + 1;
        header.authorName = users[user].record.name;
        header.originNode = std::to_string(kLocalNode);
        header.postLength = PostLength(random, users[user]);
      }
      // Status 1: held back by the sysop, not counted. Status 2: counts.
      header.postStatus = random.Percent(4) ? 1 : (random.Percent(10) ? 2 : 0);
      files[area].push_back({day, header});
    }
  }
  return files;
}

// The totals kudo would have stored after scoring the contest days before
// yesterday, one run a day: for each day, the eligible areas in table
// order, their local posts of that day in file order, with the award, cap
// and docks of the settings above.
std::vector<ScoreSpec> EarlierTotals(const std::vector<Area>& areas,
                                     const std::vector<std::vector<DatedMessage>>& files,
                                     std::size_t userCount, Day firstDay, Day yesterday) {
  std::vector<ScoreSpec> totals(userCount);
  for (std::size_t u = 0; u < userCount; ++u) totals[u].userNumber = static_cast<std::int32_t>(u + 1);
  for (Day day = firstDay; day < yesterday; day += std::chrono::days(1)) {
    for (std::size_t a = 0; a < areas.size(); ++a) {
      const DatabaseSpec& db = areas[a].database;
      if (db.groupLetter == 'F' || db.name == "TEST") continue;
      for (const DatedMessage& message : files[a]) {
        const MessageSpec& h = message.header;
        if (message.day != day || h.postStatus == 1 || h.originNode != std::to_string(kLocalNode)) {
          continue;
        }
        ScoreSpec& entry = totals[static_cast<std::size_t>(h.authorNumber) - 1];
        std::int32_t points =
            static_cast<std::int32_t>(std::floor(h.postLength / 80.0 * kAwardPer80Chars));
        if (points > kMaxPointsPerPost) points = kMaxPointsPerPost;
        entry.points += points;
        entry.posts += 1;
        entry.totalBytes += h.postLength;
        entry.alp = static_cast<float>(entry.totalBytes) / static_cast<float>(entry.posts) / 80.0f;
        if (h.postLength / 80.0 < kMinPostLines) entry.points -= points;
        if (entry.alp < kMinAvgLines) entry.points -= points;
      }
    }
  }
  return totals;
}

Board SampleBoard(Day theDay) {
  Random random(0x4B55444F53414D50ULL);
  const std::vector<Poster> users = Users();
  const std::vector<Area> areas = Areas();
  const Day firstDay = theDay - std::chrono::days(kContestDaysBefore);
  const Day lastDay = theDay + std::chrono::days(kContestDaysAfter);
  const Day yesterday = theDay - std::chrono::days(1);

  Board board;
  board.systemName = "Cedar Hollow BBS";
  board.dataPathField = "DATA";
  board.messagePathField = "MSGS";
  board.net1FirstLine = "NODE     " + std::to_string(kLocalNode);
  board.groups = Groups();
  board.databases.clear();
  for (const Area& area : areas) board.databases.push_back(area.database);
  board.users.clear();
  for (const Poster& poster : users) board.users.push_back(poster.record);

  const auto files = Messages(random, areas, users, theDay);
  for (std::size_t a = 0; a < areas.size(); ++a) {
    std::vector<MessageSpec> headers;
    for (const DatedMessage& message : files[a]) headers.push_back(message.header);
    board.messages.emplace_back(areas[a].database.name, headers);
  }

  board.kudoCfg = std::vector<std::string>{
      std::to_string(kAwardPer80Chars),
      "Lines",
      "4",    // kMinAvgLines
      "2.5",  // kMinPostLines
      std::to_string(kMaxPointsPerPost),
      HostDate(firstDay),
      HostDate(lastDay),
      "KUDOBULL.TXT",
      "KUDOFAIL.TXT",
      "Yes",
      "1",  // level 255 permitted, except the sysop, user 1
      "TEST",
  };
  board.kudoDat = EarlierTotals(areas, files, users.size(), firstDay, yesterday);
  return board;
}

// ---------------------------------------------------------------------------
// The folder

bool IsSampleBoard(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / kMarkerName, ec);
}

// Makes `folder` an empty folder we may write into; false (with a message
// on stderr) when it is something else.
bool PrepareFolder(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) {
    fs::create_directories(folder, ec);
    if (ec) {
      std::fprintf(stderr, "%s: cannot create %s: %s\n", kProgram.data(), folder.string().c_str(),
                   ec.message().c_str());
      return false;
    }
    return true;
  }
  if (!fs::is_directory(fs::status(folder, ec))) {
    std::fprintf(stderr, "%s: %s is not a folder\n", kProgram.data(), folder.string().c_str());
    return false;
  }
  const bool empty = fs::is_empty(folder, ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgram.data(), folder.string().c_str(),
                 ec.message().c_str());
    return false;
  }
  if (empty) return true;
  if (!IsSampleBoard(folder)) {
    std::fprintf(stderr,
                 "%s: %s is not empty and holds no sample board; refusing to write into it\n",
                 kProgram.data(), folder.string().c_str());
    return false;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    fs::remove_all(entry.path(), ec);
    if (ec) {
      std::fprintf(stderr, "%s: cannot remove %s: %s\n", kProgram.data(), entry.path().string().c_str(),
                   ec.message().c_str());
      return false;
    }
  }
  if (ec) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgram.data(), folder.string().c_str(),
                 ec.message().c_str());
    return false;
  }
  return true;
}

bool WriteMarker(const fs::path& folder) {
  std::ofstream out(folder / kMarkerName, std::ios::binary | std::ios::trunc);
  out << kMarkerText;
  out.close();
  return static_cast<bool>(out);
}

void Usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: %s [OPTION]... FOLDER [MM-DD-YYYY]\n"
               "Writes a sample host BBS directory into FOLDER, with a posting contest\n"
               "running around the given day (default: today). Run kudo in FOLDER on\n"
               "that day. FOLDER must be empty, missing, or an earlier sample board.\n"
               "\n"
               "  -h, --help     show this text and exit\n"
               "      --version  show the version and exit\n"
               "      --         end the options: a FOLDER that begins with '-' follows\n"
               "\n"
               "Exit status: 0 when the board was written (or after --help and\n"
               "--version), 1 when it could not be, 2 for a wrong command line\n"
               "(nothing is written).\n",
               kProgram.data());
}

// What the command line asks for, read as kudo reads its own: the first of
// help, version or an unknown option decides; "--" ends the options.
struct CommandLine {
  enum class Action { kWrite, kHelp, kVersion, kUnknownOption } action = Action::kWrite;
  std::vector<std::string_view> operands;
  std::string_view unknownOption;
};

CommandLine ParseCommandLine(const std::vector<std::string_view>& args) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::string_view arg : args) {
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      // "-" alone is an operand too, as a folder name may be.
      line.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::kHelp;
      return line;
    } else if (arg == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    } else {
      line.action = CommandLine::Action::kUnknownOption;
      line.unknownOption = arg;
      return line;
    }
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
  switch (line.action) {
    case CommandLine::Action::kHelp:
      Usage(stdout);
      return 0;
    case CommandLine::Action::kVersion:
      std::printf("%s %s\n%.*s", kProgram.data(), kudo::Cp437ToUtf8(kudo::kVersion).c_str(),
                  static_cast<int>(kudo::kLicenceLines.size()), kudo::kLicenceLines.data());
      return 0;
    case CommandLine::Action::kUnknownOption:
      std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", kProgram.data(),
                   kudo::HostTextForSysop(line.unknownOption).c_str(), kProgram.data());
      return 2;
    case CommandLine::Action::kWrite:
      break;
  }
  const std::vector<std::string_view>& args = line.operands;
  if (args.empty() || args.size() > 2 || args[0].empty()) {
    Usage(stderr);
    return 2;
  }
  Day theDay = Today();
  std::string why;
  if (args.size() == 2 && !ParseHostDate(args[1], &theDay, &why)) {
    std::fprintf(stderr, "%s: not a date of the form MM-DD-YYYY: %s%s%s\n", kProgram.data(),
                 std::string(args[1]).c_str(), why.empty() ? "" : " (", why.empty() ? "" : (why + ")").c_str());
    return 2;
  }

  const fs::path folder(args[0]);
  if (!PrepareFolder(folder)) return 1;
  // The marker goes first, so that a board left half-written by a failure
  // is still recognised and replaced by the next run.
  if (!WriteMarker(folder)) {
    std::fprintf(stderr, "%s: cannot write into %s\n", kProgram.data(), folder.string().c_str());
    return 1;
  }
  try {
    kudo::test::WriteBoard(SampleBoard(theDay), folder.string());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram.data(), error.what());
    return 1;
  }
  const Day firstDay = theDay - std::chrono::days(kContestDaysBefore);
  const Day lastDay = theDay + std::chrono::days(kContestDaysAfter);
  std::printf("Sample board for %s written to %s (contest %s to %s).\n", HostDate(theDay).c_str(),
              folder.string().c_str(), HostDate(firstDay).c_str(), HostDate(lastDay).c_str());
  return 0;
}
