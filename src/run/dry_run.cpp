#include "run/dry_run.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "config/contest_settings.h"
#include "config/user_record.h"
#include "kernel/errors.h"
#include "kernel/score_entry.h"
#include "kernel/trailing_blanks.h"
#include "platform/files/dos_path.h"
#include "platform/files/host_path.h"
#include "platform/files/save_folder.h"
#include "platform/files/text_reader.h"
#include "platform/screen/control_bytes.h"
#include "run/run_sequence.h"

namespace kudo {

namespace {

constexpr std::string_view kScoreFileName = "KUDO.DAT";
constexpr std::string_view kUserFileName = "USERFILE.DAT";
constexpr std::size_t kUserNameWidth = 40;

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

// The bulletin and failed ratio info file names: as the run read them, or,
// where it stopped before, lines 8 and 9 of KUDO.CFG, for the preview to
// say that neither would be written.
bool OutputNames(FileSystem& files, const RunResult& run, std::string* bulletin, std::string* failedRatio) {
  if (run.outputNamesRead) {
    *bulletin = run.bulletinFile;
    *failedRatio = run.failedRatioInfoFile;
    return true;
  }
  std::unique_ptr<File> file;
  if (files.Open("KUDO.CFG", OpenMode::kTextRead, &file) != 0) return false;
  if (ReadOutputFileNames(*file, bulletin, failedRatio) != 0) return false;
  file->Close();
  return true;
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

struct Totals {
  std::int32_t points = 0;
  std::int32_t posts = 0;
  bool operator==(const Totals&) const = default;
};

// The totals of users 1..users as the run loads them: each of the first
// `users` records goes to the user its own number names.
std::map<std::int32_t, Totals> TotalsOf(std::string_view bytes, std::int64_t users) {
  std::map<std::int32_t, Totals> totals;
  for (std::int64_t i = 0; i < users && static_cast<std::size_t>(i + 1) * kScoreEntrySize <= bytes.size(); ++i) {
    const ScoreEntry entry =
        DecodeScoreEntry(reinterpret_cast<const unsigned char*>(bytes.data()) + i * kScoreEntrySize);
    if (entry.userNumber >= 1 && entry.userNumber <= users) totals[entry.userNumber] = {entry.points, entry.posts};
  }
  return totals;
}

// The table of every user whose totals would change, or why there is none:
// the run's score file as the board holds it against what the run wrote.
std::string TotalsTable(FileSystem& base, OverlayFileSystem& overlay, const RunResult& run) {
  const OverlayFileSystem::WrittenFile* scores = nullptr;
  const std::vector<OverlayFileSystem::WrittenFile> written = overlay.WrittenFiles();
  const std::string& scoreName = run.scoreFile;
  std::string scorePath;
  if (!scoreName.empty() && overlay.Resolve(scoreName, &scorePath) == 0) {
    for (const auto& file : written) {
      if (file.hostPath == scorePath) scores = &file;
    }
  }
  if (scores == nullptr) return "No totals would change: KUDO.DAT would not be written.\n";

  const std::string dataPath = scoreName.substr(0, scoreName.size() - kScoreFileName.size());
  const std::string users = ReadWhole(base, dataPath + std::string(kUserFileName)).value_or("");
  const std::int64_t userCount = static_cast<std::int64_t>(users.size() / kUserRecordSize);
  const auto before = TotalsOf(ReadWhole(base, scoreName).value_or(""), userCount);
  const auto after = TotalsOf(scores->bytes, userCount);

  std::set<std::int32_t> numbers;
  for (const auto& [u, t] : before) numbers.insert(u);
  for (const auto& [u, t] : after) numbers.insert(u);
  std::string rows;
  int changed = 0;
  for (const std::int32_t u : numbers) {
    const auto b = before.find(u);
    const auto a = after.find(u);
    const Totals was = b != before.end() ? b->second : Totals{};
    const Totals will = a != after.end() ? a->second : Totals{};
    if (was == will) continue;
    ++changed;
    const std::string name = NameColumn(
        std::string_view(users).substr(static_cast<std::size_t>(u - 1) * kUserRecordSize, kUserNameWidth),
        kUserNameWidth);
    rows += "  " + name + PadLeft(GroupedNumber(was.points), 9) + " -> " + PadRight(GroupedNumber(will.points), 9) +
            PadLeft(GroupedNumber(was.posts), 7) + " -> " + GroupedNumber(will.posts) + "\n";
  }
  if (changed == 0) return "No user's totals would change.\n";
  std::string table = "Totals that would change (" + std::to_string(changed) + (changed == 1 ? " user" : " users") +
                      "), before -> after:\n";
  table += "  " + PadRight("User", kUserNameWidth) + PadLeft("Points", 9) + std::string(13, ' ') +
           PadLeft("Posts", 7) + "\n";
  return table + rows;
}

// The preview of one written output file, or a line saying it is not there.
std::string OutputSection(OverlayFileSystem& overlay, const std::string& name, const char* what,
                          bool callerView) {
  std::string path;
  if (name.empty() || overlay.Resolve(name, &path) != 0) return "";
  const std::string shown = BoardTextForSysop(WithoutTrailingBlanks(name));
  for (const auto& file : overlay.WrittenFiles()) {
    if (file.hostPath != path) continue;
    std::string text = callerView ? "The " + std::string(what) + " " + shown + " as callers would read it:\n\n"
                                  : "The " + std::string(what) + " " + shown + " would hold:\n\n";
    return text + AsCallersSeeIt(file.bytes) + "\n";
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
  std::string bulletin;
  std::string failedRatio;
  if (OutputNames(overlay, result, &bulletin, &failedRatio)) {
    preview += OutputSection(overlay, bulletin, "standings bulletin", true);
    preview += OutputSection(overlay, failedRatio, "failed ratio info file", false);
  }
  preview += TotalsTable(env.files, overlay, result);
  preview += LogSection(env.files, overlay);
  for (const std::string& path : overlay.DeletedFiles()) {
    preview += "Would delete " + HostTextForSysop(HomeRelative(home, path)) + "\n";
  }

  // The folders the run used: DIR must be none of them, and no file may be
  // saved into one of them or into the home directory (DIR "/" would put a
  // file outside the home directory back at its own path).
  bool refused = false;
  if (!dir.empty()) {
    std::set<std::string> boardFolders;
    for (const auto& [path, name] : overlay.NamesUsed()) boardFolders.insert(resolved(ParentOf(path)));
    refused = boardFolders.count(dir) != 0;
    for (const auto& file : overlay.WrittenFiles()) {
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
    for (const auto& file : overlay.WrittenFiles()) {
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
