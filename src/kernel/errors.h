#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error_numbers.h"
#include "platform/files/file_system.h"

namespace kudo {

struct RunState;

// A failure: the error number and the error site of the step that raised
// it, with what the sysop needs to find the cause. The console report
// shows only the number and the site; the detail goes to the end of the
// run log and to standard error (kernel/error_cause.h).
struct KudoError {
  int number;
  int site;
  // The concrete fact behind a failure that is not a file operation's
  // ("KUDO.CFG has 11 lines; 12 are needed"), in code page 437. Empty
  // where there is nothing to add.
  std::string detail = {};
  // The failed file operation, for a failure of the file system.
  std::optional<FileFailure> file = {};
};

// Ends the run quietly with an exit status: the contest phase stopping the
// run (0), or a failure whose text has already been shown (1).
struct RunStop {
  int exitStatus;
};

// Raises error `number` at the current error site, with an optional fact.
[[noreturn]] void Raise(RunState& state, int number, std::string detail = {});

// Raises `number` unless it is 0; `detail` is the fact it stands for.
inline void Check(RunState& state, int number, std::string_view detail = {}) {
  if (number != kNoError) Raise(state, number, std::string(detail));
}

// The cause of a failed file operation on `name` (the DOS name the run
// used): the one the failure carries, else the name and the host path it
// resolves to.
FileFailure CauseOf(RunState& state, const FileStatus& failure, std::string_view name);

// Raises the error of a failed file operation on `name` unless `status`
// is 0, carrying the cause of the failure.
void CheckFile(RunState& state, const FileStatus& status, std::string_view name);

// A whole number with its thousands grouped, for the facts of errors:
// 1170 gives "1,170".
std::string GroupedNumber(std::int64_t value);

// Sets the error site for the steps of an operation and restores the
// caller's site on exit. Operations that change site part-way call Set().
class SiteScope {
 public:
  SiteScope(RunState& state, int site);
  ~SiteScope();
  SiteScope(const SiteScope&) = delete;
  SiteScope& operator=(const SiteScope&) = delete;
  void Set(int site);

 private:
  RunState& state_;
  int saved_;
};

}  // namespace kudo
