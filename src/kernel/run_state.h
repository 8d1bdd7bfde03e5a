#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/message_header.h"
#include "kernel/run_options.h"
#include "kernel/run_records.h"
#include "kernel/scan_buffer.h"
#include "kernel/score_entry.h"
#include "platform/env.h"
#include "platform/files/file_system.h"
#include "platform/files/memory_file.h"
#include "platform/files/text_reader.h"

namespace kudo {

// Penalty flag kinds (index 0 is never used).
inline constexpr int kTooShort = 1;
inline constexpr int kLowAlp = 2;

// The files a run holds open, by the channel numbers of the design.
struct Channels {
  std::unique_ptr<File> one;        // 1: each config file in turn, the message file,
                                    //    the score file while loaded, the user file
                                    //    in the standings stage
  std::string oneName;              // the DOS name of the file on channel 1
  std::unique_ptr<Replacement> bulletin;  // 2, until it replaces the old bulletin
  std::unique_ptr<File> scoreFile;  // 3
  std::unique_ptr<Replacement> failedRatio;  // 13, until it replaces the old file
  std::unique_ptr<File> userFile;     // 14
  std::unique_ptr<File> log;          // 15, once the run knows whether it scores
  MemoryFile logBuffer;               // the log's lines until then
  std::unique_ptr<File> lock;         // KUDO.LCK, locked for the whole run
  std::unique_ptr<TextWriter> logWriter;
  std::unique_ptr<TextWriter> failedRatioWriter;
  std::unique_ptr<TextWriter> bulletinWriter;

  // The day's outputs, each written whole in memory (or in its scratch
  // file) before any of them is put in place (day/day_outputs.h).
  MemoryFile bulletinText;
  MemoryFile failedRatioText;
  std::unique_ptr<Replacement> scores;  // KUDO.DAT
  std::string scoreBytes;
  std::vector<TotalsChange> scoreChanges;  // what scoreBytes change (RunState::recordChanges)
  std::unique_ptr<Replacement> dayRecord;  // KUDO.DAY
  std::string dayRecordBytes;
  std::string dayRecordBefore;  // the record KUDO.DAY held, as a record's text; empty for none
  std::unique_ptr<Replacement> previousScores;  // KUDO.PRV; none where it cannot be made
  std::string previousScoresBytes;
};

// Where a day's totals start from (day/kept_totals.h reads them).
enum class TotalsFrom {
  kScoreFile,   // KUDO.DAT as it stands
  kKeptTotals,  // KUDO.PRV: the totals before the recorded day, scoring it again
  kZero,        // no totals: the first contest day, or a KUDO.DAT removed by hand
  kDayBefore,   // a day caught up: the totals the day before it left, in memory
};

// What a run knows of one day it scores. Each day caught up starts from a
// fresh one, with only the totals it starts from carried over.
struct DayState {
  TotalsFrom totalsFrom = TotalsFrom::kScoreFile;
  // The totals the day starts from, whole, once read (or carried over):
  // the tail of the new KUDO.DAT past its records, and the body of KUDO.PRV.
  std::string startingTotals;
  std::int16_t finalStandings = 0;  // -1 on the contest's closing day
  // Yesterday's posts the scan found: from this board's node number, and
  // by the node number of every other origin.
  std::int64_t postsOfYesterday = 0;
  std::map<double, std::int64_t> postsOfOtherNodes;
  std::string lastHeadingLetter;  // the group heading the selection showed last
};

// The days a run scores, oldest first, each as the run on the morning
// after it would have; empty for a run of yesterday alone.
struct DayPlan {
  std::vector<std::string> days;
  // The contest closed before yesterday and the plan reaches its closing
  // day: the run ends as the runs after that day leave the board.
  bool pastClose = false;
};

// Everything the stages share. One per run; stages are plain functions
// over it.
struct RunState {
  explicit RunState(Env& e) : env(e) {}

  Env& env;
  RunOptions options;
  int site = 0;  // the error site of the step being run

  HostConfiguration host;
  std::vector<GroupEntry> groups;        // entries 0..groupCount; 0 unused
  std::vector<DatabaseEntry> databases;  // entries 0..databaseCount; 0 unused
  ContestSettings settings;
  bool outputNamesRead = false;  // the settings' bulletin and failed ratio info file are read
  // The day being scored; a day caught up starts from a fresh one.
  DayState day;

  std::vector<ScoreEntry> scoreTable;                    // 0..userCount
  std::vector<std::array<std::int16_t, 3>> penaltyFlags;  // [user][kind]
  std::int32_t standingsUserCount = 0;
  // For a caller that shows what the run changed (RunResult), kept only
  // with recordChanges: each user whose totals the new KUDO.DAT changes
  // against the KUDO.DAT on disk, once the new one is in place.
  bool recordChanges = false;
  std::vector<TotalsChange> totalsChanged;
  // Every output of the day is in place: a failure from here on loses
  // nothing, and its report says so.
  bool outputsStored = false;

  // The days the run scores (day/day_plan.h): empty for yesterday alone.
  DayPlan plan;

  MessageHeader currentHeader;
  ScanBuffer scanBuffer;  // the scan's block of headers, reused for every database
  std::string scanText;   // the scan's log texts, built in place
  UserRecord userRecord;  // the one record buffer of ReadUserRecord

  int spinnerColourStep = 0;
  int spinnerCharacterStep = 0;

  Channels channels;
  std::string lockName;  // the board's lock file, as the run names it
  std::string logLine;  // the line WriteLog builds, kept to reuse its storage
};

// Closes every open channel, each even when another fails, and returns the
// first failure's error number (0 when every channel closed), with that
// failure in *firstFailure when one is given. A bulletin still being
// written is discarded (closing an uncommitted replacement). With
// `keepLog` the run log stays open, to take the cause of a failure; the
// board's lock closes before the log either way, so that the log can take
// the cause of its failure too.
int CloseAllChannels(RunState& state, FileFailure* firstFailure = nullptr, bool keepLog = false);

}  // namespace kudo
