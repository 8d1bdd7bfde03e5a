#include "standings/score_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/user_record.h"
#include "kernel/errors.h"
#include "kernel/real_arithmetic.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "kernel/score_entry.h"
#include "day/crc32.h"
#include "day/day_record.h"
#include "day/kept_totals.h"

namespace kudo {

namespace {

constexpr int kLoadSite = 90;
constexpr int kUpdateSite = 100;
constexpr int kProgressColumn = 22;
// The new score file is written under this name in the data folder and
// renamed over KUDO.DAT once it is complete and on disk.
constexpr std::string_view kTemporaryName = "KUDO.TMP";

// The file of a channel that must be open; one that is not is raised as
// the language's runtime reports it.
File& RequireOpen(RunState& state, const std::unique_ptr<File>& channel, std::string_view name) {
  if (!channel) Raise(state, kBadFileNameOrNumber, std::string(name) + " is not open");
  return *channel;
}

// The first `records` entries of the score file as it stands on disk, or
// as many as it holds, within the largest score file a run accepts (a
// rescore does not load KUDO.DAT, which may then be any size); none where
// it cannot be read.
std::string ScoresOnDisk(File& file, std::int64_t records) {
  std::int64_t length = 0;
  if (file.Length(&length) != kNoError) return {};
  const std::int64_t wanted = std::min({length, records * kScoreEntrySize, std::int64_t{kMaxScoreFileLength}});
  std::string bytes(static_cast<std::size_t>(wanted), '\0');
  std::size_t got = 0;
  if (file.ReadAt(0, bytes.data(), bytes.size(), &got) != kNoError) return {};
  bytes.resize(got);
  return bytes;
}

struct Totals {
  std::int32_t points = 0;
  std::int32_t posts = 0;
  bool operator==(const Totals&) const = default;
};

// Each user of 1..users whose totals differ between two score files, by
// user number: each of a file's first `users` records gives its totals to
// the user its own number names (a later record over an earlier one), and
// a user no record names has none. The name is the user file's.
std::vector<TotalsChange> TotalsChanged(File& userFile, std::int64_t users, std::string_view before,
                                        std::string_view after) {
  std::map<std::int32_t, std::array<Totals, 2>> totals;
  const auto add = [&](std::string_view bytes, std::size_t side) {
    for (std::int64_t i = 0; i < users && static_cast<std::size_t>(i + 1) * kScoreEntrySize <= bytes.size(); ++i) {
      const ScoreEntry entry =
          DecodeScoreEntry(reinterpret_cast<const unsigned char*>(bytes.data()) + i * kScoreEntrySize);
      if (entry.userNumber >= 1 && entry.userNumber <= users) {
        totals[entry.userNumber][side] = {entry.points, entry.posts};
      }
    }
  };
  add(before, 0);
  add(after, 1);
  std::vector<TotalsChange> changes;
  for (const auto& [u, t] : totals) {
    if (t[0] == t[1]) continue;
    std::string name(kUserNameWidth, '\0');
    std::size_t got = 0;
    if (userFile.ReadAt(static_cast<std::int64_t>(u - 1) * kUserRecordSize, name.data(), name.size(), &got) !=
        kNoError) {
      got = 0;
    }
    name.resize(got);
    changes.push_back({u, std::move(name), t[0].points, t[0].posts, t[1].points, t[1].posts});
  }
  return changes;
}

// The users whose entries the new KUDO.DAT holds: those of the user file
// as long as it is now that also have an entry (users who registered
// during the run have none, and no totals yet).
std::int32_t UsersToStore(const RunState& state, std::int64_t userFileLength) {
  const std::int64_t lastEntry = std::max<std::int64_t>(static_cast<std::int64_t>(state.scoreTable.size()) - 1, 0);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      std::min<std::int64_t>(userFileLength / kUserRecordSize, state.host.userCount), 0, lastEntry));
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

  // KUDO.DAT is opened for writing even where the totals come from
  // elsewhere: a score file the run may not write stops it here.
  const std::string name = state.host.dataPath + "KUDO.DAT";
  std::unique_ptr<File>& file = state.channels.one;
  CheckFile(state, state.env.files.Open(name, OpenMode::kBinaryReadWrite, &file), name);
  state.channels.oneName = name;
  for (std::int32_t k = 1; k <= userCount; ++k) table[static_cast<std::size_t>(k)].userNumber = k;

  ReadStartingTotals(state, *file);
  const std::string& base = state.day.startingTotals;
  const std::string source = state.day.totalsFrom == TotalsFrom::kKeptTotals
                                 ? state.host.dataPath + std::string(kPreviousScoresName)
                                 : name;
  if (!base.empty()) {
    // Records wholly or partly past the end read as zeros.
    std::vector<unsigned char> records(static_cast<std::size_t>(userCount) * kScoreEntrySize, 0);
    std::copy_n(base.begin(), std::min(base.size(), records.size()), records.begin());
    for (std::int32_t i = 0; i < userCount; ++i) {
      // Each record goes to the entry its own user number names.
      const ScoreEntry entry = DecodeScoreEntry(records.data() + static_cast<std::size_t>(i) * kScoreEntrySize);
      const std::int32_t u = entry.userNumber;
      const auto names = [&](std::string_view what) {
        return "record " + GroupedNumber(i + 1) + " of " + source + " names user " + GroupedNumber(u) +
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

std::string CarryScoresOver(RunState& state) {
  SiteScope scope(state, kUpdateSite);
  const std::string userFileName = state.host.dataPath + "USERFILE.DAT";
  std::unique_ptr<File> users;
  CheckFile(state, state.env.files.Open(userFileName, OpenMode::kBinaryRead, &users), userFileName);
  std::int64_t userFileLength = 0;
  CheckFile(state, users->Length(&userFileLength), userFileName);
  CheckFile(state, users->Close(), userFileName);
  return BuildScoreFile(state, UsersToStore(state, userFileLength));
}

void UpdateScoreFile(RunState& state) {
  SiteScope scope(state, kUpdateSite);
  Console& console = state.env.console;
  console.PrintText(" - Updating KUDO.DAT ");

  // Users who registered during the run have no entry and no totals yet.
  const std::string& dataPath = state.host.dataPath;
  const std::string userFileName = dataPath + "USERFILE.DAT";
  std::int64_t userFileLength = 0;
  CheckFile(state, RequireOpen(state, state.channels.one, userFileName).Length(&userFileLength),
            userFileName);
  const std::int64_t usersNow = userFileLength / kUserRecordSize;
  const std::int32_t n = UsersToStore(state, userFileLength);
  state.standingsUserCount = n;
  const std::string finalName = dataPath + "KUDO.DAT";
  File& oldFile = RequireOpen(state, state.channels.scoreFile, finalName);
  // The totals the day started from, whole: the old file as it stands now,
  // or those the load took from elsewhere.
  const bool baseOnDisk = state.day.totalsFrom == TotalsFrom::kScoreFile;
  if (baseOnDisk) state.day.startingTotals = ReadTotals(state, oldFile, finalName, 0);

  std::int32_t shownPercentage = -1;
  const auto progress = [&](std::int32_t i, std::int32_t count) {
    const std::int32_t percentage = static_cast<std::int32_t>(
        std::floor(static_cast<float>(i) / static_cast<float>(count) * 100.0f));
    if (percentage == shownPercentage) return;
    console.MoveToColumn(kProgressColumn);
    std::string mark = "%";
    mark += std::to_string(percentage);
    console.PrintText(mark);
    shownPercentage = percentage;
  };

  // The new file is the records, then the old file's bytes past them,
  // unchanged. It is put in place with the day's other outputs, after all
  // of them are ready (day/day_outputs.h).
  std::string& bytes = state.channels.scoreBytes;
  bytes = BuildScoreFile(state, n, progress);
  if (state.recordChanges) {
    // Against the KUDO.DAT on disk, whatever the day's totals started from.
    state.channels.scoreChanges = TotalsChanged(*state.channels.one, usersNow,
                                                baseOnDisk ? state.day.startingTotals : ScoresOnDisk(oldFile, usersNow), bytes);
  }
  const std::string temporaryName = dataPath + std::string(kTemporaryName);
  CheckFile(state, state.env.files.Replace(finalName, temporaryName, &state.channels.scores), temporaryName);
  PrepareDayRecord(state, Crc32(0, bytes.data(), bytes.size()));

  WriteLog(state, " - KUDO.DAT Updated");
  console.EndLine();
}

}  // namespace kudo
