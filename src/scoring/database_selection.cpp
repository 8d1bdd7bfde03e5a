#include "scoring/database_selection.h"

#include <string>

#include "config/database_records.h"
#include "kernel/error_cause.h"
#include "kernel/error_report.h"
#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "kernel/trailing_blanks.h"

namespace kudo {

namespace {

// Error sites of the selection's steps: its first steps, the comparison of
// the database with a group entry (and the announcement), and the rest.
constexpr int kSetupSite = 110;
constexpr int kCompareSite = 40;
constexpr int kRestSite = 50;

// The heading is shown only when the group letter changes, so consecutive
// databases of one group share it.
void ShowGroupHeading(RunState& state, const GroupEntry& group) {
  Console& console = state.env.console;
  const std::string_view heading = WithoutTrailingBlanks(group.name);
  console.SetColour(10);
  console.PrintText(heading);
  console.SetColour(2);
  console.PrintText(" ");
  console.PrintText(std::string(78 - heading.size(), '-'));
  console.PrintText(">");
  console.EndLine();
  console.SetColour(7);
  state.day.lastHeadingLetter = std::string(1, group.letter);
}

// The status line fills the row to column 80 and leaves the cursor on it,
// for the scan to complete at column 70.
void Announce(RunState& state, const DatabaseEntry& database, const GroupEntry& group) {
  if (state.day.lastHeadingLetter != std::string_view(&group.letter, 1)) ShowGroupHeading(state, group);

  const std::string_view name = WithoutTrailingBlanks(database.Name());
  const std::string_view description = WithoutTrailingBlanks(database.Description());
  std::string status = " ";
  status += name;
  status.append(8 - name.size(), ' ');
  status += " - ";
  status += description;

  Console& console = state.env.console;
  console.SetColour(15);
  console.PrintText(status);
  console.PrintText(std::string(80 - status.size(), ' '));

  WriteLog(state, "");
  std::string rule(description);
  rule += ' ';
  rule.append(68 - description.size(), '-');
  rule += '>';
  WriteLog(state, rule);
  console.SetColour(7);
}

}  // namespace

std::int16_t SelectDatabase(RunState& state, std::int32_t n) {
  SiteScope scope(state, kSetupSite);
  try {
    bool eligible = false;
    // Comparing the database with a group entry, and announcing it, are the
    // steps of the compare site; no step between two entries can fail, so
    // the site stays set for the whole search.
    scope.Set(kCompareSite);
    try {
      const DatabaseEntry& database = DatabaseAt(state, n);
      const char letter = database.GroupLetter();
      // Every entry is examined: a letter may name several groups.
      for (std::int32_t k = 1;; ++k) {
        const GroupEntry& group = GroupAt(state, k);
        if (letter == group.letter && group.type == 'M') {
          eligible = true;
          Announce(state, database, group);
        }
      }
    } catch (const KudoError& error) {
      // Passing the last group entry is how the search ends.
      if (error.number != kSubscriptOutOfRange ||
          (error.site != kCompareSite && error.site != kRestSite)) {
        throw;
      }
    }
    scope.Set(kRestSite);
    return eligible ? -1 : 0;
  } catch (const KudoError& error) {
    // Nothing else is expected here: show the failure plainly and end the
    // run, as the program-wide handler would.
    Console& console = state.env.console;
    console.PrintText(StandardText(error.number));
    console.EndLine();
    RecordErrorCause(state, error);
    throw RunStop{1};
  }
}

}  // namespace kudo
