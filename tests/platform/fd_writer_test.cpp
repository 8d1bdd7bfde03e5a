#include "platform/fd_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace kudo {
namespace {

// A pipe holds far less than the text, so the writes come back short (and,
// on a non-blocking descriptor, with EAGAIN) until the reader catches up.
TEST(FdWriterTest, WholeTextArrivesThroughAPipeThatFillsUp) {
  std::string text;
  for (int i = 0; text.size() < (1u << 20); ++i) text += "row " + std::to_string(i) + "\r\n";
  for (const bool nonBlocking : {false, true}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    if (nonBlocking) fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    std::string received;
    std::thread reader([&] {
      char buffer[1000];
      for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
      }
    });
    EXPECT_TRUE(WriteAll(fds[1], text));
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_TRUE(received == text) << "non-blocking " << nonBlocking << ": got "
                                  << received.size() << " of " << text.size() << " bytes";
  }
}

TEST(FdWriterTest, FailedDeviceIsReported) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  EXPECT_FALSE(WriteAll(fds[1], "lost"));
  close(fds[1]);
  EXPECT_FALSE(WriteAll(-1, "x"));
  EXPECT_TRUE(WriteAll(-1, ""));
}

}  // namespace
}  // namespace kudo
