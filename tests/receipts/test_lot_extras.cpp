// The installation's own fields of a lot (after NB_UPD) in the lot form:
// shown with the template flag "p", read with the lot and kept when saved.
#include "lots_fixture.h"
#include "frame/schema.h"

namespace receiptstest {

class LotExtras : public Lots {
 protected:
  void declare(frame::Schema& s) override {
    Lots::declare(s);
    frame::TableDecl t = *s.find("lotm");
    t.fields.push_back(dbf::charField("LOTFAB", 8));
    s.declare(t);
  }
  void SetUp() override {
    Lots::SetUp();
    snapOnF12();
  }
  // Each case starts from no receipt, no lot and no type.
  void emptyReceipts() {
    xdb::workAreas(rt).closeAll();
    ev("Z_USEALIAS({'tran', 'lotm', 'tdoc'}, NIL, 'E')");
    for (const char* a : {"FIL_TRAN", "FIL_LOTM", "FIL_TDOC"}) {
      ev(std::string("DBSELECTAREA(") + a + ")");
      ev("__DBZAP()");
    }
    xdb::workAreas(rt).closeAll();
  }
};

TEST_F(LotExtras, TheLotFormShowsTheInstallationsFieldsWithTheFlag) {
  for (const char* flags : {"C", "Cp"}) {
    SCOPED_TRACE(flags);
    emptyReceipts();
    receiptType(flags, {});
    receipt("260001", {{"A1", 5, 10}});
    ev("Z_USEALIAS('lotm', NIL, 'E')");
    ev("FIELDPUT(FIELDPOS('LOTFAB'), 'L2026-07')");
    xdb::workAreas(rt).closeAll();
    snaps.clear();
    openReceipt("260001");
    ev("DBSELECTAREA(FIL_LOTM)");
    ev("DBSEEK('260001')");
    rt.setVar("X_OPER", Value::string("V"));
    run("LOTM_VIEW()", "{F12}{Esc}");
    ASSERT_EQ(snaps.size(), 1u) << testing::PrintToString(errors);
    EXPECT_EQ(snap(0).find("L2026-07") != std::string::npos, std::string(flags) == "Cp") << snap(0);
  }
}

}  // namespace receiptstest

namespace receiptstest {

// The lot form's expenses row goes with the template's "H" (an expenses
// part on the receipt), its centre with "2" (centres on the lines).
TEST_F(LotExtras, TheExpensesAndTheCentreRowsGoWithTheirLetters) {
  struct Case {
    const char* flags;
    bool expenses, centre;
  } cases[] = {{"C", false, false}, {"CH", true, false}, {"C2", false, true}, {"I", false, false},
               {"IH2", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    emptyReceipts();
    receiptType(c.flags, {});
    receipt("260001", {{"A1", 5, 10}});
    snaps.clear();
    openReceipt("260001");
    ev("DBSELECTAREA(FIL_LOTM)");
    ev("DBSEEK('260001')");
    rt.setVar("X_OPER", Value::string("V"));
    run("LOTM_VIEW()", "{F12}{Esc}");
    ASSERT_EQ(snaps.size(), 1u) << testing::PrintToString(errors);
    EXPECT_EQ(snap(0).find("Cheltuieli") != std::string::npos, c.expenses) << snap(0);
    EXPECT_EQ(snap(0).find("Centru lot:") != std::string::npos, c.centre) << snap(0);
  }
}

}  // namespace receiptstest
