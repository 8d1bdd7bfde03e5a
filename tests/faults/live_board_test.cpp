// The board keeps running while kudo does: another process appends posts
// to a message file and registers a user while the scan reads. The run
// scores what the file held when it was opened and lists the users known
// at start-up.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board_run.h"
#include "platform/error_numbers.h"

namespace kudo {
namespace {

// Appends bytes to host files from a child process: nothing of this
// process's state is shared with the writer, as with the BBS itself.
class Appender {
 public:
  void Add(std::string path, std::string bytes) { writes_.push_back({std::move(path), std::move(bytes)}); }

  // Forks, writes everything in the child, waits; true when the child
  // wrote every byte.
  bool Run() const {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      // Only async-signal-safe calls here.
      for (const Write& w : writes_) {
        const int fd = open(w.path.c_str(), O_WRONLY | O_APPEND);
        if (fd < 0) _exit(2);
        if (write(fd, w.bytes.data(), w.bytes.size()) != static_cast<ssize_t>(w.bytes.size())) _exit(3);
        if (close(fd) != 0) _exit(4);
      }
      _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  struct Write {
    std::string path;
    std::string bytes;
  };
  std::vector<Write> writes_;
};

// Runs `appender` once, at the first read of the file named `watched`:
// after the scan has opened it and taken its length.
class AppendAtFirstRead : public FileSystem {
 public:
  AppendAtFirstRead(FileSystem& base, std::string watched, const Appender& appender)
      : base_(base), watched_(std::move(watched)), appender_(appender) {}

  FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override {
    const int rc = base_.Open(name, mode, file);
    if (rc == kNoError && name == watched_) *file = std::make_unique<Watched>(*this, std::move(*file));
    return rc;
  }
  FileStatus Remove(std::string_view name) override { return base_.Remove(name); }
  FileStatus Rename(std::string_view from, std::string_view to) override { return base_.Rename(from, to); }

  int appends = 0;
  bool appendedAll = false;

 private:
  class Watched : public File {
   public:
    Watched(AppendAtFirstRead& owner, std::unique_ptr<File> base) : owner_(owner), base_(std::move(base)) {}
    FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
      if (owner_.appends++ == 0) owner_.appendedAll = owner_.appender_.Run();
      return base_->ReadAt(offset, buf, n, got);
    }
    FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
      return base_->WriteAt(offset, data, n);
    }
    FileStatus Length(std::int64_t* length) override { return base_->Length(length); }
    FileStatus Sync() override { return base_->Sync(); }
    FileStatus Close() override { return base_->Close(); }

   private:
    AppendAtFirstRead& owner_;
    std::unique_ptr<File> base_;
  };

  FileSystem& base_;
  std::string watched_;
  const Appender& appender_;
};

test::MessageSpec Post(std::int32_t author, std::int32_t length) {
  test::MessageSpec m;
  m.authorNumber = author;
  m.authorName = "Author " + std::to_string(author);
  m.postDate = "Jun 14, 1996";
  m.postLength = length;
  return m;
}

std::size_t CountOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

TEST(LiveBoard, PostsAndUsersAddedDuringTheRunAreLeftForTheNextRun) {
  test::Board board;
  board.users = {{"Ann Poster", 10, 20, 10}, {"Bob Writer", 10, 8, 4}};
  board.messages = {{"GENERAL", {Post(1, 800), Post(2, 1600), Post(1, 160)}}};
  test::BoardRun run(board);

  // While the scan reads: five more posts of yesterday by user 2, one by a
  // user who registers meanwhile (number 3, beyond the score table), and
  // that user's record.
  constexpr int kAppended = 5;
  std::string posts;
  for (int i = 0; i < kAppended; ++i) posts += test::EncodeMessageHeader(Post(2, 8000));
  posts += test::EncodeMessageHeader(Post(3, 8000));
  Appender appender;
  const std::string messageFile = test::MessageFolder(board, run.dir.path()) + "/GENERAL.DAT";
  const std::string userFile = test::DataFolder(board, run.dir.path()) + "/USERFILE.DAT";
  appender.Add(messageFile, posts);
  appender.Add(userFile, test::EncodeUserRecord({"New Caller", 10, 1, 0}));
  AppendAtFirstRead live(*run.files, "MSGS\\GENERAL.DAT", appender);

  ASSERT_EQ(run.Run(live), 0) << run.Screen();
  ASSERT_GE(live.appends, 1) << "the scan never read the message file";
  ASSERT_TRUE(live.appendedAll);
  EXPECT_EQ(test::ReadHostFile(messageFile).size(), (3u + kAppended + 1) * 582);
  EXPECT_EQ(test::ReadHostFile(userFile).size(), 3u * 1048);

  // Exactly the three headers counted at open were scored.
  const std::string log = run.File("KUDO.LOG");
  EXPECT_EQ(CountOf(log, " posted '"), 3u) << log;
  EXPECT_EQ(CountOf(log, "Author 1 posted"), 2u);
  EXPECT_EQ(CountOf(log, "Author 2 posted"), 1u);
  // KUDO.DAT holds the two users known at start-up: 100 + 20 points for
  // user 1, 200 for user 2.
  const std::string scores = run.File("DATA/KUDO.DAT");
  EXPECT_EQ(scores, test::EncodeScoreRecord({1, 120, 2, 480, 960}) +
                        test::EncodeScoreRecord({2, 200, 1, 1600, 1600}));
  // The bulletin lists them, and not the newcomer.
  const std::string bulletin = run.File("BULLETIN.TXT");
  EXPECT_NE(bulletin.find("Ann Poster"), std::string::npos);
  EXPECT_NE(bulletin.find("Bob Writer"), std::string::npos);
  EXPECT_EQ(bulletin.find("New Caller"), std::string::npos);
}

}  // namespace
}  // namespace kudo
