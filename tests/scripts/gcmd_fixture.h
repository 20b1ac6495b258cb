// The general-command editor on the virtual console over a data directory
// with the shell's and the script layer's tables: commands written in, the
// table and the operation log read back, the window run on keys.
#pragma once

#include <sstream>

#include "../support/collect_messages.h"
#include "../output/text_fixture.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "gcmdedit/gcmdedit.h"
#include "xbase/text.h"
#include "support/print_setup.h"

namespace gcmdtest {

using xb::Value;

struct Cmd {
  std::string code, name, apps;
  bool open;
  std::string text;
};

class GcmdScreens : public texttest::TextScreen {
 protected:
  std::vector<std::string> errors;

  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    shell::declareShellTables(s);
    scripts::declareScriptTables(s);
  }
  void SetUp() override {
    TextScreen::SetUp();
    gcmdedit::registerGcmdEditor(rt);
    frame::logState(rt, Value::logical(true));
    testsupport::collectMessages(rt, errors);
    // A screen that wants more keys than a test gives fails instead of polling for ever.
    vt->set_idle_limit(3600);
  }
  void add(const std::vector<Cmd>& cmds) {
    EXPECT_TRUE(ev("Z_USEALIAS('gcmd')").asBool());
    dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, "gcmd"))->table;
    EXPECT_TRUE(t.lockTable());
    for (auto& c : cmds) {
      t.appendBlank();
      t.putString(size_t(t.fieldIndex("COD")), c.code);
      t.putString(size_t(t.fieldIndex("NUME")), c.name);
      t.putString(size_t(t.fieldIndex("APLIC")), c.apps);
      t.putLogical(size_t(t.fieldIndex("DESCH")), c.open);
      t.putMemo(size_t(t.fieldIndex("CMD")), c.text);
      t.putNumber(size_t(t.fieldIndex("NB_UPD")), 0);
    }
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
    ev("Z_USEALIAS('gcmd', NIL, 'E'), DBREINDEX(), DBCLOSEAREA()");
  }
  // "COD|NUME|APLIC|DESCH|NB_UPD|CMD" of every live record.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    dbf::Table t(dir + "GCMD.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      auto f = [&](const char* n) { return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(n))))); };
      out.push_back(f("COD") + "|" + f("NUME") + "|" + f("APLIC") + "|" +
                    (t.getLogical(size_t(t.fieldIndex("DESCH"))) ? "D" : "N") + "|" +
                    std::to_string(int(t.getNumber(size_t(t.fieldIndex("NB_UPD"))))) + "|" +
                    t.getMemo(size_t(t.fieldIndex("CMD"))));
    }
    return out;
  }
  // OP_GCMD in a mode (none: the browse) on the keys.
  // The keys arrive a second later: the browse's scan, which a key waiting
  // cuts short, shows its rows first.
  void open(const std::string& keys, const std::string& mode = "") {
    vt->wait(1);
    vt->type(keys);
    try {
      ev("OP_GCMD(" + (mode.empty() ? std::string() : "'" + mode + "'") + ")");
    } catch (std::exception& x) {
      std::string glass;
      for (int r = 0; r < 25; ++r) glass += row(r) + "\n";
      ADD_FAILURE() << x.what() << " after " << keys << "\n" << glass;
    }
    EXPECT_EQ(vt->pending(), 0u) << keys;
  }
  // The buffer variables of one operation, for the routines that read them.
  void buffer(const std::string& code, const std::string& apps, const std::string& open) {
    for (auto [n, v] : {std::pair{"GCMD_COD", code},
                        {"GCMD_NUME", std::string(30, ' ')},
                        {"GCMD_APLIC", apps},
                        {"GCMD_EXPL1", std::string(50, ' ')},
                        {"GCMD_EXPL2", std::string(50, ' ')},
                        {"GCMD_EXPL3", std::string(50, ' ')},
                        {"GCMD_EXPL4", std::string(50, ' ')},
                        {"GCMD_DESCH", open},
                        {"GCMD_CMD", std::string()}})
      rt.declarePublic(n, Value::string(v));
  }
  // A printer and its paper, for the print dialog.
  void printerAndPaper() {
    ev(testsupport::printerAndPaper("A4", 136));
  }
};

}  // namespace gcmdtest
