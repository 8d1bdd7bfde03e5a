#include "day/day_outputs.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/errors.h"
#include "kernel/run_state.h"
#include "day/day_record.h"

namespace kudo {

namespace {

struct Output {
  bool standings;  // the bulletin or the failed ratio info file
  std::unique_ptr<Replacement>* replacement;
  const std::string* bytes;
  std::string name;     // the file, as the board names it
  std::string scratch;  // its scratch file, which a write goes to
};

void Write(RunState& state, Replacement& replacement, const std::string& bytes, const std::string& name) {
  if (!bytes.empty()) CheckFile(state, replacement.WriteAt(0, bytes.data(), bytes.size()), name);
}

// KUDO.DAY written in place, so that a write torn or cut short at any byte
// reads as the old record or the new (day/day_record.h, ReadDayRecord):
// the old record is copied after the first, the new one written over the
// first, and, once both are on disk, the file is written again as the new
// record alone (a rewrite of the same first bytes), which cuts the copy.
void PutRecordInPlace(RunState& state, const std::string& name, const std::string& scratch) {
  Channels& c = state.channels;
  Replacement& replacement = *c.dayRecord;
  const std::string& record = c.dayRecordBytes;
  const std::string& before = c.dayRecordBefore;
  CheckFile(state, replacement.WriteAt(static_cast<std::int64_t>(record.size()), before.data(), before.size()), name);
  CheckFile(state, replacement.Sync(), name);
  CheckFile(state, replacement.WriteAt(0, record.data(), record.size()), name);
  const FileStatus both = replacement.Commit();
  c.dayRecord.reset();
  CheckFile(state, both, name);
  CheckFile(state, state.env.files.Replace(name, scratch, &c.dayRecord), scratch);
  CheckFile(state, c.dayRecord->WriteAt(0, record.data(), record.size()), name);
  const FileStatus alone = c.dayRecord->Commit();
  c.dayRecord.reset();
  CheckFile(state, alone, name);
}

}  // namespace

void CheckReplaceable(RunState& state, const std::string& name) {
  FileSystem& files = state.env.files;
  std::unique_ptr<File> existing;
  const FileStatus found = files.Open(name, OpenMode::kTextRead, &existing);
  if (found == kFileNotFound) return;
  CheckFile(state, found, name);
  CheckFile(state, existing->Close(), name);
  existing.reset();
  CheckFile(state, files.Open(name, OpenMode::kBinaryReadWrite, &existing), name);
  CheckFile(state, existing->Close(), name);
}

void PutDayOutputsInPlace(RunState& state) {
  Channels& c = state.channels;
  const std::string& data = state.host.dataPath;
  const std::string& bulletin = state.settings.bulletinFile;
  const std::string& failedRatio = state.settings.failedRatioInfoFile;
  // The order, argued by what a failure or a power cut after each step
  // leaves for the next run:
  // 1. the bulletin and 2. the failed ratio info file: KUDO.DAY does not
  //    name the day yet, so the next run scores it from the old KUDO.DAT
  //    and writes both again;
  // 3. KUDO.PRV, the totals before the day, under the first line of the
  //    new KUDO.DAY: from here on, whenever KUDO.DAY names the day, the
  //    totals to score it from are kept;
  // 4. KUDO.DAY: it names the day with the new KUDO.DAT's digest while
  //    KUDO.DAT is still old, so the next run scores the day from
  //    KUDO.PRV (the same totals as the old KUDO.DAT);
  // 5. KUDO.DAT last: new totals never stand beside a record that does
  //    not name their day, and a KUDO.DAT torn while written in place does
  //    not match the record, so the day is scored from KUDO.PRV again.
  // Of 1 and 2, one written in place goes first: its write is the step
  // most likely to fail, and a failure there leaves every file but it as
  // it was.
  const std::array<Output, 5> outputs = {{
      {true, &c.bulletin, &c.bulletinText.bytes(), bulletin, bulletin + "$"},
      {true, &c.failedRatio, &c.failedRatioText.bytes(), failedRatio,
       failedRatio + std::string(kFailedRatioInfoSuffix)},
      {false, &c.previousScores, &c.previousScoresBytes, data + std::string(kPreviousScoresName),
       data + std::string(kPreviousScoresTemporaryName)},
      {false, &c.dayRecord, &c.dayRecordBytes, data + std::string(kDayRecordName),
       data + std::string(kDayRecordTemporaryName)},
      {false, &c.scores, &c.scoreBytes, data + "KUDO.DAT", data + "KUDO.TMP"},
  }};
  // Ready: each scratch file written whole and on disk.
  for (const Output& out : outputs) {
    Replacement* replacement = out.replacement->get();
    if (replacement == nullptr || replacement->WritesInPlace()) continue;
    Write(state, *replacement, *out.bytes, out.scratch);
    CheckFile(state, replacement->Sync(), out.scratch);
  }
  // In place, in the order above.
  const auto put = [&](const Output& out) {
    Replacement& replacement = **out.replacement;
    if (out.replacement == &c.dayRecord && replacement.WritesInPlace() && !c.dayRecordBefore.empty()) {
      PutRecordInPlace(state, out.name, out.scratch);
      return;
    }
    if (replacement.WritesInPlace()) Write(state, replacement, *out.bytes, out.name);
    const FileStatus committed = replacement.Commit();
    out.replacement->reset();
    CheckFile(state, committed, out.name);
  };
  for (const Output& out : outputs) {
    if (out.standings && *out.replacement && (*out.replacement)->WritesInPlace()) put(out);
  }
  for (const Output& out : outputs) {
    if (*out.replacement) put(out);
  }
}

}  // namespace kudo
