#pragma once

#include <cstdint>
#include <string>

namespace kudo::bench {

// What one run left in the board folder, reduced to a few numbers: a digest
// of each output file (the log's time stamps masked, so that two runs of the
// same day compare equal) and the count of scored posts in the log.
struct RunOutputs {
  std::uint64_t bulletinDigest = 0;
  std::uint64_t failedRatioDigest = 0;
  std::uint64_t scoreFileDigest = 0;
  std::uint64_t logDigest = 0;
  std::int64_t logLines = 0;
  std::int64_t loggedPosts = 0;  // lines " ... posted '...'"
  bool complete = false;         // the log ends with " - KUDO ran to completion." and a separator
};

// Reads the outputs of a run in `folder` (data folder `dataFolder`), in
// blocks. Files that are missing digest as 0.
RunOutputs ReadRunOutputs(const std::string& folder, const std::string& dataFolder);

}  // namespace kudo::bench
