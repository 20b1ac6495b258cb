// The installation of the user-file tests with what the operations need:
// the application's row (access rights), some articles, and writers of
// field conditions, calculation formulas and definitions.
#pragma once

#include "fixture.h"
#include "frame/oplog.h"
#include "userfiles/descriptors.h"
#include "userfiles/salbuf.h"

namespace userfilestest {

class Operations : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    addRows("apl", {{{"CODE", "M"}}});
    addRows("u3", {{{"SU3A1", "CCCC"}, {"SU3A2", "003"}, {"SU3A21", "trei"}, {"SU3N", "3"}},
                   {{"SU3A1", "AAAA"}, {"SU3A2", "001"}, {"SU3A21", "unu"}, {"SU3N", "1"}},
                   {{"SU3A1", "BBBB"}, {"SU3A2", "002"}, {"SU3A21", "doi"}, {"SU3N", "2"}},
                   {{"SU3A1", "BBBB"}, {"SU3A2", "004"}, {"SU3A21", "patru"}, {"SU3N", "4"}}});
    xdb::workAreas(rt).closeAll();
    frame::logState(rt, Value::logical(true));
  }
  // Sets a field row's column (COND, FINI, FVAL, FG...).
  void setField(const std::string& comp, const std::string& column, const std::string& value) {
    dbf::Table& t = openTable("cmps");
    ASSERT_TRUE(t.lockTable());
    t.setOrder(1);
    ASSERT_TRUE(t.seek(frame::padded(comp, 6))) << comp;
    put(t, column, value);
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
    userfiles::forgetDescriptors(rt, 0);
  }
  // A field row more (not in the table: descriptors and buffer only).
  void addField(const std::string& comp, const std::string& tip, int lge) {
    dbf::Table& t = openTable("cmps");
    ASSERT_TRUE(t.lockTable());
    t.appendBlank();
    put(t, "COMP", comp);
    put(t, "TIP", tip);
    t.putNumber(size_t(t.fieldIndex("LGE")), lge);
    t.putLogical(size_t(t.fieldIndex("DESCH")), true);
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
    userfiles::forgetDescriptors(rt, 0);
  }
  // The calculation formulas of a field: {condition value, formula}.
  void setFormulas(const std::string& comp, const std::vector<std::pair<std::string, std::string>>& formulas) {
    dbf::Table& t = openTable("cmpf");
    ASSERT_TRUE(t.lockTable());
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip(1))
      if (xb::alltrim(t.getString(size_t(t.fieldIndex("COMP")))) == comp) t.deleteRecord();
    for (auto& [when, f] : formulas) {
      t.appendBlank();
      put(t, "COMP", comp);
      put(t, "TIPF", when);
      put(t, "FCALC", f);
    }
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
    userfiles::forgetDescriptors(rt, 0);
  }
  // A definition row of tfl.
  void define(const std::string& ord, const std::string& nr, const std::string& name,
              const std::vector<std::pair<std::string, std::string>>& fields) {
    dbf::Table& t = openTable("tfl");
    ASSERT_TRUE(t.lockTable());
    t.appendBlank();
    put(t, "FIS", "U3");
    put(t, "ORD", ord);
    put(t, "NR", nr);
    put(t, "DENUM", name);
    for (auto& [f, v] : fields) {
      if (f == "NFLUT")
        t.putNumber(size_t(t.fieldIndex(f)), std::atof(v.c_str()));
      else
        put(t, f, v);
    }
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  // The records of U3 in their physical order: "A1/A2=N" each.
  std::string records() {
    dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
    std::string out;
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      auto f = [&](const char* n) { return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(n))))); };
      out += f("SU3A1") + "/" + f("SU3A2") + "=" + std::to_string(int(t.getNumber(size_t(t.fieldIndex("SU3N"))))) +
             " ";
    }
    return out;
  }
  // Opens U3 (and selects its slot) with the cursor on the record of key.
  dbf::Table& onRecord(const std::string& key) {
    dbf::Table& t = openTable("u3");
    select("U3");
    t.setOrder(1);
    EXPECT_TRUE(t.seek(key)) << key;
    return t;
  }
};

}  // namespace userfilestest
