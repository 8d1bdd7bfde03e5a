#pragma once

#include <memory>
#include <string_view>

namespace kudo {

// Standard error as the run sees it: where the cause of a failure goes for
// cron to mail or a log to keep.
class ErrorOutput {
 public:
  virtual ~ErrorOutput() = default;
  // Writes one line (UTF-8, without its line end); failures are ignored, as
  // the run is failing already.
  virtual void WriteLine(std::string_view text) = 0;
};

// Standard error of the process. Lines are dropped when standard output
// and standard error are the same terminal: the console shows the report
// there already, and an extra line would break its screen.
std::unique_ptr<ErrorOutput> MakeStandardErrorOutput();

}  // namespace kudo
