#include "run/errors.h"

#include "run/run_state.h"

namespace kudo {

void Raise(RunState& state, int number) { throw KudoError{number, state.site}; }

SiteScope::SiteScope(RunState& state, int site) : state_(state), saved_(state.site) {
  state_.site = site;
}

SiteScope::~SiteScope() { state_.site = saved_; }

void SiteScope::Set(int site) { state_.site = site; }

}  // namespace kudo
