// The line reader of the text viewer on generated files: lines and offsets
// for every kind of line end, reading backwards giving exactly what reading
// forwards gave (over block edges, in pieces and cut), the end of the file,
// and line numbers through the index.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "output/linereader.h"
#include "text_fixture.h"

namespace {

using output::LineReader;
using output::ViewLine;

// Checks a LineReader against lists of lines with their byte offsets. The first test proves
// forward and the full scan in all() against tables written by hand; the tests on larger files
// then take the result of all() as the reference for backward reading, the tail and line numbers.
// Each text goes through open, which writes it to a file of its own and records the descriptor in
// fds. The fixture closes those descriptors and removes the directory after the test, so a reader
// must not be used beyond it.
class Reader : public ::testing::Test {
 protected:
  std::string dir;
  std::vector<int> fds;
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so the template has to be a
    // writable array.
    char tmpl[] = "/tmp/rdrXXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
  }
  void TearDown() override {
    for (int fd : fds) ::close(fd);
    std::system(("rm -rf " + dir).c_str());
  }
  LineReader open(const std::string& text, int maxLen, bool wrap, int block = LineReader::kBlock) {
    // The count of descriptors serves as the file number; every open adds one, so no name comes
    // twice within a test.
    std::string path = dir + "f" + std::to_string(fds.size());
    texttest::writeFile(path, text);
    LineReader r;
    r.fd = ::open(path.c_str(), O_RDONLY);
    fds.push_back(r.fd);
    r.maxLen = maxLen;
    r.wrap = wrap;
    r.block = block;
    return r;
  }
  static std::vector<ViewLine> all(LineReader& r) {
    std::vector<ViewLine> out;
    // Returning true keeps the scan going to the end of the file. The text is copied because a
    // string_view does not own its characters.
    r.scan(0, [&](int64_t o, std::string_view t, bool) {
      out.push_back({o, std::string(t)});
      return true;
    });
    return out;
  }
};

TEST_F(Reader, LinesAndOffsetsForEveryLineEnd) {
  struct Case {
    std::string text;
    int maxLen;
    bool wrap;
    std::vector<ViewLine> lines;
  };
  // Offsets are bytes in the file, not in the shown text: cut at 4, "0123456789" still puts the
  // next line at 11. A line that fills its last piece exactly adds no empty one, and a line end at
  // the end of the file opens no further line.
  const Case cases[] = {
      {"alpha\nbeta\n\ngamma", 80, false, {{0, "alpha"}, {6, "beta"}, {11, ""}, {12, "gamma"}}},
      {"alpha\r\nbeta\r\n\r\ngamma\r\n", 80, false, {{0, "alpha"}, {7, "beta"}, {13, ""}, {15, "gamma"}}},
      // A lone CR ends a line; LF CR are two line ends with an empty line between.
      {"a\rb\n\rc\n", 80, false, {{0, "a"}, {2, "b"}, {4, ""}, {5, "c"}}},
      {"\n\nx", 80, false, {{0, ""}, {1, ""}, {2, "x"}}},
      {"\r\n", 80, false, {{0, ""}}},
      {"", 80, false, {}},
      {"a\tb\t", 80, false, {{0, "a b "}}},
      {"0123456789\nxy", 4, false, {{0, "0123"}, {11, "xy"}}},
      {"0123456789\nxy", 4, true, {{0, "0123"}, {4, "4567"}, {8, "89"}, {11, "xy"}}},
      {"01234567\n", 4, true, {{0, "0123"}, {4, "4567"}}},
      {"0123456789", 4, true, {{0, "0123"}, {4, "4567"}, {8, "89"}}},
      {"0123456789", 4, false, {{0, "0123"}}},
  };
  for (auto& c : cases) {
    LineReader r = open(c.text, c.maxLen, c.wrap);
    // Asking for 100 lines, more than any case has, also checks that reading stops at the end of
    // the file.
    EXPECT_EQ(r.forward(0, 100), c.lines) << c.text;
    EXPECT_EQ(all(r), c.lines) << c.text;
  }
}

// Files whose line ends fall on every side of the block edges.
std::vector<std::string> sampleFiles() {
  // In the file of 2047 letters and CR LF, the CR is byte 2047 and the LF byte 2048, so an edge at
  // 2048 parts them.
  std::vector<std::string> files = {
      "alpha\nbeta\n\ngamma",
      "alpha\r\nbeta\r\n\r\ngamma\r\n",
      "a\rb\n\rc\n\n\r\r\n",
      "\n\nx",
      "\r\n\r\nlast",
      "0123456789abcdefghij\nxy\n0123456789\n\n012345678901\r\nz",
      std::string(2047, 'a') + "\r\n" + "b\n",  // CR LF over the edge forwards
      "aaaa\r\n" + std::string(2047, 'b'),      // and backwards
      std::string(5000, 'q') + "\n" + std::string(4096, 'r') + "\r\n" + "s",
  };
  // A fixed seed gives the same text on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string mixed;
  const char* ends[] = {"\n", "\r\n", "\r", "\n\r"};
  for (int i = 0; i < 400; ++i) {
    int len = int(rng() % 40);
    for (int j = 0; j < len; ++j) mixed += char(rng() % 7 == 0 ? ' ' : rng() % 11 == 0 ? '\t' : 'a' + rng() % 26);
    mixed += ends[rng() % 4];
  }
  files.push_back(mixed);
  return files;
}

TEST_F(Reader, BackwardsReadsWhatForwardsRead) {
  const int widths[] = {3, 5, 16, 4096};
  // Blocks of 7 and 2 bytes are shorter than most of the lines, so even small files put many edges
  // inside lines and line ends.
  const int blocks[] = {LineReader::kBlock, 7, 2};
  int fileNo = 0;
  for (auto& text : sampleFiles()) {
    ++fileNo;
    for (int m : widths)
      for (bool wrap : {false, true})
        for (int block : blocks) {
          SCOPED_TRACE("file " + std::to_string(fileNo) + " width " + std::to_string(m) + (wrap ? " wrap" : "") +
                       " block " + std::to_string(block));
          LineReader r = open(text, m, wrap, block);
          const auto lines = all(r);
          EXPECT_EQ(r.forward(0, int(lines.size()) + 5), lines);
          for (size_t i = 0; i < lines.size(); ++i) {
            for (int n : {1, 3}) {
              // The wanted lines end with line i itself. For i = 4 and n = 3 they are 2 to 4; for
              // i = 1 just 0 and 1 exist, and the test before the subtraction keeps the unsigned
              // value from wrapping round.
              size_t from = i + 1 >= size_t(n) ? i + 1 - size_t(n) : 0;
              std::vector<ViewLine> want(lines.begin() + std::ptrdiff_t(from), lines.begin() + std::ptrdiff_t(i + 1));
              ASSERT_EQ(r.before(lines[i], n), want) << "line " << i;
            }
            // Reading on from any line gives the rest in order.
            if (i % 17 == 0) {
              std::vector<ViewLine> rest(lines.begin() + std::ptrdiff_t(i),
                                         lines.begin() + std::ptrdiff_t(std::min(lines.size(), i + 4)));
              EXPECT_EQ(r.forward(lines[i].offset, 4), rest);
            }
          }
          // A file with fewer than five lines must give all it has.
          size_t t = std::min<size_t>(5, lines.size());
          EXPECT_EQ(r.tail(5), std::vector<ViewLine>(lines.end() - std::ptrdiff_t(t), lines.end()));
        }
  }
}

TEST_F(Reader, NumbersThroughTheIndexMatchTheLines) {
  std::string text;
  // Every third line ends in CR LF, so an offset cannot be worked out from the line number alone.
  for (int i = 1; i <= 20000; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
  for (bool wrap : {false, true}) {
    LineReader r = open(text, 6, wrap);
    const auto lines = all(r);
    // Twice: the second round starts from what the first left in the index.
    for (int round = 0; round < 2; ++round)
      for (size_t i : {size_t(0), size_t(1), size_t(4999), size_t(12000), lines.size() - 1, size_t(7), size_t(12001)}) {
        // Line numbers start at 1 while the vector starts at 0. The order of the list jumps to the
        // last line and back to 7, so lookups also run behind the part already visited.
        EXPECT_EQ(r.offsetOfLine(int64_t(i) + 1), lines[i].offset) << i;
        EXPECT_EQ(r.numberAt(lines[i].offset), int64_t(i) + 1) << i;
      }
    // A number past the last line gives -1 instead of an offset.
    EXPECT_EQ(r.offsetOfLine(int64_t(lines.size()) + 1), -1);
    EXPECT_GE(r.index.size(), 3u);
  }
}

TEST_F(Reader, ReadFailuresAreReported) {
  LineReader r;
  r.fd = -1;
  EXPECT_TRUE(r.forward(0, 3).empty());
  EXPECT_TRUE(r.failed);
  // Cleared by hand so that the next check sees the flag set by backward, not the one left by
  // forward. The flag matters because an empty list is also what an empty file gives.
  r.failed = false;
  EXPECT_TRUE(r.backward(10, 3).empty());
  EXPECT_TRUE(r.failed);
}

}  // namespace
