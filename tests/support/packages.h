// Packages between two installations, as the package tests build them: the
// general commands written into a data directory, the rows a package
// carries in PKG and puts back with PUT_ROW, an installation made of a
// layer's fixture, and the pair that sends and receives.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "shell/pacexp.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace testsupport {

struct GeneralCommand {
  std::string code, text;
  std::string name = {};  // the menu's text, blank when empty
};

// Open general commands appended to the data directory's table, its indexes
// built again after them.
inline void addGeneralCommands(xb::Runtime& rt, const std::string& dir, const std::vector<GeneralCommand>& commands) {
  {
    dbf::Table t(dir + "GCMD.DBF", dbf::OpenOptions{false, false});
    for (const GeneralCommand& c : commands) {
      t.appendBlank();
      t.putString(size_t(t.fieldIndex("COD")), c.code);
      t.putString(size_t(t.fieldIndex("NUME")), c.name);
      t.putLogical(size_t(t.fieldIndex("DESCH")), true);
      t.putMemo(size_t(t.fieldIndex("CMD")), c.text);
    }
    t.close();
  }
  rt.evalText("Z_USEALIAS('gcmd', NIL, 'E'), DBREINDEX(), DBCLOSEAREA()");
}

// The package a test's scripts pass between installations: PKG an array of
// rows, JURN the journaling the import asks for ("P"), PUT_ROW(I) the
// values of row I written into the package's fields of the columns.
inline void declarePackageRows(xb::Runtime& rt, std::vector<std::string> columns) {
  rt.declarePublic("PKG", xb::Value::newArray());
  rt.declarePublic("JURN", xb::Value::string("P"));
  rt.registerFunction("PUT_ROW", [columns = std::move(columns)](xb::Runtime& rt, xb::Args& a) {
    const xb::Value row = rt.getVar("PKG").arrayPtr()->items[size_t(a.integer(0)) - 1];
    for (size_t i = 0; i < columns.size(); ++i) shell::pacWriteFld(rt, columns[i], row.arrayPtr()->items[i]);
    return xb::Value();
  });
}

// A copy of the rows whose rows are copies too: a change to one side's
// values leaves the other's as they were.
inline xb::Value copyOfRows(const xb::Value& rows) {
  xb::Value copy = xb::Value::newArray();
  for (const xb::Value& r : rows.arrayPtr()->items) {
    xb::Value row = xb::Value::newArray();
    for (const xb::Value& v : r.arrayPtr()->items) row.arrayPtr()->items.push_back(v);
    copy.arrayPtr()->items.push_back(row);
  }
  return copy;
}

// One installation on a layer's fixture: its data directory made on
// construction and removed on destruction, the messages it shows kept.
template <class Fixture>
class PackageInstallation : public Fixture {
 public:
  using Fixture::dir;
  using Fixture::rt;
  PackageInstallation() { Fixture::SetUp(); }
  ~PackageInstallation() override { Fixture::TearDown(); }
  void TestBody() override {}
  std::vector<std::string> shown() const { return this->errors; }
  void clearShown() { this->errors.clear(); }
  xb::Value eval(const std::string& e) { return rt.evalText(e); }
  // An import run by its routine, which returns true whether or not the
  // package ran to its end: whether it did (a batch run's level reads it).
  bool imports(const std::string& call) {
    const xb::Value r = eval(call);
    EXPECT_TRUE(r.isLogical() && r.asBool()) << call;
    return !shell::lastPackageFailed(rt);
  }
  // An open general command of the code, named after it.
  void command(const std::string& code, const std::string& text) {
    addGeneralCommands(rt, dir, {{code, text, "Pachet " + code}});
  }
};

// A sender and a receiver, both made anew by each SetUp.
template <class Installation>
class PackagePair : public ::testing::Test {
 protected:
  std::unique_ptr<Installation> from, to;
  void SetUp() override {
    TearDown();
    from = std::make_unique<Installation>();
    to = std::make_unique<Installation>();
  }
  void TearDown() override {
    to.reset();
    from.reset();
  }
  // Runs the export on the sender into PKG and gives the receiver a copy of its rows.
  void travelBy(const std::string& exportCall) {
    from->eval("PKG := {}");
    ASSERT_TRUE(from->eval(exportCall).asBool()) << testing::PrintToString(from->shown());
    to->rt.setVar("PKG", copyOfRows(from->rt.getVar("PKG")));
  }
};

}  // namespace testsupport
