#include "run/run_rights.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "config/contest_settings.h"
#include "config/database_records.h"
#include "config/host_configuration.h"
#include "kernel/error_report.h"
#include "kernel/trailing_blanks.h"
#include "platform/error_numbers.h"
#include "platform/files/trusted_paths.h"
#include "day/day_record.h"

namespace kudo {

namespace {

// The files whose content names the paths a run goes to.
constexpr std::string_view kNamingFiles[] = {"SYSPATHS.CFG", "DATABASE.CFG", "KUDO.CFG"};

std::string PermissionError() {
  return "Error " + std::to_string(kPermissionDenied) + ": " + std::string(StandardText(kPermissionDenied)) +
         ": ";
}

// What a sysop does instead: run kudo as the board's account.
std::string Instead(const std::string& account) {
  // With no owner to name, the word ACCOUNT fills the gap, so the advice still reads as a command:
  // crontab -u ACCOUNT -e.
  const std::string name = account.empty() ? "ACCOUNT" : account;
  return "; run kudo as the board's account instead (User=" + name + " in its systemd service, or in " +
         (account.empty() ? "that account's" : account + "'s") + " crontab: crontab -u " + name + " -e)";
}

// Clears account and asWhom, so that a refused result never carries an identity to take; homePath
// is kept.
RunRights Refuse(RunRights rights, const std::string& as, const std::string& what, const std::string& account) {
  rights.refusal = PermissionError() + "refused to run as " + as + ": " + what + Instead(account);
  rights.account.reset();
  rights.asWhom.clear();
  return rights;
}

// The refusal for an entry that someone else may change.
RunRights RefuseUntrusted(RunRights rights, const std::string& as, const Untrusted& fault,
                          const std::string& account) {
  const std::string what = fault.path + " " + fault.reason +
                           ", and so another account could change what the run reads or where it writes";
  return Refuse(std::move(rights), as, what, account);
}

// The block is cut to the count ReadAt reports, and to nothing when it fails, so the blanks it
// starts with are not taken for file content.
std::string ReadBlock(File& file, std::size_t size) {
  std::string block(size, ' ');
  std::size_t got = 0;
  if (file.ReadAt(0, block.data(), size, &got) != kNoError) got = 0;
  block.resize(got);
  return block;
}

// A run started as root refuses a home reached by a path ($PWD, as a
// cron line's cd sets it) through a folder or link another account may
// change, when that path no longer leads to the home: that account could
// have chosen the folder the cd landed in. Nothing is refused where the
// way is sound, or unknown.
std::optional<RunRights> RefusedWayHome(RunRights rights, int home) {
  const char* named = std::getenv("PWD");
  if (named == nullptr) return std::nullopt;
  const auto fault = TrustedPaths::CheckWayHome(home, named);
  if (!fault) return std::nullopt;
  const std::string account = fault->owner != 0 ? NameOfUid(fault->owner) : "";
  rights.refusal = PermissionError() + "refused to run as root: the board's folder was named " + named +
                   " (PWD), through " + fault->path + ", which " + fault->reason +
                   ", and that path no longer leads to the folder the run is in, " + rights.homePath +
                   ", so another account could have chosen the board; cd to the board by a path only root "
                   "controls, or" +
                   Instead(account).substr(1);
  return rights;
}

}  // namespace

RunRights DecideRunRights(int home, const std::string& homePath, const DriveMap& drives) {
  RunRights rights;
  rights.homePath = homePath;
  if (!RunningAsRoot()) return rights;  // it can do only what it may do anyway
  const std::optional<uid_t> homeOwner = OwnerOf(home);
  if (!homeOwner) {
    return Refuse(std::move(rights), "root", "cannot look at the board's folder " + homePath, "");
  }

  if (*homeOwner != 0) {
    const std::optional<Account> owner = AccountOf(*homeOwner);
    if (!owner) {
      return Refuse(std::move(rights), "root",
                    "the board's folder " + homePath + " belongs to uid " + std::to_string(*homeOwner) +
                        ", which has no account entry",
                    "");
    }
    const std::string as = owner->name + ", the board's owner";
    if (owner->gid == 0 || std::find(owner->groups.begin(), owner->groups.end(), 0u) != owner->groups.end()) {
      return Refuse(std::move(rights), as,
                    "the owner of the board's folder " + homePath + " has root's group (gid 0) among its groups",
                    owner->name);
    }
    if (auto refused = RefusedWayHome(rights, home)) return *refused;
    TrustedPaths paths(home, homePath, drives, *owner);
    if (const auto fault = paths.CheckHome()) return RefuseUntrusted(std::move(rights), as, *fault, owner->name);
    for (std::string_view name : kNamingFiles) {
      if (const auto fault = paths.CheckNamingFile(name, nullptr)) {
        return RefuseUntrusted(std::move(rights), as, *fault, owner->name);
      }
    }
    rights.account = *owner;
    rights.asWhom = "as " + as;
    return rights;
  }

  // The board is root's: root's rights stay only where no one else can
  // change where they go.
  Account root = AccountOf(0).value_or(Account{0, 0, "root", {0}});
  TrustedPaths paths(home, homePath, drives, root);
  const auto refuse = [&](const Untrusted& fault) {
    return RefuseUntrusted(std::move(rights), "root", fault, fault.owner != 0 ? NameOfUid(fault.owner) : "");
  };
  if (const auto fault = paths.CheckHome()) return refuse(*fault);
  if (auto refused = RefusedWayHome(rights, home)) return *refused;
  SysPaths sysPaths = SysPathsOfBlock("");  // a missing SYSPATHS.CFG reads as empty, naming "\\"
  std::string databases, bulletin, failedRatio;
  bool settingsRead = false;
  for (std::string_view name : kNamingFiles) {
    std::unique_ptr<File> file;
    if (const auto fault = paths.CheckNamingFile(name, &file)) return refuse(*fault);
    if (!file) continue;  // missing or unreadable: the run stops there, or reads it as empty
    if (name == "SYSPATHS.CFG") sysPaths = SysPathsOfBlock(ReadBlock(*file, kSysPathsBlockSize));
    if (name == "DATABASE.CFG") {
      databases = ReadBlock(*file, static_cast<std::size_t>(kMaxDatabaseCount + 1) * kDatabaseRecordSize);
    }
    if (name == "KUDO.CFG") settingsRead = ReadOutputFileNames(*file, &bulletin, &failedRatio) == kNoError;
  }
  const std::string& dataPath = sysPaths.dataPath;

  // The board's lock file stands in the data folder, or in the home where
  // that folder takes no new file; the scratch files stand beside the files
  // they replace.
  std::vector<std::string> written = {"KUDO.LOG",
                                      "KUDO.LCK",
                                      dataPath + "KUDO.LCK",
                                      dataPath + "KUDO.DAT",
                                      dataPath + std::string(kDayRecordName),
                                      dataPath + std::string(kPreviousScoresName),
                                      dataPath + "USERFILE.DAT"};
  if (settingsRead) {
    written.push_back(bulletin);
    written.push_back(failedRatio);
  }
  // The folders the run reads in are held to the same: others could put a
  // link or a second name of any file there. The message files stand in
  // the message folder, or wherever a database's name leads from it.
  for (std::size_t at = 0; at + kDatabaseRecordSize <= databases.size(); at += kDatabaseRecordSize) {
    const std::string name(WithoutTrailingBlanks(std::string_view(databases).substr(at, 8)));
    std::string messageFile = sysPaths.messagePath + name + ".DAT";
    if (std::find(written.begin(), written.end(), messageFile) == written.end()) {
      written.push_back(std::move(messageFile));
    }
  }
  for (const std::string& folder : {dataPath, sysPaths.messagePath}) {
    if (const auto fault = paths.CheckWrittenFolder(folder)) return refuse(*fault);
  }
  for (const std::string& name : written) {
    if (const auto fault = paths.CheckWrittenFile(name)) return refuse(*fault);
  }
  return rights;
}

bool TakeRunRights(const RunRights& rights, std::string* message, const RightsCalls& calls) {
  if (!rights.account) return true;
  std::string why;
  // The reason goes into *message only on failure; on success *message is left untouched.
  if (TakeRights(*rights.account, "the owner of the board's folder " + rights.homePath, &why, calls)) return true;
  *message = PermissionError() + why;
  return false;
}

namespace {

// Owns the output it wraps and passes each line on with the suffix added.
class AccountNamingOutput final : public ErrorOutput {
 public:
  AccountNamingOutput(std::unique_ptr<ErrorOutput> errors, std::string asWhom)
      : errors_(std::move(errors)), suffix_(" (" + asWhom + ")") {}
  void WriteLine(std::string_view text) override { errors_->WriteLine(std::string(text) + suffix_); }

 private:
  std::unique_ptr<ErrorOutput> errors_;
  std::string suffix_;
};

}  // namespace

std::unique_ptr<ErrorOutput> NamingTheAccount(std::unique_ptr<ErrorOutput> errors, std::string asWhom) {
  // Wrapping with an empty name would end every line with " ()".
  if (asWhom.empty()) return errors;
  return std::make_unique<AccountNamingOutput>(std::move(errors), std::move(asWhom));
}

}  // namespace kudo
