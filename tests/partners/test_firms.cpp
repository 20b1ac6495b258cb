// Firms and partner references: saves of one firm by two processes, the
// related locality, refused deletions, the next code, the fiscal code held
// by another firm and the partner look-up behind every document.
#include "dbf/table.h"
#include "fixture.h"
#include "frame/schema.h"
#include "frame/submemo.h"
#include "partners/firm.h"
#include "partners/partref.h"

namespace {

using xb::Value;

class Firms : public partnerstest::PartnerScreens {
 protected:
  void SetUp() override {
    PartnerScreens::SetUp();
    addPlaces();
    addRows("firm", {{{"COD", "0000123"}, {"INITIALE", "ALFA"}, {"COD1", "RO12345674"}, {"LOCALITATE", "Cluj-Napoca"}},
                     {{"COD", "0000124"}, {"INITIALE", "BETA"}, {"COD1", "0"}, {"LOCALITATE", "Cluj-Napoca"}},
                     {{"COD", "0000125"}, {"INITIALE", "GAMA"}, {"COD1", "0"}, {"LOCALITATE", "Cluj-Napoca"}},
                     {{"COD", "0000126"}, {"INITIALE", "DELTA"}, {"COD1", "0"}, {"LOCALITATE", "Cluj-Napoca"}},
                     {{"COD", "9999999"}, {"INITIALE", "DIVERSI"}, {"COD1", "0"}}});
  }
  void at(const std::string& code) {
    ev("Z_USEALIAS('firm')");
    ASSERT_TRUE(ev("DBSEEK('" + code + "')").asBool()) << code;
  }
  std::string firmRow(const std::string& code) {
    for (auto& r : rows("FIRM.DBF", {"COD", "INITIALE", "NB_UPD"}))
      if (r.rfind(code, 0) == 0) return r;
    return "";
  }
};

// A locality added with Alt A from the list of the firm's "Localitatea:"
// is the one chosen: the list closes and the field takes it, whatever row
// stood highlighted; the firm is saved with it.
TEST_F(Firms, ALocalityAddedFromTheListIsTypedIntoTheField) {
  at("0000123");
  run("OP_FIRM('E')",
      "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}Suceava{Enter}{F1}{Alt-A}"
      "Suceava{Enter}{Enter}{Enter}{Enter}{Enter}N{Enter}D{Enter}{Wait 1}{Ctrl-W}D{Enter}");
  xdb::workAreas(rt).closeAll();
  bool found = false;
  for (auto& r : rows("FIRM.DBF", {"COD", "LOCALITATE"})) found = found || r == "0000123|Suceava";
  EXPECT_TRUE(found) << testing::PrintToString(rows("FIRM.DBF", {"COD", "LOCALITATE"}));
}

TEST_F(Firms, TheSecondOfTwoSavesWritesNothingAndSaysSo) {
  struct Case {
    const char* name;
    int version;
    std::string otherFile;  // the table another process changes meanwhile, "" none
    std::string stored;
    std::vector<std::string> errors;
  } cases[] = {
      {"one save", 5, "", "0000123|NOUA|6", {}},
      {"the version wraps", 999, "", "0000123|NOUA|0", {}},
      {"the firm changed", 7, "FIRM.DBF", "0000123|ALTUL|8", {frame::kEditAbandoned}},
      {"its locality changed", 7, "LOC.DBF", "0000123|ALFA|7", {frame::kEditAbandoned}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    {
      dbf::Table& t = openTable("firm");
      ASSERT_TRUE(t.seek("0000123"));
      ASSERT_TRUE(t.lockRecord(t.recno()));
      put(t, "INITIALE", "ALFA");
      t.putNumber(size_t(t.fieldIndex("NB_UPD")), c.version);
      t.commit();
      t.unlockAll();
      xdb::workAreas(rt).closeAll();
    }
    onF11 = [&] {
      if (c.otherFile == "FIRM.DBF")
        otherProcess("FIRM.DBF", 1, [](dbf::Table& t) {
          t.putString(size_t(t.fieldIndex("INITIALE")), "ALTUL");
          t.putNumber(size_t(t.fieldIndex("NB_UPD")), 8);
        });
      else if (c.otherFile == "LOC.DBF")
        otherProcess("LOC.DBF", 1, [](dbf::Table& t) {
          t.putString(size_t(t.fieldIndex("CODPOSTAL")), "400002");
          t.putNumber(size_t(t.fieldIndex("NB_UPD")), 1);
        });
    };
    at("0000123");
    const size_t logged = log().size();
    run("OP_FIRM('E')", "{Ctrl-Y}Noua{F11}{Ctrl-W}D{Enter}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(firmRow("0000123"), c.stored);
    EXPECT_EQ(log().size() - logged, c.errors.empty() ? 1u : 0u);
  }
}

TEST_F(Firms, AFirmStillNamedIsNotDeleted) {
  addRows("tran", {{{"NR", "1"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000123"}}});
  addRows("per", {{{"MARCA", "P1"}, {"NUME", "Ion"}, {"CODFIRMA", "0000124"}}});
  addRows("inc", {{{"NR", "1"}, {"TIPPART", "F"}, {"PARTENER", "0000125"}}});
  struct Case {
    std::string code, error;
  } cases[] = {
      {"0000123", "Firma existenta in Receptii. STERGERE ABANDONATA !"},
      {"0000124", "Firma existenta in Persoane. STERGERE ABANDONATA !"},
      {"0000125", "Firma existenta in Incasari/Plati. STERGERE ABANDONATA !"},
  };
  for (auto& c : cases) {
    errors.clear();
    at(c.code);
    run("FIRM_DELETE()", "D{Enter}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.code;
  }
  EXPECT_EQ(rows("FIRM.DBF", {"COD"}).size(), 5u);
  errors.clear();
  at("0000126");
  run("FIRM_DELETE()", "D{Enter}");
  xdb::workAreas(rt).closeAll();
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(firmRow("0000126"), "");
}

TEST_F(Firms, TheNextCodeAndTheFiscalCodeOfAnotherFirm) {
  ev("Z_USEALIAS('firm')");
  // The code after the last one, passing over the nines kept apart.
  EXPECT_EQ(partners::nextCode(rt, partners::firmEntity(rt), "COD"), "0000127");
  struct Case {
    std::string code;
    uint32_t except;
    std::string holder;
  } cases[] = {
      {"RO12345674", 0, "0000123"},
      {"12345674", 0, "0000123"},  // with or without the prefix
      {"RO12345674", 1, ""},       // the firm being edited
      {"0", 0, ""},
      {"", 0, ""},
      {"RO999", 0, ""},
  };
  for (auto& c : cases)
    EXPECT_EQ(std::string(xb::alltrim(partners::fiscalCodeHolder(rt, c.code, c.except))), c.holder) << c.code;
  xdb::workAreas(rt).closeAll();
}

TEST_F(Firms, PartnerReferencesFindTheirPartner) {
  addRows("per", {{{"MARCA", "12345"}, {"NUME", "Ion Pop"}, {"LOCALITATE", "Cluj-Napoca"}}});
  addRows("gest", {{{"COD", "D1"}, {"DENUM", "DEPOZIT CENTRAL"}}});
  struct Case {
    std::string ref;
    bool found;
    std::string name, kind;
  } cases[] = {
      {"F-0000123", true, "ALFA", "F  "},       {"F0000123", true, "ALFA", "F  "},
      {"P-12345", true, "Ion Pop", "P  "},      {"P-12345AB", false, "", "   "},  // a person's code has 5 characters
      {"G-D1", true, "DEPOZIT CENTRAL", "G  "}, {"S-D1", false, "", "   "},
      {"X-0000123", false, "", "   "},          {"F-0000999", false, "", "   "},
  };
  for (auto& c : cases) {
    partners::PartnerData d;
    EXPECT_EQ(partners::vfPart(rt, c.ref, &d), c.found) << c.ref;
    EXPECT_EQ(std::string(xb::rtrim(d.name)), c.name) << c.ref;
    EXPECT_EQ(d.name.size(), 30u) << c.ref;
    EXPECT_EQ(d.kind, c.kind) << c.ref;
    if (!c.found) {
      EXPECT_EQ(d.version, 0);
      EXPECT_EQ(d.locality, std::string(20, ' '));
    }
  }
  // Through the name scripts call, with the county asked by its width.
  EXPECT_TRUE(ev("(n := '', v := 0, k := SPACE(11), p := '', l := '', a1 := '', a2 := '', j := '  ', "
                 "VF_PART('F-0000123', @n, @v, @k, @p, @l, @a1, @a2, @j)) .AND. TRIM(l) == 'Cluj-Napoca' .AND. "
                 "LEN(k) == 11 .AND. p == SPACE(7) .AND. n == PADR('ALFA', 30) .AND. j == '  '")
                  .asBool());
  EXPECT_EQ(ev("PICT_PART('P')").asString(), "!XX!X");
  EXPECT_TRUE(ev("(c := '12345AB', PICT_PART('G', @c), c == '1234   ')").asBool());
}

}  // namespace

// Where the installation checks firms, F3 in the forms hands the form's
// code and fiscal code to its command (no code while adding); the pick
// list shows the optional columns its parameter names.
TEST_F(Firms, TheFormsCheckTheirFirmAndThePickListShowsTheColumnsAsked) {
  for (const char* v : {"ZCIF_COD", "ZCIF_CIF", "ZCIF_DATA", "T_ZCIF"}) rt.declarePublic(v, Value::string(""));
  {
    dbf::Table& t = openTable("gcmd");
    ASSERT_TRUE(t.lockTable());
    t.appendBlank();
    put(t, "COD", "ZCIF");
    t.putLogical(size_t(t.fieldIndex("DESCH")), true);
    t.putMemo(size_t(t.fieldIndex("CMD")), "T_ZCIF := TRIM(ZCIF_COD) + '/' + TRIM(ZCIF_CIF)\r\n");
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  struct Case {
    const char* op;
    std::string seen;
  } cases[] = {{"E", "0000123/RO12345674"}, {"A", "/"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.op);
    rt.setVar("T_ZCIF", Value::string("none"));
    at("0000123");
    run(std::string("OP_FIRM('") + c.op + "')", "{F3}{Esc}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(rt.getVarOr("T_ZCIF").asString(), c.seen);
    EXPECT_EQ(xb::alltrim(rt.getVarOr("ZCIF_CIF").asString()), "") << "reset after the check";
  }

  // The fiscal code and the locality unless the parameter leaves them out.
  struct Columns {
    std::string param;
    bool fiscal, locality;
  } lists[] = {{"", true, true}, {"HLP_COL = {\"Localitate\"}\r\n", false, true}};
  snapOnF12();
  for (auto& l : lists) {
    SCOPED_TRACE(l.param);
    {
      dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{false, false});
      t.goTop();
      std::string memo;
      frame::putSubMemo(rt, memo, "S_PARAM", "[FIRME]\r\n" + l.param);
      t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
    }
    snaps.clear();
    run("HLP_FIRM(5, 0, 20, .T.)", "{F12}{Esc}");
    ASSERT_EQ(snaps.size(), 1u);
    std::string g;
    for (auto& r : snaps[0]) g += r + "\n";
    EXPECT_EQ(g.find("Cod fiscal") != std::string::npos, l.fiscal) << g;
    EXPECT_EQ(g.find("Localitate") != std::string::npos, l.locality) << g;
  }
}

// The pick list opens on the name column; Ins there, with no filter, takes
// it out of the name order: a filter then finds the text anywhere in the name.
TEST_F(Firms, InsOnTheNameColumnSwitchesToContains) {
  snapOnF12();
  struct Case {
    const char* keys;
    bool found;
  } cases[] = {{"ET{Wait 1}{F12}{Esc}", false}, {"{Ins}ET{Wait 1}{F12}{Esc}", true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    snaps.clear();
    run("HLP_FIRM(5, 0, 20, .T.)", c.keys);
    ASSERT_EQ(snaps.size(), 1u);
    std::string g;
    for (auto& r : snaps[0]) g += r + "\n";
    EXPECT_EQ(g.find("BETA") != std::string::npos, c.found) << g;
    EXPECT_EQ(g.find("GAMA"), std::string::npos) << g;
  }
}

namespace {

using xb::Value;

// An installation linked to a chart of accounts: F1 on a firm's accounts
// lists the chart, and the browse leaves no firm check behind its commands.
class FirmsWithChart : public partnerstest::PartnerScreens {
 protected:
  void declare(frame::Schema& s) override {
    PartnerScreens::declare(s);
    s.declare({"cont",
               "CONT",
               "",
               "Plan de conturi",
               "",
               {dbf::charField("CONT", 11), dbf::numField("NB_UPD", 3)},
               {{"CONT1", "CONT"}}});
  }
  void SetUp() override {
    PartnerScreens::SetUp();
    addPlaces();
    addRows("firm", {{{"COD", "0000123"}, {"INITIALE", "ALFA"}, {"COD1", "0"}, {"LOCALITATE", "Cluj-Napoca"}}});
    rt.declarePublic("T_CHART", Value::string(""));
    rt.registerFunction("HLP_CONT", [](xb::Runtime& rt, xb::Args& a) {
      rt.setVar("T_CHART", Value::string(rt.getVar("T_CHART").asString() + (a.logical(3) ? "T" : "F")));
      return Value::logical(false);
    });
  }
};

TEST_F(FirmsWithChart, F1OnAnAccountListsTheChart) {
  ev("Z_USEALIAS('firm')");
  // Short name, kind, long name, fiscal code, trade register: the receivable, then the payable account.
  run("OP_FIRM('E')", "{Enter}{Enter}{Enter}{Enter}{Enter}{F1}{Enter}{F1}{Esc}");
  EXPECT_EQ(rt.getVar("T_CHART").asString(), "TT");
}

TEST_F(FirmsWithChart, TheBrowseResetsTheFirmCheckAfterEachCommand) {
  for (const char* v : {"ZCIF_COD", "ZCIF_CIF", "ZCIF_DATA"}) rt.declarePublic(v, Value::string("X"));
  ev("Z_USEALIAS('firm')");
  // The view of the firm, then leave.
  run("OP_FIRM()", "{Enter}{Enter}{Esc}{Esc}");
  for (const char* v : {"ZCIF_COD", "ZCIF_CIF", "ZCIF_DATA"}) EXPECT_EQ(rt.getVar(v).asString(), "") << v;
}

}  // namespace

namespace {

// "Modificare Observatii": the firm's notes are edited in their memo window
// and saved with the firm.
TEST_F(Firms, TheNotesAreEditedInTheirWindowAndSaved) {
  ev("Z_USEALIAS('firm')");
  run("OP_FIRM()", "{Right}{Right}{Enter}{Down}{Enter}{Wait 1}Client vechi{Ctrl-W}D{Enter}{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "FIRM.DBF", dbf::OpenOptions{true, true});
  t.goTop();
  EXPECT_EQ(std::string(xb::rtrim(t.getMemo(size_t(t.fieldIndex("OBS"))))), "Client vechi");
}

// The firm window opened first in a session, before anything opened the
// table, offers the bank accounts the table has among its views and edits.
TEST_F(Firms, TheFirstWindowOfTheSessionOffersTheBankAccounts) {
  snapOnF12();
  run("OP_FIRM()", "{Right}{Enter}{F12}{Esc}{Right}{Enter}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  for (auto& snap : snaps) {
    bool banks = false;
    for (auto& l : snap) banks = banks || l.find("Conturi la banci") != std::string::npos;
    EXPECT_TRUE(banks) << testing::PrintToString(snap);
  }
}

}  // namespace
