#include "standings/day_record.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "calendar/date_strings.h"
#include "calendar/day_range.h"
#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "platform/error_numbers.h"
#include "standings/crc32.h"
#include "standings/score_file.h"

namespace kudo {

namespace {

constexpr std::size_t kDateLength = 10;
constexpr std::size_t kRecordLength = kDateLength + 1 + 8;  // without the line end
constexpr std::size_t kReadBlock = 64 * 1024;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Opens an existing file for reading; false when it is not there.
bool OpenExisting(RunState& state, const std::string& name, std::unique_ptr<File>* file) {
  const FileStatus opened = state.env.files.Open(name, OpenMode::kTextRead, file);
  if (opened == kFileNotFound || opened == kPathNotFound) return false;
  CheckFile(state, opened, name);
  return true;
}

// Up to `limit` bytes from the start of the file; a file holding more
// gives limit + 1 of them.
std::string ReadStart(RunState& state, File& file, const std::string& name, std::size_t limit) {
  std::string bytes(limit + 1, '\0');
  std::size_t got = 0;
  CheckFile(state, file.ReadAt(0, bytes.data(), bytes.size(), &got), name);
  bytes.resize(got);
  return bytes;
}

// The digest of the file's bytes up to its length (a file cut short
// meanwhile ends where the reads do) into *result; false, with nothing
// read, for a file longer than any score file.
bool DigestOf(RunState& state, File& file, const std::string& name, std::uint32_t* result) {
  std::int64_t length = 0;
  CheckFile(state, file.Length(&length), name);
  // No run stores a longer score file, so its digest is never one recorded:
  // it is not read through (and the score file refuses it).
  if (length > kMaxScoreFileLength) return false;
  std::vector<unsigned char> block(kReadBlock);
  std::uint32_t digest = 0;
  for (std::int64_t offset = 0; offset < length;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(length - offset, kReadBlock));
    std::size_t got = 0;
    CheckFile(state, file.ReadAt(offset, block.data(), n, &got), name);
    if (got == 0) break;
    digest = Crc32(digest, block.data(), got);
    offset += static_cast<std::int64_t>(got);
  }
  *result = digest;
  return true;
}

void ShowAndLog(RunState& state, int colour, const std::string& text) {
  Console& console = state.env.console;
  console.SetColour(colour);
  console.PrintText(text);
  console.EndLine();
  WriteLog(state, text);
}

// "06-19-1996" or "06-19-1996 to 06-20-1996 (2 days)".
std::string DaysText(const std::vector<std::string>& days) {
  if (days.size() == 1) return days.front() + " (1 day)";
  return days.front() + " to " + days.back() + " (" + std::to_string(days.size()) + " days)";
}

// The days after the recorded one that no run scored (the machine was off
// on their mornings), inside the contest. Without --catch-up they are
// named, with the option to score them, and the run scores yesterday
// alone; with it, they are the days the run scores, oldest first. With
// `again` the recorded day's totals never reached KUDO.DAT (its run was
// cut short after the record): that day is scored first, from KUDO.PRV,
// as its run would have completed it.
void FindDaysMissed(RunState& state, const std::string& recorded, bool again) {
  const ContestSettings& s = state.settings;
  const double start = DateKeyValue(DateKey(s.contestStartingDate));
  const double close = DateKeyValue(DateKey(s.contestClosingDate));
  // The days before the contest's first day count for nothing: a record
  // of an earlier contest is counted from the day before this one starts,
  // so that the bound is one on the contest's days alone.
  const std::string from =
      DateKeyValue(DateKey(recorded)) < start ? YesterdayOf(s.contestStartingDate) : recorded;
  bool cut = false;
  std::vector<std::string> days;
  for (std::string& day : DaysAfter(from, s.yesterdaysDate, kMaxCatchUpDays + 1, &cut)) {
    const double key = DateKeyValue(DateKey(day));
    if (key >= start && key <= close) days.push_back(std::move(day));
  }
  std::vector<std::string> missed = days;
  if (!missed.empty() && missed.back() == s.yesterdaysDate) missed.pop_back();
  if (missed.empty() && !again) return;
  if (!missed.empty() && !state.options.catchUp) {
    const std::string text = "Never scored: " + DaysText(missed) + " - run KUDO with --catch-up to score them";
    ShowAndLog(state, 12, text);
    if (state.env.errors != nullptr) state.env.errors->WriteLine("kudo: " + text);
    if (!again) return;
    if (!days.empty() && days.back() == s.yesterdaysDate) {
      days = {s.yesterdaysDate};
    } else {
      days.clear();
    }
  }
  if (again) days.insert(days.begin(), recorded);
  if (state.options.catchUp && (cut || days.size() > kMaxCatchUpDays)) {
    const std::string text = "--catch-up scores at most " + std::to_string(kMaxCatchUpDays) +
                             " days; more were missed since " + recorded + ". Nothing was changed";
    ShowAndLog(state, 12, text);
    if (state.env.errors != nullptr) state.env.errors->WriteLine("kudo: " + text);
    throw RunStop{1};
  }
  state.catchUpDays = std::move(days);
  state.catchUpPastClose = DateKeyValue(DateKey(s.yesterdaysDate)) > close;
  if (again) {
    const std::string from = state.scoreSource.empty() ? "KUDO.DAT" : std::string(kPreviousScoresName);
    ShowAndLog(state, 15, "KUDO.DAT lacks " + recorded + ", the day last scored: scoring it again (" + from + ")");
  }
  if (state.options.catchUp) ShowAndLog(state, 15, "Catching up " + DaysText(state.catchUpDays));
}

// True when KUDO.DAT holds exactly the bytes the record's run stored;
// *exists says whether there is a KUDO.DAT at all.
bool ScoresAsRecorded(RunState& state, std::uint32_t recordedDigest, bool* exists = nullptr) {
  const std::string scores = state.host.dataPath + "KUDO.DAT";
  std::unique_ptr<File> file;
  bool same = false;
  const bool found = OpenExisting(state, scores, &file);
  if (found) {
    std::uint32_t digest = 0;
    same = DigestOf(state, *file, scores, &digest) && digest == recordedDigest;
    CheckFile(state, file->Close(), scores);
  }
  if (exists != nullptr) *exists = found;
  return same;
}

// True when KUDO.PRV holds the totals before the recorded day: its first
// line is the record's text.
bool TotalsBeforeKept(RunState& state, const std::string& recordText) {
  const std::string previousName = state.host.dataPath + std::string(kPreviousScoresName);
  std::unique_ptr<File> file;
  bool kept = false;
  if (OpenExisting(state, previousName, &file)) {
    kept = ReadStart(state, *file, previousName, recordText.size()).substr(0, recordText.size()) == recordText;
    CheckFile(state, file->Close(), previousName);
  }
  return kept;
}

void ScoreFromTotalsBefore(RunState& state, const std::string& recordText) {
  state.scoreSource = state.host.dataPath + std::string(kPreviousScoresName);
  state.scoreSourceOffset = static_cast<std::int64_t>(recordText.size());
}

}  // namespace

std::string DayRecordText(std::string_view day, std::uint32_t digest) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(digest));
  std::string text(day);
  text += ' ';
  text += hex;
  text += "\r\n";
  return text;
}

bool ParseDayRecord(std::string_view text, std::string* day, std::uint32_t* digest) {
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") text.remove_suffix(2);
  if (text.size() != kRecordLength || text[kDateLength] != ' ') return false;
  for (std::size_t k = 0; k < kDateLength; ++k) {
    const char c = text[k];
    const bool dash = k == 2 || k == 5;
    if (dash ? c != '-' : (c < '0' || c > '9')) return false;
  }
  std::uint32_t value = 0;
  for (std::size_t k = kDateLength + 1; k < kRecordLength; ++k) {
    const char c = text[k];
    if (!IsHexDigit(c)) return false;
    value = value * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  day->assign(text.substr(0, kDateLength));
  *digest = value;
  return true;
}

void CheckDayRecord(RunState& state) {
  const std::string& data = state.host.dataPath;
  const std::string recordName = data + std::string(kDayRecordName);
  std::unique_ptr<File> file;
  std::string text;
  if (OpenExisting(state, recordName, &file)) {
    text = ReadStart(state, *file, recordName, kRecordLength + 2);
    CheckFile(state, file->Close(), recordName);
    file.reset();
  }
  std::string recorded;
  std::uint32_t recordedDigest = 0;
  if (!ParseDayRecord(text, &recorded, &recordedDigest)) {
    if (state.options.catchUp) {
      ShowAndLog(state, 15, "No day is recorded as scored (KUDO.DAY): --catch-up scores yesterday alone");
    }
    return;
  }

  const std::string& day = state.settings.yesterdaysDate;
  const double yesterdayKey = DateKeyValue(DateKey(day));
  const double recordedKey = DateKeyValue(DateKey(recorded));
  if (recordedKey > yesterdayKey) {
    // Scoring an older day on top of totals that hold a later one would
    // count posts out of order, or twice.
    ShowAndLog(state, 12, "Yesterday, " + day + ", lies before " + recorded +
                              ", the day last scored - is the clock right? Nothing was changed");
    if (state.env.errors != nullptr) {
      state.env.errors->WriteLine("kudo: yesterday, " + day + ", lies before " + recorded +
                                  ", the day last scored (is the clock right?); nothing was changed");
    }
    throw RunStop{1};
  }
  if (recordedKey < yesterdayKey) {
    // A run cut short between the record and KUDO.DAT (a power cut, a
    // failed write in place) leaves the recorded day out of KUDO.DAT; the
    // next run, on whatever morning, completes that day first, from the
    // totals before it as a run of that day would: KUDO.PRV, or where none
    // was kept KUDO.DAT, which is written only after the record. A recorded
    // day outside the contest has no totals to complete, and a KUDO.DAT
    // that is gone was removed by hand (no run removes it).
    const ContestSettings& s = state.settings;
    const bool inContest = recordedKey >= DateKeyValue(DateKey(s.contestStartingDate)) &&
                           recordedKey <= DateKeyValue(DateKey(s.contestClosingDate));
    bool exists = false;
    const bool again = inContest && !ScoresAsRecorded(state, recordedDigest, &exists) && exists;
    if (again && TotalsBeforeKept(state, text)) ScoreFromTotalsBefore(state, text);
    FindDaysMissed(state, recorded, again);
    return;
  }

  // A KUDO.DAT restored from a copy, or left by a run cut short, has other
  // bytes: the day is scored again.
  const bool scored = ScoresAsRecorded(state, recordedDigest);
  if (scored && !state.options.rescore) {
    ShowAndLog(state, 11, "Yesterday, " + day + ", was already scored - nothing to add");
    ShowAndLog(state, 15, "KUDO.DAT, the bulletin and the failed ratio file are left as they are");
    ShowAndLog(state, 15, "Run KUDO with --rescore to score the day again");
    throw RunStop{0};
  }

  // The totals before the recorded day, kept by the run that scored it.
  const std::string previousName = data + std::string(kPreviousScoresName);
  if (TotalsBeforeKept(state, text)) {
    ScoreFromTotalsBefore(state, text);
    ShowAndLog(state, 15, "Scoring " + day + " again from the totals before it (" +
                              std::string(kPreviousScoresName) + ")");
    return;
  }
  if (state.options.rescore) {
    ShowAndLog(state, 12, "The totals before " + day + " were not kept (" + std::string(kPreviousScoresName) +
                              "): it cannot be scored again. Nothing was changed");
    if (state.env.errors != nullptr) {
      state.env.errors->WriteLine("kudo: --rescore: the totals before " + day + " were not kept in " +
                                  previousName + "; nothing was changed");
    }
    throw RunStop{1};
  }
}

void PrepareDayRecord(RunState& state, std::uint32_t digest) {
  Channels& channels = state.channels;
  const std::string& data = state.host.dataPath;
  const std::string text = DayRecordText(state.settings.yesterdaysDate, digest);

  const std::string previousName = data + std::string(kPreviousScoresName);
  const std::string previousTemporary = data + std::string(kPreviousScoresTemporaryName);
  const FileStatus opened = state.env.files.Replace(previousName, previousTemporary, &channels.previousScores);
  if (opened == kPermissionDenied || opened == kPathFileAccessError) {
    // A data folder that takes no new file (KUDO.DAT and KUDO.DAY are then
    // written in place): the run goes on without the kept totals.
    channels.previousScores.reset();
    WriteLog(state, " - " + previousName + " cannot be created: this day cannot be scored again");
  } else {
    CheckFile(state, opened, previousTemporary);
    channels.previousScoresBytes = text + state.scoreBase;
  }

  const std::string name = data + std::string(kDayRecordName);
  const std::string temporaryName = data + std::string(kDayRecordTemporaryName);
  CheckFile(state, state.env.files.Replace(name, temporaryName, &channels.dayRecord), temporaryName);
  channels.dayRecordBytes = text;
}

}  // namespace kudo
