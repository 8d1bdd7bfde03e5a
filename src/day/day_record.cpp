#include "day/day_record.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "calendar/date_strings.h"
#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "platform/error_numbers.h"
#include "day/crc32.h"
#include "day/day_notice.h"
#include "day/day_plan.h"
#include "day/kept_totals.h"

namespace kudo {

namespace {

constexpr std::size_t kDateLength = 10;
constexpr std::size_t kRecordLength = kDayRecordTextLength - 2;  // without the line end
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

// True when KUDO.PRV holds the totals before `day`: its first line is a
// record of that day (day/day_record.h says why its digest does not
// matter).
bool TotalsBeforeKept(RunState& state, const std::string& day) {
  const std::string previousName = state.host.dataPath + std::string(kPreviousScoresName);
  std::unique_ptr<File> file;
  bool kept = false;
  if (OpenExisting(state, previousName, &file)) {
    const std::string line = ReadStart(state, *file, previousName, kDayRecordTextLength).substr(0, kDayRecordTextLength);
    std::string keptDay;
    std::uint32_t digest = 0;
    kept = line.size() == kDayRecordTextLength && line.substr(kDayRecordTextLength - 2) == "\r\n" &&
           ParseDayRecord(line, &keptDay, &digest) && keptDay == day;
    CheckFile(state, file->Close(), previousName);
  }
  return kept;
}

// Whether a file is there; a failure to tell is raised.
bool Exists(RunState& state, const std::string& name) {
  std::unique_ptr<File> file;
  if (!OpenExisting(state, name, &file)) return false;
  CheckFile(state, file->Close(), name);
  return true;
}

// How a replacement of the file would go, as the file system foretells it.
struct Way {
  bool inPlace = false;   // the file is there and would be written in place
  bool writable = true;   // the replacement would succeed
  bool folderClosed = false;  // the folder takes no new file
};

Way WayOf(RunState& state, const std::string& name) {
  const WriteAnswer answer = state.env.files.MayWrite(name);
  Way way;
  way.folderClosed = answer.newEntry != 0;
  if (answer.inPlace) {
    // Only a file that is there is foretold to be written in place.
    way.inPlace = true;
    way.writable = answer.intoFile == 0;
  } else if (way.folderClosed) {
    // Where no scratch file may be made, a file that is there is written
    // in place, and one that is not cannot be made.
    way.inPlace = Exists(state, name);
    way.writable = way.inPlace && answer.intoFile == 0;
  }
  return way;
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

bool ReadDayRecord(std::string_view bytes, std::string* day, std::uint32_t* digest) {
  const std::size_t line = kDayRecordTextLength;
  if (bytes.size() <= line) return ParseDayRecord(bytes, day, digest);
  if (bytes.size() > 2 * line) return false;
  if (bytes.size() == 2 * line && ParseDayRecord(bytes.substr(line), day, digest)) return true;
  return ParseDayRecord(bytes.substr(0, line), day, digest);
}

void CheckDayRecord(RunState& state) {
  const std::string& data = state.host.dataPath;
  const std::string recordName = data + std::string(kDayRecordName);
  std::unique_ptr<File> file;
  std::string text;
  if (OpenExisting(state, recordName, &file)) {
    text = ReadStart(state, *file, recordName, 2 * kDayRecordTextLength);
    CheckFile(state, file->Close(), recordName);
    file.reset();
  }
  std::string recorded;
  std::uint32_t recordedDigest = 0;
  if (!ReadDayRecord(text, &recorded, &recordedDigest)) {
    if (state.options.catchUp) {
      ShowAndLog(state, 15, "No day is recorded as scored (KUDO.DAY): --catch-up scores yesterday alone");
    }
    CheckRecordCanBeKept(state);
    return;
  }

  // The record a write in place of the new one starts from.
  state.channels.dayRecordBefore = DayRecordText(recorded, recordedDigest);
  const std::string& day = state.settings.yesterdaysDate;
  const double yesterdayKey = DateKeyValue(DateKey(day));
  const double recordedKey = DateKeyValue(DateKey(recorded));
  if (recordedKey > yesterdayKey) {
    // Scoring an older day on top of totals that hold a later one would
    // count posts out of order, or twice.
    ShowAndLog(state, 12, "Yesterday, " + day + ", lies before " + recorded +
                              ", the day last scored - is the clock right? Nothing was changed");
    TellSysop(state, "yesterday, " + day + ", lies before " + recorded +
                         ", the day last scored (is the clock right?); nothing was changed");
    throw RunStop{1};
  }
  // A KUDO.DAT that is not there was removed by hand (no run removes it):
  // the totals start from zero, and the day kept in KUDO.PRV stays unused.
  bool exists = false;
  const bool scored = ScoresAsRecorded(state, recordedDigest, &exists);
  if (recordedKey < yesterdayKey) {
    // A run cut short between the record and KUDO.DAT (a power cut, a
    // failed write) leaves the recorded day out of KUDO.DAT; the next run,
    // on whatever morning, completes that day first, from the totals
    // before it as a run of that day would: KUDO.PRV, or where none was
    // kept KUDO.DAT, which is put in place only after the record. A
    // recorded day outside the contest has no totals to complete.
    const ContestSettings& s = state.settings;
    const bool inContest = recordedKey >= DateKeyValue(DateKey(s.contestStartingDate)) &&
                           recordedKey <= DateKeyValue(DateKey(s.contestClosingDate));
    const bool again = inContest && !scored && exists;
    if (again && TotalsBeforeKept(state, recorded)) state.day.totalsFrom = TotalsFrom::kKeptTotals;
    PlanDaysToScore(state, recorded, again);
    CheckRecordCanBeKept(state);
    return;
  }
  if (!exists) {
    CheckRecordCanBeKept(state);
    return;
  }

  // A KUDO.DAT restored from a copy, or left by a run cut short, has other
  // bytes: the day is scored again.
  if (scored && !state.options.rescore) {
    ShowAndLog(state, 11, "Yesterday, " + day + ", was already scored - nothing to add");
    ShowAndLog(state, 15, "KUDO.DAT, the bulletin and the failed ratio file are left as they are");
    ShowAndLog(state, 15, "Run KUDO with --rescore to score the day again");
    throw RunStop{0};
  }

  // The totals before the recorded day, kept by the run that scored it
  // (or by a rescore of it cut short before its record was in place).
  const std::string previousName = data + std::string(kPreviousScoresName);
  if (TotalsBeforeKept(state, day)) {
    state.day.totalsFrom = TotalsFrom::kKeptTotals;
    ShowAndLog(state, 15, "Scoring " + day + " again from the totals before it (" +
                              std::string(kPreviousScoresName) + ")");
    CheckRecordCanBeKept(state);
    return;
  }
  if (state.options.rescore) {
    ShowAndLog(state, 12, "The totals before " + day + " were not kept (" + std::string(kPreviousScoresName) +
                              "): it cannot be scored again. Nothing was changed");
    TellSysop(state, "--rescore: the totals before " + day + " were not kept in " + previousName +
                         "; nothing was changed");
    throw RunStop{1};
  }
  CheckRecordCanBeKept(state);
}

void CheckRecordCanBeKept(RunState& state) {
  const std::string& data = state.host.dataPath;
  const Way scores = WayOf(state, data + "KUDO.DAT");
  std::vector<std::string> lacking;
  bool folderClosed = false;
  const auto need = [&](std::string_view name) {
    const Way way = WayOf(state, data + std::string(name));
    if (way.writable) return;
    lacking.emplace_back(name);
    folderClosed = folderClosed || way.folderClosed;
  };
  need(kDayRecordName);
  if (scores.inPlace) need(kPreviousScoresName);
  if (lacking.empty()) return;
  const bool both = lacking.size() == 2;
  const std::string text = lacking.front() + (both ? " and " + lacking.back() + " cannot" : " cannot") +
                           " be written in " + data + (folderClosed ? ", which takes no new file" : "") +
                           (scores.inPlace ? " (KUDO.DAT is written there in place)" : "") + ": create " +
                           (both ? "them" : "it") + " there, empty and writable" +
                           (folderClosed ? ", or let the folder take new files" : "") + ". Nothing was changed";
  ShowAndLog(state, 12, text);
  TellSysop(state, text);
  throw RunStop{1};
}

void PrepareDayRecord(RunState& state, std::uint32_t digest) {
  Channels& channels = state.channels;
  const std::string& data = state.host.dataPath;
  const std::string text = DayRecordText(state.settings.yesterdaysDate, digest);

  const std::string previousName = data + std::string(kPreviousScoresName);
  const std::string previousTemporary = data + std::string(kPreviousScoresTemporaryName);
  const FileStatus opened = state.env.files.Replace(previousName, previousTemporary, &channels.previousScores);
  const bool scoresInPlace = channels.scores && channels.scores->WritesInPlace();
  if (!scoresInPlace && (opened == kPermissionDenied || opened == kPathFileAccessError)) {
    // A KUDO.DAT put in place whole is never torn, so it needs no kept
    // totals to be mended from: the run goes on without them.
    channels.previousScores.reset();
    WriteLog(state, " - " + previousName + " cannot be created: this day cannot be scored again");
  } else {
    CheckFile(state, opened, previousTemporary);
    channels.previousScoresBytes = text + state.day.startingTotals;
  }

  const std::string name = data + std::string(kDayRecordName);
  const std::string temporaryName = data + std::string(kDayRecordTemporaryName);
  CheckFile(state, state.env.files.Replace(name, temporaryName, &channels.dayRecord), temporaryName);
  channels.dayRecordBytes = text;
}

}  // namespace kudo
