#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/run_state.h"
#include "platform/env.h"
#include "platform/screen/screen_model.h"

namespace kudo::test {

// A clock that says what the test sets.
class FakeClock : public Clock {
 public:
  std::string today = "01-02-1996";
  std::string time = "12:34:56";
  std::string Today() override { return today; }
  std::string TimeOfDay() override { return time; }
};

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Host path of a file inside the folder ("a/b" style relative name).
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Whole-file helpers on host paths.
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, std::string_view bytes);
bool HostFileExists(const std::string& path);

// The whole content of an open file, its length and read checked with
// EXPECTs.
std::string ReadAll(File& file);

// An Env for tests: the in-memory screen, a fake clock and the real file
// system with a temporary folder as the current directory.
struct TestEnv {
  TestEnv();
  TempDir dir;
  ScreenModel screen;
  FakeClock clock;
  std::unique_ptr<FileSystem> files;
  Env env;
  RunState state;
};

// KUDO.LOG in `dir` as it stands in the middle of a run: the lines the
// run's log still holds in memory are written out first. A log writer that
// has failed keeps them back, as it would in a run.
std::string ReadLog(RunState& state, const TempDir& dir);
inline std::string ReadLog(TestEnv& t) { return ReadLog(t.state, t.dir); }

// The texts of a run log's lines after its six header lines, each without
// its time stamp and line end.
std::vector<std::string> LogTexts(std::string_view log);
inline std::vector<std::string> LogTexts(TestEnv& t) { return LogTexts(ReadLog(t)); }

// A run log with every line's time stamp replaced by "hh:mm:ss". A line
// that should carry a stamp and does not is left as it is, so it shows.
std::string MaskTimeStamps(std::string_view log);

// `text` with every occurrence of the host folder `folder` (a board's, in
// an error line) written as `mark`, so that runs on two copies of a board
// compare.
std::string MaskFolder(std::string text, const std::string& folder, const std::string& mark = "<board>");

}  // namespace kudo::test
