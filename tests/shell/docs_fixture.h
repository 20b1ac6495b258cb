// The shell's screens on the virtual console over a data directory with the
// shell's and the scripts' tables, and small stand-ins of the document
// tables (receipts, invoices, payments, interval functions) the shared
// document routines read; error messages collected instead of waiting.
#pragma once

#include <string>
#include <vector>

#include "../support/add_rows.h"
#include "../support/collect_messages.h"
#include "../output/text_fixture.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/schema.h"
#include "frame/submemo.h"
#include "xbase/text.h"

namespace docstest {

using xb::Value;

class DocScreens : public texttest::TextScreen {
 protected:
  std::vector<std::string> errors;

  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    shell::declareShellTables(s);
    scripts::declareScriptTables(s);
    using namespace dbf;
    s.declare({"funi",
               "FUNI",
               "",
               "Functii pe intervale",
               "",
               {charField("COD", 12), numField("ARGI", 15, 2), numField("ARGS", 15, 2), numField("CFIX", 15, 2),
                numField("CPRO", 6, 2), numField("NB_UPD", 3)},
               {{"FUNI1", "COD+STR(ARGI,15,2)"}}});
    s.declare({"tran",
               "TRAN",
               "",
               "Receptii",
               "",
               {charField("NRTRAN", 6), dateField("DATAINT"), charField("TIPFURN", 1), charField("FURNIZOR", 7),
                charField("NRDOC", 20), dateField("DATADOC"), charField("STARE", 3), numField("NB_UPD", 3)},
               {{"TRAN1", "NRTRAN"}}});
    s.declare({"fac",
               "FAC",
               "",
               "Facturi",
               "",
               {charField("TIP", 5), charField("NRFAC", 6), dateField("DATAFAC"), charField("STARE", 3),
                numField("NB_UPD", 3)},
               {{"FAC1", "TIP+NRFAC"}}});
    s.declare({"inc",
               "INC",
               "",
               "Incasari si plati",
               "",
               {charField("NRFILA", 6), dateField("DATA"), charField("TIPIP", 1), charField("STARE", 3),
                numField("NB_UPD", 3)},
               {{"INC1", "NRFILA"}}});
  }
  void SetUp() override {
    TextScreen::SetUp();
    rt.declarePublic("Z_APPLNAME", Value::string("zDOLMA"));
    testsupport::collectMessages(rt, errors);
  }

  dbf::Table& openTable(const std::string& alias) {
    EXPECT_TRUE(ev("Z_USEALIAS('" + alias + "')").asBool());
    return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
  }
  // Records of any table (see testsupport::addRows).
  using Row = testsupport::Row;
  void addRows(const std::string& alias, const std::vector<Row>& records) { testsupport::addRows(rt, alias, records); }
  // A general command: code, script, open.
  void addCommand(const std::string& code, const std::string& script, const std::string& name = "Comanda") {
    ev("Z_USEALIAS('gcmd', NIL, 'SW'), DBAPPEND(), gcmd->COD := '" + code + "', gcmd->NUME := '" + name +
       "', gcmd->DESCH := .T., gcmd->CMD := '" + script + "', DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
  }
  // The keys waiting in the keyboard, as text (the clearing key as "^").
  std::string pendingKeys() {
    std::string out;
    for (;;) {
      const int k = int(ev("INKEY()").asInt());
      if (!k) return out;
      out += k == 537 ? '^' : k == 13 ? '|' : char(k);
    }
  }
  // The parameters of the state record.
  void setParams(const std::string& text) {
    dbf::Table& t = openTable("stat");
    EXPECT_TRUE(t.lockTable());
    if (t.lastRec() == 0) t.appendBlank();
    t.goTop();
    const size_t f = size_t(t.fieldIndex("DESCR"));
    std::string memo = t.getMemo(f);
    frame::putSubMemo(rt, memo, "S_PARAM", text);
    t.putMemo(f, memo);
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  // Runs f; the program's exit as "level:message", "" when it went on. The
  // exit's message waits for a key: Esc is typed for it.
  template <class F>
  std::string endOf(F&& f) {
    vt->type("{Esc}");
    try {
      f();
    } catch (xb::ProgramExit& x) {
      return std::to_string(x.level) + ":" + x.message;
    }
    return "";
  }
  std::string glass() {
    std::string g;
    for (int r = 0; r < 25; ++r) g += row(r) + "\n";
    return g;
  }
  // The row of a snapshot that holds the text, "" when none does.
  static std::string lineWith(const std::vector<std::string>& snap, const std::string& text) {
    for (auto& r : snap)
      if (r.find(text) != std::string::npos) return r;
    return "";
  }
};

}  // namespace docstest
