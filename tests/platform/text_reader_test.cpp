/*
 * Runs TextReader and TextWriter against a file held in memory, so that line splitting, read sizes
 * and error returns are checked without a disk. AllLines drains a reader to its end, and two of
 * the tests compare what it collected with the expected lines. The file's fail switches and its
 * record of reads are public, so a test sets or inspects them between calls.
 */
#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/error_numbers.h"

namespace kudo {
namespace {

// A file held in a string. Records the size of each read; a read at or past
// `failFrom` fails with error 57.
class StringFile : public File {
 public:
  explicit StringFile(std::string bytes) : bytes(std::move(bytes)) {}

  int ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    reads.push_back(n);
    *got = 0;
    // Only the starting offset counts: a read that begins below the limit succeeds even if it
    // would reach past it.
    if (offset >= failFrom) return kDeviceIoError;
    const auto at = static_cast<std::size_t>(offset);
    if (at < bytes.size()) *got = std::min(n, bytes.size() - at);
    std::memcpy(buf, bytes.data() + std::min(at, bytes.size()), *got);
    return kNoError;
  }
  int WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    if (failWrites) return kDiskFull;
    const auto at = static_cast<std::size_t>(offset);
    // Grows the string but never shortens it, so bytes beyond the written range stay.
    if (bytes.size() < at + n) bytes.resize(at + n);
    std::memcpy(bytes.data() + at, data, n);
    return kNoError;
  }
  int Length(std::int64_t* length) override {
    *length = static_cast<std::int64_t>(bytes.size());
    return kNoError;
  }
  int Sync() override { return kNoError; }
  int Close() override { return kNoError; }

  std::string bytes;
  std::vector<std::size_t> reads;
  std::int64_t failFrom = INT64_MAX;
  bool failWrites = false;
};

std::vector<std::string> AllLines(File& file) {
  TextReader reader(file);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) {
    std::string line;
    EXPECT_EQ(reader.ReadLine(&line), 0);
    lines.push_back(line);
  }
  std::string line = "unchanged";
  // Asked twice, because the end must keep giving the same error.
  EXPECT_EQ(reader.ReadLine(&line), kInputPastEndOfFile);
  EXPECT_EQ(reader.ReadLine(&line), kInputPastEndOfFile);
  return lines;
}

TEST(TextReader, SplitsLinesAtEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // Byte 1A ends the text wherever it stands, even between CR and LF. Literals are split after
  // \x1A where a hex digit follows, which would otherwise join the escape.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two line ends
      {"a\r\r\nb", {"a", "", "b"}},
      {"last", {"last"}},
      {"\r\n", {""}},
      {"a\r\n\x1A", {"a"}},
      {"a\x1A" "b\r\nc\r\n", {"a"}},
      {"\x1A" "a\r\n", {}},
      {"a\r\x1A\nb", {"a"}},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    StringFile file(c.text);
    EXPECT_EQ(AllLines(file), c.lines) << "text \"" << c.text << "\"";
  }
}

TEST(TextReader, ReadsLinesLongerThanABlockInWholeBlocks) {
  const std::string longLine(200000, 'x');
  // The CR LF after the first line straddles the first block boundary.
  const std::string first(65535, 'a');
  StringFile file(first + "\r\n" + longLine + "\r\nend" + "\x1A" + "junk");
  EXPECT_EQ(AllLines(file), (std::vector<std::string>{first, longLine, "end"}));
  for (std::size_t n : file.reads) EXPECT_EQ(n, 65536u);
  // The text is 265547 bytes: four full blocks and 3403 bytes of a fifth, which also holds the 1A.
  EXPECT_LE(file.reads.size(), 5u);
}

TEST(TextReader, ReportsAReadFailure) {
  StringFile file(std::string(65536, 'a') + "\r\nb\r\n");
  file.failFrom = 65536;
  TextReader reader(file);
  std::string line;
  EXPECT_FALSE(reader.AtEnd());
  // The first block holds no line end, so the line needs the block at 65536, where reads fail.
  EXPECT_EQ(reader.ReadLine(&line), kDeviceIoError);
  EXPECT_EQ(reader.ReadLine(&line), kDeviceIoError);
}

TEST(TextWriter, WritesSequentiallyWithCrLf) {
  StringFile file("old contents that are longer");
  file.bytes.clear();
  TextWriter writer(file);
  EXPECT_EQ(writer.Write("KUDO "), 0);
  EXPECT_EQ(writer.WriteLine("ver"), 0);
  EXPECT_EQ(writer.WriteLine(""), 0);
  EXPECT_EQ(file.bytes, "KUDO ver\r\n\r\n");
  file.failWrites = true;
  EXPECT_EQ(writer.WriteLine("lost"), kDiskFull);
  file.failWrites = false;
  // The failed write must not move the position: x lands at offset 12, straight after the last
  // good line.
  EXPECT_EQ(writer.Write("x"), 0);
  EXPECT_EQ(file.bytes, "KUDO ver\r\n\r\nx");
}

}  // namespace
}  // namespace kudo
