#include "platform/files/trusted_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
// As many links as the kernel itself follows in one path.
constexpr int kMaxLinks = 40;

// A folder held open on the way, and whether others may add entries to it
// (a sticky folder that others may write).
struct TrustedPaths::Level {
  HeldFolder folder;
  bool open = false;
  std::string why;  // who else may write it, where open
};

namespace {

HeldFolder Hold(int fd, std::string path) {
  return HeldFolder{std::make_shared<const UniqueFd>(fd), std::move(path)};
}

// A link's text, read from a descriptor of the link itself.
bool ReadLinkText(int link, std::string* text) {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = readlinkat(link, "", buf.data(), buf.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      *text = std::move(buf);
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}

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
  for (DosPathBase& base : bases_) base.currentDirectory = homePath_;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (!drives[i]) continue;
    bases_[0].drives[i] = Absolute(*drives[i], homePath_);
    bases_[1].drives[i] = bases_[0].drives[i];
    if (char* real = realpath(bases_[0].drives[i]->c_str(), nullptr)) {
      bases_[1].drives[i] = real;
      std::free(real);
    }
  }
  if (char* real = realpath(homePath_.c_str(), nullptr)) {
    bases_[1].currentDirectory = real;
    std::free(real);
  }
}

TrustedPaths::Step TrustedPaths::Distrust(std::string path, std::string reason, uid_t owner) {
  fault_ = Untrusted{std::move(path), std::move(reason), owner};
  return Step::kUntrusted;
}

// A folder reached on the way: it must belong to the account or root, and
// others may write it only where it is sticky.
TrustedPaths::Step TrustedPaths::Check(Level& level) {
  struct stat st;
  if (fstat(level.folder.get(), &st) != 0) return Step::kStop;
  const std::string why = WhoElseMayChange(st, level.folder.get(), account_);
  level.open = !why.empty();
  if (level.open) {
    if (st.st_uid != account_.uid && st.st_uid != 0) return Distrust(level.folder.path, why, st.st_uid);
    if ((st.st_mode & S_ISVTX) == 0) return Distrust(level.folder.path, why, st.st_uid);
    level.why = why;
  }
  // What a folder holds that the account may not look into is never told
  // to it: the run, with the account's rights, stops there itself.
  if (!MaySearch(st, level.folder.get(), account_)) return Step::kStop;
  return Step::kOn;
}

// The entry `name` of a folder on the way; in a folder others may add to,
// it must exist and belong to the account or root.
TrustedPaths::Step TrustedPaths::LookAt(const Level& level, const std::string& name, struct stat* st,
                                        bool* exists) {
  *exists = fstatat(level.folder.get(), name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!*exists && errno != ENOENT) return Step::kStop;
  if (!level.open) return Step::kOn;
  const std::string path = ChildPath(level.folder.path, name);
  if (!*exists) {
    return Distrust(path, "does not exist, and its folder " + level.folder.path + " " + level.why, 0);
  }
  if (st->st_uid != account_.uid && st->st_uid != 0) {
    return Distrust(path, "belongs to " + NameOfUid(st->st_uid) + ", in a folder that " + level.why,
                    st->st_uid);
  }
  return Step::kOn;
}

TrustedPaths::Step TrustedPaths::OpenRoot(Level* root) {
  const int fd = OpenAt(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Step::kStop;
  root->folder = Hold(fd, "/");
  return Check(*root);
}

TrustedPaths::Step TrustedPaths::Parent(const Level& level, Level* parent) {
  const int fd = OpenAt(level.folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Step::kStop;
  parent->folder = Hold(fd, ParentOf(level.folder.path));
  return Check(*parent);
}

TrustedPaths::Step TrustedPaths::Follow(const Level& level, const std::string& name, Level* holder,
                                        std::string* entry, int* links) {
  struct stat st;
  bool exists = false;
  if (const Step step = LookAt(level, name, &st, &exists); step != Step::kOn) return step;
  if (!exists || !S_ISLNK(st.st_mode)) {
    *holder = level;
    *entry = name;
    return Step::kOn;
  }
  if (++*links > kMaxLinks) return Step::kStop;
  // Owner and text from one look at the link itself.
  const UniqueFd link(OpenAt(level.folder.get(), name.c_str(), kLookFlags));
  std::string text;
  if (!link || fstat(link.get(), &st) != 0 || !S_ISLNK(st.st_mode) || !ReadLinkText(link.get(), &text)) {
    return Step::kStop;
  }
  Level at = level;
  if (!text.empty() && text[0] == '/') {
    if (const Step step = OpenRoot(&at); step != Step::kOn) return step;
  }
  std::vector<std::string> parts = SplitHostPath(text);
  std::string last = ".";
  if (!parts.empty() && text.back() != '/' && parts.back() != "..") {
    last = std::move(parts.back());
    parts.pop_back();
  }
  for (const std::string& part : parts) {
    if (part == ".") continue;
    Level next;
    const Step step = part == ".." ? Parent(at, &next) : Enter(at, part, &next, links);
    if (step != Step::kOn) return step;
    at = std::move(next);
  }
  Level targetFolder;
  std::string target;
  if (last == ".") {
    targetFolder = at;
    target.assign(1, '.');
  } else if (const Step step = Follow(at, last, &targetFolder, &target, links); step != Step::kOn) {
    return step;
  }
  std::optional<uid_t> targetOwner;
  struct stat targetSt;
  if (fstatat(targetFolder.folder.get(), target.c_str(), &targetSt, AT_SYMLINK_NOFOLLOW) == 0) {
    targetOwner = targetSt.st_uid;
  }
  // A link the run would refuse stops the run there.
  if (!MayFollowLink(account_.uid, st.st_uid, targetOwner)) return Step::kStop;
  *holder = std::move(targetFolder);
  *entry = std::move(target);
  return Step::kOn;
}

TrustedPaths::Step TrustedPaths::Enter(const Level& level, const std::string& name, Level* into, int* links) {
  Level holder;
  std::string entry;
  if (const Step step = Follow(level, name, &holder, &entry, links); step != Step::kOn) return step;
  const int fd = OpenAt(holder.folder.get(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Step::kStop;  // missing, or not a folder: the run fails there
  into->folder = Hold(fd, entry == "." ? holder.folder.path : ChildPath(holder.folder.path, entry));
  return Check(*into);
}

std::optional<Untrusted> TrustedPaths::CheckHome() {
  Level home;
  home.folder = Hold(dup(home_), homePath_);
  if (home.folder.get() < 0) return std::nullopt;
  struct stat st;
  if (fstat(home.folder.get(), &st) != 0) return std::nullopt;
  const std::string why = WhoElseMayChange(st, home.folder.get(), account_);
  if (why.empty()) return std::nullopt;
  return Untrusted{homePath_, why, st.st_uid};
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
  const auto result = [&](Step step) -> std::optional<Untrusted> {
    if (step == Step::kUntrusted) return fault_;
    return std::nullopt;
  };

  // Relative names start at the held home, as the file system starts them;
  // ".." may climb above it as far as the file system would. A name on a
  // drive is walked from its text, as the file system walks it, even where
  // that text is the home's path.
  std::vector<Level> levels(1);
  std::size_t above = 0;
  if (plan.fromCurrentDirectory) {
    const int fd = dup(home_);
    if (fd < 0) return std::nullopt;
    levels[0].folder = Hold(fd, homePath_);
    if (const Step step = Check(levels[0]); step != Step::kOn) return result(step);
    above = plan.start.size();
  } else {
    if (const Step step = OpenRoot(&levels[0]); step != Step::kOn) return result(step);
    for (const std::string& part : SplitHostPath(plan.root)) {
      int links = 0;
      Level next;
      if (const Step step = Enter(levels[0], part, &next, &links); step != Step::kOn) return result(step);
      levels[0] = std::move(next);
    }
  }

  for (std::size_t i = 0; i < plan.components.size(); ++i) {
    const std::string& part = plan.components[i];
    if (part == ".") continue;
    if (part == "..") {
      if (levels.size() > 1) {
        levels.pop_back();
      } else if (above > 0) {
        Level parent;
        if (const Step step = Parent(levels[0], &parent); step != Step::kOn) return result(step);
        levels[0] = std::move(parent);
        --above;
      }
      continue;
    }
    // The entry as written, else one matching it ignoring case.
    std::string chosen = part;
    struct stat st;
    if (fstatat(levels.back().folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      std::vector<std::string> names;
      if (ListHeldFolder(levels.back().folder, &names) == 0) {
        if (const std::string* match = MatchDosComponent(names, part)) chosen = *match;
      }
      // Where others may add entries, one of theirs could take the name
      // (as written, or first in another case) before the run looks.
      if (levels.back().open && chosen != part) {
        return Untrusted{ChildPath(levels.back().folder.path, part),
                         "is there only as " + chosen + ", in a folder that " + levels.back().why, 0};
      }
    }
    const bool last = i + 1 == plan.components.size();
    int links = 0;
    if (!last || kind == Kind::kWrittenFolder) {
      Level next;
      if (const Step step = Enter(levels.back(), chosen, &next, &links); step != Step::kOn) {
        return result(step);
      }
      levels.push_back(std::move(next));
      continue;
    }
    Level holder;
    std::string entry;
    if (const Step step = Follow(levels.back(), chosen, &holder, &entry, &links); step != Step::kOn) {
      return result(step);
    }
    if (kind == Kind::kWrittenFile) {
      if (holder.open) return Untrusted{holder.folder.path, holder.why, 0};
      return std::nullopt;
    }
    // A file that names paths: it must be the account's or root's alone.
    const UniqueFd look(OpenAt(holder.folder.get(), entry.c_str(), kLookFlags));
    if (!look) return std::nullopt;  // missing: created by root, or the run fails on it
    struct stat fileSt;
    if (fstat(look.get(), &fileSt) != 0) return std::nullopt;
    const std::string path = ChildPath(holder.folder.path, entry);
    if (const std::string why = WhoElseMayChange(fileSt, look.get(), account_); !why.empty()) {
      return Untrusted{path, why, fileSt.st_uid};
    }
    if (file != nullptr && S_ISREG(fileSt.st_mode)) {
      UniqueFd reading(OpenAt(holder.folder.get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      struct stat readSt;
      if (reading && fstat(reading.get(), &readSt) == 0 && readSt.st_dev == fileSt.st_dev &&
          readSt.st_ino == fileSt.st_ino) {
        *file = std::make_unique<CheckedFile>(std::move(reading));
      }
    }
    return std::nullopt;
  }
  // A name that ends in a folder.
  if (kind == Kind::kWrittenFolder && levels.back().open) {
    return Untrusted{levels.back().folder.path, levels.back().why, 0};
  }
  return std::nullopt;
}

}  // namespace kudo
