// The script layer's screens on the virtual console: a data directory with
// the shell's, the scripts' and the templates' tables, errors collected
// instead of shown, rows added through the catalogue and read back.
#pragma once

#include "../support/add_rows.h"
#include "../support/collect_messages.h"
#include "../output/text_fixture.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/submemo.h"
#include "typescreens/screens.h"
#include "xbase/text.h"

namespace screenstest {

using xb::Value;

class TypeScreens : public texttest::TextScreen {
 protected:
  std::vector<std::string> errors, warnings;

  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    shell::declareShellTables(s);
    scripts::declareScriptTables(s);
    scripts::declareTemplateTables(s);
  }
  void SetUp() override {
    TextScreen::SetUp();
    typescreens::registerTypeScreens(rt);
    rt.declarePublic("Z_APPLNAME", Value::string("zDOLMA"));
    frame::logState(rt, Value::logical(true));
    testsupport::collectMessages(rt, errors, &warnings);
  }
  // Records through the catalogue's open, so that the indexes follow.
  using Row = testsupport::Row;
  void addRows(const std::string& alias, const std::vector<Row>& records) { testsupport::addRows(rt, alias, records); }
  // The live records of a table, the fields right-trimmed and joined by "|".
  std::vector<std::string> rows(const std::string& file, const std::vector<const char*>& fields) {
    std::vector<std::string> out;
    dbf::Table t(dir + file, dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      std::string r;
      for (auto* f : fields) {
        const size_t i = size_t(t.fieldIndex(f));
        const std::string v = t.getString(i);
        // numbers without their leading blanks
        r += (r.empty() ? "" : "|") +
             std::string(t.field(i).type == dbf::FieldType::Numeric ? xb::alltrim(v) : xb::rtrim(v));
      }
      out.push_back(r);
    }
    return out;
  }
  // What a pick list typed ahead for the calling field: "{537}" clears it, "{Enter}" confirms.
  std::string typedAhead() {
    std::string out;
    while (const int k = con().inkey()) {
      if (k == 537)
        out += "{537}";
      else if (k == con::key::Enter)
        out += "{Enter}";
      else if (k == 2)
        out += "{2}";
      else
        out += char(k);
    }
    return out;
  }
  // A snap of the screen as one text, a line each.
  std::string snapText(size_t i) {
    std::string s;
    for (auto& l : snaps.at(i)) s += l + "\n";
    return s;
  }
  std::string glass() {
    std::string g;
    for (int r = 0; r < 25; ++r) g += row(r) + "\n";
    return g;
  }
  // Runs the expression on the keys; every key must be read. A screen that
  // waits for more gets, long after, Esc keys that make it end and the test fail.
  static constexpr size_t kSpareKeys = 8;
  void run(const std::string& expr, const std::string& keys) {
    vt->type(keys);
    const size_t given = vt->pending();
    vt->type("{Wait 900}");
    for (size_t i = 0; i < kSpareKeys; ++i) vt->type("{Esc}");
    try {
      ev(expr);
    } catch (std::exception& x) {
      ADD_FAILURE() << x.what() << " after " << keys << "\n" << glass();
    }
    const size_t left = vt->pending();
    EXPECT_EQ(left, kSpareKeys) << (left > kSpareKeys ? "keys left unread: " : "the screen waited for more keys: ")
                                << keys << " (" << given << " keys)\n"
                                << glass();
    while (vt->pending() > 0) con().inkey(1000);
    xdb::workAreas(rt).closeAll();
  }
};

}  // namespace screenstest
