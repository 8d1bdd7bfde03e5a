#include "config/contest_settings.h"

#include <cmath>
#include <memory>
#include <string>

#include "calendar/date_strings.h"
#include "config/channel_one.h"
#include "kernel/errors.h"
#include "kernel/leading_number.h"
#include "kernel/number_text.h"
#include "kernel/real_arithmetic.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "kernel/trailing_blanks.h"
#include "platform/files/text_reader.h"
#include "day/day_outputs.h"
#include "day/day_record.h"

namespace kudo {

namespace {

constexpr int kSettingsSite = 90;

// The first character of a line, upper-cased; 0 for an empty line.
char FirstLetter(const std::string& line) {
  if (line.empty()) return 0;
  const char c = line.front();
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string BeyondRange(int lineNumber, std::string_view kind) {
  return "line " + std::to_string(lineNumber) + " of KUDO.CFG is beyond the range of " + std::string(kind);
}

std::int32_t WholeNumberOf(RunState& state, const std::string& line, int lineNumber) {
  std::int32_t value = 0;
  if (RoundToInt32(LeadingNumber(line), &value) != kNoError) {
    Raise(state, kOverflow, BeyondRange(lineNumber, "a whole number"));
  }
  return value;
}

// A number beyond even the double range reads as infinite; it lies beyond
// the single range too, so it overflows like any other.
float SingleOf(RunState& state, const std::string& line, int lineNumber) {
  const double number = LeadingNumber(line);
  float value = 0;
  if (!std::isfinite(number) || RoundToSingle(number, &value) != kNoError) {
    Raise(state, kOverflow, BeyondRange(lineNumber, "a single-precision number"));
  }
  return value;
}

// Reads the next line of KUDO.CFG, counting them: a file that ends too
// soon says how many lines it has.
void ReadSettingsLine(RunState& state, TextReader& reader, std::string* line, int* linesRead) {
  const FileStatus read = reader.ReadLine(line);
  if (read == kInputPastEndOfFile) {
    Raise(state, read.number(),
          "KUDO.CFG has " + std::to_string(*linesRead) + (*linesRead == 1 ? " line" : " lines") +
              "; 12 are needed");
  }
  if (read == kOutOfStringSpace) {
    Raise(state, read.number(),
          "line " + std::to_string(*linesRead + 1) + " of KUDO.CFG is longer than " + GroupedNumber(kMaxTextLine) +
              " bytes");
  }
  CheckFile(state, read, "KUDO.CFG");
  ++*linesRead;
}

// Lines 1 to 11, each echoed to the run log as soon as it is read.
void ReadFixedLines(RunState& state, TextReader& reader, int* linesRead) {
  ContestSettings& s = state.settings;
  std::string line;
  auto next = [&]() -> const std::string& {
    ReadSettingsLine(state, reader, &line, linesRead);
    return line;
  };

  s.awardPer80Chars = WholeNumberOf(state, next(), 1);
  WriteLog(state, " - Award per 80 Chars     =" + NumberText(s.awardPer80Chars));

  s.alpInLines = FirstLetter(next()) == 'L' ? -1 : 0;
  s.alpUnit = s.alpInLines != 0 ? " Lines" : " Bytes";
  WriteLog(state, s.alpInLines != 0 ? " - Display ALP in:        = Lines."
                                    : " - Display ALP in:        = Bytes.");

  s.minAvgLengthPerPost = SingleOf(state, next(), 3);
  WriteLog(state, " - Min Avg Length / Post  =" + NumberText(s.minAvgLengthPerPost) + s.alpUnit);

  s.minLengthOfPosts = SingleOf(state, next(), 4);
  WriteLog(state, " - Min Length of Posts    =" + NumberText(s.minLengthOfPosts) + s.alpUnit);

  s.maxPointsPerPost = WholeNumberOf(state, next(), 5);
  WriteLog(state, " - Max. Points per Post   =" + NumberText(s.maxPointsPerPost));

  s.contestStartingDate = next();
  WriteLog(state, " - Contest Starting Date  = " + s.contestStartingDate);

  s.contestClosingDate = next();
  WriteLog(state, " - Contest Closing Date   = " + s.contestClosingDate);
  WriteLog(state, " - Yesterday's Date       = " + s.yesterdaysDate);

  s.bulletinFile = next();
  WriteLog(state, " - KUDO Bulletin          = " + s.bulletinFile);

  s.failedRatioInfoFile = next();
  state.outputNamesRead = true;
  WriteLog(state, " - Failed Ratio Info File = " + s.failedRatioInfoFile);

  s.configDisplayed = FirstLetter(next()) == 'Y' ? -1 : 0;
  WriteLog(state, s.configDisplayed != 0 ? " - Configuration Displayed to Users"
                                         : " - Configuration NOT Displayed to Users");

  const char rule = FirstLetter(next());
  s.sl255Rule = rule == 'Y' ? -1 : rule == '1' ? -2 : 0;
  WriteLog(state, s.sl255Rule == -1   ? " - 255 SL's are Permitted"
                  : s.sl255Rule == -2 ? " - 255 SL's are Permitted (User #1 Excluded)"
                                      : " - 255 SL's are NOT Permitted");
}

// Line 12 to the end: one excluded database name each. At least one line
// is read, so a file of eleven lines ends in error 62.
void ReadExclusionLines(RunState& state, TextReader& reader, int* linesRead) {
  ContestSettings& s = state.settings;
  WriteLog(state, " - DB's to Exclude:");
  s.dbsToExclude.clear();
  std::string line;
  do {
    ReadSettingsLine(state, reader, &line, linesRead);
    const std::string name(WithoutTrailingBlanks(line));
    s.dbsToExclude += ", " + name;
    WriteLog(state, "  \xF9 " + name);
  } while (!reader.AtEnd());
  s.dbsToExclude += ", ";
}

}  // namespace

FileStatus ReadOutputFileNames(File& kudoCfg, std::string* bulletin, std::string* failedRatio) {
  TextReader reader(kudoCfg);
  std::string line;
  for (int n = 1; n <= 9; ++n) {
    if (const FileStatus rc = reader.ReadLine(&line); rc != kNoError) return rc;
    if (n == 8) *bulletin = line;
    if (n == 9) *failedRatio = line;
  }
  return kNoError;
}

void LoadContestSettings(RunState& state) {
  SiteScope scope(state, kSettingsSite);
  ContestSettings& s = state.settings;

  WriteLog(state, "Accessing KUDO.CFG");
  File& file = OpenChannelOne(state, "KUDO.CFG", OpenMode::kTextRead);
  s.yesterdaysDate = YesterdayOf(state.env.clock.Today());
  {
    TextReader reader(file);
    int linesRead = 0;
    ReadFixedLines(state, reader, &linesRead);
    ReadExclusionLines(state, reader, &linesRead);
  }
  CloseChannelOne(state);

  state.env.console.SetStatusWindow();
  WriteLog(state, "2");

  // A day already scored ends the run here, before anything is changed;
  // its lines go after the log of the run that scored it. A run that goes
  // on replaces the log.
  CheckDayRecord(state);
  OpenRunLog(state, true);

  // The failed ratio info file is replaced with the day's other outputs;
  // one that cannot be replaced stops the run here.
  Channels& channels = state.channels;
  const std::string scratch = s.failedRatioInfoFile + std::string(kFailedRatioInfoSuffix);
  if (s.failedRatioInfoFile.empty()) Raise(state, kBadFileName, "line 9 of KUDO.CFG names no failed ratio info file");
  CheckReplaceable(state, s.failedRatioInfoFile);
  CheckFile(state, state.env.files.Replace(s.failedRatioInfoFile, scratch, &channels.failedRatio), scratch);
  channels.failedRatioWriter = std::make_unique<TextWriter>(channels.failedRatioText, kTextWriterBufferSize);
  WriteLog(state, std::string(WithoutTrailingBlanks(s.failedRatioInfoFile)) + " Opened.");
}

}  // namespace kudo
