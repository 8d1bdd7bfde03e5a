#pragma once

#include <cstdint>
#include <string>

#include "platform/files/file_system.h"

namespace kudo {

struct RunState;

// The contest settings from KUDO.CFG; read-only after start-up.
struct ContestSettings {
  std::int32_t awardPer80Chars = 0;
  std::int16_t alpInLines = 0;  // -1: ALP in lines of 80 characters; 0: bytes
  std::string alpUnit = " Bytes";
  float minAvgLengthPerPost = 0;
  float minLengthOfPosts = 0;
  std::int32_t maxPointsPerPost = 0;
  std::string contestStartingDate;
  std::string contestClosingDate;
  std::string yesterdaysDate;
  std::string bulletinFile;
  std::string failedRatioInfoFile;
  std::int16_t configDisplayed = 0;
  std::int16_t sl255Rule = 0;
  std::string dbsToExclude;
};

// The paths of the bulletin and the failed ratio info file, lines 8 and 9
// of an open KUDO.CFG, as LoadContestSettings takes them. Returns 0 or the
// error number of the read (62 for a file of fewer lines).
FileStatus ReadOutputFileNames(File& kudoCfg, std::string* bulletin, std::string* failedRatio);

// Reads KUDO.CFG, echoes every setting to the run log, computes yesterday's
// date, sets the status window and opens the failed ratio info file.
void LoadContestSettings(RunState& state);

}  // namespace kudo
