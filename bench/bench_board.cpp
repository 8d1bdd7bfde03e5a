/*
 * Builds the board that the benchmark measures and switches it between variants. GenerateBoard
 * describes groups, databases, users and scores in a test::Board, has test::WriteBoard write it,
 * then fills the message files itself with headers from MakeHeader. One seeded generator feeds
 * these steps in turn, so the order of the draws is part of the result: a draw added early changes
 * what follows. The contents that differ between variants stay in the returned GeneratedBoard, and
 * ApplyVariant writes them back before a run.
 */
#include "bench_board.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "support/board_fixture.h"
#include "support/seeded_random.h"

namespace kudo::bench {

namespace {

// GenerateBoard reports messageBytes as the header count times this, so it must equal the length
// of one encoded header.
constexpr std::size_t kHeaderSize = 582;
// About 1 MiB of whole headers per write.
constexpr std::size_t kHeadersPerWrite = 1801;
// Foreign headers draw their node from 1 to 4241 or from 4243 to 4742, so none of them carries
// this number by accident.
constexpr int kLocalNode = 4242;
constexpr int kMessageGroups = 50;
constexpr char kMessageGroupLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
static_assert(sizeof kMessageGroupLetters - 1 == kMessageGroups);

// The local date `daysBack` days before `now`, as a broken-down time.
std::tm DaysBefore(std::int64_t now, int daysBack) {
  const std::time_t t = static_cast<std::time_t>(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_hour = 12;  // away from daylight-saving changes
  tm.tm_min = 0;
  tm.tm_sec = 0;
  // The day may drop to zero or below; mktime carries it into earlier months. March 1 less 2 days
  // is day -1, which becomes February 27 in a common year.
  tm.tm_mday -= daysBack;
  // Lets mktime work out whether daylight saving applies on the new date, which may differ from
  // today.
  tm.tm_isdst = -1;
  std::mktime(&tm);
  return tm;
}

// The long date of message headers: "Mon DD, YYYY".
std::string LongDateOf(const std::tm& tm) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[32];
  std::snprintf(text, sizeof text, "%s %02d, %04d", kMonths[tm.tm_mon], tm.tm_mday,
                tm.tm_year + 1900);
  return text;
}

// The width is a minimum, filled with zeros: ("MSG", 7, 3) gives "MSG007", and 1000 would give
// "MSG1000".
std::string Numbered(const char* prefix, int number, int width) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%0*d", prefix, width, number);
  return text;
}

// write may take only part of the data, so this advances by what was taken until nothing is left.
// With n of 0 it makes no call at all. The descriptor stays the caller's to close, also after a
// throw.
void WriteAll(int fd, const char* data, std::size_t n, const std::string& path) {
  while (n > 0) {
    const ssize_t written = ::write(fd, data, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    data += written;
    n -= static_cast<std::size_t>(written);
  }
}

void ReplaceFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  try {
    WriteAll(fd, bytes.data(), bytes.size(), path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // Some file systems report a failed write only at close, so its result counts as well.
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

// How many headers each database gets: varied sizes (half to one and a
// half times the mean), adding up to `total` exactly.
std::vector<std::int64_t> HeadersPerDatabase(int databases, std::int64_t total, test::SeededRandom& rng) {
  std::vector<double> weights(static_cast<std::size_t>(databases));
  double sum = 0;
  for (double& w : weights) {
    w = 0.5 + rng.Unit();
    sum += w;
  }
  std::vector<std::int64_t> counts(weights.size());
  std::int64_t given = 0;
  for (std::size_t d = 0; d < weights.size(); ++d) {
    // Rounding down keeps the sum from passing `total`. With weights 0.5 and 1.0 and a total of
    // 10, the shares are 3 and 6.
    counts[d] = static_cast<std::int64_t>(std::floor(weights[d] / sum * static_cast<double>(total)));
    given += counts[d];
  }
  // Hands out what rounding left over, one header each from the first database on: 3 and 6 become
  // 4 and 6. Needs at least one database.
  for (std::size_t d = 0; given < total; d = (d + 1) % counts.size(), ++given) ++counts[d];
  return counts;
}

// The lines both versions of KUDO.CFG begin with; GenerateBoard appends the exclusion list to
// them.
std::vector<std::string> KudoCfgLines() {
  return {"10",         "Bytes",        "300",        "200", "150", "01-01-1990",
          "12-31-2099", "BULLETIN.TXT", "FAILED.TXT", "Y",   "1"};
}

struct MessageMix {
  std::string yesterday;
  std::vector<std::string> olderDates;  // 2 to 730 days back
  // Borrowed: GenerateBoard points it at its own board.users, which must stay unchanged while
  // headers are made.
  const std::vector<test::UserSpec>* users = nullptr;
};

// One header. About a tenth qualify (yesterday, this node, status not 1);
// the rest fail one test or another: a post held back (status 1), a post
// from another node yesterday, or an older post.
test::MessageSpec MakeHeader(test::SeededRandom& rng, const MessageMix& mix, bool* qualifies) {
  test::MessageSpec m;
  const int userCount = static_cast<int>(mix.users->size());
  // A few users write most of the posts.
  const double u = rng.Unit();
  // Squaring u favours low numbers: with 3275 users, u = 0.5 gives author 819, so half of the
  // posts come from the first quarter of the users. u must stay below 1 to keep the number within
  // the list.
  m.authorNumber = 1 + static_cast<std::int32_t>(u * u * userCount);
  m.authorName = (*mix.users)[static_cast<std::size_t>(m.authorNumber - 1)].name;
  m.subject = Numbered("Re: Thread number ", static_cast<int>(rng.Below(100000)), 5);

  // Of 1000 values, 100 qualify, 10 are held back, 30 come from other nodes and 860 are older.
  const std::int64_t kind = rng.Below(1000);
  m.originNode = std::to_string(kLocalNode);
  m.postStatus = 0;
  if (kind < 100) {
    m.postDate = mix.yesterday;
  } else if (kind < 110) {
    m.postDate = mix.yesterday;
    m.postStatus = 1;
  } else if (kind < 140) {
    m.postDate = mix.yesterday;
    m.originNode = std::to_string(kLocalNode + 1 + static_cast<int>(rng.Below(500)));
  } else {
    m.postDate = mix.olderDates[static_cast<std::size_t>(rng.Below(
        static_cast<std::int64_t>(mix.olderDates.size())))];
    if (rng.Below(5) == 0) m.originNode = std::to_string(1 + rng.Below(kLocalNode - 1));
    if (rng.Below(20) == 0) m.postStatus = 1;
  }
  *qualifies = kind < 100;

  // One header in ten gets 20 to 199, seven get 200 to 1499 and two get 1500 to 7999. The length
  // has no part in `qualifies`.
  const std::int64_t band = rng.Below(10);
  if (band == 0) {
    m.postLength = static_cast<std::int32_t>(20 + rng.Below(180));  // below the minimum
  } else if (band < 8) {
    m.postLength = static_cast<std::int32_t>(200 + rng.Below(1300));
  } else {
    m.postLength = static_cast<std::int32_t>(1500 + rng.Below(6500));  // capped
  }
  return m;
}

}  // namespace

BoardSize ScaledBoardSize(double scale) {
  BoardSize size;
  // A tiny scale would round to no headers at all; one is the least.
  size.headers = std::max<std::int64_t>(1, std::llround(1000000.0 * scale));
  return size;
}

GeneratedBoard GenerateBoard(const std::string& folder, const BoardSize& size, std::int64_t now) {
  test::SeededRandom rng(0x6B75646F62656E63ull);
  test::Board board;
  board.systemName = "The Largest Board";
  board.dataPathField = "DATA";
  board.messagePathField = "MSGS";
  board.net1FirstLine = "NODE     " + std::to_string(kLocalNode);

  board.groups.clear();
  int messageGroups = 0;
  for (int g = 0; g < size.groups; ++g) {
    test::GroupSpec group;
    // Message groups fall on g = 0, 23, 46 and so on. With 1169 groups the fiftieth is g = 1127,
    // and the limit keeps g = 1150 from reading past the letters.
    if (g % 23 == 0 && messageGroups < kMessageGroups) {
      group.type = 'M';
      group.letter = kMessageGroupLetters[messageGroups];
      group.name = Numbered("Message Conference ", messageGroups + 1, 2);
      ++messageGroups;
    } else {
      // File, door and bulletin groups: never eligible, whatever the letter.
      static constexpr char kOtherTypes[] = {'F', 'D', 'B'};
      group.type = kOtherTypes[g % 3];
      // Runs through the printable ASCII characters from '!' to '~'.
      group.letter = static_cast<char>(0x21 + g % 94);
      group.name = Numbered("Other Area ", g + 1, 4);
    }
    board.groups.push_back(group);
  }

  board.databases.clear();
  for (int d = 0; d < size.databases; ++d) {
    test::DatabaseSpec database;
    database.name = Numbered("MSG", d + 1, 3);
    database.description = Numbered("Discussion Area ", d + 1, 3);
    // Spreads the databases evenly in order: with 50 groups and 499 databases, d = 0 to 9 get the
    // first letter and d = 498 gets index 49. Multiplying before dividing keeps the fraction.
    database.groupLetter = kMessageGroupLetters[d * std::max(messageGroups, 1) / size.databases];
    board.databases.push_back(database);
  }

  board.users.clear();
  for (int k = 1; k <= size.users; ++k) {
    test::UserSpec user;
    user.name = Numbered("Member ", k, 4);
    user.securityLevel = static_cast<std::int16_t>(k == 1 || k % 97 == 0 ? 255 : 10 + rng.Below(91));
    user.totalCalls = static_cast<std::int32_t>(1 + rng.Below(5000));
    user.totalPosts = static_cast<std::int32_t>(rng.Below(user.totalCalls + 1));
    board.users.push_back(user);
  }

  std::vector<test::ScoreSpec> scores;
  for (int k = 1; k <= size.users; ++k) {
    test::ScoreSpec score;
    score.userNumber = k;
    score.posts = static_cast<std::int32_t>(rng.Below(200));
    score.totalBytes = score.posts * static_cast<std::int32_t>(100 + rng.Below(1400));
    score.points = static_cast<std::int32_t>(score.totalBytes / 8 - rng.Below(500));
    // Without posts the division would be 0 / 0, so the value is set to zero instead.
    score.alp = score.posts == 0 ? 0.0f : std::floor(static_cast<float>(score.totalBytes) / score.posts);
    scores.push_back(score);
  }
  board.kudoDat = scores;

  std::vector<std::string> cfg = KudoCfgLines();
  // An exclusion that matches no database here, since their names all begin with MSG.
  cfg.push_back("NOTHING");
  board.kudoCfg = cfg;
  test::WriteBoard(board, folder);

  GeneratedBoard out;
  out.folder = folder;
  out.dataFolder = test::DataFolder(board, folder);
  out.messageFolder = test::MessageFolder(board, folder);
  out.kudoCfgScored = test::EncodeTextLines(cfg);
  std::vector<std::string> excluded = KudoCfgLines();
  for (const test::DatabaseSpec& database : board.databases) excluded.push_back(database.name);
  out.kudoCfgAllExcluded = test::EncodeTextLines(excluded);
  out.net1Scored = board.net1FirstLine + "\r\n";
  // No generated header has this node number, so no post counts as local.
  out.net1NothingScored = "NODE     9999\r\n";
  for (const test::ScoreSpec& score : scores) out.kudoDat += test::EncodeScoreRecord(score);

  MessageMix mix;
  mix.yesterday = LongDateOf(DaysBefore(now, 1));
  for (int back = 2; back <= 730; ++back) mix.olderDates.push_back(LongDateOf(DaysBefore(now, back)));
  mix.users = &board.users;
  out.yesterdayLongDate = mix.yesterday;

  const std::vector<std::int64_t> counts = HeadersPerDatabase(size.databases, size.headers, rng);
  std::string block;
  block.reserve(kHeadersPerWrite * kHeaderSize);
  for (int d = 0; d < size.databases; ++d) {
    const std::string name = board.databases[static_cast<std::size_t>(d)].name + ".DAT";
    const std::string path = out.messageFolder + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    try {
      for (std::int64_t r = 0; r < counts[static_cast<std::size_t>(d)]; ++r) {
        bool qualifies = false;
        block += test::EncodeMessageHeader(MakeHeader(rng, mix, &qualifies));
        if (qualifies) ++out.scoredPosts;
        if (block.size() >= kHeadersPerWrite * kHeaderSize) {
          WriteAll(fd, block.data(), block.size(), path);
          block.clear();
        }
      }
      // Writes the last, partly filled block. Clearing it afterwards keeps these headers out of
      // the next database's file.
      WriteAll(fd, block.data(), block.size(), path);
      block.clear();
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (::close(fd) != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    out.messageFileNames.push_back(name);
    out.headers += counts[static_cast<std::size_t>(d)];
  }
  out.messageBytes = out.headers * static_cast<std::int64_t>(kHeaderSize);
  return out;
}

// Each of the other variants differs from kScored in one file only, so the difference between two
// timings shows the cost of one kind of work.
void ApplyVariant(const GeneratedBoard& board, Variant variant) {
  ReplaceFile(board.folder + "/KUDO.CFG",
              variant == Variant::kAllExcluded ? board.kudoCfgAllExcluded : board.kudoCfgScored);
  ReplaceFile(board.dataFolder + "/NET.1",
              variant == Variant::kNothingScored ? board.net1NothingScored : board.net1Scored);
  ReplaceFile(board.dataFolder + "/KUDO.DAT", board.kudoDat);
  // Without the record of the day scored, every timed run scores the day
  // (a KUDO.DAT put back can have the very bytes a run stored).
  std::remove((board.dataFolder + "/KUDO.DAY").c_str());
}

}  // namespace kudo::bench
