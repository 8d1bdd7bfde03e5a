/*
 * Turns error numbers into thrown KudoErrors that carry state.site, which SiteScope sets and
 * restores; CheckFile also attaches the file's failure record.
 */
#include "run/errors.h"

#include "run/run_state.h"

namespace kudo {

void Raise(RunState& state, int number, std::string detail) {
  throw KudoError{number, state.site, std::move(detail)};
}

FileFailure FailureOf(RunState& state, int number, std::string_view name) {
  FileFailure failure = state.env.files.LastFailure();
  // A record of another error is an older failure, not this one.
  if (failure.number == number && !failure.name.empty()) return failure;
  failure = FileFailure{};
  failure.number = number;
  failure.name = std::string(name);
  std::string hostPath;
  // A path equal to the name is left out, as it would add nothing.
  if (state.env.files.Resolve(name, &hostPath) == kNoError && hostPath != name) {
    failure.hostPath = std::move(hostPath);
  }
  return failure;
}

void CheckFile(RunState& state, int number, std::string_view name) {
  if (number == kNoError) return;
  throw KudoError{number, state.site, {}, FailureOf(state, number, name)};
}

std::string GroupedNumber(std::int64_t value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  // Cutting the sign from the text avoids negating the smallest int64, which would overflow.
  if (negative) digits.erase(0, 1);
  std::string grouped;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // 1234567 has 6 digits left at k = 1 and 3 at k = 4, giving 1,234,567.
    if (k != 0 && (digits.size() - k) % 3 == 0) grouped += ',';
    grouped += digits[k];
  }
  return negative ? "-" + grouped : grouped;
}

SiteScope::SiteScope(RunState& state, int site) : state_(state), saved_(state.site) {
  state_.site = site;
}

// Also runs while a KudoError unwinds; the error already holds its own copy of the site.
SiteScope::~SiteScope() { state_.site = saved_; }

void SiteScope::Set(int site) { state_.site = site; }

}  // namespace kudo
