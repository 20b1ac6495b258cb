/*
 * Checks how paths are joined, split, validated, mapped through environment variables, made
 * absolute and turned into station paths, and how placeholders in file names are filled in. Most
 * tests run a table of inputs through the C++ functions in frame, and some repeat a call by its Z_
 * name through the runtime to cover argument passing and results by reference. Inputs mix both
 * kinds of separator; most functions answer with forward slashes, while the mapping and station
 * functions have rules of their own. Errors that end the program are checked through expectExit,
 * with the exit status and the end of the message.
 */
#include <unistd.h>

#include "frame/paths.h"
#include "paths_fixture.h"
#include "xbase/dates.h"

using frametest::EnvVar;
using frametest::expectExit;
using frametest::FrameRuntime;

namespace {

// Gives an empty string when the directory cannot be read or its path does not fit the buffer.
std::string cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

}  // namespace

TEST(PathJoin, AddPathTable) {
  struct Case {
    const char* name;
    const char* path;
    bool slash;
    const char* want;
  } cases[] = {
      {"FILES", "C:", false, "C:FILES"},                 // a bare drive takes no separator
      {R"(\x\y.dbf)", R"(C:\data)", false, "/x/y.dbf"},  // absolute names stay as they are
      {"/x/y.dbf", "data", false, "/x/y.dbf"},
      {"D:y.dbf", "/data", false, "D:y.dbf"},  // so do names with a drive
      {"x.dbf", "", false, "x.dbf"},
      {"x.dbf", "   ", false, "x.dbf"},
      {"x.dbf", "/data", false, "/data/x.dbf"},
      {"x.dbf", "/data/", false, "/data/x.dbf"},
      {" x.dbf ", R"(  data\ )", false, "data/x.dbf"},
      {"sub", R"(\data)", true, "/data/sub/"},
      {"sub/", "/data", true, "/data/sub/"},
  };
  for (const Case& c : cases) EXPECT_EQ(frame::addPath(c.name, c.path, c.slash), c.want) << c.name << " + " << c.path;
}

// Both functions trim blanks and treat a run of closing separators as one. Cutting "/" leaves an
// empty string, which addPath takes as no path at all, so a root cut this way no longer makes a
// name absolute. A bare drive is left alone by both.
TEST(PathJoin, TrailingSeparators) {
  struct Case {
    const char* in;
    const char* withSl;
    const char* withoutSl;
  } cases[] = {
      {"", "", ""},          {"C:", "C:", "C:"}, {" a ", "a/", "a"},
      {R"(a\\)", "a/", "a"}, {"/", "/", ""},     {R"(C:\x\)", "C:/x/", "C:/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame::addSl(c.in), c.withSl) << c.in;
    EXPECT_EQ(frame::cutSl(c.in), c.withoutSl) << c.in;
  }
}

// The extension starts after the last dot, so "a.tar.gz" splits into "a.tar" and "gz", but a dot
// in first place belongs to the name, as in ".profile". The directory part keeps its closing
// separator and is empty for an invalid path, although the file parts are still returned.
TEST(PathParts, Table) {
  struct Case {
    const char* path;
    const char* drive;
    const char* file;
    const char* fname;
    const char* ext;
    const char* dir;
  } cases[] = {
      {R"(C:\a\b.dbf)", "C:", "b.dbf", "b", "dbf", "C:/a/"},
      {"C:b.txt", "C:", "b.txt", "b", "txt", "C:"},
      {"/a/b/", "", "", "", "", "/a/b/"},
      {"a.tar.gz", "", "a.tar.gz", "a.tar", "gz", ""},
      {"/home/u/.profile", "", ".profile", ".profile", "", "/home/u/"},
      {"name.", "", "name.", "name", "", ""},
      {"1:x", "", "1:x", "1:x", "", ""},             // not a drive, and not a valid path
      {"/a/*.dbf", "", "*.dbf", "*", "dbf", "/a/"},  // a mask still has a directory
      {"/a//b.dbf", "", "b.dbf", "b", "dbf", ""},    // invalid: no directory part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(frame::drive(c.path), c.drive);
    EXPECT_EQ(frame::fileName(c.path), c.file);
    EXPECT_EQ(frame::fileFName(c.path), c.fname);
    EXPECT_EQ(frame::fileExt(c.path), c.ext);
    EXPECT_EQ(frame::dirPart(c.path), c.dir);
  }
}

// The level counts the parts below the root, drive or share, and ".." takes one away: "/a/../b" is
// 1 - 1 + 1 = 1. An absolute path may not climb above its root, but a relative one may start with
// "..", so "..\x" is valid with level 0. A wildcard name counts as a part like any other.
TEST(PathSyntax, AcceptAndRejectTable) {
  struct Case {
    const char* path;
    bool wildcards;
    bool valid;
    int level;
  } cases[] = {
      {R"(\\srv\share\dir)", false, true, 1},  // server, share and a directory
      {R"(\\srv\share)", false, true, 0},
      {R"(\\srv\share\)", false, true, 0},
      {R"(\\\srv\share)", false, false, 0},  // three separators at the start
      {R"(\\)", false, false, 0},
      {R"(\\srv)", false, false, 0},
      {R"(\\srv\)", false, false, 0},
      {R"(\\..\share)", false, false, 0},
      {"/a//b", false, false, 0},  // two separators inside
      {R"(a\\b)", false, false, 0},
      {"/a/b/", false, true, 2},
      {"/", false, true, 0},
      {"/..", false, false, 0},  // above the root
      {"/a/../..", false, false, 0},
      {"/a/../b", false, true, 1},
      {R"(C:\a\b)", false, true, 2},
      {R"(C:\)", false, true, 0},
      {"C:", false, true, 0},
      {R"(C:x\y)", false, true, 2},
      {R"(C:..\x)", false, true, 0},
      {R"(..\x)", false, true, 0},
      {"x", false, true, 1},
      {"a:b", false, true, 1},  // drive a: and a relative name
      {"ab:c", false, false, 0},
      {"/a/b:c", false, false, 0},
      {"/a/..x", false, false, 0},
      {"/a/*.dbf", false, false, 0},
      {"/a/*.dbf", true, true, 2},
      {"/a/x?.*", true, true, 2},
      {"/a*/x.dbf", true, false, 0},  // wildcards only in the last part
      {"", false, false, 0},
      {"   ", false, false, 0},
  };
  for (const Case& c : cases) {
    frame::PathCheck r = frame::checkPath(c.path, c.wildcards);
    EXPECT_EQ(r.valid, c.valid) << c.path;
    // The level is compared only for valid paths; the 0 in the rejected rows is just a filler.
    if (c.valid) {
      EXPECT_EQ(r.level, c.level) << c.path;
    }
  }
}

TEST(PathSyntax, ThroughRuntimeWithLevelByReference) {
  FrameRuntime f;
  // The odd start value shows that the call writes N. A rejected path sets it to 0, so a caller
  // does not keep the level of an earlier path.
  f.rt.declarePublic("N", xb::Value::integer(-7));
  EXPECT_TRUE(f.evalBool(R"(Z_PATHVALID('C:\a\b\c', @N))"));
  EXPECT_EQ(f.rt.getVar("N").asInt(), 3);
  EXPECT_FALSE(f.evalBool(R"(Z_PATHVALID('C:\a\*.dbf', @N))"));
  EXPECT_EQ(f.rt.getVar("N").asInt(), 0);
  // The third argument 'G' allows wildcards in the last part; the same path was refused without
  // it.
  EXPECT_TRUE(f.evalBool(R"(Z_PATHVALID('C:\a\*.dbf', @N, 'G'))"));
  EXPECT_EQ(f.rt.getVar("N").asInt(), 2);
  // Z_RESOURCE accepts only the form with a server and a share, so a plain absolute path fails
  // even though it is a valid path.
  EXPECT_TRUE(f.evalBool(R"(Z_RESOURCE('\\srv\share\x'))"));
  EXPECT_FALSE(f.evalBool(R"(Z_RESOURCE('\\\srv\share'))"));
  EXPECT_FALSE(f.evalBool(R"(Z_RESOURCE('\x\y'))"));
}

// A name alone may hold blanks inside it or start with a dot, but it may not be blank, and
// separators, wildcards and a colon are refused.
TEST(PathSyntax, FileNameValidity) {
  for (const char* ok : {"a", "a.dbf", "with blank.txt", ".hidden"}) EXPECT_TRUE(frame::valFName(ok)) << ok;
  for (const char* bad : {"", "  ", "a\\b", "a/b", "*.dbf", "a?", "c:x"}) EXPECT_FALSE(frame::valFName(bad)) << bad;
}

TEST(PathMapping, EnvironmentPrefix) {
  FrameRuntime f;
  // The blanks at the end of the value must be dropped, or they would end up in the middle of the
  // mapped path.
  EnvVar data("ZT_DATA", "/srv/data  ");
  EnvVar empty("ZT_EMPTY", "");
  EnvVar none("ZT_NONE", nullptr);
  // Starts with text in it to show that a successful mapping clears the message.
  std::string err = "stale";
  EXPECT_EQ(frame::mapPath(f.rt, R"(%ZT_DATA%\x)", true, &err), R"(/srv/data\x)");
  EXPECT_EQ(err, "");
  // mapPath replaces only the prefix and keeps the backslash that follows; osPath also turns the
  // separators into forward slashes.
  EXPECT_EQ(frame::osPath(f.rt, R"(%ZT_DATA%\x\y.dbf)"), "/srv/data/x/y.dbf");
  // Only a leading, closed %...% is mapped.
  EXPECT_EQ(frame::mapPath(f.rt, "x%ZT_DATA%"), "x%ZT_DATA%");
  EXPECT_EQ(frame::mapPath(f.rt, "%ZT_DATA"), "%ZT_DATA");

  // A variable that is set but empty counts as undefined, and a hyphen makes the variable name
  // itself invalid.
  struct Bad {
    const char* path;
    const char* shown;
    const char* ending;
  } bad[] = {
      {R"(%ZT_NONE%\x)", "Variabila de mediu: ZT_NONE nu este definita !",
       "variabila de mediu: ZT_NONE nu este definita !"},
      {"%ZT_EMPTY%x", "Variabila de mediu: ZT_EMPTY nu este definita !",
       "variabila de mediu: ZT_EMPTY nu este definita !"},
      {"%ZT-DATA%x", "Variabila de mediu incorecta la mapare: %ZT-DATA%",
       "variabila de mediu incorecta la mapare: %ZT-DATA%"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.path);
    err.clear();
    // With the flag and a place for the message, the path comes back unchanged and the caller goes
    // on. Without them the same error ends the program with status 1, which the two expectExit
    // lines check.
    EXPECT_EQ(frame::mapPath(f.rt, b.path, true, &err), b.path);
    EXPECT_EQ(err, b.shown);
    expectExit([&] { frame::mapPath(f.rt, b.path); }, 1, b.ending);
    expectExit([&] { frame::osPath(f.rt, b.path); }, 1, b.ending);
  }
}

TEST(PathMapping, ThroughRuntimeBothForms) {
  FrameRuntime f;
  EnvVar none("ZT_NONE", nullptr);
  f.rt.declarePublic("E", xb::Value::string(""));
  // Even when the prefix cannot be mapped, the separators are converted, so the result is neither
  // the input nor a usable path. The caller has to look at E.
  EXPECT_EQ(f.evalStr(R"(Z_OSPATH('%ZT_NONE%\x', .T., @E))"), R"(%ZT_NONE%/x)");
  EXPECT_EQ(f.rt.getVar("E").asString(), "Variabila de mediu: ZT_NONE nu este definita !");
  expectExit([&] { f.rt.evalText(R"(Z_OSPATH('%ZT_NONE%\x'))"); }, 1, "variabila de mediu: ZT_NONE nu este definita !");
}

// Without a target the separators become backslashes, with "L" forward slashes. An unknown target
// ends the program instead of falling back to the default.
TEST(PathMapping, Targets) {
  FrameRuntime f;
  EXPECT_EQ(frame::trPath(f.rt, R"(a/b\c)"), R"(a\b\c)");
  EXPECT_EQ(frame::trPath(f.rt, R"(a/b\c)", "L"), "a/b/c");
  EXPECT_EQ(f.evalStr(R"(Z_TRPATH('a/b\c'))"), R"(a\b\c)");
  expectExit([&] { frame::trPath(f.rt, "a", "X"); }, 1, "z_TrPath() -targetOS -parametru eronat !");
}

TEST(PathAbsolute, AbsPathTable) {
  FrameRuntime f;
  EnvVar data("ZT_DATA", "/srv/data");
  // The expected values depend on where the test is started. In the root directory "/" + "/x"
  // would give two separators, hence the separate case in the table.
  std::string here = cwd();
  struct Case {
    std::string in, want;
  } cases[] = {
      {"/x/y", "/x/y"},
      {R"(\x\y)", "/x/y"},
      {"x", here == "/" ? "/x" : here + "/x"},
      {"  x/y  ", here == "/" ? "/x/y" : here + "/x/y"},
      {R"(C:\a)", "C:/a"},
      {"C:a", "C:/a"},  // a stored drive has no current directory here
      {R"(\\srv\sh\x)", "//srv/sh/x"},
      {"%ZT_DATA%/x", "/srv/data/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(frame::absPath(f.rt, c.in), c.want) << c.in;
}

// Each ".." removes the part before it and "." is dropped: in "/a/b/../../c" both a and b go,
// which leaves "/c". A closing separator and a mask in the last part are kept.
TEST(PathAbsolute, TruePathResolvesParents) {
  FrameRuntime f;
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {R"(C:\a\b\..\c)", "C:/a/c"}, {R"(C:\a\..)", "C:/"},  // a bare drive gets its separator
      {"/a/b/../../c", "/c"},       {"/a/b/c/../../..", "/"}, {"/a/./b", "/a/b"},
      {"/a/b/", "/a/b/"},           {"/x/*.dbf", "/x/*.dbf"}, {R"(\\srv\sh\a\..\b)", "//srv/sh/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(frame::truePath(f.rt, c.in), c.want) << c.in;
  EXPECT_EQ(f.evalStr(R"(Z_TRUEPATH('C:\a\b\..\c'))"), "C:/a/c");
  // A path that climbs above the root or has a doubled separator ends the program with status 2,
  // not the 1 used for mapping errors.
  expectExit([&] { frame::truePath(f.rt, "/.."); }, 2, "Catalog eronat /.. ! ");
  expectExit([&] { frame::truePath(f.rt, "/a//b"); }, 2, "Catalog eronat /a//b ! ");
}

TEST(PathAbsolute, StationPathThroughDriveVariables) {
  FrameRuntime f;
  // Variables named by a single letter act as drives, and their values are the directories they
  // stand for. R lies inside Q, so a path under R matches both, and the closing separator in its
  // value must not matter.
  EnvVar q("Q", "/srv/dolma");
  EnvVar r("R", "/srv/dolma/data/");
  EnvVar os("Z_STOS", nullptr);
  // The longest value that begins the path wins, and only at a separator.
  EXPECT_EQ(frame::stPath(f.rt, "/srv/dolma/data/x"), R"(R:\x)");
  EXPECT_EQ(frame::stPath(f.rt, "/srv/dolma/y"), R"(Q:\y)");
  // The path begins with the text of Q's value, but the next character is x and not a separator,
  // so it keeps its full form.
  EXPECT_EQ(frame::stPath(f.rt, "/srv/dolmax/y"), R"(\srv\dolmax\y)");
  EnvVar linux("Z_STOS", "Linux_WP");
  // With this setting the result has forward slashes. The ".." is resolved as well:
  // /srv/dolma/data/x/../z becomes /srv/dolma/data/z, which is R:/z.
  EXPECT_EQ(frame::stPath(f.rt, "/srv/dolma/data/x/../z"), "R:/z");
}

TEST(FileNamePlaceholders, DefaultsFromTheWorkingDateCompanyAndStation) {
  FrameRuntime f;
  // Only the part from the first digit on is used, without the blank at the end, so "ST07 " gives
  // 07. The company code "RO 123456" is cut to 123456 in the same way.
  EnvVar station("STATION", "ST07 ");
  f.rt.declarePublic("DATAAPPL", xb::Value::date(xb::julianFromYmd(2024, 3, 1)));
  f.rt.registerFunction("X_SOCDATA", [](xb::Runtime&, xb::Args& a) -> xb::Value {
    return xb::Value::string(a.str(0) == "COD_FISCAL" ? "RO 123456" : "?");
  });
  // The four-letter year has to be replaced before the two-letter one, or "aaaa" would turn into
  // "2424". The month comes from ll.
  EXPECT_EQ(frame::trsfFName(f.rt, "D394_cif_aaaa_aa_ll_ss.xml"), "D394_123456_2024_24_03_07.xml");
  EXPECT_EQ(f.evalStr("Z_TRSFFNAME('cif-cif')"), "123456-123456");
}

TEST(FileNamePlaceholders, GivenPairsAndTheirErrors) {
  FrameRuntime f;
  // Pairs are trimmed and applied in order, each to the result of the one before: X becomes yy in
  // both places, then yy becomes z.
  EXPECT_EQ(f.evalStr("Z_TRSFFNAME('a_X_b_X', {{' X ', 'yy '}, {'yy', 'z'}})"), "a_z_b_z");
  // A second argument that is not an array has its own message; a pair with a missing or
  // non-character half gets the other one.
  expectExit([&] { f.rt.evalText("Z_TRSFFNAME('a', 'X')"); }, 1, "tip parametru eronat in z_TrsfFname()");
  expectExit([&] { f.rt.evalText("Z_TRSFFNAME('a', {{'X'}})"); }, 1, "parametru eronat in z_TrsfFname()");
  expectExit([&] { f.rt.evalText("Z_TRSFFNAME('a', {{'X', 1}})"); }, 1, "parametru eronat in z_TrsfFname()");
}

// When the company function is not registered and the station is not set, the placeholders are
// replaced by nothing rather than left in the name or treated as an error.
TEST(FileNamePlaceholders, WithoutCompanyOrStation) {
  FrameRuntime f;
  EnvVar station("STATION", nullptr);
  EXPECT_EQ(frame::trsfFName(f.rt, "f_cif_ss.txt"), "f__.txt");
  EXPECT_EQ(frame::delToDigit("RO12a"), "12a");
  EXPECT_EQ(frame::delToDigit("abc"), "");
}

// Repeats a few of the cases above through the runtime, to check that the names are registered and
// that arguments such as .T. arrive in the right place.
TEST(PathRuntime, CallsByName) {
  FrameRuntime f;
  EXPECT_EQ(f.evalStr("Z_ADDPATH('FILES', 'C:')"), "C:FILES");
  EXPECT_EQ(f.evalStr(R"(Z_ADDPATH('x', 'C:\data', .T.))"), "C:/data/x/");
  EXPECT_EQ(f.evalStr(R"(Z_PATH('C:\a\b.dbf'))"), "C:/a/");
  EXPECT_EQ(f.evalStr(R"(Z_FILEEXT('C:\a\b.dbf'))"), "dbf");
  EXPECT_EQ(f.evalStr("Z_ALLF()"), "*.*");
  EXPECT_EQ(f.evalStr("Z_CURDRIVE()"), "");
  EXPECT_EQ(f.evalStr("Z_ABSPATH('/x')"), "/x");
}
