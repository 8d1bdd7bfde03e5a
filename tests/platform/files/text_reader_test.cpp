#include "platform/files/text_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/error_numbers.h"

namespace kudo {
namespace {

// A file held in a string. Records the size of each read and the bytes of
// each write; a read at or past `failFrom` fails with error 57, and every
// write fails with error 61 while `failWrites` is set.
class StringFile : public File {
 public:
  explicit StringFile(std::string bytes) : bytes(std::move(bytes)) {}

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    reads.push_back(n);
    *got = 0;
    if (offset >= failFrom) return kDeviceIoError;
    const auto at = static_cast<std::size_t>(offset);
    if (at < bytes.size()) *got = std::min(n, bytes.size() - at);
    std::memcpy(buf, bytes.data() + std::min(at, bytes.size()), *got);
    return kNoError;
  }
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    writes.emplace_back(static_cast<const char*>(data), n);
    if (failWrites) return kDiskFull;
    const auto at = static_cast<std::size_t>(offset);
    if (bytes.size() < at + n) bytes.resize(at + n);
    std::memcpy(bytes.data() + at, data, n);
    return kNoError;
  }
  FileStatus Length(std::int64_t* length) override {
    *length = static_cast<std::int64_t>(bytes.size());
    return kNoError;
  }
  FileStatus Sync() override { return kNoError; }
  FileStatus Close() override { return kNoError; }

  std::string bytes;
  std::vector<std::size_t> reads;
  std::vector<std::string> writes;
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
  EXPECT_EQ(reader.ReadLine(&line), kInputPastEndOfFile);
  EXPECT_EQ(reader.ReadLine(&line), kInputPastEndOfFile);
  return lines;
}

TEST(TextReader, SplitsLinesAtEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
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
      // Bytes above 127 are text, those whose low seven bits are a CR, an
      // LF or a Ctrl-Z included.
      {"\xC4\xB3\xE1\r\n\x8D\x8A\x9A\xFF\n", {"\xC4\xB3\xE1", "\x8D\x8A\x9A\xFF"}},
  };
  for (const Case& c : cases) {
    StringFile file(c.text);
    EXPECT_EQ(AllLines(file), c.lines) << "text \"" << c.text << "\"";
  }
}

TEST(TextReader, ReadsLinesAcrossBlocksInWholeBlocks) {
  // The CR LF after the second line straddles the first block boundary.
  const std::string first(kMaxTextLine, 'a');
  const std::string second(65535 - (kMaxTextLine + 2), 'b');
  const std::string third(kMaxTextLine, 'x');
  StringFile file(first + "\r\n" + second + "\r\n" + third + "\r\nend" + "\x1A" + "junk");
  EXPECT_EQ(AllLines(file), (std::vector<std::string>{first, second, third, "end"}));
  for (std::size_t n : file.reads) EXPECT_EQ(n, 65536u);
  EXPECT_LE(file.reads.size(), 3u);
}

TEST(TextReader, ALineBeyondTheBoundIsAnErrorReadNoFurther) {
  struct Case {
    std::string text;
    std::size_t blocksRead;  // at most
  };
  const Case cases[] = {
      {std::string(kMaxTextLine + 1, 'a') + "\r\nb", 1},
      {"ok\r\n" + std::string(kMaxTextLine + 1, 'a'), 1},  // a last line without a line end
      {std::string(1 << 22, '\0'), 2},                       // 4 MiB without a line end
  };
  for (const Case& c : cases) {
    StringFile file(c.text);
    TextReader reader(file);
    std::string line;
    int rc = 0;
    while ((rc = reader.ReadLine(&line)) == 0) EXPECT_LE(line.size(), kMaxTextLine);
    EXPECT_EQ(rc, kOutOfStringSpace);
    EXPECT_LE(file.reads.size(), c.blocksRead);
  }
}

TEST(TextReader, ReportsAReadFailure) {
  std::string text;
  while (text.size() < 100000) text += "a line\r\n";
  StringFile file(text);
  file.failFrom = 65536;
  TextReader reader(file);
  std::string line;
  EXPECT_FALSE(reader.AtEnd());
  int rc = 0;
  while ((rc = reader.ReadLine(&line)) == 0) EXPECT_EQ(line, "a line");
  EXPECT_EQ(rc, kDeviceIoError);
  EXPECT_EQ(reader.ReadLine(&line), kDeviceIoError);
}

using Writes = std::vector<std::string>;

TEST(TextWriter, WithoutABufferWritesEachCallAtOnce) {
  StringFile file("old contents that are longer");
  file.bytes.clear();
  TextWriter writer(file);
  EXPECT_EQ(writer.Write("KUDO "), 0);
  EXPECT_EQ(writer.WriteLine("ver"), 0);
  EXPECT_EQ(writer.WriteLine(""), 0);
  EXPECT_EQ(writer.Write(""), 0);
  EXPECT_EQ(file.bytes, "KUDO ver\r\n\r\n");
  EXPECT_EQ(file.writes, (Writes{"KUDO ", "ver\r\n", "\r\n"}));
  EXPECT_EQ(writer.Flush(), 0);
  EXPECT_EQ(file.writes.size(), 3u);
}

TEST(TextWriter, GathersTextIntoWholeBuffers) {
  StringFile file("");
  {
    TextWriter writer(file, 8);
    EXPECT_EQ(writer.WriteLine("abc"), 0);  // 5 bytes held
    EXPECT_EQ(writer.Write("de"), 0);       // 7
    EXPECT_TRUE(file.writes.empty());
    EXPECT_EQ(writer.Write("f"), 0);  // exactly full: written at once
    EXPECT_EQ(file.writes, (Writes{"abc\r\ndef"}));
    EXPECT_EQ(writer.WriteLine("gh"), 0);
    EXPECT_EQ(writer.WriteLine("ijk"), 0);  // does not fit: "gh" goes first
    EXPECT_EQ(writer.Write("a text longer than the buffer"), 0);
    EXPECT_EQ(writer.WriteLine("line too long"), 0);  // kept whole with its CR LF
    EXPECT_EQ(writer.Write("end"), 0);
    EXPECT_EQ(file.writes, (Writes{"abc\r\ndef", "gh\r\n", "ijk\r\n",
                                   "a text longer than the buffer", "line too long\r\n"}));
    EXPECT_EQ(writer.Flush(), 0);
    EXPECT_EQ(writer.Flush(), 0);
    EXPECT_EQ(file.writes.back(), "end");
    EXPECT_EQ(writer.Write("dropped"), 0);
  }  // the destructor leaves the file alone
  EXPECT_EQ(file.bytes,
            "abc\r\ndefgh\r\nijk\r\na text longer than the bufferline too long\r\nend");
  EXPECT_EQ(file.writes.size(), 6u);
}

// The write that fails is reported by the call that caused it, and the
// writer writes nothing after it: the file keeps an unbroken beginning.
TEST(TextWriter, AFailedWriteEndsTheWriter) {
  struct Case {
    std::size_t bufferSize;
    int failingCall;  // 1 and 2: the two WriteLine calls; 3: the Flush
  };
  for (const Case& c : {Case{0, 1}, Case{16, 2}, Case{64, 3}}) {
    SCOPED_TRACE("buffer " + std::to_string(c.bufferSize));
    StringFile file("");
    {
      TextWriter writer(file, c.bufferSize);
      ASSERT_EQ(writer.WriteLine("0123456789abcd"), 0);
      ASSERT_EQ(writer.Flush(), 0);
      ASSERT_EQ(file.bytes, "0123456789abcd\r\n");
      file.failWrites = true;
      const int results[] = {writer.WriteLine("lost"), writer.WriteLine("0123456789ab"),
                             writer.Flush()};
      for (int call = 1; call <= 3; ++call) {
        EXPECT_EQ(results[call - 1], call < c.failingCall ? 0 : kDiskFull) << "call " << call;
      }
      file.failWrites = false;
      const std::size_t tried = file.writes.size();
      EXPECT_EQ(writer.Write("x"), kDiskFull);
      EXPECT_EQ(writer.WriteLine(std::string(80, 'y')), kDiskFull);
      EXPECT_EQ(writer.Flush(), kDiskFull);
      EXPECT_EQ(file.writes.size(), tried);
    }
    EXPECT_EQ(file.bytes, "0123456789abcd\r\n");
  }
}

}  // namespace
}  // namespace kudo
