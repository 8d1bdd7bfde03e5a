/*
 * Turns a DOS name into a host path in two steps. PlanDosPath settles the root, the folders to
 * start in and the name's components by string work alone; ResolveDosPath then walks those
 * components, asking the caller's `exists` and `list` what the folders hold. The walk keeps its
 * position as a root plus a stack of components, so going up is a pop that cannot pass the root.
 * The host path is handed back only on success.
 */
#include "platform/files/dos_path.h"

#include <algorithm>
#include <optional>

#include "platform/error_numbers.h"
#include "platform/files/host_path.h"

namespace kudo {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Bytes outside A to Z stay as they are whatever the locale, so an accented letter does not match
// its other case.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits on "/", and on "\" too for a DOS name, leaving out empty components.
// DOS ignores trailing blanks in a name, so a DOS name's components lose them.
std::vector<std::string> Split(std::string_view text, bool dosSeparators) {
  std::vector<std::string> parts;
  std::string part;
  auto keep = [&] {
    if (dosSeparators) {
      while (!part.empty() && part.back() == ' ') part.pop_back();
    }
    if (!part.empty()) parts.push_back(std::move(part));
    // A moved-from string has an unspecified value, so it is emptied before the next component is
    // gathered.
    part.clear();
  };
  for (char c : text) {
    if (c == '/' || (dosSeparators && c == '\\')) {
      keep();
    } else {
      part += c;
    }
  }
  keep();
  return parts;
}

// An absolute host path with repeated and trailing slashes removed and "."
// and ".." folded. A relative path is returned as it stands.
std::string NormaliseHostPath(std::string_view path) {
  if (path.empty() || path[0] != '/') return std::string(path);
  return JoinedHostPath(FoldedHostPath(path));
}

// True when `path` is `folder` or lies below it (both normalised).
bool Holds(const std::string& folder, const std::string& path) {
  // "/" ends in the slash itself, so the test below, which wants a slash after the folder's name,
  // would miss "/a".
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The slash after the prefix keeps "/home/ab" from counting as a folder below "/home/a".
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
      if (path.empty() || path.back() != '/') path += '/';
      path += part;
    }
    return path;
  }
};

// The index into DriveMap: 0 for "A:" or "a:", 25 for "Z:", -1 without a drive prefix. Only the
// first two characters count, so "c:foo" and "C:\foo" both give 2.
int DriveIndex(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return -1;
  const char letter = LowerAscii(name[0]);
  if (letter < 'a' || letter > 'z') return -1;
  return letter - 'a';
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

int ResolveDosPath(std::string_view name, const DosPathBase& base, const FolderLister& list,
                   std::string* hostPath) {
  // An empty std::function tests false, so the walk goes to `list` for each name it has to look
  // up.
  return ResolveDosPath(name, base, list, EntryExists(), hostPath);
}

int PlanDosPath(std::string_view name, const DosPathBase& base, DosPathPlan* plan) {
  // The host's calls end a path at its first NUL, so such a name would lead to a different file
  // than the one given.
  if (name.empty() || name.find('\0') != std::string_view::npos) return kBadFileName;

  std::string_view rest = name;
  const int drive = DriveIndex(name);
  std::optional<std::string> driveRoot;
  if (drive >= 0) {
    if (!base.drives[drive]) return kPathNotFound;
    driveRoot = NormaliseHostPath(*base.drives[drive]);
    rest.remove_prefix(2);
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
    // Only a strictly longer folder replaces the one found, so of two letters mapped to the same
    // folder the earlier is kept.
    if (Holds(folder, cwd) && (!currentRoot || folder.size() > currentRoot->size())) {
      currentRoot = std::move(folder);
      currentDrive = i;
    }
  }

  const bool rooted = !rest.empty() && IsSeparator(rest[0]);
  DosPathPlan made;
  // Folders are compared, not letters: a second letter mapped to the current drive's folder also
  // starts at the current directory. An empty currentRoot differs from any driveRoot, so a named
  // drive is then taken here.
  if (driveRoot && driveRoot != currentRoot) {
    made.root = *driveRoot;  // another drive: its current directory is its root
    made.drive = drive;
  } else if (rooted) {
    made.root = currentRoot.value_or("/");
    made.drive = currentRoot ? currentDrive : -1;
  } else if (currentRoot) {
    made.root = *currentRoot;
    // With root "/srv/c" and current directory "/srv/c/games/x", this splits "/games/x" into
    // {games, x}. Only "/" separates here, since a host folder's name may hold a backslash.
    made.start = Split(std::string_view(cwd).substr(currentRoot->size()), false);
    made.drive = currentDrive;
    made.fromCurrentDirectory = true;
  } else if (!cwd.empty() && cwd[0] == '/') {
    made.root = "/";
    made.start = Split(cwd, false);
    made.fromCurrentDirectory = true;
  } else {
    // A directory that is not absolute serves whole as the root, so ".." in the name cannot leave
    // it.
    made.root = cwd.empty() ? "." : cwd;
    made.fromCurrentDirectory = true;
  }
  made.components = Split(rest, true);
  *plan = std::move(made);
  return kNoError;
}

// The result points to `part` or into `names`, so it must be used before either changes.
const std::string* MatchDosComponent(const std::vector<std::string>& names, const std::string& part) {
  if (std::find(names.begin(), names.end(), part) != names.end()) return &part;
  const std::string* best = nullptr;
  for (const std::string& entry : names) {
    if (EqualIgnoringCase(entry, part) && (best == nullptr || entry < *best)) best = &entry;
  }
  return best;
}

int ResolveDosPath(std::string_view name, const DosPathBase& base, const FolderLister& list,
                   const EntryExists& exists, std::string* hostPath) {
  DosPathPlan plan;
  if (const int rc = PlanDosPath(name, base, &plan); rc != kNoError) return rc;
  Location at{plan.root, plan.start};
  std::vector<std::string> names;
  for (std::size_t i = 0; i < plan.components.size(); ++i) {
    const std::string& part = plan.components[i];
    if (part == ".") continue;
    if (part == "..") {
      if (!at.parts.empty()) at.parts.pop_back();
      continue;
    }
    // Judged by position alone: in "new\." the last component is ".", so "new" must exist if its
    // folder can be listed.
    const bool last = i + 1 == plan.components.size();
    names.clear();
    std::string chosen = part;
    const std::string folder = at.Path();
    const bool asWritten = exists && exists(ChildPath(folder, part));
    if (!asWritten && list(folder, &names) == 0) {
      if (const std::string* match = MatchDosComponent(names, part)) {
        chosen = *match;
      } else if (!last) {
        return kPathNotFound;
      }
    }
    at.parts.push_back(std::move(chosen));
  }
  *hostPath = at.Path();
  return kNoError;
}

}  // namespace kudo
