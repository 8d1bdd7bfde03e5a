#pragma once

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

std::string DayRecordText(std::string_view day, std::uint32_t digest);
// The day and digest of a record's text; false for a text of another form.
bool ParseDayRecord(std::string_view text, std::string* day, std::uint32_t* digest);

// Unless the run rescores: when KUDO.DAY names yesterday and KUDO.DAT has
// the digest it records, shows and logs that the day was already scored
// and stops the run (exit status 0) before anything is changed. A missing
// or damaged KUDO.DAY, or a KUDO.DAT of other bytes, lets the run go on.
// A file that cannot be read is raised at the current error site.
void StopIfDayAlreadyScored(RunState& state);

// Records yesterday as scored, with the digest of the KUDO.DAT about to be
// put in place, as a whole new KUDO.DAY. A dry run records nothing.
// Failures are raised at the current error site.
void WriteDayRecord(RunState& state, std::uint32_t digest);

}  // namespace kudo
