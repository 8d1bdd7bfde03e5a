/*
 * Builds the console report of a KudoError from its number and site, leaving its detail and file
 * unread. StandardText turns the number into words, and SiteFile turns the site into a file name,
 * empty when the site has none. DescribeError draws on the same two tables for its one-line cause,
 * so a change to either shows up there too.
 */
#include "kernel/error_report.h"

#include <string>

#include "kernel/number_text.h"
#include "kernel/run_state.h"

namespace kudo {

// Each text is a literal, so the returned view stays valid after the call.
std::string_view StandardText(int number) {
  switch (number) {
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 11: return "Division by zero";
    case 14: return "Out of string space";
    case 24: return "Device timeout";
    case 25: return "Device fault";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 59: return "Bad record length";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 63: return "Bad record number";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

namespace {

// The errors a sysop can act on are shown plainly; any other is a fault to
// report to the author.
bool ShownPlainly(int number) {
  // Having a standard text is not enough to be listed: 53 prints "File not found", but 76 prints
  // "Fatal Error - Contact Author - Path not found".
  switch (number) {
    case 9: case 52: case 53: case 57: case 58: case 61:
    case 62: case 63: case 64: case 70: case 75:
      return true;
    default:
      return false;
  }
}

// The file the steps of a site work on, as the report names it; empty for
// a site that names none (in practice 0, the run sequence's own steps).
std::string SiteFile(const std::string& dataPath, int site) {
  // Sites 5 and 10 share a name, yet only 5 gets the directory hint in ReportError. The data path
  // is joined as it stands, so it must already end in its separator.
  switch (site) {
    case 5:
    case 10: return "MAIN.CFG";
    case 20: return "DBGROUP.CFG";
    case 30: return "DATABASE.CFG";
    case 40: return "Dynamic User Array - Line 40";
    case 50: return "Dynamic User Array - Line 50";
    case 60: return "SYSPATHS.CFG";
    case 70: return dataPath + "USERFILE.DAT";
    case 80: return dataPath + "NET.1";
    case 90: return "KUDO.CFG";
    case 100: return "KUDO.LOG";
    default: return {};
  }
}

void Line(Console& console, std::string_view text) {
  console.PrintText(text);
  console.EndLine();
}

}  // namespace

std::string SiteFileName(const RunState& state, int site) {
  std::string file = SiteFile(state.host.dataPath, site);
  return file.empty() ? "Unknown - Line " + std::to_string(site) : file;
}

void ReportError(RunState& state, const KudoError& error) {
  Console& console = state.env.console;
  std::string text = ShownPlainly(error.number) ? "" : "Fatal Error - Contact Author - ";
  text += StandardText(error.number);
  Line(console, text);

  console.PrintText("Error occured accessing ");
  // SiteFile rather than SiteFileName, because the empty result selects the unknown-site branch
  // below.
  const std::string file = SiteFile(state.host.dataPath, error.site);
  if (file.empty()) {
    console.PrintText("Unknown - Line");
    console.PrintNumber(NumberText(static_cast<std::int32_t>(error.site)));
    console.EndLine();
    // The first call ended the line; this one leaves an empty line before the closing message.
    console.EndLine();
    Line(console, "Unexpected Error.  Please contact the author.");
    return;
  }
  Line(console, file);
  if (error.site == 5) {
    console.EndLine();
    Line(console, "Please run KUDO from your \\VBBS Direcory!");
  } else if (error.site == 40 || error.site == 50) {
    console.EndLine();
    Line(console, "Error expected to be trapped.  Please contact the author.");
  }
}

}  // namespace kudo
