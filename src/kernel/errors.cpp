/*
 * Raises failures as KudoError exceptions stamped with state.site, which SiteScope objects set and
 * put back as steps nest. The site is copied at the throw because unwinding runs the scopes'
 * destructors and restores the outer site.
 */
#include "kernel/errors.h"

#include "kernel/run_state.h"

namespace kudo {

void Raise(RunState& state, int number, std::string detail) {
  throw KudoError{number, state.site, std::move(detail)};
}

FileFailure CauseOf(RunState& state, const FileStatus& failure, std::string_view name) {
  // A carried cause without a name is passed over whole.
  if (const FileFailure* cause = failure.cause(); cause != nullptr && !cause->name.empty()) return *cause;
  FileFailure named;
  named.number = failure.number();
  named.name = std::string(name);
  std::string hostPath;
  // A failure to resolve only leaves the host path out, so the original error is still the one
  // raised.
  if (state.env.files.Resolve(name, &hostPath) == kNoError && hostPath != name) {
    named.hostPath = std::move(hostPath);
  }
  return named;
}

void CheckFile(RunState& state, const FileStatus& status, std::string_view name) {
  if (status == kNoError) return;
  throw KudoError{status.number(), state.site, {}, CauseOf(state, status, name)};
}

std::string GroupedNumber(std::int64_t value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  // Dropping the sign from the text avoids negating the smallest int64, which would overflow.
  if (negative) digits.erase(0, 1);
  std::string grouped;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // For 1170 the comma falls at k = 1, where three digits remain.
    if (k != 0 && (digits.size() - k) % 3 == 0) grouped += ',';
    grouped += digits[k];
  }
  return negative ? "-" + grouped : grouped;
}

SiteScope::SiteScope(RunState& state, int site) : state_(state), saved_(state.site) {
  state_.site = site;
}

SiteScope::~SiteScope() { state_.site = saved_; }

void SiteScope::Set(int site) { state_.site = site; }

}  // namespace kudo
