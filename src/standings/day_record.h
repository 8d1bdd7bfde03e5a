#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kudo {

struct RunState;

// KUDO.DAY, beside KUDO.DAT in the data folder: the day the last scoring
// run scored and the CRC-32 (standings/crc32.h) of the KUDO.DAT bytes it
// stored, as one line "MM-DD-YYYY XXXXXXXX" (eight upper-case hex digits)
// ended by CR LF. A run that finds its yesterday there, with KUDO.DAT
// still holding those bytes, has nothing to add.
inline constexpr std::string_view kDayRecordName = "KUDO.DAY";
// The scratch file KUDO.DAY is written to before it is renamed into place.
inline constexpr std::string_view kDayRecordTemporaryName = "KUDO.DA$";

// KUDO.PRV, beside KUDO.DAY: the totals before the recorded day, so that
// the day can be scored again in place of its first scoring. Its first
// line is the text of the KUDO.DAY it belongs to; the bytes of KUDO.DAT
// before that day's run follow.
inline constexpr std::string_view kPreviousScoresName = "KUDO.PRV";
inline constexpr std::string_view kPreviousScoresTemporaryName = "KUDO.PR$";
// The most days one --catch-up run scores.
inline constexpr std::size_t kMaxCatchUpDays = 366;

std::string DayRecordText(std::string_view day, std::uint32_t digest);
// The day and digest of a record's text; false for a text of another form.
bool ParseDayRecord(std::string_view text, std::string* day, std::uint32_t* digest);

// Reads KUDO.DAY before anything is changed and decides where the day's
// totals start from:
// - a record of a later day than yesterday (a clock set back): shows, logs
//   and writes to standard error that nothing is scored, and stops the run
//   with exit status 1;
// - a record of yesterday with KUDO.DAT still holding the recorded bytes:
//   the day was already scored; unless the run rescores, shows and logs so
//   and stops the run (exit status 0);
// - a record of yesterday otherwise (--rescore, or a KUDO.DAT that is not
//   what the scoring run stored): the totals are loaded from KUDO.PRV; a
//   rescore without a KUDO.PRV of that record says so and stops the run
//   (exit status 1), and a run without the option scores from KUDO.DAT;
// - a record of an earlier day than the day before yesterday, with days
//   of the contest between that no run scored: without --catch-up, shows,
//   logs and writes to standard error which, and the run scores yesterday
//   alone; with it, those days and yesterday become state.catchUpDays (at
//   most kMaxCatchUpDays, else the run stops with exit status 1); the
//   days before the contest's first day are not counted;
// - a record of an earlier day of the contest whose totals KUDO.DAT does
//   not hold (its run was cut short before KUDO.DAT was put in place):
//   that day is scored again first, from KUDO.PRV of that record or else
//   from KUDO.DAT, then the days after it as above;
// - no record, a damaged one, or one of an earlier day: KUDO.DAT as usual.
// A file that cannot be read is raised at the current error site.
void CheckDayRecord(RunState& state);

// Opens the replacements of KUDO.DAY and KUDO.PRV for the day's outputs
// (standings/day_outputs.h), with the record of yesterday and the digest
// of the new KUDO.DAT, and the totals the run started from. A KUDO.PRV the
// data folder refuses to take is left out (and logged): the day can then
// not be scored again. Other failures are raised at the current error site.
void PrepareDayRecord(RunState& state, std::uint32_t digest);

}  // namespace kudo
