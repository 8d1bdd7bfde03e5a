#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/drive_map.h"

namespace kudo {

// Lists the entry names of a host folder into *names ("." and ".." may be
// left out). Returns 0, or the errno value when the folder cannot be listed.
using FolderLister = std::function<int(const std::string& folder, std::vector<std::string>* names)>;

// True when the host path names an existing entry, of any kind.
using EntryExists = std::function<bool(const std::string& path)>;

// Where DOS names start: the current directory and the folder standing for
// each drive letter, all absolute host paths.
struct DosPathBase {
  std::string currentDirectory;
  DriveMap drives;
};

// Resolves a DOS name to a host path.
// - "\" and "/" both separate components; empty components are skipped;
//   "." and ".." have their usual meaning, and ".." stops at a drive's root.
// - "X:" (any case) starts at the folder mapped to drive X.
// - A name starting with a separator and no drive starts at the root of the
//   current drive: the mapped folder holding the current directory (the
//   deepest one), or "/" when none does. Other names start at the current
//   directory, or at the root of a named drive that is not the current one.
// - Each component that does not exist as written is matched against its
//   folder's entries ignoring ASCII case; of several matches the first in
//   byte order is taken. A folder that cannot be listed is taken as written.
// - A last component that matches nothing is kept as written, so a created
//   file gets the name as the program wrote it.
// Returns 0, or: 64 for an empty name or one holding a NUL byte; 76 for a
// drive without a mapping or a folder on the path that does not exist.
// The only I/O is through `exists` and `list`: each component is first
// looked up as written through `exists` (when given), and its folder is
// listed only when that finds nothing, so a name written exactly as it is
// stored costs no listing. The result is the same either way.
int ResolveDosPath(std::string_view name, const DosPathBase& base, const FolderLister& list,
                   const EntryExists& exists, std::string* hostPath);

// The same, listing the folder of every component.
int ResolveDosPath(std::string_view name, const DosPathBase& base, const FolderLister& list,
                   std::string* hostPath);

// A DOS name as the name rules read it: its drive (0 for A; -1 for none),
// whether it starts with a separator, and its components ("\" and "/" both
// separate; empty components are left out, and each loses its trailing
// blanks, which DOS ignores). `endsInSeparator`: nothing but blanks follows
// the last separator, so the name has no last component of its own.
struct DosName {
  int drive = -1;
  bool rooted = false;
  std::vector<std::string> components;
  bool endsInSeparator = false;
};
DosName SplitDosName(std::string_view name);

// The two halves of ResolveDosPath, for a caller that walks the host folders
// itself (the real file system walks them through open folders).
//
// Where a DOS name starts and what it then goes through: `root` is the host
// folder that ".." never climbs above, `start` the host components below it
// that lead to the starting folder (taken as written), and `components` the
// name's own components in order, "." and ".." included, each to be matched
// as MatchDosComponent says. Returns 0, 64 or 76 as ResolveDosPath does.
// `fromCurrentDirectory` says that root and start lead to the current
// directory itself (a walker holding it open starts there), and `drive`
// which drive's folder the root is (0 for A; -1: the host's own "/" or the
// current directory's path).
struct DosPathPlan {
  std::string root;
  std::vector<std::string> start;
  std::vector<std::string> components;
  bool fromCurrentDirectory = false;
  int drive = -1;
};
int PlanDosPath(std::string_view name, const DosPathBase& base, DosPathPlan* plan);

// True when two names are equal ignoring ASCII case, as DOS compares them.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The entry of a folder holding `names` that the DOS component `part`
// stands for: `part` itself when present, else the first entry in byte order
// equal to it ignoring ASCII case; nullptr when there is none.
const std::string* MatchDosComponent(const std::vector<std::string>& names, const std::string& part);

// Looks the DOS component `part` up in a folder: `part` itself when it
// exists there as written (`asWritten`, as the caller found it), else the
// folder's entries, listed through `list`, are matched by
// MatchDosComponent. A folder that cannot be listed takes the component as
// written; nullopt when the folder holds no match. ResolveDosPath, the
// real file system's walk, the root run's trust check and the dry run's
// overlay look every component up through this.
using EntryLister = std::function<int(std::vector<std::string>* names)>;
std::optional<std::string> LookUpDosComponent(const std::string& part, bool asWritten, const EntryLister& list);

}  // namespace kudo
