#pragma once

#include "platform/error_numbers.h"

namespace kudo {

struct RunState;

// A failure: the error number and the error site of the step that raised it.
struct KudoError {
  int number;
  int site;
};

// Ends the run quietly with an exit status: the contest phase stopping the
// run (0), or a failure whose text has already been shown (1).
struct RunStop {
  int exitStatus;
};

// Raises error `number` at the current error site.
[[noreturn]] void Raise(RunState& state, int number);

// Raises `number` unless it is 0.
inline void Check(RunState& state, int number) {
  if (number != kNoError) Raise(state, number);
}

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
