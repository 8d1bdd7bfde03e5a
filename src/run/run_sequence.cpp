#include "run/run_sequence.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>
#include <string>

#include "calendar/contest_phase.h"
#include "config/contest_settings.h"
#include "config/host_configuration.h"
#include "day/day_notice.h"
#include "kernel/error_cause.h"
#include "kernel/error_report.h"
#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "kernel/score_entry.h"
#include "run/banner.h"
#include "scoring/database_selection.h"
#include "scoring/post_scan.h"
#include "standings/failed_ratio_info.h"
#include "standings/score_file.h"
#include "standings/standings_stage.h"

namespace kudo {

namespace {

// Score table and penalty flags: one row per user number 0..userCount, each
// table within one 65,536-byte block.
void AllocateUserTables(RunState& state) {
  const std::int32_t users = state.host.userCount;
  if (users < 0 || users > kMaxUserCount) {
    Raise(state, kSubscriptOutOfRange,
          state.host.dataPath + "USERFILE.DAT holds " + GroupedNumber(users) + " users; at most " +
              GroupedNumber(kMaxUserCount) + " fit");
  }
  state.scoreTable.assign(static_cast<std::size_t>(users) + 1, ScoreEntry{});
  state.penaltyFlags.assign(static_cast<std::size_t>(users) + 1, {0, 0, 0});
}

// A day that counts nothing while the bases hold posts of yesterday from
// other node numbers points at a wrong node number in NET.1: said in the
// log and on standard error, so that the sysop mends it and rescores.
std::string NodeText(double node) {
  if (node == std::floor(node) && std::fabs(node) < 1e15) return std::to_string(static_cast<long long>(node));
  char text[32];
  std::snprintf(text, sizeof text, "%g", node);
  return text;
}

void WarnIfNothingCounted(RunState& state) {
  if (state.day.postsOfYesterday != 0 || state.day.postsOfOtherNodes.empty()) return;
  std::int64_t others = 0;
  std::string nodes;
  for (const auto& [node, count] : state.day.postsOfOtherNodes) {
    others += count;
    if (!nodes.empty()) nodes += ", ";
    nodes += NodeText(node) + " (" + GroupedNumber(count) + ")";
  }
  const std::string text = "no post of yesterday came from this board's node number " +
                           std::to_string(state.host.localNodeNumber) + "; " + GroupedNumber(others) +
                           " came from other node numbers: " + nodes;
  WriteLog(state, " - Warning: " + text);
  if (state.env.errors != nullptr) state.env.errors->WriteLine("kudo: warning: " + text);
}

void ShowClosingLine(Console& console) {
  console.SetColour(14);
  console.PrintText("");
  console.EndLine();
  console.PrintText("*** ");
  console.SetColour(12);
  console.PrintText("Done");
  console.SetColour(15);
  console.PrintText("! ");
  console.SetColour(14);
  console.PrintText("***");
  console.EndLine();
}

// The error report on the console, then the cause where a sysop of an
// unattended run looks for it.
void Report(RunState& state, const KudoError& error) {
  ReportError(state, error);
  RecordErrorCause(state, error);
}

// One day's scoring, up to the standings: the tables, the contest phase,
// the totals it starts from and the scan of every database.
void ScoreDay(RunState& state) {
  AllocateUserTables(state);
  DecideContestPhase(state);
  LoadScoreTable(state);

  const std::int32_t databaseCount = state.host.databaseCount;
  for (std::int32_t n = 1; n <= databaseCount; ++n) {
    if (SelectDatabase(state, n) != 0) ScanDatabase(state, n);
  }

  WarnIfNothingCounted(state);
}

// The days of the plan, oldest first, each as the run on the morning after
// it would have, under a line naming it: each day starts from a fresh
// day's state and the totals the day before left, in memory; only the
// last goes on to the standings, so the day's outputs are put in place
// once, as one unit.
void CatchUp(RunState& state) {
  const std::vector<std::string> days = state.plan.days;
  std::string carried;
  for (std::size_t i = 0; i < days.size(); ++i) {
    Console& console = state.env.console;
    console.SetColour(14);
    console.PrintText("Scoring " + days[i]);
    console.EndLine();
    WriteLog(state, "2");
    WriteLog(state, "Scoring " + days[i]);
    state.settings.yesterdaysDate = days[i];
    // The first day starts as the day's record decided.
    if (i > 0) {
      state.day = DayState{};
      state.day.totalsFrom = TotalsFrom::kDayBefore;
      state.day.startingTotals = std::move(carried);
    }
    ScoreDay(state);
    if (i + 1 < days.size()) carried = CarryScoresOver(state);
  }
}

// Everything after the banner, under the program-wide error handler.
void RunStages(RunState& state) {
  WriteLog(state, "1");
  // A run started as root says whose rights it took, for the sysop who
  // reads the screen or the log.
  if (!state.options.rightsTaken.empty()) {
    ShowAndLog(state, 15, "Started as root: running " + state.options.rightsTaken);
    state.env.console.SetColour(7);
  }
  {
    SiteScope startup(state, 50);
    LoadHostConfiguration(state);
  }
  // Before anything of the board is read that a second run would change.
  LockBoard(state);
  LoadContestSettings(state);

  if (state.plan.days.empty()) {
    ScoreDay(state);
  } else {
    CatchUp(state);
  }

  // A log that can no longer be written ends the run before the day's
  // totals are stored, so that a run after the disk is cleared does not
  // count the day twice.
  FlushLog(state);
  RunStandingsStage(state);
  state.outputsStored = true;

  ShowClosingLine(state.env.console);
  WriteLog(state, " - Files Closed.");
  WriteLog(state, " - KUDO ran to completion.");
  WriteLog(state, "2");
  FlushLog(state);

  // Closing the channels is the sequence's own step: a file that does not
  // close is reported like any other failure. The log closes last, so that
  // it can still take the cause of another file's failure; a log that does
  // not close takes its own in the log opened again (FlushLog), as a run
  // that fails before it opens its log adds its lines.
  SiteScope closing(state, 0);
  FileFailure failure;
  int error = CloseAllChannels(state, &failure, /*keepLog=*/true);
  if (error == kNoError) {
    error = CloseAllChannels(state, &failure);
    if (error != kNoError) {
      state.channels.logBuffer = MemoryFile{};
      state.channels.logWriter = std::make_unique<TextWriter>(state.channels.logBuffer);
    }
  }
  if (error != kNoError) throw KudoError{error, state.site, {}, failure};
}

// A failure after every output of the day is in place (the log's last
// lines, closing the files): the day is stored, and a sysop who reads only
// "Error" would run the day again or mend what is not broken. Said on the
// console above the report and in the cause, the log's last line and
// standard error's. A dry run stores nothing.
KudoError SayTheDayIsStored(RunState& state, KudoError error) {
  if (!state.outputsStored || state.options.dryRun) return error;
  const std::vector<std::string>& days = state.plan.days;
  // Several days caught up are named by the last, within one console line.
  const std::string what = days.size() > 1 ? "up to " + days.back() : "of " + state.settings.yesterdaysDate;
  Console& console = state.env.console;
  console.PrintText("The standings and totals " + what + " were stored; no rerun is needed.");
  console.EndLine();
  const std::string note = "the standings and totals " + what + " were stored before it; no rerun is needed";
  error.detail = error.detail.empty() ? note : error.detail + "; " + note;
  return error;
}

// The output file names for the caller: as the run read them, or, where it
// stopped before them, from lines 8 and 9 of KUDO.CFG (none where they
// cannot be read).
void HandBackOutputNames(RunState& state, RunResult* result) {
  if (state.outputNamesRead) {
    result->bulletinFile = state.settings.bulletinFile;
    result->failedRatioInfoFile = state.settings.failedRatioInfoFile;
    return;
  }
  std::unique_ptr<File> file;
  std::string bulletin;
  std::string failedRatio;
  if (state.env.files.Open("KUDO.CFG", OpenMode::kTextRead, &file) != kNoError ||
      ReadOutputFileNames(*file, &bulletin, &failedRatio) != kNoError) {
    return;
  }
  file->Close();
  result->bulletinFile = std::move(bulletin);
  result->failedRatioInfoFile = std::move(failedRatio);
}

}  // namespace

int Run(Env& env, const RunOptions& options, RunResult* result) {
  RunState state(env);
  state.options = options;
  state.recordChanges = result != nullptr;
  env.console.HideCursor();
  ShowBanner(state);

  int status = 0;
  try {
    RunStages(state);
  } catch (const KudoError& error) {
    Report(state, SayTheDayIsStored(state, error));
    // A run that fails before it knows whether it scores adds its lines
    // after the log it found.
    try {
      FlushLog(state);
    } catch (const KudoError&) {
      // The failure is reported already; a log that cannot take it is lost.
    }
    status = 1;
  } catch (const RunStop& stop) {
    status = stop.exitStatus;
    // The contest phase ended the run: the failed ratio info file, open by
    // then, is left empty. (A day already scored, or one before the
    // recorded day, stops before that file is opened; a busy board keeps
    // no log lines at all.) The log lines must still be written.
    try {
      if (status == 0) EmptyFailedRatioInfo(state);
      FlushLog(state);
    } catch (const KudoError& error) {
      Report(state, error);
      status = 1;
    }
  } catch (const std::bad_alloc&) {
    Report(state, KudoError{kOutOfMemory, state.site, "the system did not give the run the memory it needed"});
    try {
      FlushLog(state);
    } catch (const KudoError&) {
      // As above.
    }
    status = 1;
  }
  CloseAllChannels(state);
  env.console.Finish();
  if (result != nullptr) {
    HandBackOutputNames(state, result);
    result->scoreFile = state.host.dataPath.empty() ? "" : state.host.dataPath + "KUDO.DAT";
    result->totalsChanged = std::move(state.totalsChanged);
  }
  return status;
}

}  // namespace kudo
