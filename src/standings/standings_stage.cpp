#include "standings/standings_stage.h"

#include <string>
#include <utility>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "day/day_outputs.h"
#include "standings/failed_ratio_info.h"
#include "standings/ranking.h"
#include "standings/score_file.h"
#include "standings/standings_bulletin.h"

namespace kudo {

namespace {

constexpr int kStandingsSite = 100;

void OpenChannel(RunState& state, const std::string& name, OpenMode mode, std::unique_ptr<File>* channel) {
  CheckFile(state, state.env.files.Open(name, mode, channel), name);
  WriteLog(state, " - Opened " + name);
}

}  // namespace

void RunStandingsStage(RunState& state) {
  SiteScope scope(state, kStandingsSite);
  Console& console = state.env.console;
  Channels& channels = state.channels;

  if (channels.one) {
    const FileStatus closed = channels.one->Close();
    channels.one.reset();
    CheckFile(state, closed, channels.oneName);
  }
  console.Clear();
  console.SetColour(15);
  console.PrintText("Creating Bulletin...");
  console.EndLine();

  WriteLog(state, "2");
  WriteLog(state, "Creating Score Bulletin");

  const std::string& dataPath = state.host.dataPath;
  OpenChannel(state, dataPath + "USERFILE.DAT", OpenMode::kBinaryRead, &channels.one);
  channels.oneName = dataPath + "USERFILE.DAT";
  OpenStandingsBulletin(state);
  WriteLog(state, " - Opened " + state.settings.bulletinFile);
  // Opened here so that an unwritable score file stops the run before the
  // update begins.
  OpenChannel(state, dataPath + "KUDO.DAT", OpenMode::kBinaryReadWrite, &channels.scoreFile);

  UpdateScoreFile(state);

  console.PrintText(" - Sorting");
  RankScoreTable(state, state.standingsUserCount);
  WriteLog(state, " - Scorefile Data Sorted");
  console.EndLine();

  WriteFailedRatioInfo(state);
  WriteStandingsBulletin(state);
  // A catch-up that ran past the closing day ends as the runs after that
  // day leave the board: the contest dates stop them with the failed
  // ratio info file empty.
  if (state.plan.pastClose) state.channels.failedRatioText = MemoryFile{};
  PutDayOutputsInPlace(state);
  state.totalsChanged = std::move(channels.scoreChanges);
}

}  // namespace kudo
