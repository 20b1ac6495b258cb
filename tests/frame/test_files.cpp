/*
 * Exercises the file and directory helpers on real temporary directories: kinds of path, making
 * and removing directories, copying, listings by DOS masks, the stack of current directories and
 * the search along PATH. Most tests call the C++ functions directly, and several repeat the
 * operation through the script functions, handing the paths over in public variables. Listings are
 * compared as whole vectors, so the order of the entries counts as much as their names.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "frame/files.h"
#include "paths_fixture.h"
#include "xbase/dates.h"

using frametest::EnvVar;
using frametest::FrameRuntime;
using frametest::readFile;
using frametest::TempDir;
using frametest::writeFile;

namespace {

std::vector<std::string> names(const std::vector<frame::DirEntry>& entries) {
  std::vector<std::string> r;
  for (const auto& e : entries) r.push_back(e.name);
  return r;
}

std::string backslashed(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

}  // namespace

TEST(FileTests, KindOfPath) {
  TempDir dir;
  writeFile(dir / "f.txt", "x");
  mkdir((dir / "d").c_str(), 0777);
  struct Case {
    std::string path, want;
  } cases[] = {
      {dir / "f.txt", "F"}, {dir / "d", "D"}, {dir / "d/", "D"},        {backslashed(dir / "d"), "D"},
      {dir / "none", ""},   {"C:", ""},       {dir.path() + "//d", ""},  // invalid although the system would find it
  };
  // A closing slash, or backslashes in place of slashes, still gives "D", whereas a doubled slash
  // gives the same empty answer as a name that is not there.
  for (const Case& c : cases) EXPECT_EQ(frame::fdExist(c.path), c.want) << c.path;
  EXPECT_TRUE(frame::fileEx(dir / "f.txt"));
  EXPECT_FALSE(frame::fileEx(dir / "d"));
  EXPECT_TRUE(frame::isDir(dir / "d"));
  EXPECT_FALSE(frame::isDir(dir / "f.txt"));
}

TEST(Directories, MakeAllMissingLevels) {
  FrameRuntime f;
  TempDir dir;
  writeFile(dir / "file", "x");
  // One call has to make a, then a/b, then a/b/c, from a path written with backslashes and a
  // closing one.
  EXPECT_TRUE(frame::makeDir(f.rt, backslashed(dir / "a/b/c") + "\\"));
  EXPECT_EQ(frame::fdExist(dir / "a/b/c"), "D");
  EXPECT_TRUE(frame::makeDir(f.rt, dir / "a/b"));  // already there
  // A regular file stands where a directory level is needed, so nothing can be made below it.
  EXPECT_FALSE(frame::makeDir(f.rt, dir / "file/x"));
  EXPECT_FALSE(frame::makeDir(f.rt, R"(C:\dolma)"));  // no drives here
  EXPECT_FALSE(frame::isDir("C:"));
  f.rt.declarePublic("D", xb::Value::string(dir / "x/y"));
  EXPECT_TRUE(f.evalBool("Z_MD(D)"));
  EXPECT_TRUE(frame::isDir(dir / "x/y"));
}

TEST(Directories, RemoveOnlyEmptyOnes) {
  FrameRuntime f;
  TempDir dir;
  mkdir((dir / "empty").c_str(), 0777);
  mkdir((dir / "full").c_str(), 0777);
  writeFile(dir / "full/x", "x");
  EXPECT_TRUE(frame::dirRemove(f.rt, dir / "empty/"));
  EXPECT_FALSE(frame::isDir(dir / "empty"));
  EXPECT_FALSE(frame::dirRemove(f.rt, dir / "full"));
  EXPECT_TRUE(frame::isDir(dir / "full"));
  EXPECT_FALSE(frame::dirRemove(f.rt, dir / "none"));
}

TEST(Files, CopyKeepsContentAndTime) {
  FrameRuntime f;
  TempDir dir;
  // 70000 bytes go past 64 KB, so a copy through a buffer of that size or smaller needs more than
  // one round. The zero byte at 12345 would cut the content short in any step that treated it as a
  // C string.
  std::string content(70000, 'q');
  content[12345] = '\0';
  writeFile(dir / "src.dbf", content);
  // Access and modification time are both set to second 1000000000, in September 2001, so the same
  // time on the copy can only have been carried over from the source.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (dir / "src.dbf").c_str(), old, 0);

  EXPECT_TRUE(frame::copyFile(f.rt, dir / "src.dbf", dir / "dst.dbf"));
  EXPECT_EQ(readFile(dir / "dst.dbf"), content);
  struct stat st;
  ASSERT_EQ(stat((dir / "dst.dbf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);

  // The old target is longer than the three bytes that replace it: without truncation its tail
  // would remain after "new".
  writeFile(dir / "dst.dbf", "an older, longer content than the new one ...");
  writeFile(dir / "src.dbf", "new");
  EXPECT_TRUE(frame::copyFile(f.rt, dir / "src.dbf", dir / "dst.dbf"));
  EXPECT_EQ(readFile(dir / "dst.dbf"), "new");
  // Onto itself (also through another spelling of the path): left intact.
  EXPECT_TRUE(frame::copyFile(f.rt, dir / "src.dbf", dir.path() + "/./src.dbf"));
  EXPECT_EQ(readFile(dir / "src.dbf"), "new");

  // A copy whose source cannot be opened must not leave an empty target behind, which the next
  // line checks.
  EXPECT_FALSE(frame::copyFile(f.rt, dir / "none", dir / "x"));
  EXPECT_FALSE(frame::fileEx(dir / "x"));
  EXPECT_FALSE(frame::copyFile(f.rt, dir / "src.dbf", dir / "no/dir/x"));
  f.rt.declarePublic("A", xb::Value::string(dir / "src.dbf"));
  f.rt.declarePublic("B", xb::Value::string(backslashed(dir / "b.dbf")));
  EXPECT_TRUE(f.evalBool("Z_COPYFILE(A, B)"));
  EXPECT_EQ(readFile(dir / "b.dbf"), "new");
}

TEST(Files, CaseSettingIsKeptButNamesStayAsGiven) {
  FrameRuntime f;
  TempDir dir;
  EXPECT_EQ(f.rt.evalText("Z_SETFILECASE()").asInt(), 0);  // without lSet: nothing changes
  // Only a call with .T. stores its number: this one stores 2 and answers the previous 0. The call
  // with 1 below stores nothing, since the last call of the test still answers 2.
  EXPECT_EQ(f.rt.evalText("Z_SETFILECASE(2, .T.)").asInt(), 0);
  EXPECT_EQ(f.rt.evalText("Z_SETFILECASE(1)").asInt(), 0);
  writeFile(dir / "Mixed.Txt", "m");
  EXPECT_TRUE(frame::copyFile(f.rt, dir / "Mixed.Txt", dir / "Copy.Txt"));
  frame::memoWrit(f.rt, dir / "Memo.Txt", "x");
  EXPECT_EQ(readFile(dir / "Copy.Txt"), "m");
  EXPECT_TRUE(frame::fileEx(dir / "Memo.Txt"));
  // This tells something only on a file system that distinguishes upper from lower case; there it
  // shows that the name was not converted.
  EXPECT_FALSE(frame::fileEx(dir / "MEMO.TXT"));
  // The suspended setting came back after each operation.
  EXPECT_EQ(f.rt.evalText("Z_SETFILECASE(0, .T.)").asInt(), 2);
}

TEST(Listings, MasksAndAttributes) {
  TempDir dir;
  // Each file gets 5 bytes, the size checked for the plain files further down.
  for (const char* n : {"A.DBF", "b.dbf", "c.txt", "noext", ".hidden"}) writeFile(dir / n, "12345");
  mkdir((dir / "sub").c_str(), 0777);
  // A directory that fits the mask *.dbf: it may appear only when the attributes ask for "D".
  mkdir((dir / "sub.dbf").c_str(), 0777);
  struct Case {
    std::string mask, attributes;
    std::vector<std::string> want;
  } cases[] = {
      {"*.*", "", {"A.DBF", "b.dbf", "c.txt", "noext"}},
      {"*.dbf", "", {"A.DBF", "b.dbf"}},
      {"*.DBF", "D", {"A.DBF", "b.dbf", "sub.dbf"}},
      {"*.*", "D", {".", "..", "A.DBF", "b.dbf", "c.txt", "noext", "sub", "sub.dbf"}},
      {"*", "H", {".hidden", "A.DBF", "b.dbf", "c.txt", "noext"}},
      {"?.txt", "", {"c.txt"}},
      {"B.DBF", "", {"b.dbf"}},  // case variants when the exact name is not there
      {"A.DBF", "", {"A.DBF"}},
      {"noext.*", "", {"noext"}},
      {"none.*", "", {}},
      {"", "", {"A.DBF", "b.dbf", "c.txt", "noext"}},  // the directory itself: everything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask + " / " + c.attributes);
    // Names are expected in byte order, so ".hidden" comes before "A.DBF" and capitals before
    // small letters.
    EXPECT_EQ(names(frame::directory(dir / c.mask, c.attributes)), c.want);
  }
  EXPECT_EQ(names(frame::directory(backslashed(dir.path()) + "\\*.txt")), std::vector<std::string>{"c.txt"});

  auto entries = frame::directory(dir / "*.*", "D");
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // rfind with position 0 is a prefix test, true for both sub and sub.dbf.
    bool isDir = e.name == "." || e.name == ".." || e.name.rfind("sub", 0) == 0;
    EXPECT_EQ(e.attributes, isDir ? "D" : "A");
    if (!isDir) {
      EXPECT_EQ(e.size, 5);
    }
    EXPECT_EQ(e.time.size(), 8u);
    EXPECT_EQ(e.time[2], ':');
    if (e.name != "..") {  // the parent may be older than today
      // One day of tolerance covers midnight passing between the making of the files and the
      // reading of the clock.
      EXPECT_NEAR((double)e.date, (double)xb::julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), 1);
    }
  }
  EXPECT_EQ(frame::directory(dir / ".hidden", "H").at(0).attributes, "HA");
}

TEST(Listings, ThroughRuntimeAsRows) {
  FrameRuntime f;
  TempDir dir;
  writeFile(dir / "x.txt", "abc");
  f.rt.declarePublic("M", xb::Value::string(dir / "*.txt"));
  xb::Value v = f.rt.evalText("Z_DIRECTORY(M)");
  ASSERT_TRUE(v.isArray());
  ASSERT_EQ(v.arrayPtr()->items.size(), 1u);
  // The script sees an entry as a row of five values in fixed order: name, size, date, time and
  // attributes.
  const auto& row = v.arrayPtr()->items[0].arrayPtr()->items;
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[0].asString(), "x.txt");
  EXPECT_EQ(row[1].asNumber(), 3);
  EXPECT_TRUE(row[2].isDate());
  EXPECT_TRUE(row[3].isString());
  EXPECT_EQ(row[4].asString(), "A");
}

TEST(Listings, RecursiveDepthFirst) {
  FrameRuntime f;
  TempDir dir;
  for (const char* d : {"s1", "s1/s2", "s3"}) mkdir((dir / d).c_str(), 0777);
  for (const char* n : {"f1", "s1/f2", "s1/s2/f3", "s1/a0"}) writeFile(dir / n, "x");
  symlink(dir.path().c_str(), (dir / "s1/loop").c_str());  // would never end if followed
  std::string p = dir.path() + "/";
  // Each directory comes right before its own contents, sorted within its level: s1, then a0, f2,
  // loop and s2 with its f3, and only then s3. The link is listed but not entered, which makes the
  // 8 rows counted below.
  EXPECT_EQ(names(frame::dirRec(dir.path())),
            (std::vector<std::string>{p + "f1", p + "s1", p + "s1/a0", p + "s1/f2", p + "s1/loop", p + "s1/s2",
                                      p + "s1/s2/f3", p + "s3"}));
  f.rt.declarePublic("D", xb::Value::string(dir.path()));
  EXPECT_EQ(f.rt.evalText("Z_DIRREC(D)").arrayPtr()->items.size(), 8u);
}

TEST(Listings, AlignedExtensionsForSorting) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"abc.dbf", "abc      dbf"},
      {"abc", "abc      "},
      {".profile", ".profile"},
      {"a.html", "a        htm"},
      {"a.b.c", "a        b.c"},
      {"verylongname.c", "verylongnamec"},
      {"", ""},
  };
  // The base name is padded to 9 columns and up to three characters of extension follow: "a.html"
  // becomes "a", 8 spaces and "htm". The split is at the first dot, a leading dot does not start
  // an extension, and a base longer than 9 is kept whole, so its extension loses the alignment.
  for (const Case& c : cases) EXPECT_EQ(frame::alignExt(c.in), c.want) << c.in;
}

TEST(Listings, DosMaskMatching) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "abc", true},        {"*.*", "a.b", true}, {"*.dbf", "X.DBF", true}, {"*.dbf", "x.dbfx", false},
      {"a?c", "abc", true},        {"a?c", "ac", false}, {"*x*", "aaxbb", true},   {"a*b*c", "a__b__c", true},
      {"a*b*c", "a__c__b", false}, {"x.*", "x", true},   {"x.*", "xy", false},     {"", "a", false},
  };
  // Case does not count, and "?" needs exactly one character. A closing ".*" also accepts a name
  // without any dot, so "x.*" fits "x" but not "xy".
  for (const Case& c : cases) EXPECT_EQ(frame::maskMatch(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(Directories, StackOfCurrentDirectories) {
  FrameRuntime f;
  TempDir dir;
  mkdir((dir / "in").c_str(), 0777);
  char start[4096];
  ASSERT_TRUE(getcwd(start, sizeof start));
  auto here = [] {
    char b[4096];
    return std::string(getcwd(b, sizeof b) ? b : "");
  };
  // getcwd reports the path with symbolic links resolved, so the expected path is resolved too;
  // the temporary directory may itself lie behind a link.
  std::string real = std::filesystem::canonical(dir.path()).string();
  EXPECT_FALSE(frame::popDir(f.rt));
  EXPECT_TRUE(frame::pushDir(f.rt, dir.path()));
  EXPECT_EQ(here(), real);
  f.rt.declarePublic("D", xb::Value::string("in"));
  EXPECT_TRUE(f.evalBool("Z_PUSHD(D)"));
  EXPECT_EQ(here(), real + "/in");
  EXPECT_FALSE(frame::pushDir(f.rt, "no-such-dir"));  // still paired with a pop
  // Three pushes, the failed one included, need three pops: the first stays in "in", the second
  // returns to the temporary directory and the third to the start. The fourth finds the stack
  // empty and answers false.
  EXPECT_TRUE(frame::popDir(f.rt));
  EXPECT_EQ(here(), real + "/in");
  EXPECT_TRUE(f.evalBool("Z_POPD()"));
  EXPECT_EQ(here(), real);
  EXPECT_TRUE(frame::popDir(f.rt));
  EXPECT_EQ(here(), std::string(start));
  EXPECT_FALSE(f.evalBool("Z_POPD()"));
}

TEST(Directories, ChangeResults) {
  FrameRuntime f;
  EXPECT_EQ(f.rt.evalText("Z_DIRCHANGE()").asInt(), -1);
  EXPECT_EQ(f.rt.evalText("Z_DISKCHANGE('x')").asInt(), -1);
  EXPECT_NE(f.rt.evalText("Z_DISKCHANGE('D:')").asInt(), 0);
  // The result is the system's error number, not a plain yes or no.
  EXPECT_EQ(frame::dirChange(xb::Value::string("/no/such/dir")), ENOENT);
}

TEST(Files, SearchAlongPath) {
  TempDir dir;
  mkdir((dir / "bin1").c_str(), 0777);
  mkdir((dir / "bin2").c_str(), 0777);
  writeFile(dir / "bin2/tool", "t");
  writeFile(dir / "here.txt", "h");
  mkdir((dir / "bin1/tool").c_str(), 0777);  // a directory of that name is not the file
  // The "/" of the directory object binds tighter than "+", so this reads "::", bin1, ":", bin2,
  // ":". The empty elements at both ends must not disturb the search.
  std::string path = "::" + dir / "bin1" + ":" + dir / "bin2" + ":";
  EnvVar p("PATH", path.c_str());
  EXPECT_EQ(frame::fileOnPath("tool"), dir / "bin2/tool");
  // A name that already carries its directory is found as it stands, although that directory is
  // not on the path.
  EXPECT_EQ(frame::fileOnPath(dir / "here.txt"), dir / "here.txt");
  EXPECT_EQ(frame::fileOnPath("none"), "");
}
