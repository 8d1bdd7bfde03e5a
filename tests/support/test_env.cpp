/*
 * Gives tests a throwaway folder, whole-file reads and writes, and a wired-up run environment, and
 * turns run logs into text that can be compared. A TestEnv builds its file system on its own
 * TempDir, so what a run writes there goes when the TestEnv does. ReadLog fetches the log from
 * memory or from that folder, and LogTexts or MaskTimeStamps then removes what varies between
 * runs.
 */
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/files/host_file_system.h"

namespace kudo::test {

// Written with "/" on every system, as the file layer reports host paths.
TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device entropy;
  for (int tries = 0; tries < 100; ++tries) {
    const std::filesystem::path folder = base / ("kudo-test-" + std::to_string(entropy()));
    std::error_code ec;
    // False when the name is already taken or the folder cannot be made. Either way another random
    // name is tried, so two tests never share a folder.
    if (std::filesystem::create_directory(folder, ec)) {
      path_ = folder.generic_string();
      while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports a failed removal without throwing, which in a destructor would end
  // the program.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string ReadAll(File& file) {
  std::int64_t length = -1;
  EXPECT_EQ(file.Length(&length), 0);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::size_t got = 0;
  EXPECT_EQ(file.ReadAt(0, bytes.data(), bytes.size(), &got), 0);
  bytes.resize(got);
  return bytes;
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool HostFileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string ReadLog(RunState& state, const TempDir& dir) {
  if (state.channels.logWriter) state.channels.logWriter->Flush();
  // Lines held until the run knows whether it replaces the log.
  if (!state.channels.log && state.channels.logWriter) return state.channels.logBuffer.bytes();
  return ReadHostFile(dir.File("KUDO.LOG"));
}

// Members are built in header order: dir before files, which needs its path, and env before state,
// which takes it.
TestEnv::TestEnv()
    : files(MakeHostFileSystem(dir.path(), DriveMap{})),
      env{screen, clock, *files},
      state(env) {}

std::vector<std::string> LogTexts(std::string_view log) {
  std::vector<std::string> texts;
  int line = 0;
  for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string_view::npos;
       start = end + 2) {
    // A stamp such as "12:34:56 " takes nine characters, so the text starts at offset 9. An
    // unfinished last line, without CR LF, is left out.
    if (line++ >= 6) texts.emplace_back(log.substr(start + 9, end - start - 9));
  }
  return texts;
}

std::string MaskTimeStamps(std::string_view log) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::string masked;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find("\r\n", start);
    // The line end stays with its line, and a last line without one is kept too.
    end = end == std::string::npos ? log.size() : end + 2;
    std::string line(log.substr(start, end - start));
    if (line.size() >= 9 && digit(line[0]) && digit(line[1]) && line[2] == ':' &&
        digit(line[3]) && digit(line[4]) && line[5] == ':' && digit(line[6]) && digit(line[7]) &&
        line[8] == ' ') {
      line.replace(0, 8, "hh:mm:ss");
    }
    masked += line;
    start = end;
  }
  return masked;
}

std::string MaskFolder(std::string text, const std::string& folder, const std::string& mark) {
  // The search goes on behind the inserted mark, so a mark that contains the folder's name is not
  // replaced again.
  for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at + mark.size())) {
    text.replace(at, folder.size(), mark);
  }
  return text;
}

}  // namespace kudo::test
