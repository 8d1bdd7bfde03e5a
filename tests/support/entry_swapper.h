#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "platform/process/privileges.h"

namespace kudo::test {

// A child process that exchanges two entries again and again (renameat2
// with RENAME_EXCHANGE), with the rights of `as` where given, until it has
// done `rounds` of them or `cap` has passed; then it ends by itself. Stop,
// or the destructor, ends it sooner.
class EntrySwapper {
 public:
  EntrySwapper(const std::string& a, const std::string& b, long rounds, std::chrono::seconds cap,
               const Account* as = nullptr);
  ~EntrySwapper() { Stop(); }
  EntrySwapper(const EntrySwapper&) = delete;
  EntrySwapper& operator=(const EntrySwapper&) = delete;

  void Stop();
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace kudo::test
