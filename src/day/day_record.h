#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kudo {

struct RunState;

// KUDO.DAY, beside KUDO.DAT in the data folder: the day the last scoring
// run scored and the CRC-32 (day/crc32.h) of the KUDO.DAT bytes it
// stored, as one line "MM-DD-YYYY XXXXXXXX" (eight upper-case hex digits)
// ended by CR LF. A run that finds its yesterday there, with KUDO.DAT
// still holding those bytes, has nothing to add.
inline constexpr std::string_view kDayRecordName = "KUDO.DAY";
// The scratch file KUDO.DAY is written to before it is renamed into place.
inline constexpr std::string_view kDayRecordTemporaryName = "KUDO.DA$";
// The length of a record's text, its line end included.
inline constexpr std::size_t kDayRecordTextLength = 21;

// KUDO.PRV, beside KUDO.DAY: the totals before the recorded day, so that
// the day can be scored again in place of its first scoring. Its first
// line is the text of the KUDO.DAY it was written with; the bytes of
// KUDO.DAT before that day's run follow. Every run that scores a day
// starts from the same totals before it, so a KUDO.PRV whose line names
// the recorded day holds them, whichever scoring of the day wrote it.
inline constexpr std::string_view kPreviousScoresName = "KUDO.PRV";
inline constexpr std::string_view kPreviousScoresTemporaryName = "KUDO.PR$";

std::string DayRecordText(std::string_view day, std::uint32_t digest);
// The day and digest of a record's text; false for a text of another form.
bool ParseDayRecord(std::string_view text, std::string* day, std::uint32_t* digest);
// The record that KUDO.DAY's bytes (its first 2 x 21 + 1, or all of a
// shorter file) hold. Written in place (day/day_outputs.h), KUDO.DAY first
// gets a copy of its old record after it, then the new record over its
// first, and only then is cut to the new one, so that a write torn or cut
// short at any byte reads as the old record or the new: a file of two
// records has not got its new one whole yet, and its second (the old) is
// the record; a record followed by less than a whole one is that record.
// Any other form holds none.
bool ReadDayRecord(std::string_view bytes, std::string* day, std::uint32_t* digest);

// Reads KUDO.DAY before anything is changed and decides which days the run
// scores and where their totals start from (state.day.totalsFrom,
// state.plan):
// - a record of a later day than yesterday (a clock set back): shows, logs
//   and writes to standard error that nothing is scored, and stops the run
//   with exit status 1;
// - a record of yesterday with KUDO.DAT still holding the recorded bytes:
//   the day was already scored; unless the run rescores, shows and logs so
//   and stops the run (exit status 0);
// - a record of yesterday otherwise (--rescore, or a KUDO.DAT that is not
//   what the scoring run stored): the totals are those kept in KUDO.PRV;
//   a rescore without a KUDO.PRV of that day says so and stops the run
//   (exit status 1), and a run without the option scores from KUDO.DAT;
// - a record of an earlier day: the days after it that no run scored are
//   scored too (day/day_plan.h), and first, where KUDO.DAT does not hold
//   the recorded day's totals (its run was cut short before KUDO.DAT was
//   put in place), that day again, from KUDO.PRV of that day or else from
//   KUDO.DAT;
// - no record, or a damaged one: KUDO.DAT as usual.
// A KUDO.DAT that is not there was removed by hand: the totals start from
// zero, whatever the record says (never from KUDO.PRV). A run that goes on
// to score then checks that the record can be kept (CheckRecordCanBeKept).
// A file that cannot be read is raised at the current error site.
void CheckDayRecord(RunState& state);

// The day's record is kept only where the run can write KUDO.DAY, and,
// where KUDO.DAT is written in place (a folder that takes no new file, a
// file with several names), KUDO.PRV too: a KUDO.DAT torn while written
// in place is told from a whole one only by the record, and mended only
// from the totals kept before the day. Where they cannot be written (a
// folder that takes no new file, and they are not there yet), shows, logs
// and writes to standard error one line that names them and the folder,
// and stops the run (exit status 1) before anything is scanned or changed.
void CheckRecordCanBeKept(RunState& state);

// Opens the replacements of KUDO.DAY and KUDO.PRV for the day's outputs
// (day/day_outputs.h), with the record of yesterday and the digest of the
// new KUDO.DAT, and the totals the run started from. Where KUDO.DAT goes
// through a scratch file (so is never torn), a KUDO.PRV the data folder
// refuses to take is left out (and logged): the day can then not be
// rescored. Other failures are raised at the current error site.
void PrepareDayRecord(RunState& state, std::uint32_t digest);

}  // namespace kudo
