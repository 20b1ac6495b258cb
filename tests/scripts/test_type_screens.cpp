// The screen of document types driven on the virtual console.
#include <fstream>

#include "frame/records.h"
#include "output/output.h"
#include "partners/codes.h"
#include "partners/dict.h"
#include "partners/partners.h"
#include "services/common.h"
#include "screens_fixture.h"
#include "support/print_setup.h"

namespace {

using xb::Value;

using screenstest::TypeScreens;

TEST_F(TypeScreens, DocumentTypeAdd) {
  addRows("tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "M"}}});
  // Bar: Vizual., Modif., Adaugare (Creare, Copiere), Export, Import, Desch/inch, Stergere, Listare, Esc.
  run("OP_TDOC()",
      "{Right}{Right}{Enter}{Enter}MV{Enter}F{Enter}AFactura{Enter}{Enter}{Enter}{Enter}D{Enter}{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(rows("TDOC.DBF", {"NRJUR", "COD", "MODEL", "DENUM"}), std::vector<std::string>{"MV|F|A|Factura"});
}

}  // namespace

namespace {

// The journal tree the screens below work on.
class JournalScreens : public TypeScreens {
 protected:
  void SetUp() override {
    TypeScreens::SetUp();
    addRows("tjur", {{{"NRJUR", "M"}, {"DENUM", "Radacina"}, {"APLIC", "MC"}},
                     {{"NRJUR", "MI"}, {"DENUM", "Incasari"}, {"APLIC", "M"}},
                     {{"NRJUR", "MIB"}, {"DENUM", "Banca"}, {"APLIC", "M"}, {"CONTBANCA", "RO49AAAA1B31007593840000"}},
                     {{"NRJUR", "MR"}, {"DENUM", "Receptii"}, {"APLIC", "M"}, {"MONEDA", "EUR"}},
                     {{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "CM"}},
                     {{"NRJUR", "MVF"}, {"DENUM", "Facturi"}, {"APLIC", "M"}},
                     {{"NRJUR", "MVZ"}, {"DENUM", "Rezervat"}, {"APLIC", "M"}, {"REZ", "D"}}});
    addRows("tdoc", {{{"NRJUR", "MVF"}, {"COD", "F"}, {"MODEL", "A"}, {"DENUM", "Factura"}}});
  }
  std::vector<std::string> journals() { return rows("TJUR.DBF", {"NRJUR", "APLIC", "MONEDA"}); }
  // Opens the journals on the record of the code, for OP_TJUR's browse to start there.
  void at(const std::string& code) {
    ASSERT_TRUE(ev("Z_USEALIAS('tjur')").asBool());
    ASSERT_TRUE(ev("DBSEEK('" + code + "')").asBool()) << code;
  }
};

TEST_F(JournalScreens, AddingFollowsTheTree) {
  struct Case {
    const char* keys;   // after "Adaugare"
    const char* error;  // "" when added
    const char* added;  // the row added
  } cases[] = {
      // a leaf takes a currency; both applications marked
      {"MVX{Enter}Jurnal nou{Enter}EUR{Enter}D{Enter}D{Enter}", "", "MVX|MC|EUR"},
      // under a journal with a currency: refused when saved
      {"MR1{Enter}Sub{Enter}{Enter}{Enter}{Enter}D{Enter}", "Tip jurnal parinte cu cont /moneda. ADAUGARE ABANDONATA !",
       ""},
      // under a journal with a bank account, or taken: refused at the code
      {"MIB1{Enter}{Esc}", "Tip jurnal parinte cu contul bancar completat!", ""},
      {"MVF{Enter}{Esc}", "Jurnal EXISTENT !", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    errors.clear();
    const auto before = journals();
    run("OP_TJUR()", std::string("{Right}{Right}{Enter}") + c.keys + "{Esc}");
    std::vector<std::string> after = journals(), added;
    for (auto& r : after)
      if (std::find(before.begin(), before.end(), r) == before.end()) added.push_back(r);
    EXPECT_EQ(errors.empty() ? "" : errors.back(), c.error);
    EXPECT_EQ(added, *c.added ? std::vector<std::string>{c.added} : std::vector<std::string>{});
  }
}

// A bank account that is not an account number is warned of and kept.
TEST_F(JournalScreens, ABankAccountThatFailsItsCheckIsWarnedOfAndStored) {
  partners::registerCodes(rt);
  addRows("tjur", {{{"NRJUR", "MIBX"}, {"DENUM", "Banci"}, {"APLIC", "M"}}});
  run("OP_TJUR()", "{Right}{Right}{Enter}MIBX1{Enter}Banca noua{Enter}RO12ABCD{Enter}{Enter}D{Enter}D{Enter}{Esc}");
  EXPECT_EQ(warnings, std::vector<std::string>{"Lungime  8#24 !"});
  const auto banks = rows("TJUR.DBF", {"NRJUR", "CONTBANCA", "DENUM"});
  EXPECT_NE(std::find(banks.begin(), banks.end(), "MIBX1|RO12ABCD|Banca noua"), banks.end())
      << testing::PrintToString(banks);
}

// The listing's headings stand apart, each over its own column.
TEST_F(JournalScreens, TheListingsHeadingsStandApart) {
  ev(testsupport::printerAndPaper("A4", 160));
  std::string listed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { listed = texttest::readFile(v.file); };
  run("OP_TJUR()", "{Wait 1}{Right}{Right}{Right}{Right}{Enter}{End}{Down}{Down}{Enter}{Enter}{Wait 500}{Esc}");
  EXPECT_NE(listed.find("Cont        Moneda Aplicatii  Rezervat"), std::string::npos) << listed;
  EXPECT_NE(listed.find("MR    Receptii" + std::string(65, ' ') + "EUR    M          NU"), std::string::npos) << listed;
}

// Rows of the browse, in code order: M, MI, MIB, MR, MV, MVF, MVZ.
std::string down(int n) {
  std::string k;
  for (int i = 0; i < n; ++i) k += "{Down}";
  return k;
}

// The form "TIP JURNAL" of one operation: its rows in order, the window's
// frame closing under the last.
class JournalForm : public JournalScreens {
 protected:
  std::vector<std::string> formRows(const std::string& keys) {
    snaps.clear();
    run("OP_TJUR()", keys);
    std::vector<std::string> out;
    if (snaps.size() != 1) return out;
    bool in = false;
    for (const std::string& l : snaps[0]) {
      if (l.find("TIP JURNAL") != std::string::npos) in = true;
      if (!in) continue;
      // the form's own left side, over the browse behind it
      const size_t colon = l.find(':'), bar = colon == std::string::npos ? colon : l.rfind('\xb3', colon);
      if (l.find('\xc0') != std::string::npos) {
        out.push_back("--");
        break;
      }
      if (bar != std::string::npos && colon != std::string::npos)
        out.push_back(std::string(xb::alltrim(l.substr(bar + 1, colon - bar - 1))));
    }
    return out;
  }
  void SetUp() override {
    JournalScreens::SetUp();
    snapOnF12();
  }
};

TEST_F(JournalForm, RowsForTheFieldsThatApply) {
  using Rows = std::vector<std::string>;
  struct Case {
    const char* keys;
    Rows rows;
  } cases[] = {
      // a leaf of the bank journals: its bank account and currency
      {"{Down}{Down}{Enter}{Wait 1}{F12}{Esc}{Esc}",
       {"Cod jurnal", "Denumire", "Cont banca", "Moneda", "Tip zDOLMA", "Tip contabil", "Alte apl.", "Rezervat", "--"}},
      // a journal with others below it that the accounting keeps too: its source instead
      {"{Down}{Down}{Down}{Down}{Enter}{Wait 1}{F12}{Esc}{Esc}",
       {"Cod jurnal", "Denumire", "Tip zDOLMA", "Tip contabil", "Alte apl.", "Sursa", "Aplicatia", "Rezervat", "--"}},
      // a new journal may be a bank journal's leaf
      {"{Right}{Right}{Enter}{Wait 1}{F12}{Esc}{Esc}",
       {"Cod jurnal", "Denumire", "Cont banca", "Moneda", "Tip zDOLMA", "Tip contabil", "Alte apl.", "Rezervat", "--"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(formRows(c.keys), c.rows);
  }
}

// The account of a journal is asked for only where the revaluation of both
// ledgers goes by the journals' accounts.
TEST_F(JournalForm, TheAccountWithRevaluationByAccount) {
  {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{false, false});
    if (t.lastRec() == 0) t.appendBlank();
    t.goTop();
    std::string memo;
    frame::putSubMemo(rt, memo, "S_PARAM",
                      "[FISE_CLIENTI]\r\nREEV_TIP = '2'\r\n[FISE_FURNIZORI]\r\nREEV_TIP = '2'\r\n");
    t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
  }
  const auto rows = formRows("{Right}{Right}{Enter}{Wait 1}{F12}{Esc}{Esc}");
  EXPECT_EQ(rows, (std::vector<std::string>{"Cod jurnal", "Denumire", "Cont banca", "Cont", "Moneda", "Tip zDOLMA",
                                            "Tip contabil", "Alte apl.", "Rezervat", "--"}));
}

TEST_F(JournalScreens, EditingTheMarksRewritesTheApplications) {
  // MV is used by both; unmarked for the accounting, "C" goes wherever it stood
  run("OP_TJUR()", down(4) + "{Right}{Enter}{Enter}{Enter}N{Enter}D{Enter}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(journals()[4], "MV|M|");
}

TEST_F(JournalScreens, DeletingIsRefusedWhileTheTreeUsesTheJournal) {
  struct Case {
    int row;
    const char* keys;
    const char* error;
  } cases[] = {
      {4, "D{Enter}", "Tip jurnal existent in Tipuri de documente STERGERE ABANDONATA !"},  // a type of MVF
      {6, "", "Tip jurnalul este rezervat. STERGERE ABANDONATA !"},
      {3, "N{Enter}", ""},
      {3, "D{Enter}", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.row);
    errors.clear();
    const size_t before = journals().size();
    run("OP_TJUR()", down(c.row) + "{Right}{Right}{Right}{Enter}" + c.keys + "{Esc}");
    EXPECT_EQ(errors.empty() ? "" : errors.back(), c.error);
    EXPECT_EQ(journals().size(), before - (std::string(c.keys) == "D{Enter}" && !*c.error ? 1 : 0));
  }
  EXPECT_EQ(journals()[3], "MV|CM|");
}

// A journal whose output documents still stand is kept.
class JournalsWithDocuments : public JournalScreens {
 protected:
  void declare(frame::Schema& s) override {
    JournalScreens::declare(s);
    s.declare({"fac", "FAC", "", "Facturi/Iesiri", "",
               {dbf::charField("NRJUR", 5), dbf::charField("TIP", 5), dbf::numField("NB_UPD", 3)}, {}});
  }
};

TEST_F(JournalsWithDocuments, DeletingIsRefusedWhileOutputDocumentsUseTheJournal) {
  addRows("fac", {{{"NRJUR", "MR"}, {"TIP", "AVZ"}}});
  const size_t before = journals().size();
  run("OP_TJUR()", down(3) + "{Right}{Right}{Right}{Enter}D{Enter}{Esc}");
  EXPECT_EQ(errors.empty() ? "" : errors.back(), "Jurnal existent in Facturi/Iesiri STERGERE ABANDONATA !");
  EXPECT_EQ(journals().size(), before);
}

TEST_F(JournalScreens, PickListsTypeTheChoice) {
  struct Case {
    const char* expr;
    const char* keys;
    const char* shown;  // the codes the list shows, in order
    const char* typed;
  } cases[] = {
      {"HLP_TJUR(,,,.F.)", "{Down}{Enter}", "M,MI,MIB,MR,MV,MVF,MVZ", "{537}MI"},
      // a filter keeps the journals it answers "D" for
      {"HLP_TJUR(,,,.F., {|| IF(LEN(TRIM(NRJUR)) == 3, 'D', 'N')})", "{Enter}", "MIB,MVF,MVZ", "{537}MIB"},
      // only the leaves that begin with the start code
      {"HLP_TJURSEL(,,,'MV', '')", "{Down}{Enter}", "MVF,MVZ", ""},
      {"HLP_TJURSEL(,,,'MV', '')", "{Esc}", "MVF,MVZ", ""},
  };
  snapOnF12();
  for (auto& c : cases) {
    SCOPED_TRACE(c.expr);
    snaps.clear();
    ASSERT_TRUE(ev("Z_USEALIAS('tjur')").asBool());
    vt->type(std::string("{Wait 1}{F12}") + c.keys);
    const Value r = ev(c.expr);
    EXPECT_EQ(typedAhead(), c.typed);
    // a journal chosen from the family list is the table's record
    if (std::string(c.expr).find("SEL") != std::string::npos) {
      EXPECT_EQ(r.asBool(), std::string(c.keys) != "{Esc}");
      if (r.asBool()) {
        EXPECT_EQ(std::string(xb::rtrim(ev("NRJUR").asString())), "MVZ");
      }
    }
    xdb::workAreas(rt).closeAll();
    ASSERT_FALSE(snaps.empty());
    std::string shown;
    for (auto& line : snaps.back())
      for (const char* code : {"M", "MI", "MIB", "MR", "MV", "MVF", "MVZ"})
        if (line.find(std::string("\xb3") + frame::padded(code, 5) + "\xb3") != std::string::npos)
          shown += (shown.empty() ? "" : ",") + std::string(code);
    EXPECT_EQ(shown, c.shown);
  }
}

// The journal pick list views the journal under Alt V, also in its F10 menu.
TEST_F(JournalScreens, ThePickListViewsTheJournal) {
  snapOnF12();
  ASSERT_TRUE(ev("Z_USEALIAS('tjur')").asBool());
  vt->type("{Wait 1}{Down}{Down}{F10}{Wait 1}{F12}{Enter}{Wait 1}{F12}{Esc}{Esc}");
  EXPECT_FALSE(ev("HLP_TJUR(,,,.F.)").asBool());
  EXPECT_EQ(vt->pending(), 0u);
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 2u);
  const std::string menu = snapText(0), form = snapText(1);
  EXPECT_NE(menu.find("Vizualizare jurnal"), std::string::npos) << menu;
  EXPECT_NE(form.find("VIZUALIZARE TIP JURNAL"), std::string::npos) << form;
  EXPECT_NE(form.find("Banca"), std::string::npos) << form;
}

TEST_F(JournalScreens, AFamilyChosenInTheLevelFilterShowsTheFamilies) {
  snapOnF12();
  ASSERT_TRUE(ev("Z_USEALIAS('tjur')").asBool());
  // The level column is the third: its F1 offers "Familie de jurnale" first.
  vt->type("{Wait 1}{Ctrl-Right}{Ctrl-Right}{F1}{Enter}{Wait 300}{F12}{Esc}");
  EXPECT_FALSE(ev("HLP_TJURSEL(,,,'M', '')").asBool());
  EXPECT_EQ(vt->pending(), 0u);
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 1u);
  std::string shown;
  for (auto& line : snaps[0])
    for (const char* code : {"M", "MI", "MIB", "MR", "MV", "MVF", "MVZ"})
      if (line.find(std::string("\xb3") + frame::padded(code, 5) + "\xb3") != std::string::npos)
        shown += (shown.empty() ? "" : ",") + std::string(code);
  EXPECT_EQ(shown, "M,MI,MV");
}

class AccountFunctions : public TypeScreens {
 protected:
  void SetUp() override {
    TypeScreens::SetUp();
    addRows("cnts", {{{"GEST", "G1"}, {"CONT", "371"}, {"GESI", "G371"}},
                     {{"GEST", "G1"}, {"GRUPA", "A"}, {"CONT", "371A"}},
                     {{"GEST", "G1"}, {"GRUPA", "AB"}, {"CONT", "371AB"}},
                     {{"GEST", "G2"}, {"GRUPA", "B"}}});
    snapOnF12();
  }
  std::string shown(int snap, int row) { return snaps.at(size_t(snap)).at(size_t(row)); }
};

TEST_F(AccountFunctions, ViewsAndTheFreePair) {
  // the management view, then an add of a pair that exists, refused from the group
  run("OP_CNTS()",
      "{Wait 1}{F12}{Enter}{Down}{Enter}{Wait "
      "1}{F12}{Right}{Right}{Right}{Enter}{Enter}G1{Enter}A{Enter}{Esc}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(shown(0, 2).find("[1. Contab.financiara ]"), std::string::npos);
  EXPECT_NE(shown(0, 7).find("Cont diferente"), std::string::npos);
  EXPECT_NE(shown(0, 9).find("371  "), std::string::npos);
  EXPECT_NE(shown(1, 2).find("[2. Contab.de gestiune]"), std::string::npos);
  EXPECT_NE(shown(1, 7).find("Cont decontare"), std::string::npos);
  EXPECT_NE(shown(1, 9).find("G371"), std::string::npos);
  EXPECT_EQ(errors, std::vector<std::string>{"Cont de stoc EXISTENT !"});
  EXPECT_EQ(rows("CNTS.DBF", {"GEST"}).size(), 4u);
}

// A location that has rows takes a new group: the pair is checked only once
// both are entered, so the location's default row does not refuse it.
TEST_F(AccountFunctions, ANewGroupOfALocationWithRowsIsTaken) {
  run("OP_CNTS()", "{Wait 1}{Right}{Right}{Right}{Enter}{Enter}G1{Enter}C{Enter}{Ctrl-W}D{Enter}{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(rows("CNTS.DBF", {"GEST", "GRUPA"}).size(), 5u);
}

// The form's last rows (the management accounts) lie inside its frame: the
// window grows to hold every row the form places.
TEST_F(AccountFunctions, TheFormHoldsAllEightAccounts) {
  run("OP_CNTS()", "{Wait 1}{Right}{Enter}{Wait 1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::vector<int> discharge, exit;
  for (int r = 0; r < 25; ++r) {
    if (shown(0, r).find("-Descarcare:") != std::string::npos) discharge.push_back(r);
    if (shown(0, r).find("-Iesire/venit:") != std::string::npos) exit.push_back(r);
  }
  ASSERT_EQ(discharge.size(), 2u);
  ASSERT_EQ(exit.size(), 2u);
  const std::string below = shown(0, discharge.back() + 1);
  const size_t corner = below.find('\xC0');
  ASSERT_NE(corner, std::string::npos) << "the frame closes under the last row";
  EXPECT_LT(corner, shown(0, discharge.back()).find("-Descarcare:"));
}

TEST_F(AccountFunctions, TheBrowseColumnsOfferTheirValueLists) {
  std::vector<std::string> called;
  for (std::string name : {"HLP_GEST", "HLP_GRM", "HELP_DICT"})
    rt.registerFunction(name, [&called, name](xb::Runtime&, xb::Args& a) {
      const Value& arg = a[0];
      called.push_back(name + (arg.isArray() ? ":" + arg.arrayPtr()->items.at(4).asString() : ""));
      return Value::logical(false);
    });
  run("OP_CNTS()", "{Wait 1}{F1}{Ctrl-Right}{F1}{Ctrl-Right}{F1}{Esc}");
  EXPECT_EQ(called, (std::vector<std::string>{"HLP_GEST", "HLP_GRM", "HELP_DICT:Tip articol "}));
}

// The listing's headings stand apart, each over its own column.
TEST_F(AccountFunctions, TheListingsHeadingsStandApart) {
  ev(testsupport::printerAndPaper("A4", 160));
  std::string listed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { listed = texttest::readFile(v.file); };
  run("OP_CNTS()",
      "{Wait 1}{Right}{Right}{Right}{Right}{Right}{Enter}{End}{Down}{Down}{Enter}{Enter}{Wait 500}{Esc}");
  EXPECT_NE(listed.find("Gest Grupa  Tip Conturi in contabilitatea financiara"), std::string::npos) << listed;
  EXPECT_NE(listed.find("G1   A          371A"), std::string::npos) << listed;
}

TEST_F(AccountFunctions, PickListOfAGroupShowsItsFallBacks) {
  ASSERT_TRUE(ev("Z_USEALIAS('cnts')").asBool());
  vt->type("{Wait 1}{F12}{Down}{Down}{Enter}");
  ev("HLP_CNTS(,,,.F., '', 'ABC')");
  EXPECT_EQ(typedAhead(), "{537}G1");
  std::string groups;
  for (int r = 0; r < 25; ++r)
    if (shown(0, r).find("\xb3G1  \xb3") != std::string::npos || shown(0, r).find("\xb3G2  \xb3") != std::string::npos)
      groups += std::string(xb::rtrim(shown(0, r).substr(53, 6))) + ";";
  // the rows whose group is blank or begins the group asked for, not G2's B
  EXPECT_EQ(groups, ";A;AB;");
}

// The kind of goods chosen on F1 from the dictionary's terms: Enter types it
// into the form's field, which takes it.
class AccountFunctionsWithDictionary : public AccountFunctions {
 protected:
  void declare(frame::Schema& s) override {
    AccountFunctions::declare(s);
    partners::declarePartnerTables(s);
  }
};

TEST_F(AccountFunctionsWithDictionary, TheKindIsChosenFromItsPickList) {
  partners::registerDictionary(rt);
  addRows("dict", {{{"RUB", "Tip articol"}, {"TERM", "MA"}, {"LUNG", "2"}, {"UPPER", "T"}, {"DEN", "Marfuri"}},
                   {{"RUB", "Tip articol"}, {"TERM", "MP"}, {"LUNG", "2"}, {"UPPER", "T"}, {"DEN", "Materii prime"}}});
  run("OP_CNTS()", "{Wait 1}{Right}{Right}{Right}{Enter}{Enter}G3{Enter}{Enter}{F1}{Wait 300}{Down}{Enter}{Wait 300}{F12}"
                   "{Esc}{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  ASSERT_EQ(snaps.size(), 1u);
  // The term taken by the field, the form gone on to the accounts.
  EXPECT_NE(snapText(0).find("Tip articol:  MP"), std::string::npos) << snapText(0);
  EXPECT_EQ(snapText(0).find("Materii prime"), std::string::npos) << snapText(0);
}

// With the linked chart: beside each account its title, and an account the
// chart does not have yet is taken as typed.
class AccountFunctionsWithChart : public AccountFunctions {
 protected:
  void declare(frame::Schema& s) override {
    AccountFunctions::declare(s);
    s.declare({"cont",
               "CONT",
               "",
               "Plan de conturi",
               "",
               {dbf::charField("CONT", 11), dbf::charField("TITLU", 50), dbf::numField("NB_UPD", 3)},
               {{"CONT1", "CONT"}}});
  }
};

TEST_F(AccountFunctionsWithChart, AccountsAreTypedFreelyAndShownWithTheirTitles) {
  addRows("cont", {{{"CONT", "371"}, {"TITLU", "Marfuri din depozitul central al societatii comerciale"}}});
  // "Modificare" on G1's default row: past the kind and the stock account, a
  // differences account the chart lacks; the rest as they are, saved.
  run("OP_CNTS()",
      "{Wait 1}{Right}{Right}{Enter}{Enter}{Enter}3999{Enter}{F12}"
      "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(rows("CNTS.DBF", {"GEST", "GRUPA", "CONT", "CONTD"})[0], "G1||371|3999");
  ASSERT_EQ(snaps.size(), 1u);
  std::string stock, differences;
  for (auto& l : snaps[0]) {
    if (l.find("-Intrare/stoc:") != std::string::npos && stock.empty()) stock = l;
    if (l.find("-Diferente:") != std::string::npos) differences = l;
  }
  // the first 40 characters of the title
  EXPECT_NE(stock.find("371         --> Marfuri din depozitul central al societa"), std::string::npos) << stock;
  EXPECT_EQ(stock.find("societat"), std::string::npos) << stock;
  EXPECT_EQ(differences.find("-->"), std::string::npos) << differences;
}

// A type whose sections are edited in the memo editor from the Modif. pull-down.
class DocumentTypes : public TypeScreens {
 protected:
  void SetUp() override {
    TypeScreens::SetUp();
    addRows("tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "M"}}});
    std::string memo;
    frame::putSubMemo(rt, memo, "MODEL", "{a}\r\n");
    frame::putSubMemo(rt, memo, "FORMULE", "A;;1;N5\r\n");
    addRows("tdoc",
            {{{"NRJUR", "MV"}, {"COD", "F"}, {"MODEL", "A"}, {"DENUM", "Factura"}, {"DESCH", "T"}, {"DESCR", memo}}});
  }
  // The flags and a section of the stored type.
  std::string stored(const char* entry) {
    dbf::Table t(dir + "TDOC.DBF", dbf::OpenOptions{true, true});
    t.goTop();
    return "[" + t.getString(size_t(t.fieldIndex("OK"))) + "]" +
           frame::getSubMemo(rt, t.getMemo(size_t(t.fieldIndex("DESCR"))), entry);
  }
};

TEST_F(DocumentTypes, TheBrowseShowsTheType) {
  snapOnF12();
  run("OP_TDOC()", "{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snaps[0][9].find("MV   \xb3"
                             "F    \xb3"
                             "A    \xb3"
                             "Factura"),
            std::string::npos)
      << snaps[0][9];
}

// "Desch/inch" shows the new state on the row at once, the table holding it.
TEST_F(DocumentTypes, OpenCloseShowsTheNewStateAtOnce) {
  snapOnF12();
  run("OP_TDOC()", "{Wait 1}{F12}{Right}{Right}{Right}{Right}{Right}{Enter}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(rows("TDOC.DBF", {"DESCH"}), std::vector<std::string>{"F"});
  const std::string before = snaps[0][9], after = snaps[1][9];
  ASSERT_NE(before.find("Factura"), std::string::npos) << before;
  const size_t at = before.find_last_of('D');
  ASSERT_NE(at, std::string::npos) << before;
  EXPECT_EQ(after.substr(0, at) + after.substr(at + 1), before.substr(0, at) + before.substr(at + 1)) << after;
  EXPECT_EQ(after[at], 'N') << after;
}

// The type's listing is headed by the type itself and, as the posting
// formulas of every type, as wide as its lines: within the 80 columns of the
// paper, from the first.
TEST_F(DocumentTypes, TheListingsFitTheirLinesToThePaper) {
  ev(testsupport::printerAndPaper("A4", 80));
  {
    dbf::Table t(dir + "TDOC.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    std::string memo = t.getMemo(size_t(t.fieldIndex("DESCR")));
    frame::putSubMemo(rt, memo, "CONTARE", "#LINIE MV;F;1;DATA;Vinzare;4111;707;100;;\r\n");
    t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
    t.commit();
  }
  const struct {
    const char* item;  // in the Listare pull-down
    const char* header;
    const char* line;  // a line of the listing
  } cases[] = {
      {"", "JURNAL:MV    DOCUMENT:F    /A - Factura", "FORMULE DE CONTARE:"},
      {"{Down}{Down}", "", "#LINIE MV;F;1;DATA;Vinzare;4111;707;100;;"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.item);
    setenv("TEST_LPT1", (dir + "lpt1.out").c_str(), 1);
    ::unlink((dir + "lpt1.out").c_str());
    run("OP_TDOC()", std::string("{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}") + c.item +
                         "{Enter}{Ctrl-W}{Wait 5}{Esc}{Esc}");
    unsetenv("TEST_LPT1");
    const std::string out = texttest::readFile(dir + "lpt1.out");
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(out.substr(at, end - at));
    ASSERT_FALSE(lines.empty()) << out;
    if (*c.header) EXPECT_EQ(lines[0].rfind(c.header, 0), 0u) << lines[0];
    bool found = false;
    for (auto& l : lines) {
      EXPECT_LE(l.size(), 80u) << l;
      if (l.rfind(c.line, 0) == 0) found = true;
    }
    EXPECT_TRUE(found) << out;
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// A copy starts on a key that exists: refused at the journal, it is made
// free at the type, which clears the journal's refusal, and the copy saves.
TEST_F(DocumentTypes, ACopyRefusedAtOneKeyFieldIsFreedAtAnother) {
  run("OP_TDOC()",
      "{Right}{Right}{Enter}{Down}{Enter}{Enter}{Down}G{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}D{Enter}{Esc}{Esc}");
  auto said = [&](const std::string& t) { return std::find(errors.begin(), errors.end(), t) != errors.end(); };
  EXPECT_TRUE(said("Tip document EXISTENT !")) << testing::PrintToString(errors);
  EXPECT_FALSE(said("Cimpuri necompletate sau eronate !  ESC - abandon")) << testing::PrintToString(errors);
  EXPECT_EQ(rows("TDOC.DBF", {"NRJUR", "COD", "MODEL", "DENUM"}),
            (std::vector<std::string>{"MV|F|A|Factura", "MV|G|A|Factura"}));
}

TEST_F(DocumentTypes, SectionsAreCheckedAndStoredWithTheirFlags) {
  struct Case {
    int item;  // in the pull-down: 4 validation, 7 form formulas, 8 posting formulas
    const char* keys;
    const char* entry;
    const char* result;  // flags and text
    const char* error;   // the checker's message
  } cases[] = {
      {4, "# LOG(2){Ctrl-W}", "VALIDARE", "[          ]# LOG(2)", ""},
      // a faulty text is stored with its flag
      {4, "{Ctrl-Y}#DACA{Ctrl-W}", "VALIDARE", "[ X        ]#DACA",
       "EROARE: #DACA  fara parametru. Pag:  1, linia:  1"},
      // new definitions check the form again: {a} is no longer defined
      {7, "{Ctrl-Y}B;;1{Ctrl-W}", "FORMULE", "[ X X      ]B;;1",
       "EROARE: A nedef. in formule. Formular, pag:  1, lin:  1"},
      {7, "{Ctrl-Y}A;;1{Ctrl-W}", "FORMULE", "[ X        ]A;;1", ""},
      // left without saving
      {4, "x{Esc}", "VALIDARE", "[ X        ]#DACA", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    errors.clear();
    run("OP_TDOC()", "{Right}{Enter}" + down(c.item) + "{Enter}" + c.keys + "{Esc}");
    EXPECT_EQ(errors.empty() ? "" : errors.back(), c.error);
    EXPECT_EQ(stored(c.entry), c.result);
  }
}

// The edit pull-down holds "Format pagina" whole, and the page-format form
// keeps the right margins inside its box.
TEST_F(DocumentTypes, ThePageFormatReadsWholeAndStaysInItsBox) {
  snapOnF12();
  run("OP_TDOC()", "{Right}{Enter}{F12}" + down(5) + "{Enter}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  std::string item;
  for (auto& l : snaps[0])
    if (l.find("Format pagin") != std::string::npos) item = l;
  EXPECT_NE(item.find("MODEL        Format pagina \xb3"), std::string::npos) << snap(0);
  std::string right;
  for (auto& l : snaps[1])
    if (l.find("- dreapta:") != std::string::npos) right = l;
  // 96 wide, left 12, text 78: 6 on both page kinds, then the box's edge.
  // The form's edge, before the browse's own.
  const size_t outer = right.rfind('\xb3');
  ASSERT_NE(outer, std::string::npos) << snap(1);
  const size_t edge = right.rfind('\xb3', outer - 1);
  ASSERT_NE(edge, std::string::npos) << snap(1);
  EXPECT_EQ(std::string(xb::rtrim(right.substr(0, edge))).back(), '6') << snap(1);
  EXPECT_EQ(right[edge - 1], ' ') << "the value runs into the edge\n" << snap(1);
  EXPECT_NE(right.find("6"), right.rfind("6")) << snap(1);
  // The margins' dashes stand one under the other.
  std::vector<size_t> dashes;
  for (auto& l : snaps[1])
    for (const char* label : {"- sus:", "- stinga:", "- jos:", "- dreapta:"})
      if (l.find(label) != std::string::npos) dashes.push_back(l.find(label));
  ASSERT_EQ(dashes.size(), 4u) << snap(1);
  for (size_t d : dashes) EXPECT_EQ(d, dashes[0]) << snap(1);
}

// The print form is edited under the user's password alone; a formula
// section asks the special password first.
TEST_F(DocumentTypes, OnlyTheFormulaSectionsAskTheSpecialPassword) {
  {
    dbf::Table t(dir + "APLIC.DBF", dbf::OpenOptions{false, false});
    // The application's own row, the one the access test reads.
    for (t.goTop(); !t.eof() && std::string(xb::alltrim(t.getString(size_t(t.fieldIndex("CODE"))))) != "M";)
      t.skip(1);
    if (t.eof()) t.appendBlank();
    t.putString(size_t(t.fieldIndex("CODE")), "M");
    t.putString(size_t(t.fieldIndex("PW1")), ev("Z_ENCODE('')").asString());
    t.putString(size_t(t.fieldIndex("PW2")), ev("Z_ENCODE('ADMIN')").asString());
  }
  run("OP_TDOC()", "{Right}{Enter}" + down(6) + "{Enter}{Ctrl-Y}Antet{Ctrl-W}{Esc}");
  EXPECT_EQ(stored("MODEL"), "[          ]Antet");
  run("OP_TDOC()", "{Right}{Enter}" + down(4) + "{Enter}ADMIN{Enter}# LOG(3){Ctrl-W}{Esc}");
  EXPECT_EQ(stored("VALIDARE"), "[          ]# LOG(3)");
}

TEST_F(DocumentTypes, PickListsOfTypes) {
  addRows("tjur", {{{"NRJUR", "MVF"}, {"DENUM", "Facturi"}, {"APLIC", "M"}}});
  addRows("tdoc", {{{"NRJUR", "MV"}, {"COD", "F"}, {"MODEL", "B"}, {"DENUM", "Factura B"}, {"DESCH", "T"}},
                   {{"NRJUR", "MV"}, {"COD", "G"}, {"MODEL", "A"}, {"DENUM", "Inchis"}, {"DESCH", "F"}}});
  struct Case {
    const char* expr;
    const char* keys;
    const char* typed;
    bool result;
  } cases[] = {
      // the types MVF inherits; journal, code and model typed, separated without Enter
      {"HLP_TDOC(,,,.T., 'MVF', 'MVF', .T., .T.)", "{Enter}", "{537}MV{2}{537}F{2}{537}A", true},
      {"HLP_TDOC(,,,.T., 'MVF', 'MVF', .F., .F.)", "{Down}{Enter}", "{537}F", true},
      // only the open types: G is closed
      {"HLP_TDOCADD(,,,'MVF', .T.) .AND. TRIM(TDOC->COD) + TDOC->MODEL == 'FB'", "{Down}{Enter}", "", true},
      {"HLP_TDOCADD(,,,'MVF', .T.)", "{Esc}", "", false},
      // typing filters the type's column, where the list opens
      {"HLP_TDOCADD(,,,'MVF', .T.) .AND. TRIM(TDOC->COD) == 'F'", "F{Enter}", "", true},
      {"HLP_TDOCMODEL(,,,.F., 'MVF', 'F', 'A')", "{Down}{Enter}", "{537}B", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.expr);
    ASSERT_TRUE(ev("Z_USEALIAS('tdoc')").asBool());
    vt->type(c.keys);
    EXPECT_EQ(ev(c.expr).asBool(), c.result);
    EXPECT_EQ(typedAhead(), c.typed);
    EXPECT_EQ(vt->pending(), 0u);
    xdb::workAreas(rt).closeAll();
  }
}

TEST_F(DocumentTypes, TheInstallationsEditorReplacesTheSection) {
  addRows("gcmd", {{{"COD", "TDOC_E"},
                    {"NUME", "Editor extern"},
                    {"DESCH", "T"},
                    {"CMD", "TDOC_PARAM[4] := TDOC_PARAM[2] + ': # LOG(9)'\r\nTDOC_PARAM[5] := .T.\r\n"}}});
  // the second button of the choice; the first is the memo editor
  run("OP_TDOC()", "{Right}{Enter}" + down(4) + "{Enter}{Right}{Enter}{Esc}");
  EXPECT_EQ(stored("VALIDARE"), "[ X        ]VALIDARE: # LOG(9)");
  run("OP_TDOC()", "{Right}{Enter}" + down(4) + "{Enter}{Enter}{Ctrl-Y}# LOG(1){Ctrl-W}{Esc}");
  EXPECT_EQ(stored("VALIDARE"), "[          ]# LOG(1)");
  // The free text's choice is named by its own entry.
  snapOnF12();
  run("OP_TDOC()", "{Right}{Enter}" + down(2) + "{Enter}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Modificare/ TXTLIBER/ Text liber"), std::string::npos) << snap(0);
}

TEST_F(DocumentTypes, SectionsGoOutAndComeBackThroughTextFiles) {
  const std::string file = services::joinPath(services::tempDir(rt), "F____AV.TXT");
  // Written elsewhere: lines ended by LF alone, trailing blanks, a faulty statement.
  std::ofstream(file, std::ios::binary) << "# LOG(1)   \n#DACA\n";
  // Import, then its second entry (validation); the dialog offers the file export would write.
  run("OP_TDOC()", "{Right}{Right}{Right}{Right}{Enter}" + down(2) + "{Enter}{Enter}{Esc}");
  EXPECT_EQ(stored("VALIDARE"), "[ X        ]# LOG(1)   \r\n#DACA\r\n");
  EXPECT_EQ(errors, std::vector<std::string>{"EROARE: #DACA  fara parametru. Pag:  1, linia:  2"});
  const auto log = rows("ZLOG.DBF", {"SD03"});
  EXPECT_NE(std::find(log.begin(), log.end(), "Import Formule de validare"), log.end()) << testing::PrintToString(log);

  // Export: lines right-trimmed, the last line end kept as the text had it.
  std::remove(file.c_str());
  run("OP_TDOC()", "{Right}{Right}{Right}{Enter}" + down(2) + "{Enter}{Esc}");
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "# LOG(1)\r\n#DACA\r\n");
}

TEST_F(DocumentTypes, TheWholeTableGoesThroughTheInstallationsCommands) {
  addRows("gcmd", {{{"COD", "TDOCDE"}, {"NUME", "Export"}, {"DESCH", "T"}, {"CMD", "R := R + 'E'\r\n"}},
                   {{"COD", "TDOCDI"}, {"NUME", "Import"}, {"DESCH", "T"}, {"CMD", "R := R + 'I'\r\n"}}});
  rt.declarePublic("R", Value::string(""));
  run("OP_TDOC()", "{Right}{Right}{Right}{Enter}{Enter}{Right}{Enter}{Enter}{Esc}");
  EXPECT_EQ(ev("R").asString(), "EI");
  // With no record shown only the whole-table entry is offered: its command runs.
  {
    dbf::Table t(dir + "TDOC.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    t.deleteRecord();
  }
  run("OP_TDOC()", "{Right}{Right}{Right}{Right}{Enter}{Enter}{Esc}");
  EXPECT_EQ(ev("R").asString(), "EII");
}

TEST_F(DocumentTypes, TheFormsFieldListTypesAPlaceholderOfTheFieldsLength) {
  // Form formulas: a name, a description, an expression, a type with its length.
  std::string memo;
  frame::putSubMemo(rt, memo, "MODEL", "");
  frame::putSubMemo(rt, memo, "FORMULE", "TOTAL;Total factura;1;N12.2\r\nNR;Numar;'7'\r\n");
  addRows("tdoc", {{{"NRJUR", "MV"}, {"COD", "G"}, {"MODEL", "B"}, {"DENUM", "Chitanta"}, {"DESCR", memo}}});
  snapOnF12();
  // Modif. on the second type (model B): Tip document, Format pagina, Formular.
  run("OP_TDOC()", "{Down}{Right}{Enter}" + down(2) +
                       "{Enter}{F1}{F12}{Down}{Enter}{Enter}{F1}{Enter}{Enter}{F1}{Up}{Enter}{Ctrl-W}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string list;
  for (const std::string& line : snaps[0])
    if (line.find("Lista de cimpuri") != std::string::npos || line.find("Total factura") != std::string::npos)
      list += line + "\n";
  EXPECT_NE(list.find("Lista de cimpuri"), std::string::npos) << list;
  EXPECT_NE(list.find("TOTAL      Total factura                       12"), std::string::npos) << list;
  dbf::Table t(dir + "TDOC.DBF", dbf::OpenOptions{true, true});
  t.goTo(2);
  // NR has no type: its name and the braces; TOTAL 12 wide. The list opens again where it was left.
  EXPECT_EQ(frame::getSubMemo(rt, t.getMemo(size_t(t.fieldIndex("DESCR"))), "MODEL"), "{NR}\r\n{NR}\r\n{TOTAL     }");
}

// The page format is the type's form with other fields: its own help line, and F1 the page formats.
TEST_F(DocumentTypes, ThePageFormatHelpsWithThePageFormats) {
  snapOnF12();
  run("OP_TDOC()", "{Right}{Enter}" + down(5) + "{Enter}{Wait 1}{F12}{F1}{Wait 1}{F12}{Esc}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  const std::string form = snapText(0), help = snapText(1);
  EXPECT_NE(form.find("MODIFICARE TIP DOCUMENT"), std::string::npos) << form;
  EXPECT_NE(form.find("Numar exemplare:"), std::string::npos) << form;
  EXPECT_NE(snaps[0][24].find("Shift F1-ajutor, F1-formate de pagina, Esc-abandon"), std::string::npos) << snaps[0][24];
  EXPECT_NE(help.find("FORMATE DE PA"), std::string::npos) << help;
}

// A type of another application's journal, shown once the browse's filter
// is cleared: the commands on it only beep.
TEST_F(DocumentTypes, ATypeOfAnotherApplicationsJournalOnlyBeeps) {
  addRows("tjur", {{{"NRJUR", "MX"}, {"DENUM", "Contabil"}, {"APLIC", "C"}}});
  addRows("tdoc", {{{"NRJUR", "MX"}, {"COD", "N"}, {"MODEL", "A"}, {"DENUM", "Nota"}, {"DESCH", "T"}}});
  // The application's column is the fifth: its filter cleared, the second row.
  const std::string toOther = "{Wait 1}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Y}{Down}";
  struct Case {
    const char* command;
  } cases[] = {
      {"{Right}{Right}{Enter}{Down}{Enter}{Esc}"},                               // Adaugare, Copiere
      {"{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}{Enter}{Esc}"},  // Listare, Tip document
      {"{Right}{Enter}"},                                                        // Modif.
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.command);
    const size_t before = tones();
    run("OP_TDOC()", toOther + c.command + "{Esc}");
    EXPECT_EQ(tones(), before + 1);
    EXPECT_EQ(rows("TDOC.DBF", {"NRJUR"}).size(), 2u);
  }
}

TEST_F(DocumentTypes, F1OfAFormulaSectionShowsTheJournalsVariables) {
  std::ofstream(dir + "VAR_MV.TXT") << "XF_TOTAL - totalul facturii\r\n";
  addRows("gcmd", {{{"COD", "RUND"}, {"NUME", "Vizualizare"}, {"DESCH", "T"}, {"CMD", "R := X_1\r\n"}}});
  rt.declarePublic("R", Value::string(""));
  run("OP_TDOC()", "{Right}{Enter}" + down(4) + "{Enter}{F1}{Esc}{Esc}");
  EXPECT_EQ(ev("R").asString(), dir + "VAR_MV.TXT");
}

}  // namespace
