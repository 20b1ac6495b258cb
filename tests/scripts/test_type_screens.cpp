// The screen of document types driven on the virtual console.
#include "../output/text_fixture.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/submemo.h"
#include "scripts/screens/screens.h"
#include "xbase/text.h"

namespace {

using xb::Value;

class TypeScreens : public texttest::TextScreen {
 protected:
  std::vector<std::string> errors;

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
    frame::state(rt).messageStandIn = [this](int level, const std::string& text) {
      if (level != frame::kError) return false;
      errors.push_back(text);
      return true;
    };
  }
  // Records through the catalogue's open, so that the indexes follow: "FIELD=value" pairs.
  using Row = std::vector<std::pair<std::string, std::string>>;
  void addRows(const std::string& alias, const std::vector<Row>& records) {
    ASSERT_TRUE(ev("Z_USEALIAS('" + alias + "')").asBool());
    dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
    ASSERT_TRUE(t.lockTable());
    for (auto& r : records) {
      t.appendBlank();
      for (auto& [f, v] : r) {
        const int i = t.fieldIndex(f);
        ASSERT_GE(i, 0) << f;
        if (t.field(size_t(i)).type == dbf::FieldType::Memo)
          t.putMemo(size_t(i), v);
        else
          t.putString(size_t(i), v);
      }
    }
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  std::vector<std::string> rows(const std::string& file, const std::vector<const char*>& fields) {
    std::vector<std::string> out;
    dbf::Table t(dir + file, dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      std::string r;
      for (auto* f : fields) r += (r.empty() ? "" : "|") + std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(f)))));
      out.push_back(r);
    }
    return out;
  }
  void run(const std::string& expr, const std::string& keys) {
    vt->type(keys);
    try {
      ev(expr);
    } catch (std::exception& x) {
      std::string glass;
      for (int r = 0; r < 25; ++r) glass += row(r) + "\n";
      ADD_FAILURE() << x.what() << " after " << keys << "\n" << glass;
    }
    EXPECT_EQ(vt->pending(), 0u) << keys;
    xdb::workAreas(rt).closeAll();
  }
};

TEST_F(TypeScreens, DocumentTypeAdd) {
  addRows("tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "M"}}});
  // Bar: Vizual., Modif., Adaugare (Creare, Copiere), Export, Desch/inch, Stergere, Listare, Esc.
  run("OP_TDOC()",
      "{Right}{Right}{Enter}{Enter}MV{Enter}F{Enter}AFactura{Enter}{Enter}{Enter}{Enter}D{Enter}{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(rows("TDOC.DBF", {"NRJUR", "COD", "MODEL", "DENUM"}), std::vector<std::string>{"MV|F|A|Factura"});
}

}  // namespace
