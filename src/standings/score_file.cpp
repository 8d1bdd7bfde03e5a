#include "standings/score_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config/user_record.h"
#include "run/errors.h"
#include "run/real_arithmetic.h"
#include "run/run_log.h"
#include "run/run_state.h"
#include "standings/crc32.h"
#include "standings/day_record.h"
#include "standings/score_entry.h"

namespace kudo {

namespace {

constexpr int kLoadSite = 90;
constexpr int kUpdateSite = 100;
constexpr int kProgressColumn = 22;
// The new score file is written under this name in the data folder and
// renamed over KUDO.DAT once it is complete and on disk.
constexpr std::string_view kTemporaryName = "KUDO.TMP";
constexpr std::size_t kCopyBlock = 64 * 1024;

// A channel that is not open, as the language's runtime reports it.
File& OpenChannel(RunState& state, const std::unique_ptr<File>& channel, std::string_view name) {
  if (!channel) Raise(state, kBadFileNameOrNumber, std::string(name) + " is not open");
  return *channel;
}

// Reads n bytes at offset; bytes beyond the end of the file read as zeros.
void ReadPadded(RunState& state, File& file, const std::string& name, std::int64_t offset,
                unsigned char* buf, std::size_t n) {
  std::size_t got = 0;
  CheckFile(state, file.ReadAt(offset, buf, n, &got), name);
  std::fill(buf + got, buf + n, 0);
}

// The ALP as it follows from the stored totals, in the display unit.
int RecomputedAlp(const ScoreEntry& entry, bool inLines, float* alp) {
  if (entry.posts == 0) {
    *alp = 0;
    return kNoError;
  }
  if (int error = RoundToSingle(static_cast<double>(entry.totalBytes) / entry.posts, alp)) {
    return error;
  }
  *alp = inLines ? *alp / 80.0f : std::floor(*alp);
  return kNoError;
}

// Copies the old file's bytes from `offset` to its end, unchanged, and
// continues the digest of the new file over them.
void CopyTail(RunState& state, File& from, const std::string& fromName, File& to,
              const std::string& toName, std::int64_t offset, std::uint32_t* digest) {
  std::int64_t length = 0;
  CheckFile(state, from.Length(&length), fromName);
  // It may have grown since it was loaded.
  if (length > kMaxScoreFileLength) {
    Raise(state, kBadRecordNumber,
          fromName + " is " + GroupedNumber(length) + " bytes long; a score file holds at most " +
              GroupedNumber(kMaxScoreFileLength) + " (" + GroupedNumber(kMaxUserCount) + " users)");
  }
  std::vector<unsigned char> block;
  while (offset < length) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(length - offset, kCopyBlock));
    block.resize(n);
    std::size_t got = 0;
    CheckFile(state, from.ReadAt(offset, block.data(), n, &got), fromName);
    if (got == 0) break;  // the file shrank meanwhile
    CheckFile(state, to.WriteAt(offset, block.data(), got), toName);
    *digest = Crc32(*digest, block.data(), got);
    offset += static_cast<std::int64_t>(got);
  }
}

}  // namespace

void LoadScoreTable(RunState& state) {
  SiteScope scope(state, kLoadSite);
  std::vector<ScoreEntry>& table = state.scoreTable;
  const std::int32_t userCount = state.host.userCount;
  if (userCount < 0 || static_cast<std::size_t>(userCount) >= table.size()) {
    Raise(state, kSubscriptOutOfRange,
          "the score table holds " + GroupedNumber(static_cast<std::int64_t>(table.size())) +
              " entries for " + GroupedNumber(userCount) + " users");
  }

  const std::string name = state.host.dataPath + "KUDO.DAT";
  std::unique_ptr<File>& file = state.channels.one;
  CheckFile(state, state.env.files.Open(name, OpenMode::kBinaryReadWrite, &file), name);
  state.channels.oneName = name;
  for (std::int32_t k = 1; k <= userCount; ++k) table[static_cast<std::size_t>(k)].userNumber = k;

  std::int64_t length = 0;
  CheckFile(state, file->Length(&length), name);
  if (length > kMaxScoreFileLength) {
    Raise(state, kBadRecordNumber,
          name + " is " + GroupedNumber(length) + " bytes long; a score file holds at most " +
              GroupedNumber(kMaxScoreFileLength) + " (" + GroupedNumber(kMaxUserCount) + " users)");
  }
  if (length != 0) {
    std::vector<unsigned char> records(static_cast<std::size_t>(userCount) * kScoreEntrySize);
    ReadPadded(state, *file, name, 0, records.data(), records.size());
    for (std::int32_t i = 0; i < userCount; ++i) {
      // Each record goes to the entry its own user number names.
      const ScoreEntry entry = DecodeScoreEntry(records.data() + static_cast<std::size_t>(i) * kScoreEntrySize);
      const std::int32_t u = entry.userNumber;
      const auto names = [&](std::string_view what) {
        return "record " + GroupedNumber(i + 1) + " of " + name + " names user " + GroupedNumber(u) +
               std::string(what);
      };
      if (u < std::numeric_limits<std::int16_t>::min() || u > std::numeric_limits<std::int16_t>::max()) {
        Raise(state, kOverflow, names(", beyond a 16-bit number"));
      }
      if (u < 0 || u > userCount) {
        Raise(state, kSubscriptOutOfRange, names("; the user file holds " + GroupedNumber(userCount)));
      }
      table[static_cast<std::size_t>(u)] = entry;
    }
  }
  CheckFile(state, file->Close(), name);
  file.reset();
}

void UpdateScoreFile(RunState& state) {
  SiteScope scope(state, kUpdateSite);
  Console& console = state.env.console;
  console.PrintText(" - Updating KUDO.DAT ");

  // Users who registered during the run have no entry and no totals yet.
  const std::string& dataPath = state.host.dataPath;
  const std::string userFileName = dataPath + "USERFILE.DAT";
  std::int64_t userFileLength = 0;
  CheckFile(state, OpenChannel(state, state.channels.one, userFileName).Length(&userFileLength),
            userFileName);
  const std::int64_t usersNow = userFileLength / kUserRecordSize;
  const std::int64_t lastEntry = std::max<std::int64_t>(static_cast<std::int64_t>(state.scoreTable.size()) - 1, 0);
  const std::int32_t n = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::min<std::int64_t>(usersNow, state.host.userCount), 0, lastEntry));
  state.standingsUserCount = n;
  const std::string finalName = dataPath + "KUDO.DAT";
  File& oldFile = OpenChannel(state, state.channels.scoreFile, finalName);

  const bool inLines = state.settings.alpInLines != 0;
  std::vector<unsigned char> records(static_cast<std::size_t>(n) * kScoreEntrySize);
  std::int32_t shownPercentage = -1;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t percentage = static_cast<std::int32_t>(
        std::floor(static_cast<float>(i) / static_cast<float>(n) * 100.0f));
    if (percentage != shownPercentage) {
      console.MoveToColumn(kProgressColumn);
      std::string mark = "%";
      mark += std::to_string(percentage);
      console.PrintText(mark);
      shownPercentage = percentage;
    }
    ScoreEntry& entry = state.scoreTable[static_cast<std::size_t>(i)];
    if (const int error = RecomputedAlp(entry, inLines, &entry.alp); error != kNoError) {
      Raise(state, error, "the ALP of user " + GroupedNumber(i) + " is beyond the range of a single-precision number");
    }
    EncodeScoreEntry(entry, records.data() + static_cast<std::size_t>(i - 1) * kScoreEntrySize);
  }

  // The new file replaces the old as a whole, so KUDO.DAT is never torn; a
  // replacement left unfinished by an error is discarded when it goes.
  // KUDO.DAY records the day with the new file's digest before the new
  // file is put in place: a run cut off between the two leaves the old
  // KUDO.DAT, whose digest does not match, and the day is scored again.
  const std::string temporaryName = dataPath + std::string(kTemporaryName);
  std::unique_ptr<Replacement> replacement;
  CheckFile(state, state.env.files.Replace(finalName, temporaryName, &replacement), temporaryName);
  if (!records.empty()) {
    CheckFile(state, replacement->WriteAt(0, records.data(), records.size()), temporaryName);
  }
  std::uint32_t digest = Crc32(0, records.data(), records.size());
  CopyTail(state, oldFile, finalName, *replacement, temporaryName,
           static_cast<std::int64_t>(records.size()), &digest);
  WriteDayRecord(state, digest);
  CheckFile(state, replacement->Commit(), finalName);

  WriteLog(state, " - KUDO.DAT Updated");
  console.EndLine();
}

}  // namespace kudo
