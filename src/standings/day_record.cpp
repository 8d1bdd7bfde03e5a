#include "standings/day_record.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/error_numbers.h"
#include "run/errors.h"
#include "run/run_log.h"
#include "run/run_state.h"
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
  const int opened = state.env.files.Open(name, OpenMode::kTextRead, file);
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

// The digest KUDO.DAY records for `day`, or false when it records another
// day, is missing or is damaged.
bool RecordedDigest(RunState& state, const std::string& day, std::uint32_t* digest) {
  const std::string name = state.host.dataPath + std::string(kDayRecordName);
  std::unique_ptr<File> file;
  if (!OpenExisting(state, name, &file)) return false;
  const std::string text = ReadStart(state, *file, name, kRecordLength + 2);
  CheckFile(state, file->Close(), name);
  std::string recordedDay;
  return ParseDayRecord(text, &recordedDay, digest) && recordedDay == day;
}

void ShowAndLog(RunState& state, int colour, const std::string& text) {
  Console& console = state.env.console;
  console.SetColour(colour);
  console.PrintText(text);
  console.EndLine();
  WriteLog(state, text);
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

void StopIfDayAlreadyScored(RunState& state) {
  if (state.options.rescore) return;
  const std::string& day = state.settings.yesterdaysDate;
  std::uint32_t recorded = 0;
  if (!RecordedDigest(state, day, &recorded)) return;

  // A KUDO.DAT restored from a copy, or torn by a run cut short, has
  // other bytes: the day is scored again.
  const std::string scores = state.host.dataPath + "KUDO.DAT";
  std::unique_ptr<File> file;
  if (!OpenExisting(state, scores, &file)) return;
  std::uint32_t digest = 0;
  const bool digested = DigestOf(state, *file, scores, &digest);
  CheckFile(state, file->Close(), scores);
  if (!digested || digest != recorded) return;

  ShowAndLog(state, 11, "Yesterday, " + day + ", was already scored - nothing to add");
  ShowAndLog(state, 15, "KUDO.DAT, the bulletin and the failed ratio file are left as they are");
  ShowAndLog(state, 15, "Run KUDO with --rescore to score the day again");
  throw RunStop{0};
}

void WriteDayRecord(RunState& state, std::uint32_t digest) {
  if (state.options.dryRun) return;
  const std::string name = state.host.dataPath + std::string(kDayRecordName);
  const std::string temporaryName = state.host.dataPath + std::string(kDayRecordTemporaryName);
  const std::string text = DayRecordText(state.settings.yesterdaysDate, digest);
  std::unique_ptr<Replacement> record;
  CheckFile(state, state.env.files.Replace(name, temporaryName, &record), temporaryName);
  CheckFile(state, record->WriteAt(0, text.data(), text.size()), temporaryName);
  CheckFile(state, record->Commit(), name);
}

}  // namespace kudo
