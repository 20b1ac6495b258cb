/*
 * Checks the frame library's text reader, text writer and whole-file routines by comparing exact
 * bytes, line ends and error messages. Expected contents are mostly written with one side and
 * checked with the other: raw bytes go to InpFile, OutFile's result is read back raw, and larger
 * output makes the full round trip. InpFile and OutFile follow the same order of calls, init,
 * open, transfer, close, and the same routines are also driven from script text through evalText
 * and evalBool. Failures are expected to end the program with code 1 and a fixed message, which
 * expectExit captures so that the test can go on.
 */
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "frame/files.h"
#include "frame/textfile.h"
#include "paths_fixture.h"
#include "xbase/text.h"

using frametest::expectExit;
using frametest::FrameRuntime;
using frametest::readFile;
using frametest::TempDir;
using frametest::writeFile;

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;  // {line, line end}

// Gathers lines until getLine returns false, then asks once more: a further call at the end must
// fail again and leave both strings empty, not holding the last line. These are EXPECT checks, so
// the lines read are still returned for comparison.
Lines readAll(xb::Runtime& rt, const std::string& path) {
  frame::InpFile in;
  in.init(path);
  in.open(rt);
  Lines out;
  std::string line, eol;
  while (in.getLine(rt, line, eol)) out.emplace_back(line, eol);
  EXPECT_FALSE(in.getLine(rt, line, eol)) << "the end stays the end";
  EXPECT_EQ(line, "");
  EXPECT_EQ(eol, "");
  in.close(rt);
  return out;
}

}  // namespace

TEST(TextInput, LineEndsTable) {
  FrameRuntime f;
  TempDir dir;
  // A pair counts as one line end only when its two characters differ. So "a\r\r\nb" splits after
  // the first CR, and the CR LF that follows ends an empty line. Text after the last line end
  // comes back with an empty end, while a file that finishes with a line end yields no extra empty
  // line. The case with a zero byte passes its length, 4, because the string would otherwise stop
  // at that byte.
  struct Case {
    std::string bytes;
    Lines want;
  } cases[] = {
      {"a\r\nb\r\n", {{"a", "\r\n"}, {"b", "\r\n"}}},
      {"a\n\rb", {{"a", "\n\r"}, {"b", ""}}},
      {"a\rb\nc", {{"a", "\r"}, {"b", "\n"}, {"c", ""}}},
      {"a\n\nb", {{"a", "\n"}, {"", "\n"}, {"b", ""}}},
      {"a\r\r\nb", {{"a", "\r"}, {"", "\r\n"}, {"b", ""}}},
      {"\r\n\r\n", {{"", "\r\n"}, {"", "\r\n"}}},
      {"last line", {{"last line", ""}}},
      {"", {}},
      {"a\r\n\x1A", {{"a", "\r\n"}}},  // the end-of-file mark written on close
      {"a\x1A"
       "b",
       {{"a\x1A"
         "b",
         ""}}},  // inside the text it is data
      {std::string("x\0y\n", 4), {{std::string("x\0y", 3), "\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    writeFile(dir / "in.txt", c.bytes);
    EXPECT_EQ(readAll(f.rt, dir / "in.txt"), c.want);
  }
}

TEST(TextInput, LineEndsAcrossBlockBoundaries) {
  FrameRuntime f;
  TempDir dir;
  // The lengths lie around 512 and 1024 so that a two-character end falls before, across and after
  // those offsets. With 511, the CR is at offset 511 and its LF at 512. With a lone CR at 511, the
  // reader must look at offset 512 and still keep the 'y' found there as the start of the second
  // line.
  for (size_t len : {509, 510, 511, 512, 513, 1023, 1024}) {
    for (std::string eol : {"\r\n", "\n\r", "\r", "\n"}) {
      SCOPED_TRACE(std::to_string(len) + " " + testing::PrintToString(eol));
      std::string first(len, 'x');
      std::string second(700, 'y');
      writeFile(dir / "b.txt", first + eol + second + eol + "z");
      EXPECT_EQ(readAll(f.rt, dir / "b.txt"), (Lines{{first, eol}, {second, eol}, {"z", ""}}));
    }
  }
}

TEST(TextInput, CharactersOneByOne) {
  FrameRuntime f;
  TempDir dir;
  std::string text(1100, 'a');
  // The alphabet's period does not divide 512 (512 % 26 is 18), so a skipped or repeated stretch
  // of that size would shift the letters as well as change the length.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
  writeFile(dir / "c.txt", text);
  frame::InpFile in;
  in.init(dir / "c.txt");
  in.open(f.rt);
  std::string got;
  for (;;) {
    // The peek must come before the read: it has to show the same character without consuming it.
    // At the end both return an empty string, which is what stops the loop.
    std::string peeked = in.nextChar(f.rt);
    std::string c = in.getChar(f.rt);
    ASSERT_EQ(peeked, c);
    if (c.empty()) break;
    got += c;
  }
  EXPECT_EQ(got, text);
  in.close(f.rt);
}

TEST(TextInput, UseBeforeOpenOrAfterCloseEndsTheProgram) {
  FrameRuntime f;
  TempDir dir;
  // Z_GETLINE is expected to fail with GetChar's message, the same as Z_GETCHAR.
  expectExit([&] { f.rt.evalText("Z_GETLINE()"); }, 1, "z_InpFile:GetChar() -fisierul input nu a fost deschis!");
  expectExit([&] { f.rt.evalText("Z_GETCHAR()"); }, 1, "z_InpFile:GetChar() -fisierul input nu a fost deschis!");
  expectExit([&] { f.rt.evalText("Z_CLOSEINP()"); }, 1, "z_InpFile:Close() -fisierul input nu a fost deschis!");
  writeFile(dir / "x.txt", "x");
  // The path reaches the script in a public variable, so it need not be quoted inside the script
  // text.
  f.rt.declarePublic("F", xb::Value::string(dir / "x.txt"));
  EXPECT_TRUE(f.evalBool("Z_OPENINP(F)"));
  EXPECT_TRUE(f.evalBool("Z_CLOSEINP()"));
  // A successful close puts the input back in the unopened state, so a second close fails just as
  // one before any open does.
  expectExit([&] { f.rt.evalText("Z_CLOSEINP()"); }, 1, "z_InpFile:Close() -fisierul input nu a fost deschis!");
  expectExit([&] { f.rt.evalText("Z_PUTLINE('a')"); }, 1, "z_OutFile:PutLine() -fisierul output nu a fost deschis!");
  expectExit([&] { f.rt.evalText("Z_CLOSEOUT()"); }, 1, "z_OutFile:Close() -fisierul output nu a fost deschis!");
}

TEST(TextInput, UnreadableFileEndsWithTheSystemError) {
  FrameRuntime f;
  TempDir dir;
  mkdir((dir / "Dir").c_str(), 0777);
  struct Case {
    std::string name;
    int error;
  } cases[] = {{dir / "Lipsa.txt", ENOENT}, {dir / "Dir", EISDIR}};
  for (const Case& c : cases) {
    // The blanks around the name must not appear in the message, which shows the path trimmed and
    // in upper case.
    f.rt.declarePublic("F", xb::Value::string(" " + c.name + " "));
    expectExit([&] { f.rt.evalText("Z_OPENINP(F)"); }, 1,
               "Eroare DOS " + std::to_string(c.error) + " ptr. fisierul " + xb::upper(c.name));
  }
}

TEST(TextOutput, CreateAppendAndTail) {
  FrameRuntime f;
  TempDir dir;
  std::string p = dir / "out.txt";
  // The steps run in order on one file, so each expected content builds on the step before;
  // reordering them breaks the table.
  struct Step {
    bool append;
    std::vector<std::pair<std::string, const char*>> lines;  // line, end (null: default)
    // No value means close writes its default end mark, 0x1A. An empty string means nothing is
    // written after the last line.
    std::optional<std::string> tail;
    std::string want;  // whole file afterwards
  } steps[] = {
      {false, {{"a", nullptr}, {"b", "\n"}}, std::nullopt, "a\r\nb\n\x1A"},
      {true,
       {{"c", nullptr}},
       std::nullopt,
       "a\r\nb\n"
       "c\r\n\x1A"},  // written over the end mark
      {true, {{"d", ""}}, std::string("END\r\n"), "a\r\nb\nc\r\ndEND\r\n"},
      {true, {}, std::string(""), "a\r\nb\nc\r\ndEND\r\n"},
      {false, {{"new", nullptr}}, std::string(""), "new\r\n"},  // created anew
  };
  for (const Step& s : steps) {
    frame::OutFile out;
    out.init(p, s.append);
    out.open(f.rt);
    for (const auto& [line, eol] : s.lines) {
      // A null end takes putLine's default, CR LF. An empty one is passed on and writes no line
      // end, which is why "d" is directly followed by the tail "END".
      if (eol)
        out.putLine(f.rt, line, eol);
      else
        out.putLine(f.rt, line);
    }
    out.close(f.rt, s.tail);
    EXPECT_EQ(readFile(p), s.want);
  }
  std::string fresh = dir / "fresh.txt";
  frame::OutFile out;
  out.init(fresh, true);  // appending to a missing file creates it
  out.open(f.rt);
  out.putLine(f.rt, "x");
  out.close(f.rt, std::string());
  EXPECT_EQ(readFile(fresh), "x\r\n");
}

TEST(TextOutput, LargeOutputReadsBack) {
  FrameRuntime f;
  TempDir dir;
  std::string p = dir / "big.txt";
  Lines want;
  frame::OutFile out;
  out.init(p, false);
  out.open(f.rt);
  // Lengths run from 0 to 96, so empty lines are included, and the whole comes to about 150,000
  // bytes.
  for (int i = 0; i < 3000; ++i) {
    std::string line(i % 97, char('A' + i % 26));
    out.putLine(f.rt, line);
    want.emplace_back(line, "\r\n");
  }
  // Closing without a tail adds the end mark, which the reader must drop: the expected lines have
  // no entry for it.
  out.close(f.rt);
  EXPECT_EQ(readAll(f.rt, p), want);
}

TEST(TextOutput, UnwritableFileEndsWithTheSystemError) {
  FrameRuntime f;
  TempDir dir;
  // The parent directories do not exist. init accepts such a path; open is the call that ends the
  // program.
  std::string name = dir / "no/such/dir/x.txt";
  frame::OutFile out;
  out.init(name, false);
  expectExit([&] { out.open(f.rt); }, 1, "Eroare DOS 2 ptr. fisierul " + xb::upper(name));
}

TEST(TextFiles, ScriptRoutinesWriteAndReadBack) {
  FrameRuntime f;
  TempDir dir;
  f.rt.declarePublic("F", xb::Value::string(dir / "s.txt"));
  // L and E must exist before @ can pass them by reference. Their "?" shows that the routine
  // really assigned them.
  f.rt.declarePublic("L", xb::Value::string("?"));
  f.rt.declarePublic("E", xb::Value::string("?"));
  EXPECT_TRUE(f.evalBool("Z_OPENOUT(F)"));
  EXPECT_TRUE(f.evalBool("Z_PUTLINE('unu')"));
  f.rt.declarePublic("NL", xb::Value::string("\n"));
  EXPECT_TRUE(f.evalBool("Z_PUTLINE('doi', NL)"));
  EXPECT_TRUE(f.evalBool("Z_CLOSEOUT()"));
  EXPECT_TRUE(f.evalBool("Z_OPENINP(F)"));
  EXPECT_TRUE(f.evalBool("Z_GETLINE(@L, @E)"));
  EXPECT_EQ(f.rt.getVar("L").asString(), "unu");
  EXPECT_EQ(f.rt.getVar("E").asString(), "\r\n");
  EXPECT_TRUE(f.evalBool("Z_GETLINE(@L, @E)"));
  EXPECT_EQ(f.rt.getVar("L").asString(), "doi");
  EXPECT_EQ(f.rt.getVar("E").asString(), "\n");
  EXPECT_FALSE(f.evalBool("Z_GETLINE(@L, @E)"));
  EXPECT_EQ(f.rt.getVar("E").asString(), "");
  EXPECT_TRUE(f.evalBool("Z_CLOSEINP()"));
}

TEST(TextFiles, ClassesAsScriptObjects) {
  FrameRuntime f;
  TempDir dir;
  f.rt.declarePublic("F", xb::Value::string(dir / "o.txt"));
  f.rt.declarePublic("O", xb::Value());
  f.rt.declarePublic("L", xb::Value::string(""));
  f.rt.declarePublic("E", xb::Value::string(""));
  // Init is expected to return the object itself, since its result is what O holds for the calls
  // that follow.
  f.rt.evalText("O := Z_OUTFILE():Init(F, .F.)");
  EXPECT_TRUE(f.evalBool("O:Open()"));
  EXPECT_TRUE(f.evalBool("O:PutLine('linia')"));
  EXPECT_EQ(f.evalStr("O:o_textf"), dir / "o.txt");
  EXPECT_TRUE(f.evalBool("O:Close('')"));
  f.rt.evalText("O := Z_INPFILE():Init(F)");
  EXPECT_TRUE(f.evalBool("O:Open()"));
  // NextChar leaves the "l" in place, GetChar takes it, and GetLine then returns only the rest,
  // "inia".
  EXPECT_EQ(f.evalStr("O:NextChar()"), "l");
  EXPECT_EQ(f.evalStr("O:GetChar()"), "l");
  EXPECT_TRUE(f.evalBool("O:GetLine(@L, @E)"));
  EXPECT_EQ(f.rt.getVar("L").asString(), "inia");
  EXPECT_TRUE(f.evalBool("O:Close()"));
  expectExit([&] { f.rt.evalText("O:GetChar()"); }, 1, "z_InpFile:GetChar() -fisierul input nu a fost deschis!");
}

TEST(WholeFiles, MemoWriteAndReadInPieces) {
  FrameRuntime f;
  TempDir dir;
  std::string text;
  // The bytes run from 1 to 251 and so include CR, LF and 0x1A, which whole-file reading must
  // return unchanged instead of treating them as line ends or an end mark.
  for (int i = 0; i < 1000; ++i) text += char(i % 251 + 1);
  frame::memoWrit(f.rt, dir / "m.txt", text);
  EXPECT_EQ(readFile(dir / "m.txt"), text);  // no end-of-file byte added
  EXPECT_EQ(frame::memoRead(f.rt, dir / "m.txt"), text);
  // Writing 5 bytes over the earlier 1000 must leave nothing of the old text behind.
  frame::memoWrit(f.rt, dir / "m.txt", "short");
  EXPECT_EQ(frame::memoRead(f.rt, dir / "m.txt"), "short");
  // An empty file reads as an empty string, whereas a missing one, below, ends the program.
  frame::memoWrit(f.rt, dir / "empty.txt", "");
  EXPECT_EQ(frame::memoRead(f.rt, dir / "empty.txt"), "");
  f.rt.declarePublic("F", xb::Value::string(dir / "r.txt"));
  EXPECT_TRUE(f.evalBool("Z_MEMOWRIT(F, 'abc')"));
  EXPECT_EQ(f.evalStr("Z_MEMOREAD(F)"), "abc");
  std::string missing = dir / "nu.txt";
  expectExit([&] { frame::memoRead(f.rt, missing); }, 1, "Eroare DOS 2 ptr. fisierul " + xb::upper(missing));
}

TEST(WholeFiles, FileErrorCheckFollowsTheLastOperation) {
  FrameRuntime f;
  TempDir dir;
  EXPECT_TRUE(f.evalBool("Z_FILEERR('x')"));
  // The error number is kept in the runtime between calls; the name given to Z_FILEERR only labels
  // the message, trimmed and in upper case.
  frame::setFileError(f.rt, 13);
  expectExit([&] { f.rt.evalText("Z_FILEERR(' lista.txt ')"); }, 1, "Eroare DOS 13 ptr. fisierul LISTA.TXT");
  frame::memoWrit(f.rt, dir / "ok.txt", "x");  // a good operation clears it
  EXPECT_TRUE(f.evalBool("Z_FILEERR('x')"));
}
