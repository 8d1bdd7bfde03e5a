#include "platform/files/trusted_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/files/folder_walk.h"
#include "platform/files/host_path.h"
#include "platform/files/os_error.h"

namespace kudo {

#ifdef O_PATH
constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kLookFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
#endif

namespace {

// The absolute, normalised form of a host path given relative to `from`.
std::string Absolute(const std::string& path, const std::string& from) {
  return JoinedHostPath(FoldedHostPath(!path.empty() && path[0] == '/' ? path : from + "/" + path));
}

// A checked file, open for reading only.
class CheckedFile final : public File {
 public:
  explicit CheckedFile(UniqueFd fd) : fd_(std::move(fd)) {}
  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (!fd_ || offset < 0) return kBadFileNameOrNumber;
    char* out = static_cast<char*>(buf);
    while (*got < n) {
      const ssize_t r = pread(fd_.get(), out + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return ErrorNumberFromOs(errno);
      if (r == 0) break;
      *got += static_cast<std::size_t>(r);
    }
    return kNoError;
  }
  FileStatus WriteAt(std::int64_t, const void*, std::size_t) override { return kBadFileMode; }
  FileStatus Length(std::int64_t* length) override {
    struct stat st;
    if (!fd_ || fstat(fd_.get(), &st) != 0) return kDeviceIoError;
    *length = st.st_size;
    return kNoError;
  }
  FileStatus Sync() override { return kNoError; }
  FileStatus Close() override {
    fd_.Reset();
    return kNoError;
  }

 private:
  UniqueFd fd_;
};

}  // namespace

TrustedPaths::TrustedPaths(int home, std::string homePath, const DriveMap& drives, Account account)
    : home_(home), homePath_(Absolute(homePath, "/")), account_(std::move(account)) {
  bases_[0].currentDirectory = homePath_;
  bases_[1].currentDirectory = ResolvedHostPath(homePath_, "/", UnresolvedPath::kAsWritten);
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (!drives[i]) continue;
    bases_[0].drives[i] = Absolute(*drives[i], homePath_);
    // Where the file system's walk of the drive's text leads: links
    // followed and each ".." taken where it stands. A folder not made yet
    // is judged below the real folder it would be made in, not where its
    // text reads with ".." folded.
    bases_[1].drives[i] = ResolvedHostPath(*drives[i], homePath_, UnresolvedPath::kBelowResolved);
  }
}

// Judges what the walk passes, as the walk takes it. Each folder held must
// belong to the account or root, and others may write it only where it is
// sticky; in such an open folder, each entry the walk takes must exist and
// belong to the account or root. A step the run itself would fail on, or a
// folder the account may not search, stops the walk with nothing found
// (what a folder holds that the account may not look into is never told to
// it: the run, with the account's rights, stops there itself).
class TrustedPaths::Judge final : public WalkObserver {
 public:
  explicit Judge(const Account& account) : account_(account) {}

  // A folder on the way, and whether others may add entries to it.
  struct Level {
    std::shared_ptr<const UniqueFd> fd;
    std::string why;  // who else may write it; empty where nobody else may
    bool open() const { return !why.empty(); }
  };

  // Set where the walk stopped at an entry others may change.
  const std::optional<Untrusted>& fault() const { return fault_; }

  int FolderHeld(const HeldFolder& folder) override {
    struct stat st;
    if (fstat(folder.get(), &st) != 0) return kStop;
    Level level{folder.fd, WhoElseMayChange(st, folder.get(), account_)};
    if (level.open()) {
      if (st.st_uid != account_.uid && st.st_uid != 0) return Distrust(folder.path, level.why, st.st_uid);
      if ((st.st_mode & S_ISVTX) == 0) return Distrust(folder.path, level.why, st.st_uid);
    }
    if (!MaySearch(st, folder.get(), account_)) return kStop;
    levels_.push_back(std::move(level));
    return 0;
  }

  int EntrySeen(const HeldFolder& folder, const std::string& name, const struct stat* st) override {
    const Level* level = Of(folder);
    if (level == nullptr) return kStop;
    if (!level->open()) return 0;
    const std::string path = ChildPath(folder.path, name);
    if (st == nullptr) {
      return Distrust(path, "does not exist, and its folder " + folder.path + " " + level->why, 0);
    }
    if (st->st_uid != account_.uid && st->st_uid != 0) {
      return Distrust(path, "belongs to " + NameOfUid(st->st_uid) + ", in a folder that " + level->why,
                      st->st_uid);
    }
    return 0;
  }

  // What was found of a folder the walk held (nullptr: one it never held).
  const Level* Of(const HeldFolder& folder) const {
    for (const Level& level : levels_) {
      if (level.fd == folder.fd) return &level;
    }
    return nullptr;
  }

 private:
  // Any errno value ends the walk; this one is never the walk's own.
  static constexpr int kStop = ECANCELED;

  int Distrust(std::string path, std::string reason, uid_t owner) {
    fault_ = Untrusted{std::move(path), std::move(reason), owner};
    return kStop;
  }

  const Account& account_;
  // Every folder held in the walk, kept open so that none is taken for
  // another that reuses its descriptor.
  std::vector<Level> levels_;
  std::optional<Untrusted> fault_;
};

std::optional<Untrusted> TrustedPaths::CheckHome() {
  const HeldFolder home = HoldFolder(dup(home_), homePath_);
  if (home.get() < 0) return std::nullopt;
  struct stat st;
  if (fstat(home.get(), &st) != 0) return std::nullopt;
  const std::string why = WhoElseMayChange(st, home.get(), account_);
  if (why.empty()) return std::nullopt;
  return Untrusted{homePath_, why, st.st_uid};
}

std::optional<Untrusted> TrustedPaths::CheckWayHome(int home, const std::string& named) {
  if (named.empty() || named[0] != '/') return std::nullopt;
  struct stat held;
  if (fstat(home, &held) != 0) return std::nullopt;
  WalkFailure failure;
  {
    FolderWalker walker(0);
    HeldFolder reached;
    struct stat st;
    if (walker.OpenFolder(named, &reached, &failure) == 0 && fstat(reached.get(), &st) == 0 &&
        st.st_dev == held.st_dev && st.st_ino == held.st_ino) {
      return std::nullopt;
    }
  }
  const Account root = AccountOf(0).value_or(Account{0, 0, "root", {0}});
  Judge judge(root);
  FolderWalker walker(0, &judge);
  HeldFolder reached;
  walker.OpenFolder(named, &reached, &failure);
  return judge.fault();
}

std::optional<Untrusted> TrustedPaths::CheckNamingFile(std::string_view name, std::unique_ptr<File>* file) {
  return Walk(name, Kind::kNamingFile, file);
}

std::optional<Untrusted> TrustedPaths::CheckWrittenFile(std::string_view name) {
  return Walk(name, Kind::kWrittenFile, nullptr);
}

std::optional<Untrusted> TrustedPaths::CheckWrittenFolder(std::string_view name) {
  return Walk(name, Kind::kWrittenFolder, nullptr);
}

std::optional<Untrusted> TrustedPaths::Walk(std::string_view name, Kind kind, std::unique_ptr<File>* file) {
  std::optional<DosPathPlan> previous;
  for (const DosPathBase& base : bases_) {
    DosPathPlan plan;
    if (PlanDosPath(name, base, &plan) != 0) return std::nullopt;  // the run fails on the name
    if (previous && previous->root == plan.root && previous->start == plan.start) continue;
    if (auto fault = WalkPlan(plan, kind, previous ? nullptr : file)) return fault;
    previous = std::move(plan);
  }
  return std::nullopt;
}

std::optional<Untrusted> TrustedPaths::WalkPlan(const DosPathPlan& plan, Kind kind, std::unique_ptr<File>* file) {
  Judge judge(account_);
  FolderWalker walker(account_.uid, &judge);
  WalkFailure failure;

  // Relative names start at the held home, as the file system starts them;
  // ".." may climb above it as far as the file system would. A name on a
  // drive is walked from its text, as the file system walks it, even where
  // that text is the home's path.
  std::vector<HeldFolder> levels(1);
  std::size_t above = 0;
  if (plan.fromCurrentDirectory) {
    const int fd = dup(home_);
    if (fd < 0) return std::nullopt;
    levels[0] = HoldFolder(fd, homePath_);
    if (judge.FolderHeld(levels[0]) != 0) return judge.fault();
    above = plan.start.size();
  } else if (walker.OpenFolder(plan.root, &levels[0], &failure) != 0) {
    return judge.fault();
  }

  for (std::size_t i = 0; i < plan.components.size(); ++i) {
    const std::string& part = plan.components[i];
    if (part == ".") continue;
    if (part == "..") {
      if (levels.size() > 1) {
        levels.pop_back();
      } else if (above > 0) {
        HeldFolder parent;
        if (walker.EnterParent(levels[0], &parent, &failure) != 0) return judge.fault();
        levels[0] = std::move(parent);
        --above;
      }
      continue;
    }
    // The entry as written, else one matching it ignoring case.
    struct stat st;
    const bool asWritten = fstatat(levels.back().get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const std::string chosen =
        LookUpDosComponent(part, asWritten, [&](std::vector<std::string>* names) {
          return ListHeldFolder(levels.back(), names);
        }).value_or(part);
    if (chosen != part) {
      // Where others may add entries, one of theirs could take the name
      // (as written, or first in another case) before the run looks.
      const Judge::Level* level = judge.Of(levels.back());
      if (level != nullptr && level->open()) {
        return Untrusted{ChildPath(levels.back().path, part),
                         "is there only as " + chosen + ", in a folder that " + level->why, 0};
      }
    }
    const bool last = i + 1 == plan.components.size();
    if (!last || kind == Kind::kWrittenFolder) {
      HeldFolder next;
      if (walker.EnterFolder(levels.back(), chosen, &next, &failure) != 0) return judge.fault();
      levels.push_back(std::move(next));
      continue;
    }
    HeldFolder holder;
    std::string entry;
    if (walker.FollowEntry(levels.back(), chosen, &holder, &entry, &failure) != 0) return judge.fault();
    if (kind == Kind::kWrittenFile) {
      const Judge::Level* level = judge.Of(holder);
      if (level != nullptr && level->open()) return Untrusted{holder.path, level->why, 0};
      return std::nullopt;
    }
    // A file that names paths: it must be the account's or root's alone.
    const UniqueFd look(OpenAt(holder.get(), entry.c_str(), kLookFlags));
    if (!look) return std::nullopt;  // missing: created by root, or the run fails on it
    struct stat fileSt;
    if (fstat(look.get(), &fileSt) != 0) return std::nullopt;
    const std::string path = ChildPath(holder.path, entry);
    if (const std::string why = WhoElseMayChange(fileSt, look.get(), account_); !why.empty()) {
      return Untrusted{path, why, fileSt.st_uid};
    }
    if (file != nullptr && S_ISREG(fileSt.st_mode)) {
      UniqueFd reading(OpenAt(holder.get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      struct stat readSt;
      if (reading && fstat(reading.get(), &readSt) == 0 && readSt.st_dev == fileSt.st_dev &&
          readSt.st_ino == fileSt.st_ino) {
        *file = std::make_unique<CheckedFile>(std::move(reading));
      }
    }
    return std::nullopt;
  }
  // A name that ends in a folder.
  const Judge::Level* level = judge.Of(levels.back());
  if (kind == Kind::kWrittenFolder && level != nullptr && level->open()) {
    return Untrusted{levels.back().path, level->why, 0};
  }
  return std::nullopt;
}

}  // namespace kudo
