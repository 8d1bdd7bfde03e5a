#include "config/contest_settings.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calendar/date_strings.h"
#include "calendar/host_date_form.h"
#include "config/channel_one.h"
#include "kernel/errors.h"
#include "kernel/leading_number.h"
#include "kernel/number_text.h"
#include "kernel/real_arithmetic.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "kernel/trailing_blanks.h"
#include "platform/files/text_reader.h"
#include "day/day_notice.h"
#include "day/day_outputs.h"
#include "day/day_record.h"
#include "platform/screen/control_bytes.h"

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

// The text of a value taken, without the sign position's blank.
std::string Taken(const std::string& numberText) {
  return numberText.front() == ' ' ? numberText.substr(1) : numberText;
}

// A number line is taken as it always was, up to the first character that
// cannot continue the number, 0 where it holds none; but a line that holds
// no number, or more than its number, may not say what the sysop meant, so
// the run says which value it took, in the log and on standard error, and
// keeps the text in `warnings` for the console.
void WarnOfNumberLine(RunState& state, const std::string& line, int lineNumber, const std::string& taken,
                      std::vector<std::string>* warnings) {
  std::size_t end = 0;
  LeadingNumber(line, &end);
  std::string text = "line " + std::to_string(lineNumber) + " of KUDO.CFG holds ";
  if (end == 0) {
    if (line.find_first_not_of(" \t") == std::string::npos) {
      text += "no number";
    } else {
      text += "\"" + line + "\", not a number";
    }
  } else if (line.find_first_not_of(" \t", end) != std::string::npos) {
    text += "\"" + line + "\", text after the number";
  } else {
    return;
  }
  text += "; " + Taken(taken) + " is taken";
  WriteLog(state, " - Warning: " + text);
  if (state.env.errors != nullptr) state.env.errors->WriteLine("kudo: warning: " + BoardTextForSysop(text));
  warnings->push_back(std::move(text));
}

// The warnings on the console too, once the status window is set (a line
// printed above it would be overwritten), for a sysop at a terminal, where
// standard error's lines are not shown.
void ShowWarnings(Console& console, const std::vector<std::string>& warnings) {
  for (const std::string& text : warnings) {
    console.SetColour(14);
    console.PrintText("Warning: " + text);
    console.EndLine();
    console.SetColour(7);
  }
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

// A mistake in the contest's dates would score the wrong days and call it
// success ("Contest Ended" on the last day, no final standings): the run
// ends before anything is changed, saying so on the console, as the log's
// last line and on standard error, with exit status 1.
[[noreturn]] void RefuseSettings(RunState& state, const std::string& text) {
  ShowAndLog(state, 12, text);
  state.env.console.SetColour(7);
  TellSysop(state, BoardTextForSysop(text));
  throw RunStop{1};
}

// A contest date must be a host date; blanks after it change nothing.
void CheckContestDate(RunState& state, const std::string& line, int lineNumber, std::string_view day) {
  const HostDateCheck check = CheckHostDate(WithoutTrailingBlanks(line));
  if (check.valid) return;
  RefuseSettings(state, "line " + std::to_string(lineNumber) + " of KUDO.CFG holds \"" + line +
                            "\", but the contest's " + std::string(day) + " day is needed there, as MM-DD-YYYY" +
                            (check.why.empty() ? "" : " (" + check.why + ")") + "; nothing was changed");
}

void CheckContestDays(RunState& state) {
  const ContestSettings& s = state.settings;
  if (DateKeyValue(DateKey(s.contestStartingDate)) <= DateKeyValue(DateKey(s.contestClosingDate))) return;
  RefuseSettings(state, "line 6 of KUDO.CFG holds " + std::string(WithoutTrailingBlanks(s.contestStartingDate)) +
                            ", a first day of the contest after its last day, " +
                            std::string(WithoutTrailingBlanks(s.contestClosingDate)) +
                            " on line 7; nothing was changed");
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
void ReadFixedLines(RunState& state, TextReader& reader, int* linesRead, std::vector<std::string>* warnings) {
  ContestSettings& s = state.settings;
  std::string line;
  auto next = [&]() -> const std::string& {
    ReadSettingsLine(state, reader, &line, linesRead);
    return line;
  };

  s.awardPer80Chars = WholeNumberOf(state, next(), 1);
  WriteLog(state, " - Award per 80 Chars     =" + NumberText(s.awardPer80Chars));
  WarnOfNumberLine(state, line, 1, NumberText(s.awardPer80Chars), warnings);

  s.alpInLines = FirstLetter(next()) == 'L' ? -1 : 0;
  s.alpUnit = s.alpInLines != 0 ? " Lines" : " Bytes";
  WriteLog(state, s.alpInLines != 0 ? " - Display ALP in:        = Lines."
                                    : " - Display ALP in:        = Bytes.");

  s.minAvgLengthPerPost = SingleOf(state, next(), 3);
  WriteLog(state, " - Min Avg Length / Post  =" + NumberText(s.minAvgLengthPerPost) + s.alpUnit);
  WarnOfNumberLine(state, line, 3, NumberText(s.minAvgLengthPerPost), warnings);

  s.minLengthOfPosts = SingleOf(state, next(), 4);
  WriteLog(state, " - Min Length of Posts    =" + NumberText(s.minLengthOfPosts) + s.alpUnit);
  WarnOfNumberLine(state, line, 4, NumberText(s.minLengthOfPosts), warnings);

  s.maxPointsPerPost = WholeNumberOf(state, next(), 5);
  WriteLog(state, " - Max. Points per Post   =" + NumberText(s.maxPointsPerPost));
  WarnOfNumberLine(state, line, 5, NumberText(s.maxPointsPerPost), warnings);

  s.contestStartingDate = next();
  WriteLog(state, " - Contest Starting Date  = " + s.contestStartingDate);
  CheckContestDate(state, s.contestStartingDate, 6, "first");

  s.contestClosingDate = next();
  WriteLog(state, " - Contest Closing Date   = " + s.contestClosingDate);
  WriteLog(state, " - Yesterday's Date       = " + s.yesterdaysDate);
  CheckContestDate(state, s.contestClosingDate, 7, "last");
  CheckContestDays(state);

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
  std::vector<std::string> warnings;
  {
    TextReader reader(file);
    int linesRead = 0;
    ReadFixedLines(state, reader, &linesRead, &warnings);
    ReadExclusionLines(state, reader, &linesRead);
  }
  CloseChannelOne(state);

  state.env.console.SetStatusWindow();
  ShowWarnings(state.env.console, warnings);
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
