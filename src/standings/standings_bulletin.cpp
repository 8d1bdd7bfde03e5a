#include "standings/standings_bulletin.h"

#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "config/user_record.h"
#include "kernel/errors.h"
#include "kernel/number_text.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "kernel/trailing_blanks.h"
#include "platform/files/dos_path.h"
#include "platform/screen/control_bytes.h"
#include "standings/colour_code.h"
#include "standings/column_picture.h"
#include "day/day_outputs.h"

namespace kudo {

namespace {

// The bulletin is written under this suffix beside its final name, so that
// callers never see a half-written bulletin.
constexpr std::string_view kTempSuffix = "$";

// An ordinary bulletin lists the leaders only; listing stops when the rank
// counter reaches this value.
constexpr std::int32_t kOrdinaryRowLimit = 11;

// Widths of the table's columns between the bars.
constexpr int kColumnWidths[] = {6, 35, 13, 7, 5, 6};
constexpr std::size_t kNameWidth = 35;
// The title's right bar stands in column 79 when the title text has this
// many bytes.
constexpr std::size_t kTitleBytes = 78;

constexpr char kHorizontal = '\xC4';  // ─

// A literal with each "^C" turned into the colour code byte 0x03. Only
// literals go through here, never stored data.
std::string Codes(std::string_view literal) {
  std::string text;
  text.reserve(literal.size());
  for (std::size_t k = 0; k < literal.size(); ++k) {
    if (literal[k] == '^' && k + 1 < literal.size() && literal[k + 1] == 'C') {
      text += kColourCodeByte;
      ++k;
    } else {
      text += literal[k];
    }
  }
  return text;
}

// A horizontal rule of the table: the corner or tee characters at the ends
// and between the columns.
std::string BoxRule(char left, char join, char right) {
  std::string line = Codes("^C7");
  line += left;
  for (std::size_t k = 0; k < std::size(kColumnWidths); ++k) {
    if (k != 0) line += join;
    line.append(kColumnWidths[k], kHorizontal);
  }
  line += right;
  return line;
}

std::string TrimLeadingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return std::string(start == std::string_view::npos ? std::string_view() : text.substr(start));
}

void WriteLine(RunState& state, std::string_view line) {
  const FileStatus written = state.channels.bulletinWriter->WriteLine(line);
  if (written != kNoError) CheckFile(state, written, state.settings.bulletinFile + std::string(kTempSuffix));
}

std::string HeaderLine(const ContestSettings& settings) {
  return Codes("     ^C7") + std::string(11, kHorizontal) + Codes(" ^CUContest Open From ^C2") +
         settings.contestStartingDate + Codes("^CU Until ^C2") + settings.contestClosingDate +
         Codes(" ^C7") + std::string(10, kHorizontal);
}

// The board's name and the callers' names are written with their control
// bytes as '?' (see Printable): byte for byte, so that the title's padding
// and the row's columns stay as they are, and only the bulletin's own colour
// codes and line ends reach a caller's terminal.
std::string TitleLine(RunState& state) {
  std::string title = Printable(WithoutTrailingBlanks(state.host.systemName));
  if (state.day.finalStandings == 0) {
    title += Codes(" ^C9- Posting Contest Scores as of ^C1") + state.env.clock.Today();
  } else {
    title += Codes(" ^C9- Posting Contest - ^CUFinal Standings");
  }
  // Padded to 78 bytes, colour codes included: the closing bar then stands
  // in column 79.
  if (title.size() < kTitleBytes) title.append(kTitleBytes - title.size(), ' ');
  return Codes("^C7\xB3   ^C1") + title + Codes("^C7\xB3");
}

// PCR: posts per call in single precision; a user without calls has 0.
float PostCallRatio(const UserRecord& record) {
  if (record.totalCalls == 0) return 0.0f;
  return static_cast<float>(record.totalPosts) / static_cast<float>(record.totalCalls);
}

std::string Row(const RunState& state, std::int32_t rank, const ScoreEntry& entry,
                const UserRecord& record) {
  const ContestSettings& settings = state.settings;
  const std::string alpColour = Codes(entry.alp < settings.minAvgLengthPerPost ? "^C6" : "^C9");
  const std::string_view alpPicture = settings.alpInLines != 0 ? "###.###" : "###,###";
  return Codes("^C7\xB3^C2") + NumericField(rank, "####.") + ")" + Codes("^C7\xB3^CU") +
         TextField(Printable(record.userName), kNameWidth) + Codes("^C7\xB3^C1") +
         NumericField(entry.points, "#,###,###,###") + Codes("^C7\xB3") + alpColour +
         NumericField(entry.alp, alpPicture) + Codes("^C7\xB3^C9") +
         NumericField(entry.posts, "#,###") + Codes("^C7\xB3^C9") +
         NumericField(PostCallRatio(record), "##.###") + Codes("^C7\xB3");
}

bool Listed(const RunState& state, const ScoreEntry& entry, const UserRecord& record) {
  if (record.securityLevel != 255) return true;
  switch (state.settings.sl255Rule) {
    case -1:
      return true;
    case -2:
      return entry.userNumber != 1;
    default:
      return false;
  }
}

// Visits the ranked table from the top, one row per listed user.
void WriteRows(RunState& state) {
  const std::int32_t n = state.standingsUserCount;
  if (n > 0 && static_cast<std::size_t>(n) >= state.scoreTable.size()) {
    Raise(state, kSubscriptOutOfRange,
          "the score table holds " + GroupedNumber(static_cast<std::int64_t>(state.scoreTable.size())) +
              " entries for " + GroupedNumber(n) + " users");
  }
  // Final standings list every qualifying user.
  const bool limited = state.day.finalStandings != -1;
  std::int32_t rank = 1;
  for (std::int32_t i = n; i >= 1; --i) {
    const ScoreEntry entry = state.scoreTable[i];
    if (entry.points > 0 && ReadUserRecord(state, entry.userNumber, &state.userRecord) &&
        Listed(state, entry, state.userRecord)) {
      WriteLine(state, Row(state, rank, entry, state.userRecord));
      ++rank;
    }
    if (limited && rank == kOrdinaryRowLimit) break;
  }
}

void WriteLegend(RunState& state) {
  WriteLine(
      state,
      Codes("  ^C2* ^CBALP ^C3= ^C5A^CAverage ^C5L^CAength per ^C5P^CAost ^C8(^C2") +
          TrimLeadingBlanks(state.settings.alpUnit) +
          Codes("^C8)   ^CBPCR ^C3= ^C5P^CAost^C8:^C5C^CAall ^C5R^CAatio ^C8(^C2Overall^C8)"));
  WriteLine(state, Codes("  ^C2  ^CBPosts ^C3= ^CATotal number of posts posted since the start "
                         "of the contest"));
  WriteLine(state, " ");
}

void WriteSummary(RunState& state) {
  const ContestSettings& settings = state.settings;
  const std::string_view p = settings.alpInLines != 0 ? "###0.00" : "######0";
  WriteLine(state, Codes("^CAYou are awarded ^C1") +
                       FormatPicture(settings.awardPer80Chars, "#############0") +
                       Codes("^CA points for every '^C2Line^CA' ^C8(^CB80 Characters^C8)^CA "
                             "that you post."));
  if (settings.minLengthOfPosts != 0) {
    WriteLine(state, Codes("^CAPosts less than ^C1") + FormatPicture(settings.minLengthOfPosts, p) +
                         settings.alpUnit + Codes("^CA long will be ignored."));
  }
  if (settings.minAvgLengthPerPost != 0) {
    WriteLine(state, Codes("^CAIf your ^C2ALP ^CAis less than ^C1") +
                         FormatPicture(settings.minAvgLengthPerPost, p) + settings.alpUnit +
                         Codes("^CA your posts will be ignored."));
  }
  if (settings.maxPointsPerPost != 0) {
    WriteLine(state, Codes("^CAMaximum number of points you can receive for a single post is ^C1") +
                         FormatPicture(settings.maxPointsPerPost, "#,###,###,##0"));
  }
}

// The finished bulletin, whole in memory; it is put in place with the
// day's other outputs.
void FinishBulletin(RunState& state) {
  Channels& channels = state.channels;
  const std::string& name = state.settings.bulletinFile;
  CheckFile(state, channels.bulletinWriter->Flush(), name + std::string(kTempSuffix));
  channels.bulletinWriter.reset();
}

}  // namespace

void OpenStandingsBulletin(RunState& state) {
  const std::string& name = state.settings.bulletinFile;
  // The temporary name would hide an empty bulletin name until the rename.
  if (name.empty()) Raise(state, kBadFileName, "line 8 of KUDO.CFG names no bulletin");
  Channels& channels = state.channels;
  // A failed ratio info file named as the bulletin ends up holding the
  // bulletin, written after it: only the bulletin is put in place.
  if (channels.failedRatio &&
      EqualIgnoringCase(WithoutTrailingBlanks(state.settings.failedRatioInfoFile), WithoutTrailingBlanks(name))) {
    channels.failedRatio->Close();
    channels.failedRatio.reset();
  }
  CheckReplaceable(state, name);
  const std::string tempName = name + std::string(kTempSuffix);
  CheckFile(state, state.env.files.Replace(name, tempName, &channels.bulletin), tempName);
  channels.bulletinWriter = std::make_unique<TextWriter>(channels.bulletinText, kTextWriterBufferSize);
}

void WriteStandingsBulletin(RunState& state) {
  SiteScope scope(state, 100);
  const ContestSettings& settings = state.settings;
  const std::string bulletinName(WithoutTrailingBlanks(settings.bulletinFile));

  Console& console = state.env.console;
  console.PrintText(" - Updating " + bulletinName + "...");
  console.EndLine();

  WriteLine(state, HeaderLine(settings));
  WriteLine(state, BoxRule('\xDA', kHorizontal, '\xBF'));  // ┌─┐
  WriteLine(state, TitleLine(state));
  WriteLine(state, BoxRule('\xC3', '\xC2', '\xB4'));  // ├┬┤
  WriteLine(state, Codes("^C7\xB3 ^CURank ^C7\xB3 ^CUUserName                          ^C7\xB3 "
                         "^CUScore       ^C7\xB3  ^CUALP  ^C7\xB3^CUPosts^C7\xB3 ^CUPCR  ^C7\xB3"));
  WriteLine(state, BoxRule('\xC3', '\xC5', '\xB4'));  // ├┼┤
  WriteRows(state);
  WriteLine(state, BoxRule('\xC0', '\xC1', '\xD9'));  // └┴┘
  WriteLegend(state);

  const bool summary = settings.configDisplayed == -1;
  if (summary) WriteSummary(state);
  FinishBulletin(state);
  if (summary) WriteLog(state, " - " + bulletinName + " Created.");
}

}  // namespace kudo
