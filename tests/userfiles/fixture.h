// A small installation with two user files: U3 (articles, with a memo
// and an index on its two code fields) and U5 (prices, keyed by the same
// two codes and a separator), their field rows, a formula, and the slot
// table as the main procedure leaves it after start-up.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "../output/text_fixture.h"
#include "../support/add_rows.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/records.h"
#include "frame/schema.h"
#include "partners/partners.h"
#include "userfiles/slots.h"
#include "userfiles/userfiles.h"
#include "xbase/text.h"

namespace userfilestest {

using xb::Value;

struct Field {
  std::string comp, tip;
  int lge = 0, lgz = 0;
  std::string fg = "", fval = "", fini = "";
  bool open = true;
};

inline const std::vector<Field>& u3Fields() {
  static const std::vector<Field> f = {{"U3A1", "C", 4},        {"U3A2", "C", 3}, {"U3A21", "T", 20, 0, "M"},
                                       {"U3N", "N", 8, 2, "X"}, {"U3D", "D", 10}, {"U3M", "M", 60, 5}};
  return f;
}
inline const std::vector<Field>& u5Fields() {
  static const std::vector<Field> f = {{"U5A1", "C", 4}, {"U5A2", "C", 3}, {"U5B", "T", 10}};
  return f;
}

class Installation : public texttest::TextScreen {
 protected:
  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    shell::declareShellTables(s);
    scripts::declareScriptTables(s);
    partners::declarePartnerTables(s);
    userfiles::declareUserFileTables(s);
    s.declare({.alias = "u3",
               .name = "U3",
               .path = "",
               .userName = "Articole",
               .open = "",
               .fields = structureOf(u3Fields()),
               .indexes = {{"U3A", "SU3A1+SU3A2"}},
               .recordName = "Articol"});
    s.declare({.alias = "u5",
               .name = "U5",
               .path = "",
               .userName = "Preturi",
               .open = "",
               .fields = structureOf(u5Fields()),
               .indexes = {{"U5A", "SU5A1+'/'+SU5A2"}},
               .recordName = "Pozitie"});
  }
  void SetUp() override {
    TextScreen::SetUp();
    partners::registerPartners(rt);
    userfiles::registerUserFiles(rt);
    writeFields(u3Fields());
    writeFields(u5Fields());
    startUp();
  }
  // The slot table of the main procedure, pruned and titled.
  void startUp() {
    Value slots = Value::newArray();
    for (const char* code : userfiles::kSlotCodes) {
      Value s = Value::newArray(5);
      auto& it = s.arrayPtr()->items;
      it[0] = Value::string(frame::slotOf(rt, xb::lower(code)) > 0 ? code : "  ");
      it[1] = Value::string("");
      it[2] = Value::string("");
      it[4] = Value::integer(0);
      slots.arrayPtr()->items.push_back(s);
    }
    rt.declarePublic("X_FISIERE", slots);
    ASSERT_TRUE(userfiles::salGetNameXFis(rt, Value()));
  }
  static dbf::Structure structureOf(const std::vector<Field>& fields) {
    dbf::Structure s;
    for (auto& f : fields) {
      const std::string n = "S" + f.comp;
      if (f.tip == "M")
        s.push_back(dbf::memoField(n));
      else if (f.tip == "N")
        s.push_back(dbf::numField(n, uint16_t(f.lge), uint8_t(f.lgz)));
      else if (f.tip == "D")
        s.push_back({n, dbf::FieldType::Date, 8, 0});
      else
        s.push_back(dbf::charField(n, uint16_t(f.lge)));
    }
    s.push_back(dbf::numField("NB_UPD", 3));
    return s;
  }
  dbf::Table& openTable(const std::string& alias) {
    EXPECT_TRUE(ev("Z_USEALIAS('" + alias + "')").asBool());
    return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
  }
  static void put(dbf::Table& t, const std::string& f, const std::string& v) {
    t.putString(size_t(t.fieldIndex(f)), v);
  }
  void writeFields(const std::vector<Field>& fields) {
    dbf::Table& t = openTable("cmps");
    EXPECT_TRUE(t.lockTable());
    for (auto& f : fields) {
      t.appendBlank();
      put(t, "COMP", f.comp);
      put(t, "DENUM", "Cimpul " + f.comp);
      put(t, "TIP", f.tip);
      t.putNumber(size_t(t.fieldIndex("LGE")), f.lge);
      t.putNumber(size_t(t.fieldIndex("LGZ")), f.lgz);
      put(t, "FG", f.fg);
      put(t, "FVAL", f.fval);
      put(t, "FINI", f.fini);
      t.putLogical(size_t(t.fieldIndex("DESCH")), f.open);
    }
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  // Rows appended through the catalogue's open, so that the indexes follow.
  void addRows(const std::string& alias, const std::vector<testsupport::Row>& rows) {
    testsupport::addRows(rt, alias, rows);
  }
  // Questions answered Abandon and messages collected, for routines that
  // would wait for a key.
  std::vector<std::string> messages;
  void noScreenWaits() {
    frame::state(rt).ui = std::make_unique<frame::PlainUi>(rt);
    frame::state(rt).messageStandIn = [this](int, const std::string& text) {
      messages.push_back(text);
      return true;
    };
  }
  int select(const std::string& code) { return userfiles::xSetFis(rt, userfiles::salFindex(rt, code)); }
  // Runs f in a child process; its exit status (or the signal that ended it, negated).
  static int inChild(const std::function<int()>& f) {
    pid_t pid = fork();
    if (pid == 0) {
      int rc = 1;
      try {
        rc = f();
      } catch (...) {}
      _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
  }
};

}  // namespace userfilestest
