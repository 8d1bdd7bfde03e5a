#include "run/dry_run.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "kernel/errors.h"
#include "kernel/run_records.h"
#include "kernel/trailing_blanks.h"
#include "platform/files/host_path.h"
#include "platform/files/overlay_file_system.h"
#include "platform/files/save_folder.h"
#include "platform/screen/control_bytes.h"
#include "run/run_sequence.h"

namespace kudo {

namespace {

// A host path as the sysop knows it: relative to the home directory when
// inside it, else absolute.
std::string HomeRelative(const std::string& home, const std::string& path) {
  if (HostPathWithin(home, path) && path.size() > home.size()) {
    return path.substr(home == "/" ? 1 : home.size() + 1);
  }
  return path;
}

// Where a written file is saved below DIR.
std::string SavedPath(const std::string& dir, const std::string& home, const std::string& path) {
  const std::string shown = HomeRelative(home, path);
  return dir + (shown[0] == '/' ? "" : "/") + shown;
}

// The most of a board file the preview reads: more than the largest user
// file (3,275 users of 1,048 bytes) and score file a run accepts, so that a
// file grown huge since the run read it costs no memory.
constexpr std::int64_t kMaxPreviewRead = 8 << 20;

std::optional<std::string> ReadWhole(FileSystem& files, std::string_view name) {
  std::unique_ptr<File> file;
  if (files.Open(name, OpenMode::kTextRead, &file) != 0) return std::nullopt;
  std::int64_t length = 0;
  if (file->Length(&length) != 0 || length > kMaxPreviewRead) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::size_t got = 0;
  if (file->ReadAt(0, bytes.data(), bytes.size(), &got) != 0) return std::nullopt;
  bytes.resize(got);
  file->Close();
  return bytes;
}

// What the run would do to KUDO.LOG: replace it, or add its lines after
// the log it holds (a run that changes no totals keeps the earlier log).
std::string LogSection(FileSystem& base, OverlayFileSystem& overlay) {
  const std::optional<std::string> before = ReadWhole(base, "KUDO.LOG");
  const std::optional<std::string> after = ReadWhole(overlay, "KUDO.LOG");
  if (!after || after == before) return "KUDO.LOG would not be written.\n\n";
  if (before && !before->empty() && after->compare(0, before->size(), *before) == 0) {
    return "KUDO.LOG would keep the log it holds, with this run's lines added after it.\n\n";
  }
  return "KUDO.LOG would be replaced by this run's log.\n\n";
}

// A code page 437 text as a caller's terminal shows it, in UTF-8 lines:
// colour codes (the byte 3 and its code character) left out, CR LF ends,
// any other control byte shown for the sysop (see BoardTextForSysop).
std::string AsCallersSeeIt(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x03) {
      ++i;
    } else if (c == '\n') {
      text += '\n';
    } else if (c != '\r' || i + 1 >= bytes.size() || bytes[i + 1] != '\n') {
      AppendBoardTextForSysop(text, bytes.substr(i, 1));
    }
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string PadRight(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// A user's name from the user file as the sysop's terminal shows it,
// padded with blanks to `width` columns (every character shown is one
// column: count the bytes that do not continue a UTF-8 sequence).
std::string NameColumn(std::string_view cp437, std::size_t width) {
  std::string text = BoardTextForSysop(WithoutTrailingBlanks(cp437));
  std::size_t columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  if (columns < width) text.append(width - columns, ' ');
  return text;
}

// The table of every user whose totals would change, or why there is none:
// the board's score file against the one the run would put in place.
std::string TotalsTable(OverlayFileSystem& overlay, const RunResult& run) {
  std::string scorePath;
  const bool written = !run.scoreFile.empty() && overlay.Resolve(run.scoreFile, &scorePath) == 0 &&
                       overlay.WrittenBytes(scorePath) != nullptr;
  if (!written) return "No totals would change: KUDO.DAT would not be written.\n";

  const std::size_t changed = run.totalsChanged.size();
  if (changed == 0) return "No user's totals would change.\n";
  std::string table = "Totals that would change (" + std::to_string(changed) + (changed == 1 ? " user" : " users") +
                      "), before -> after:\n";
  table += "  " + PadRight("User", kUserNameWidth) + PadLeft("Points", 9) + std::string(13, ' ') +
           PadLeft("Posts", 7) + "\n";
  for (const TotalsChange& user : run.totalsChanged) {
    table += "  " + NameColumn(user.name, kUserNameWidth) + PadLeft(GroupedNumber(user.pointsBefore), 9) + " -> " +
             PadRight(GroupedNumber(user.pointsAfter), 9) + PadLeft(GroupedNumber(user.postsBefore), 7) + " -> " +
             GroupedNumber(user.postsAfter) + "\n";
  }
  return table;
}

// The preview of one written output file, or a line saying it is not there.
std::string OutputSection(OverlayFileSystem& overlay, const std::string& name, const char* what,
                          bool callerView) {
  std::string path;
  if (name.empty() || overlay.Resolve(name, &path) != 0) return "";
  const std::string shown = BoardTextForSysop(WithoutTrailingBlanks(name));
  if (const std::string* bytes = overlay.WrittenBytes(path)) {
    std::string text = callerView ? "The " + std::string(what) + " " + shown + " as callers would read it:\n\n"
                                  : "The " + std::string(what) + " " + shown + " would hold:\n\n";
    return text + AsCallersSeeIt(*bytes) + "\n";
  }
  return "The " + std::string(what) + " " + shown + " would not be written.\n\n";
}

}  // namespace

int DryRun(Env& env, const RunOptions& options, const DryRunSetup& setup, const DryRunOutput& output) {
  // Folders compared by what they are, or would be once made.
  const std::string cwd = ProcessDirectory();
  const auto resolved = [&](const std::string& path) {
    return ResolvedHostPath(path, cwd, UnresolvedPath::kBelowResolved);
  };
  const std::string home = resolved(setup.homeDirectory);
  std::string dir;
  if (!setup.saveFolder.empty()) {
    dir = resolved(setup.saveFolder);
    if (HostPathWithin(home, dir)) {
      output.error("kudo: --dry-run=" + HostTextForSysop(setup.saveFolder) + ": " + HostTextForSysop(dir) +
                   " lies in the board's home directory; DIR must never be a folder of the board itself\n");
      return 2;
    }
  }

  OverlayFileSystem overlay(env.files);
  Env dry{env.console, env.clock, overlay, env.errors};
  RunOptions dryOptions = options;
  dryOptions.dryRun = true;
  RunResult result;
  int status = Run(dry, dryOptions, &result);

  std::string preview = "\nDry run: what this run would have written.\n\n";
  preview += OutputSection(overlay, result.bulletinFile, "standings bulletin", true);
  preview += OutputSection(overlay, result.failedRatioInfoFile, "failed ratio info file", false);
  preview += TotalsTable(overlay, result);
  preview += LogSection(env.files, overlay);
  for (const std::string& path : overlay.DeletedFiles()) {
    preview += "Would delete " + HostTextForSysop(HomeRelative(home, path)) + "\n";
  }

  // The folders the run used: DIR must be none of them, and no file may be
  // saved into one of them or into the home directory (DIR "/" would put a
  // file outside the home directory back at its own path).
  const std::vector<OverlayFileSystem::WrittenFile> written = overlay.WrittenFiles();
  bool refused = false;
  if (!dir.empty()) {
    std::set<std::string> boardFolders;
    for (const auto& [path, name] : overlay.NamesUsed()) boardFolders.insert(resolved(ParentOf(path)));
    refused = boardFolders.count(dir) != 0;
    for (const auto& file : written) {
      const std::string folder = resolved(ParentOf(SavedPath(dir, home, file.hostPath)));
      if (boardFolders.count(folder) != 0 || HostPathWithin(home, folder)) refused = true;
    }
  }
  std::vector<std::string> saved;
  std::string failure;
  if (!dir.empty() && !refused) {
    HeldFolder saveFolder;
    std::string why;
    if (OpenSaveFolder(setup.saveFolder, &saveFolder, &why) != 0) {
      failure = "kudo: cannot save into " + HostTextForSysop(setup.saveFolder) + ": " + HostTextForSysop(why) + "\n";
    }
    for (const auto& file : written) {
      if (!failure.empty()) break;
      const std::string target = SavedPath(dir, home, file.hostPath);
      if (SaveFileBelow(saveFolder, target.substr(dir.size()), file.bytes, &why) != 0) {
        failure = "kudo: cannot save " + HostTextForSysop(target) + ": " + HostTextForSysop(why) + "\n";
      } else {
        saved.push_back(HomeRelative(home, file.hostPath));
      }
    }
  }
  if (!saved.empty()) {
    preview += "Saved in " + HostTextForSysop(dir) + ":";
    for (const std::string& path : saved) preview.append(" ").append(HostTextForSysop(path));
    preview += "\n";
  }
  preview += "Dry run: nothing was written to the board.\n";
  output.preview(preview);

  if (refused) {
    output.error("kudo: --dry-run=" + HostTextForSysop(setup.saveFolder) + ": " + HostTextForSysop(dir) +
                 " is, or would save into, a folder the board uses; DIR must never be a folder of the board "
                 "itself (nothing was saved)\n");
    return 2;
  }
  if (!failure.empty()) {
    output.error(failure);
    return status == 0 ? 1 : status;
  }
  return status;
}

}  // namespace kudo
