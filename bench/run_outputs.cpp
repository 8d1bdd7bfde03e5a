/*
 * Condenses the files a run wrote into digests, counts and a completion flag. ReadRunOutputs
 * hashes three files whole through FileDigest, then walks the log block by block, joining the
 * blocks into lines so that time stamps can be masked before hashing. ForEachBlock feeds both
 * paths, and Mix carries the running digest from one block to the next.
 */
#include "run_outputs.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

namespace kudo::bench {

namespace {

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;

// FNV-1a: xor first, then multiply. The state lives in `digest`, so the result does not depend on
// where the blocks split.
void Mix(std::uint64_t* digest, std::string_view bytes) {
  for (unsigned char c : bytes) {
    *digest ^= c;
    *digest *= kFnvPrime;
  }
}

// Calls `take` with successive blocks of the file; false if it cannot be opened.
bool ForEachBlock(const std::string& path, const std::function<void(std::string_view)>& take) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) take(std::string_view(buffer, n));
  std::fclose(file);
  return true;
}

std::uint64_t FileDigest(const std::string& path) {
  std::uint64_t digest = kFnvOffset;
  // An empty file that exists gives kFnvOffset, which keeps it apart from a missing one.
  if (!ForEachBlock(path, [&](std::string_view block) { Mix(&digest, block); })) return 0;
  return digest;
}

bool IsTimeStamp(std::string_view line) {
  if (line.size() < 9 || line[2] != ':' || line[5] != ':' || line[8] != ' ') return false;
  for (int i : {0, 1, 3, 4, 6, 7}) {
    if (line[static_cast<std::size_t>(i)] < '0' || line[static_cast<std::size_t>(i)] > '9') return false;
  }
  return true;
}

}  // namespace

RunOutputs ReadRunOutputs(const std::string& folder, const std::string& dataFolder) {
  RunOutputs out;
  out.bulletinDigest = FileDigest(folder + "/BULLETIN.TXT");
  out.failedRatioDigest = FileDigest(folder + "/FAILED.TXT");
  out.scoreFileDigest = FileDigest(dataFolder + "/KUDO.DAT");

  std::uint64_t digest = kFnvOffset;
  std::string line;
  std::string previous;
  std::string last;
  auto endLine = [&] {
    std::string_view text(line);
    // Dropping the carriage return makes CRLF and LF logs digest alike.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (IsTimeStamp(text)) {
      Mix(&digest, "##:##:##");
      Mix(&digest, text.substr(8));
    } else {
      Mix(&digest, text);
    }
    Mix(&digest, "\n");
    ++out.logLines;
    if (text.find(" posted '") != std::string_view::npos) ++out.loggedPosts;
    // Shifts the last two lines along. `text` points into `line`, so it is copied before the
    // clear.
    previous = std::move(last);
    last = std::string(text);
    line.clear();
  };
  const bool found = ForEachBlock(folder + "/KUDO.LOG", [&](std::string_view block) {
    for (;;) {
      const std::size_t end = block.find('\n');
      if (end == std::string_view::npos) {
        line.append(block);
        return;
      }
      line.append(block.substr(0, end));
      endLine();
      block.remove_prefix(end + 1);
    }
  });
  // A last line without a newline still counts, and hashes as if it had one.
  if (!line.empty()) endLine();
  out.logDigest = found ? digest : 0;
  const std::string separatorTail = "\xC4\xC4\xC4\xC4\xC4";
  // With fewer than two lines `previous` is empty and the run counts as incomplete.
  out.complete = previous.find(" - KUDO ran to completion.") != std::string::npos &&
                 last.size() >= separatorTail.size() &&
                 last.compare(last.size() - separatorTail.size(), separatorTail.size(), separatorTail) == 0;
  return out;
}

}  // namespace kudo::bench
