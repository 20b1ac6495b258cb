// Packages between two installations, as the package tests build them: the
// general commands written into a data directory, the rows a package
// carries in PKG and puts back with PUT_ROW, an installation made of a
// layer's fixture, and the pair that sends and receives.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

// The files of a data directory whose names begin with one of the prefixes ("FAC" takes
// FAC.DBF, FACR.DBF and their indexes and memos): name, size and a hash of the bytes.
inline std::map<std::string, std::string> filesOf(const std::string& dir, const std::vector<std::string>& prefixes) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (std::none_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return name.rfind(p, 0) == 0; }))
      continue;
    std::ifstream f(e.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(f), {}};
    out[name] = std::to_string(bytes.size()) + "/" + std::to_string(std::hash<std::string>{}(bytes));
  }
  return out;
}

// Each numeric column of the first row of PKG, put in turn to each text that is no number: the
// import is a failure that names the column and the text, and the files of the tables are byte
// for byte as before. The rows as they stand then import.
template <class Installation>
void refusesEveryTextThatIsNoNumber(Installation& to, const std::vector<std::string>& columns,
                                    const std::vector<std::string>& numeric, const std::vector<std::string>& tables,
                                    const std::string& import) {
  const xb::Value rows = to.rt.getVar("PKG");
  const auto before = filesOf(to.dir, tables);
  for (const std::string& column : numeric) {
    const auto at = std::find(columns.begin(), columns.end(), column);
    ASSERT_NE(at, columns.end()) << column;
    for (const char* text : {"-", "nan", "inf", "0x10", "1e308", "5,09"}) {
      SCOPED_TRACE(column + " = " + text);
      to.clearShown();
      shell::clearPackageFailure(to.rt);
      to.rt.setVar("PKG", copyOfRows(rows));
      to.rt.getVar("PKG").arrayPtr()->items[0].arrayPtr()->items[size_t(at - columns.begin())] = xb::Value::string(text);
      to.eval(import);
      EXPECT_TRUE(shell::lastPackageFailed(to.rt));
      EXPECT_EQ(to.shown(), std::vector<std::string>{"Valoare numerica eronata in pachet: " + column + " = " + text + " !"});
      EXPECT_EQ(filesOf(to.dir, tables), before);
    }
  }
  to.clearShown();
  shell::clearPackageFailure(to.rt);
  to.rt.setVar("PKG", copyOfRows(rows));
  to.eval(import);
  EXPECT_FALSE(shell::lastPackageFailed(to.rt)) << testing::PrintToString(to.shown());
  EXPECT_NE(filesOf(to.dir, tables), before);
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
