#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/process/error_output.h"
#include "platform/files/drive_map.h"
#include "platform/process/privileges.h"

namespace kudo {

// Whose rights a run works with. A run started by an ordinary account
// works with its own. Started as root, it acts with the rights of exactly
// one account, and only on a board that no one else can change:
// - a home folder of an ordinary account with an entry in the user
//   database: that account, with its groups, unless its groups hold root's
//   group (0), or the home folder or a file naming paths (SYSPATHS.CFG,
//   DATABASE.CFG, KUDO.CFG) may be changed by anyone but it and root;
// - a home folder of root: root, when the files naming paths and every
//   folder on the way to them and to every file the run writes (KUDO.LOG,
//   the board's lock file KUDO.LCK, the data folder and its KUDO.DAT,
//   KUDO.DAY, KUDO.PRV and scratch files, the bulletin and the failed
//   ratio info file) or reads in (the data and message folders, the
//   folders of the message files) belong to root and no one else may
//   change them;
// - any other board is refused, a home folder of an owner without an
//   account entry too, and so is a home reached by a path ($PWD) through
//   a folder another account may change that no longer leads there.
struct RunRights {
  // Set when the run must not go on: the line for standard error, without
  // "kudo: ", naming the error, the file, the reason and what to do.
  std::optional<std::string> refusal;
  // The account to take the rights of; none: the process keeps its own.
  std::optional<Account> account;
  // The account the run uses, for its error lines: "as bbs, the board's
  // owner". Empty where the rights stay as they are.
  std::string asWhom;
  // The board's folder, as messages name it.
  std::string homePath;
};

// Decides from the home folder held open as `home` (the current
// directory, at the host path `homePath`) and the drive map, by looking at
// the files only (nothing is created or written).
RunRights DecideRunRights(int home, const std::string& homePath, const DriveMap& drives);

// Takes the rights DecideRunRights chose, if any. Returns true when the
// run may go on; else false with the line for standard error (without
// "kudo: ") in *message.
bool TakeRunRights(const RunRights& rights, std::string* message,
                   const RightsCalls& calls = RealRightsCalls());

// Standard error lines that end by naming the account the run uses
// (" (as bbs, the board's owner)"); `asWhom` empty leaves them as they are.
std::unique_ptr<ErrorOutput> NamingTheAccount(std::unique_ptr<ErrorOutput> errors, std::string asWhom);

}  // namespace kudo
