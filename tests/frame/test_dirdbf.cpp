// The directory-list table: filled from a mask, sorted by name or date, filtered.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "catalogue_fixture.h"
#include "xbase/text.h"

using xb::Value;

namespace {
// Takes Z_DIRDBF through its three operations: 1 creates and opens the list table, 2 fills it from
// a file mask, and 3 erases it.
class DirList : public fixture::DataDir {};
}  // namespace

TEST_F(DirList, FillsSortsFiltersAndErases) {
  std::string d = dir + "/files";
  mkdir(d.c_str(), 0777);
  struct {
    const char* name;
    long mtime;
    int size;
  } files[] = {{"b.txt", 1700000300, 3}, {"a.lst", 1700000100, 10}, {"longname.c", 1700000200, 1}};
  // Name, time and size each put the three files in a different order, so a wrong sort key would
  // show.
  for (auto& f : files) {
    std::ofstream(d + "/" + f.name) << std::string(size_t(f.size), 'x');
    struct utimbuf t {
      f.mtime, f.mtime
    };
    // The temporary stream is closed at the end of its own statement, so the write cannot disturb
    // the time set here.
    utime((d + "/" + f.name).c_str(), &t);
  }
  rt.setVar("T", Value::string(dir + "/DIRLIST.DBF"));
  rt.setVar("M", Value::string(d + "/*.*"));
  ASSERT_TRUE(ev("Z_DIRDBF(1, T)").asBool());
  auto names = [&] {
    std::string s;
    for (ev("DBGOTOP()"); !ev("EOF()").asBool(); ev("DBSKIP()"))
      s += std::string(xb::alltrim(ev("MNAME").asString())) + " ";
    return s;
  };
  ASSERT_TRUE(ev("Z_DIRDBF(2, M, .F., .F.)").asBool());
  EXPECT_EQ(names(), "a.lst b.txt longname.c ");
  EXPECT_EQ(ev("DBGOTOP(), MSIZE").asNumber(), 10);
  // The fourth argument switches from name order to newest first: 300, 200, 100 in the last digits
  // of the times.
  ASSERT_TRUE(ev("Z_DIRDBF(2, M, .F., .T.)").asBool());
  EXPECT_EQ(names(), "b.txt longname.c a.lst ");
  // The block receives a directory entry whose second element is the size; sizes 3 and 10 pass,
  // and longname.c with 1 is dropped.
  ASSERT_TRUE(ev("Z_DIRDBF(2, M, .F., .F., '', {|e| e[2] > 2})").asBool());
  EXPECT_EQ(names(), "a.lst b.txt ");
  ASSERT_TRUE(ev("Z_DIRDBF(3, T)").asBool());
  EXPECT_FALSE(ev("FILE(T)").asBool());
}

// A name without an extension is the ".DBF" table, created, opened and erased.
TEST_F(DirList, ANameWithoutExtensionIsATable) {
  rt.setVar("T", Value::string(dir + "/dirlist"));
  ASSERT_TRUE(ev("Z_DIRDBF(1, T)").asBool());
  EXPECT_TRUE(ev("USED()").asBool());
  EXPECT_TRUE(ev("FILE(T + '.DBF')").asBool());
  ASSERT_TRUE(ev("Z_DIRDBF(3, T)").asBool());
  EXPECT_FALSE(ev("FILE(T + '.DBF')").asBool());
}
