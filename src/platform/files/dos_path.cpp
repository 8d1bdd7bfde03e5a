/*
 * Turns DOS names into host paths in two steps. PlanDosPath works from the name, the drive map and
 * the current directory alone, and settles a root folder, the components to start from and those
 * still to walk. ResolveDosPath then walks these, using the caller's callbacks to find how each
 * one is spelled on disk. Both return an error number and fill their result only on success.
 */
#include "platform/files/dos_path.h"

#include <algorithm>
#include <optional>

#include "platform/error_numbers.h"
#include "platform/files/host_path.h"

namespace kudo {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An absolute host path with repeated and trailing slashes removed and "."
// and ".." folded. A relative path is returned as it stands.
std::string NormaliseHostPath(std::string_view path) {
  if (path.empty() || path[0] != '/') return std::string(path);
  return JoinedHostPath(FoldedHostPath(path));
}

// True when `path` is `folder` or lies below it (both normalised).
bool Holds(const std::string& folder, const std::string& path) {
  // The test below would look for a slash at path[1], and so miss "/home".
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The slash after the prefix keeps "/bbs" from holding "/bbs2".
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/');
}

// A host location: a root folder and the components below it. ".." never
// climbs above the root.
struct Location {
  std::string root;
  std::vector<std::string> parts;

  std::string Path() const {
    std::string path = root;
    for (const std::string& part : parts) {
      // A root of "/" already ends in a slash, so this gives "/a", not "//a".
      if (path.empty() || path.back() != '/') path += '/';
      path += part;
    }
    return path;
  }
};

}  // namespace

// Folds only A to Z; bytes above 127 must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

int ResolveDosPath(std::string_view name, const DosPathBase& base, const FolderLister& list,
                   std::string* hostPath) {
  // With an empty exists callback, each named component is looked up in a folder listing.
  return ResolveDosPath(name, base, list, EntryExists(), hostPath);
}

DosName SplitDosName(std::string_view name) {
  DosName split;
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = LowerAscii(name[0]);
    // A colon after anything but a letter stays part of the first component.
    if (letter >= 'a' && letter <= 'z') {
      split.drive = letter - 'a';
      name.remove_prefix(2);
    }
  }
  split.rooted = !name.empty() && IsSeparator(name[0]);
  std::string part;
  // Drops trailing blanks and then empty components, so "A \\B" gives "A" and "B".
  auto keep = [&] {
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (!part.empty()) split.components.push_back(std::move(part));
    // A moved-from string has unspecified contents, so it is cleared before reuse.
    part.clear();
  };
  for (const char c : name) {
    if (IsSeparator(c)) {
      keep();
    } else {
      part += c;
    }
  }
  keep();
  const std::size_t last = name.find_last_of("\\/");
  split.endsInSeparator = last != std::string_view::npos && name.find_first_not_of(' ', last + 1) == std::string_view::npos;
  return split;
}

int PlanDosPath(std::string_view name, const DosPathBase& base, DosPathPlan* plan) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return kBadFileName;

  DosName split = SplitDosName(name);
  const int drive = split.drive;
  std::optional<std::string> driveRoot;
  if (drive >= 0) {
    if (!base.drives[drive]) return kPathNotFound;
    driveRoot = NormaliseHostPath(*base.drives[drive]);
  }

  // The current drive is the deepest mapped folder that holds the current
  // directory.
  const std::string cwd = NormaliseHostPath(base.currentDirectory);
  std::optional<std::string> currentRoot;
  int currentDrive = -1;
  for (int i = 0; i < static_cast<int>(base.drives.size()); ++i) {
    const std::optional<std::string>& mapped = base.drives[static_cast<std::size_t>(i)];
    if (!mapped) continue;
    std::string folder = NormaliseHostPath(*mapped);
    // With C on /bbs and D on /bbs/data, a current directory of /bbs/data/x belongs to D. Two
    // letters on the same folder give the earlier one.
    if (Holds(folder, cwd) && (!currentRoot || folder.size() > currentRoot->size())) {
      currentRoot = std::move(folder);
      currentDrive = i;
    }
  }

  const bool rooted = split.rooted;
  DosPathPlan made;
  // Compares folders, not letters. A name on the current drive falls through to the cases below,
  // so "C:X" there starts from the current directory.
  if (driveRoot && driveRoot != currentRoot) {
    made.root = *driveRoot;  // another drive: its current directory is its root
    made.drive = drive;
  } else if (rooted) {
    made.root = currentRoot.value_or("/");
    made.drive = currentRoot ? currentDrive : -1;
  } else if (currentRoot) {
    made.root = *currentRoot;
    // What lies below the root: with root /bbs and current directory /bbs/data/x, the walk starts
    // from "data" and "x".
    made.start = SplitHostPath(std::string_view(cwd).substr(currentRoot->size()));
    made.drive = currentDrive;
    made.fromCurrentDirectory = true;
  } else if (!cwd.empty() && cwd[0] == '/') {
    made.root = "/";
    made.start = SplitHostPath(cwd);
    made.fromCurrentDirectory = true;
  } else {
    made.root = cwd.empty() ? "." : cwd;
    made.fromCurrentDirectory = true;
  }
  made.components = std::move(split.components);
  *plan = std::move(made);
  return kNoError;
}

// An exact match wins; otherwise the smallest name in byte order does, so the order of the listing
// has no effect: "kudo.dat" picks "KUDO.DAT" over "Kudo.dat". The result points at `part` or into
// `names`, so both must outlive it.
const std::string* MatchDosComponent(const std::vector<std::string>& names, const std::string& part) {
  if (std::find(names.begin(), names.end(), part) != names.end()) return &part;
  const std::string* best = nullptr;
  for (const std::string& entry : names) {
    if (EqualIgnoringCase(entry, part) && (best == nullptr || entry < *best)) best = &entry;
  }
  return best;
}

std::optional<std::string> LookUpDosComponent(const std::string& part, bool asWritten, const EntryLister& list) {
  if (asWritten) return part;
  std::vector<std::string> names;
  // A folder that cannot be listed yields the name as written; nullopt means that it was listed
  // and nothing matched.
  if (list(&names) != 0) return part;
  if (const std::string* match = MatchDosComponent(names, part)) return *match;
  return std::nullopt;
}

int ResolveDosPath(std::string_view name, const DosPathBase& base, const FolderLister& list,
                   const EntryExists& exists, std::string* hostPath) {
  DosPathPlan plan;
  if (const int rc = PlanDosPath(name, base, &plan); rc != kNoError) return rc;
  Location at{plan.root, plan.start};
  for (std::size_t i = 0; i < plan.components.size(); ++i) {
    const std::string& part = plan.components[i];
    if (part == ".") continue;
    if (part == "..") {
      if (!at.parts.empty()) at.parts.pop_back();
      continue;
    }
    const bool last = i + 1 == plan.components.size();
    const std::string folder = at.Path();
    // An entry that exists as written needs no listing.
    const bool asWritten = exists && exists(ChildPath(folder, part));
    std::optional<std::string> found = LookUpDosComponent(
        part, asWritten, [&](std::vector<std::string>* names) { return list(folder, names); });
    // Only the last component may be missing; it is kept as written, so that a new file can be
    // named.
    if (!found && !last) return kPathNotFound;
    at.parts.push_back(found ? std::move(*found) : part);
  }
  *hostPath = at.Path();
  return kNoError;
}

}  // namespace kudo
