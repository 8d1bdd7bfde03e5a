/*
 * Reads one database's message file and turns yesterday's posts of the local node into points,
 * post counts, byte totals and penalty flags in the run state. ScanDatabase reads the headers in
 * blocks, decodes a post that qualifies into state.currentHeader and hands it to ScorePost, which
 * awards the points and then takes them back where a length rule is broken. SetPenaltyFlag finds
 * the author in that same shared header, so the header must be filled before either of them runs.
 * Nothing is rolled back on an error: totals already changed for earlier posts stay changed in
 * memory.
 */
#include "scoring/post_scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "calendar/date_strings.h"
#include "config/database_records.h"
#include "kernel/errors.h"
#include "kernel/leading_number.h"
#include "kernel/message_header.h"
#include "kernel/number_text.h"
#include "kernel/real_arithmetic.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "kernel/scan_buffer.h"
#include "kernel/trailing_blanks.h"

namespace kudo {

namespace {

constexpr int kScanSite = 50;
constexpr int kLongDateSite = 100;
// The selection step has already filled this row to column 80 and left the cursor on it, so a mark
// written from here replaces blanks or the end of a long description.
constexpr int kMarkColumn = 70;

void ShowMark(Console& console, int colour, std::string_view text) {
  console.MoveToColumn(kMarkColumn);
  console.SetColour(colour);
  console.PrintText(text);
  console.SetColour(7);
}

void ShowProgressStart(Console& console) {
  console.MoveToColumn(kMarkColumn);
  console.SetColour(5);
  console.PrintText("%");
  console.SetColour(13);
  console.PrintText(" 0");
  console.SetColour(7);
}

// Percentages only rise during a scan, so a new number never has fewer digits than the one it
// covers and no old digit is left behind.
void ShowProgress(Console& console, std::int32_t percentage) {
  console.MoveToColumn(kMarkColumn);
  console.SetColour(5);
  console.PrintText("%");
  console.SetColour(13);
  console.PrintNumber(NumberText(percentage));
  console.SetColour(7);
}

// floor(r / recordCount * 100), in single precision.
std::int32_t Percentage(std::int64_t r, std::int64_t recordCount) {
  // Header 1 of 3 gives 33.33 and so 33. The last header divides a number by itself, so a scan
  // that reads any header ends at 100. The caller must not pass a recordCount of 0.
  const float share = static_cast<float>(r) / static_cast<float>(recordCount) * 100.0f;
  return static_cast<std::int32_t>(std::floor(share));
}

// Changes the letters a to z only, whatever the locale, so bytes above 127 in a name or list stay
// as they are.
std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The list is compared in upper case, the name as stored.
bool IsExcluded(const RunState& state, std::string_view name) {
  // The separators on both sides make this a whole-name match: SALE is not found in a list that
  // holds ", SALES, ". The first and last names of the list therefore need their separators too. A
  // name stored with a small letter a to z cannot match, since the list has none left.
  std::string key = ", ";
  key += name;
  key += ", ";
  return AsciiUpper(state.settings.dbsToExclude).find(key) != std::string::npos;
}

// Where the post being scored lies, for the facts of its errors.
struct PostPlace {
  // Only a view: the string it refers to, ScanDatabase's fileName, must outlive the scoring of the
  // post.
  std::string_view file;  // the message file, as the board names it
  std::int64_t header;    // the header's number in the file, from 1
};

std::string HeaderText(const PostPlace& place) {
  return std::string(place.file) + " header " + GroupedNumber(place.header);
}

// A total of the author's entry that leaves the 32-bit range.
[[noreturn]] void TotalOverflows(RunState& state, const PostPlace& place, std::string_view total) {
  Raise(state, kOverflow,
        HeaderText(place) + ": the " + std::string(total) + " of user " +
            GroupedNumber(state.currentHeader.authorNumber) + " left the 32-bit range");
}

// Adds to a total in place and raises an overflow error that names the total, the author and the
// header. The `total` text is used only for that message.
void Add(RunState& state, const PostPlace& place, std::string_view total, std::int32_t* value,
         std::int32_t amount) {
  if (AddInt32(*value, amount, value) != kNoError) TotalOverflows(state, place, total);
}

// Works in 64 bits, where the difference of two 32-bit numbers cannot wrap, and stores it only
// once it is known to fit. Points may go below 0.
void Subtract(RunState& state, const PostPlace& place, std::int32_t* total, std::int32_t amount) {
  const std::int64_t difference = static_cast<std::int64_t>(*total) - amount;
  if (difference < std::numeric_limits<std::int32_t>::min() ||
      difference > std::numeric_limits<std::int32_t>::max()) {
    TotalOverflows(state, place, "points");
  }
  *total = static_cast<std::int32_t>(difference);
}

// The score-table entry of an author: a number beyond 16 bits overflows
// the table's index, one outside the table is out of range.
ScoreEntry& EntryOf(RunState& state, const PostPlace& place, std::int32_t authorNumber) {
  // This test comes before the table test because the two raise different errors: user 40,000 is
  // an overflow even though it also lies outside a smaller table.
  if (authorNumber < std::numeric_limits<std::int16_t>::min() ||
      authorNumber > std::numeric_limits<std::int16_t>::max()) {
    Raise(state, kOverflow,
          HeaderText(place) + " names user " + GroupedNumber(authorNumber) + ", beyond a 16-bit number");
  }
  if (authorNumber < 0 || static_cast<std::size_t>(authorNumber) >= state.scoreTable.size()) {
    // The table is indexed by user number from 0, so its highest user is one less than its size:
    // 101 entries hold users 0 to 100.
    Raise(state, kSubscriptOutOfRange,
          HeaderText(place) + " names user " + GroupedNumber(authorNumber) + "; the user file holds " +
              GroupedNumber(static_cast<std::int64_t>(state.scoreTable.size()) - 1));
  }
  return state.scoreTable[static_cast<std::size_t>(authorNumber)];
}

// Scores the post in state.currentHeader, which has qualified. Each log
// text is built in state.scanText, whose storage serves every post.
void ScorePost(RunState& state, const PostPlace& place) {
  const MessageHeader& header = state.currentHeader;
  const ContestSettings& settings = state.settings;
  std::string& text = state.scanText;
  text.assign(WithoutTrailingBlanks(header.authorName));
  text += " posted '";
  text += WithoutTrailingBlanks(header.subject);
  text += '\'';
  WriteLog(state, text);

  // The award is worked out before the entry is looked up, so an award
  // that overflows is the error reported first.
  const double lines = static_cast<double>(header.postLength) / 80.0;
  std::int32_t postPoints = 0;
  // The fraction of a line counts and only the product is rounded down: at 10 points per 80
  // characters, 100 bytes are 1.25 lines, worth 12.5 and so 12 points.
  if (FloorToInt32(lines * static_cast<double>(settings.awardPer80Chars), &postPoints) != kNoError) {
    Raise(state, kOverflow,
          HeaderText(place) + ": a post of " + GroupedNumber(header.postLength) + " bytes at " +
              GroupedNumber(settings.awardPer80Chars) + " points per 80 characters is worth points beyond the 32-bit range");
  }
  // The entry is a reference into the score table, so the changes below take effect at once. An
  // author without an entry ends the scoring here, after the "posted" line is logged but before
  // any total changes.
  ScoreEntry& entry = EntryOf(state, place, header.authorNumber);

  // Builds its line in the shared scan text, so whatever that text held must have been logged
  // before this is called.
  auto awardLine = [&](std::int32_t awarded) {
    text.assign(" - Awarded");
    text += NumberText(awarded);
    text += " points for a";
    text += NumberText(header.postLength);
    text += " byte post. (";
    text += FormatPicture(lines, "##0.000");
    text += " Lines)";
    WriteLog(state, text);
  };
  // A maximum of 0 means no limit. With a maximum of 50, a post worth 80 gets 50 points, and the
  // log tells both numbers.
  if (settings.maxPointsPerPost != 0 && postPoints > settings.maxPointsPerPost) {
    Add(state, place, "points", &entry.points, settings.maxPointsPerPost);
    awardLine(settings.maxPointsPerPost);
    text.assign(" - Post normally worth");
    text += NumberText(postPoints);
    text += ", but reduced to";
    text += NumberText(settings.maxPointsPerPost);
    text += " at SysOp's Request.";
    WriteLog(state, text);
    // From here on postPoints is what was really awarded, so a penalty below takes back 50 in that
    // example and not 80.
    postPoints = settings.maxPointsPerPost;
  } else {
    Add(state, place, "points", &entry.points, postPoints);
    awardLine(postPoints);
  }

  // Posts and bytes are counted before the average is worked out, so the average includes this
  // post. A penalty takes back points only; the post and its bytes stay counted.
  Add(state, place, "posts", &entry.posts, 1);
  Add(state, place, "total bytes", &entry.totalBytes, header.postLength);
  // Only a score file carrying a negative count can leave posts at 0 here;
  // its ALP is then 0, as the score-file update gives it.
  if (entry.posts != 0) {
    // The division is done in double, so the byte total keeps all its digits until the result is
    // rounded to single precision.
    if (RoundToSingle(static_cast<double>(entry.totalBytes) / entry.posts, &entry.alp) != kNoError) {
      Raise(state, kOverflow, HeaderText(place) + ": the ALP of user " + GroupedNumber(header.authorNumber) +
                                  " is beyond the range of a single-precision number");
    }
  } else {
    entry.alp = 0;
  }
  // In lines the average keeps its fraction; in bytes it is cut to a whole number. With 1,000
  // bytes over 3 posts, it is about 4.17 lines or 333 bytes. The minimum average below is compared
  // in the same unit.
  if (settings.alpInLines != 0) {
    entry.alp = entry.alp / 80.0f;
  } else {
    entry.alp = std::floor(entry.alp);
  }

  // Both values are exact in double, so the bytes test compares them exactly.
  const bool tooShort = settings.alpInLines != 0
                            ? lines < static_cast<double>(settings.minLengthOfPosts)
                            : static_cast<double>(header.postLength) <
                                  static_cast<double>(settings.minLengthOfPosts);
  // A minimum of 0 turns the rule off. With a minimum of 3 lines, a post of 200 bytes is 2.5 lines
  // and loses its award; one of exactly 240 bytes keeps it.
  if (settings.minLengthOfPosts != 0 && tooShort) {
    Subtract(state, place, &entry.points, postPoints);
    text.assign(" - Docked");
    text += NumberText(postPoints);
    text += " for a post below minimum length of";
    text += NumberText(settings.minLengthOfPosts);
    text += settings.alpUnit;
    WriteLog(state, text);
    SetPenaltyFlag(state, "TOOSHORT");
  }
  // This test is separate from the length test, so a short post that also leaves the average too
  // low is docked twice: an award of 20 then leaves the author 20 points below where the post
  // found him.
  if (settings.minAvgLengthPerPost != 0 && entry.alp < settings.minAvgLengthPerPost) {
    Subtract(state, place, &entry.points, postPoints);
    text.assign(" - Docked");
    text += NumberText(postPoints);
    text += " points for an ALP below";
    text += NumberText(settings.minAvgLengthPerPost);
    WriteLog(state, text);
    SetPenaltyFlag(state, "LOWALP");
  }
}

}  // namespace

void ScanDatabase(RunState& state, std::int32_t n) {
  SiteScope scope(state, kScanSite);
  Console& console = state.env.console;
  const std::string_view name = WithoutTrailingBlanks(DatabaseAt(state, n).Name());
  // Tested before the file is opened, so an excluded database needs no message file.
  if (IsExcluded(state, name)) {
    ShowMark(console, 14, "Skipped");
    return;
  }

  std::string fileName = state.host.messagePath;
  fileName += name;
  fileName += ".DAT";
  // The file is held in the run state rather than locally, so that CloseAllChannels can still
  // close it when an error leaves this function early.
  std::unique_ptr<File>& file = state.channels.one;
  CheckFile(state, state.env.files.Open(fileName, OpenMode::kBinaryRead, &file), fileName);
  state.channels.oneName = fileName;
  std::int64_t length = 0;
  CheckFile(state, file->Length(&length), fileName);
  // Headers appended while the scan runs are not read.
  const std::int64_t recordCount = length / kMessageHeaderSize;
  // A file of 1 to 581 bytes passes this test but holds no whole header, so it keeps the starting
  // mark of 0 and the loop reads nothing. Bytes after the last whole header are ignored in the
  // same way.
  if (length == 0) {
    ShowMark(console, 12, "No Msgs");
    CheckFile(state, file->Close(), fileName);
    file.reset();
    return;
  }
  ShowProgressStart(console);

  std::string yesterday;
  // The date is converted once for the whole file, and only when there is a header to compare it
  // with. A failure here is reported under its own site.
  if (recordCount > 0) {
    SiteScope dateScope(state, kLongDateSite);
    Check(state, LongDate(state.settings.yesterdaysDate, &yesterday),
          "yesterday's date " + state.settings.yesterdaysDate + " names no month");
  }
  const double localNode = static_cast<double>(state.host.localNodeNumber);

  unsigned char* const block = state.scanBuffer.Data();
  constexpr std::int64_t kHeadersPerBlock = static_cast<std::int64_t>(ScanBuffer::kHeaders);
  std::int32_t shownPercentage = -1;
  std::int64_t r = 0;
  while (r < recordCount) {
    // The last block takes what is left: if a block held 100 headers, 250 would be read as 100,
    // 100 and 50.
    const std::int64_t count = std::min<std::int64_t>(recordCount - r, kHeadersPerBlock);
    const std::size_t bytes = static_cast<std::size_t>(count) * kMessageHeaderSize;
    std::size_t got = 0;
    // The inner loop advances r once for each header of the block, so here r is the number of
    // headers done and the index of the next one to read.
    CheckFile(state, file->ReadAt(r * kMessageHeaderSize, block, bytes, &got), fileName);
    // A file cut short meanwhile reads as zeros beyond its new end.
    if (got < bytes) std::memset(block + got, 0, bytes - got);

    for (std::int64_t i = 0; i < count; ++i) {
      const unsigned char* bytesOfHeader = block + i * kMessageHeaderSize;
      const MessageHeaderView header(bytesOfHeader);
      ++r;
      // These tests read the raw bytes through the view; the full decoding is left for posts that
      // will be scored.
      if (header.PostStatus() != 1 && header.PostDate() == yesterday) {
        const double origin = LeadingNumber(header.OriginNode());
        if (origin == localNode) {
          ++state.day.postsOfYesterday;
          DecodeMessageHeader(bytesOfHeader, &state.currentHeader);
          ScorePost(state, PostPlace{fileName, r});
        } else {
          // Posts from other nodes are only counted, by origin number; they earn nothing here.
          ++state.day.postsOfOtherNodes[origin];
        }
      }
      // The same mark printed again would leave the screen as it is.
      const std::int32_t percentage = Percentage(r, recordCount);
      if (percentage != shownPercentage) {
        ShowProgress(console, percentage);
        shownPercentage = percentage;
      }
    }
  }
  CheckFile(state, file->Close(), fileName);
  file.reset();
}

void SetPenaltyFlag(RunState& state, std::string_view kind) {
  SiteScope scope(state, 0);
  int column = 0;
  if (kind == "TOOSHORT") {
    column = kTooShort;
  } else if (kind == "LOWALP") {
    column = kLowAlp;
  } else {
    return;
  }
  const std::int32_t author = state.currentHeader.authorNumber;
  // Checked against the flag table's own size, which need not be that of the score table.
  if (author < 0 || static_cast<std::size_t>(author) >= state.penaltyFlags.size()) {
    Raise(state, kSubscriptOutOfRange,
          "the penalty flags hold " + GroupedNumber(static_cast<std::int64_t>(state.penaltyFlags.size())) +
              " rows; user " + GroupedNumber(author) + " has none");
  }
  // Setting a flag again changes nothing, so an author with several short posts has the same flag
  // as one with a single short post.
  state.penaltyFlags[static_cast<std::size_t>(author)][column] = -1;
}

}  // namespace kudo
