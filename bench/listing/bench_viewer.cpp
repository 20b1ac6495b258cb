// The text viewer over a file of 1 GiB (16 million lines): opening it,
// going to its end the first time (the lines are counted) and again (from
// the index the first count left), paging back from the end, and a search
// that runs through the whole file. And the memo editor over a text of
// 4 MB: loading it with word wrap, typing at both ends of its paragraphs.
// Prints the time of each step.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/bench_support.h"
#include "console/console.h"
#include "console/virtual_terminal.h"
#include "frame/frame.h"
#include "frame/screen_glue.h"
#include "output/linereader.h"
#include "output/memoedit.h"
#include "output/output.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xdb/workareas.h"

namespace {

using benchsupport::Clock;
using benchsupport::since;

// 2^30 bytes, or 1,073,741,824. It is an upper bound for the file, which ends up to about one
// block short of it.
constexpr int64_t kSize = int64_t(1) << 30;

// Lines of 20 to 90 characters, CR LF, with "needle" only in the last one.
std::string makeFile(const std::string& dir) {
  std::string path = dir + "/big.txt";
  std::string block;
  // One block of nearly 1 MiB is built once and written repeatedly. The 200 bytes of slack exceed
  // the longest line, 90 characters and CR LF, so the block stays below 1 MiB.
  for (int i = 0; block.size() < (1 << 20) - 200; ++i) {
    char b[128];
    // The length cycles through 20 to 90: i = 0 gives 20, i = 1 gives 57, i = 2 gives 23. The
    // number and its space take nine characters, and resize pads the rest with one letter.
    int len = 20 + (i * 37) % 71;
    std::snprintf(b, sizeof b, "%08d ", i);
    std::string line = b;
    line.resize(size_t(len), char('a' + i % 26));
    block += line + "\r\n";
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int64_t written = 0;
  // The 64 bytes kept back leave room for the last line, which is 23 bytes with its CR LF.
  while (written + int64_t(block.size()) <= kSize - 64) {
    if (::write(fd, block.data(), block.size()) != ssize_t(block.size())) break;
    written += int64_t(block.size());
  }
  std::string last = "the needle at the end\r\n";
  (void)!::write(fd, last.data(), last.size());
  ::close(fd);
  return path;
}

// The whole session is typed into the virtual terminal beforehand. Z_POPUPWINDOW then works
// through the keys until Esc closes the window, and the marks taken on the way split its running
// time into steps.
void BM_ViewerOneGigabyte(benchmark::State& state) {
  char tmpl[] = "/tmp/benchviewXXXXXX";
  std::string dir = mkdtemp(tmpl);
  auto t0 = Clock::now();
  std::string path = makeFile(dir);
  std::printf("file of %.0f MiB written in %.2f s\n", double(kSize) / (1 << 20), since(t0));

  for (auto _ : state) {
    xb::Runtime rt;
    benchsupport::registerPlatform(rt);
    auto device = std::make_unique<con::VirtualTerminal>(25, 80);
    // The pointer is taken before the device is moved into the console. It does not own the
    // terminal and serves just to type keys into it.
    con::VirtualTerminal* vt = device.get();
    frame::installConsole(rt, std::move(device));

    std::vector<Clock::time_point> marks;
    rt.registerFunction("BENCH_MARK", [&](xb::Runtime&, xb::Args&) {
      marks.push_back(Clock::now());
      return xb::Value();
    });
    rt.declarePublic("W");
    rt.evalText("W := Z_NEWTEXTWINDOW('', 1, 0, 23, 79, 'Mare', NIL, {'file:" + path +
                "'}, {'V', 4, .F., .F., 66, 0})");
    // Ties key code -41, the F12 of the typed string, to BENCH_MARK, so that an F12 reaching the
    // window records the moment when the keys before it have been handled.
    rt.evalText("Z_SETFUNCKEY(W, Z_NEWKEY(-41, '', {|| BENCH_MARK()}))");
    // Seven F12 marks: 0 window open, 1 at the end, 2 back at the start, 3 at the end again, 4
    // after 100 PgUp, 5 at the start once more, 6 search done. Adding or moving an F12 shifts the
    // indexes used below.
    std::string keys = "{F12}{Ctrl-PgDn}{F12}{Ctrl-PgUp}{F12}{Ctrl-PgDn}{F12}";
    for (int i = 0; i < 100; ++i) keys += "{PgUp}";
    keys += "{F12}{Ctrl-PgUp}{F12}{Ctrl-Q}needle{Enter}{F12}{Esc}";
    vt->type(keys);
    auto start = Clock::now();
    rt.evalText("Z_POPUPWINDOW(W)");
    auto done = Clock::now();
    // The prints below index marks up to 6, so a different count has to stop here. After
    // SkipWithError the loop must be left explicitly.
    if (marks.size() != 7) {
      state.SkipWithError("the window did not take every key");
      break;
    }
    auto secs = [&](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    std::printf("open and first screen        %9.4f s\n", secs(start, marks[0]));
    std::printf("to the end, lines counted    %9.4f s\n", secs(marks[0], marks[1]));
    std::printf("back to the start            %9.4f s\n", secs(marks[1], marks[2]));
    std::printf("to the end again             %9.4f s\n", secs(marks[2], marks[3]));
    std::printf("100 pages back from the end  %9.4f s\n", secs(marks[3], marks[4]));
    // Measured from mark 5, not 4: the jump back to the start in between makes the search cross
    // the whole file, and that jump is counted just in the total.
    std::printf("search through the whole file%9.4f s\n", secs(marks[5], marks[6]));
    state.SetIterationTime(secs(start, done));
    state.counters["open_s"] = secs(start, marks[0]);
    state.counters["end_s"] = secs(marks[0], marks[1]);
    state.counters["end_again_s"] = secs(marks[2], marks[3]);
    state.counters["search_s"] = secs(marks[5], marks[6]);
  }

  // The reader alone: the last lines and their number.
  output::LineReader r;
  // The reader works on this descriptor, so it stays open until both tail and numberAt have
  // finished.
  r.fd = ::open(path.c_str(), O_RDONLY);
  auto t1 = Clock::now();
  auto tail = r.tail(18);
  double tailSecs = since(t1);
  auto t2 = Clock::now();
  // The offset of the first of the 18 lines is turned into a line number in a separate step, timed
  // apart from finding the lines. An empty tail gives 0.
  int64_t n = tail.empty() ? 0 : r.numberAt(tail.front().offset);
  std::printf("reader: last 18 lines %.6f s; their number %lld counted in %.3f s\n", tailSecs, (long long)n, since(t2));
  ::close(r.fd);
  std::system(("rm -rf " + dir).c_str());
}

// Drives the editor directly, without a runtime or a window, so the times are those of the editor
// and its console.
void BM_MemoEditorFourMegabytes(benchmark::State& state) {
  // The phrase is 39 bytes long, so the paragraph stops at 51,283 repeats, or 2,000,037 bytes. Two
  // of them with CR LF between make a text of 4,000,076 bytes.
  std::string para;
  while (para.size() < 2'000'000) para += "lorem ipsum dolor sit amet consectetur ";
  const std::string text = para + "\r\n" + para;
  for (auto _ : state) {
    auto device = std::make_unique<con::VirtualTerminal>(25, 80);
    con::VirtualTerminal* vt = device.get();
    con::Console c(std::move(device));
    output::MemoEditor::Options o;
    o.top = 1;
    o.left = 0;
    o.bottom = 23;
    o.right = 79;
    auto t0 = Clock::now();
    output::MemoEditor e(c, text, o);
    double load = since(t0);
    // Queues the keys before starting the clock, then feeds them to the editor until nextkey
    // returns 0. The screen is drawn once at the end, so the result is the cost of editing plus
    // one display, not a redraw per key.
    auto typeKeys = [&](const std::string& keys) {
      vt->type(keys);
      auto t = Clock::now();
      while (c.nextkey() != 0) e.key(c.inkey(0));
      e.display();
      return since(t);
    };
    std::string words;
    // word0 to word9 take 6 characters with the space and word10 to word99 take 7, so 690 keys are
    // typed at either end.
    for (int i = 0; i < 100; ++i) words += "word" + std::to_string(i) + " ";
    double atEnd = typeKeys("{Ctrl-PgDn}{Right}" + words);
    double atStart = typeKeys("{Ctrl-PgUp}" + words);
    std::string deletions = "{Ctrl-PgUp}";
    // The 100 words just typed stand first in the text, so 200 deletions go past them into the
    // original long paragraph.
    for (int i = 0; i < 200; ++i) deletions += "{Ctrl-T}";
    double deleting = typeKeys(deletions);
    auto t1 = Clock::now();
    std::string out = e.text();
    double save = since(t1);
    std::printf("memo of %zu bytes: %zu lines loaded in %.3f s\n", text.size(), e.lineCount(), load);
    std::printf("%zu keys at the end %.3f s, at the start %.3f s, 200 words deleted %.3f s, text back %.3f s\n",
                words.size(), atEnd, atStart, deleting, save);
    // The manual time is the sum of the measured steps, leaving out building the key strings and
    // printing.
    state.SetIterationTime(load + atEnd + atStart + deleting + save);
    state.counters["load_s"] = load;
    state.counters["keys_per_s"] = double(2 * words.size()) / (atEnd + atStart);
    // Keeps the compiler from dropping the text that was read back, whose cost is part of the
    // result.
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

// One iteration, since a single pass is already long and the function prints its own step times.
// The memo benchmark is registered first and so runs before the big file is written.
BENCHMARK(BM_MemoEditorFourMegabytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ViewerOneGigabyte)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
