/*
 * Runs ResolvedHostPath over a small real folder tree with a link in it and compares the whole
 * returned string, for paths that exist and paths that don't.
 */
#include "platform/files/host_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "support/test_env.h"

namespace kudo {
namespace {

using test::TempDir;
using test::WriteHostFile;

// Paths that exist resolve as the kernel takes them (a ".." after a link
// climbs from the link's target); the rest as the caller asks.
TEST(ResolvedHostPath, ResolvesWhatExistsAndGivesTheRestAsAsked) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("a/b"));
  WriteHostFile(dir.File("file"), "x");
  // The target is relative to the link's own folder, so "link/.." comes out as a, not as the
  // temporary folder.
  ASSERT_EQ(symlink("a/b", dir.File("link").c_str()), 0);
  char buf[PATH_MAX];
  // The temporary folder may itself lie behind a link, so resolved results are expected under its
  // realpath; unresolved ones keep dir.path().
  ASSERT_NE(realpath(dir.path().c_str(), buf), nullptr);
  const std::string real = buf;

  struct Case {
    std::string path;
    UnresolvedPath unresolved;
    std::string expected;
  };
  // In "link/missing/../c" the link becomes a/b, ".." then cancels "missing", and c is left under
  // a/b. A ".." at the root stays there.
  const Case cases[] = {
      {"", UnresolvedPath::kAsWritten, real},
      {"a/./b/..", UnresolvedPath::kAsWritten, real + "/a"},
      {"link/..", UnresolvedPath::kAsWritten, real + "/a"},
      {"link/..", UnresolvedPath::kBelowResolved, real + "/a"},
      {dir.File("link"), UnresolvedPath::kBelowResolved, real + "/a/b"},
      {"missing/x/../y", UnresolvedPath::kAsWritten, dir.path() + "/missing/x/../y"},
      {"missing/x/../y", UnresolvedPath::kBelowResolved, real + "/missing/y"},
      {"link/missing/../c", UnresolvedPath::kBelowResolved, real + "/a/b/c"},
      {"file/x", UnresolvedPath::kAsWritten, dir.path() + "/file/x"},
      {"file/x", UnresolvedPath::kBelowResolved, real + "/file/x"},
      {"/../" + dir.File("missing/"), UnresolvedPath::kBelowResolved, real + "/missing"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvedHostPath(c.path, dir.path(), c.unresolved), c.expected)
        << c.path << (c.unresolved == UnresolvedPath::kAsWritten ? " as written" : " below resolved");
  }
}

}  // namespace
}  // namespace kudo
