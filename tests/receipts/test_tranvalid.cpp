// Receipt validation: the formulas price the lots, lots and header are
// written together, and every refusal or veto leaves both as they were.
#include "lots_fixture.h"
#include "receipts/tranvalid.h"
#include "frame/records.h"
#include "support/child_hold.h"

namespace receiptstest {

namespace {

// Formulas that set the accounting price and the stock account of every line.
const std::vector<std::string> kPricing = {"#INCEPUT", "    # XR_CODLISTA := 'F'", "#RIND",
                                          "    # XR_PUCONT := XR_PUINR", "    # XR_PULIVCAT := ROUND(XR_PUINR * 1.2, 2)",
                                          "    # XR_CONTM := '371.' + TRIM(XR_CODM)"};

class Validation : public Lots {
 protected:
  bool validate(const std::string& number, const std::string& action) {
    openReceipt(number);
    bool ok = false;
    try {
      receipts::tranValid(rt, action, &ok);
    } catch (xb::ProgramExit& e) {
      ADD_FAILURE() << "program ended: " << e.message;
    }
    xdb::workAreas(rt).closeAll();
    return ok;
  }
};

TEST_F(Validation, ValidationPricesTheLotsAndStampsTheHeader) {
  receiptType("C c", kPricing);
  receipt("260001", {{"A1", 10, 50}, {"A2", 4, 25.5}});
  ASSERT_TRUE(validate("260001", receipts::kValidate)) << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(lotValues("260001", "PCONT"), (std::vector<std::string>{"A1:50.00", "A2:25.50"}));
  EXPECT_EQ(lotValues("260001", "PLIV"), (std::vector<std::string>{"A1:60.00", "A2:30.60"}));
  EXPECT_EQ(lotValues("260001", "CONT"), (std::vector<std::string>{"A1:371.A1", "A2:371.A2"}));
  EXPECT_EQ(lotValues("260001", "NB_UPD"), (std::vector<std::string>{"A1:1", "A2:1"}));
  EXPECT_EQ(tranField("260001", "STARE"), "V  ");
  EXPECT_EQ(tranField("260001", "CODL").substr(0, 1), "F");
  EXPECT_EQ(tranField("260001", "UPD_ID").substr(0, 7), "R     -");
  // the gross mass of the lines for e-transport: 10 x 1.5 + 4 x 2
  EXPECT_EQ(std::stod(tranField("260001", "ETMASA")), 23);
  // lines 500 + 102 against a document of 1,190 with 190 VAT: the flag "c" warns of 398
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "Diferenta valoare cumparare document-rinduri =     398.00"),
            warnings.end());
  for (const std::string& w : warnings) EXPECT_EQ(w.find("Atentie:"), std::string::npos) << w;
}

// A type whose formulas price nothing: its lines have quantities and
// prices, so "Calcul" and validation both warn of the zero prices and of the
// zero total; a type that prices its lines does not.
TEST_F(Validation, FormulasThatLeaveThePricesOrTheTotalAtZeroAreWarnedOf) {
  receiptType("C", {"#INCEPUT", "    # XR_CODLISTA := 'F'", "    # XR_TOT := 0", "    # XPLAFURN := 0"});
  receipt("260004", {{"A1", 10, 50}, {"A2", 4, 25.5}});
  const std::string lines = "Atentie: 2 rinduri cu pret 0 ! Formulele tipului: Tipuri/Documente";
  const std::string total = "Atentie: total document 0 ! Completati Total document furnizor";
  for (const char* action : {receipts::kCalculate, receipts::kValidate}) {
    SCOPED_TRACE(action);
    warnings.clear();
    ASSERT_TRUE(validate("260004", action)) << (errors.empty() ? "" : errors.back());
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), lines), warnings.end()) << testing::PrintToString(warnings);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), total), warnings.end()) << testing::PrintToString(warnings);
  }
  warnings.clear();
  ASSERT_TRUE(validate("260004", receipts::kCancel));
  EXPECT_EQ(std::find(warnings.begin(), warnings.end(), lines), warnings.end());
}

// A natural person's document, validated: a window names the articles
// without a product code for non-VAT payers.
TEST_F(Validation, ANaturalPersonsReceiptNamesItsArticlesWithoutTheirCode) {
  snapOnF12();
  receiptType("C", kPricing);
  addRows("firm", {{{"COD", "0000001"}, {"INITIALE", "Ion Pop"}, {"COD1", "0"}, {"LOCALITATE", "Cluj"}}});
  addRows("loc", {{{"DENUM", "Cluj"}, {"TARA", "RO"}, {"JUD", "CJ"}}});
  addRows("tari", {{{"COD", "RO"}, {"DENUM", "Romania"}}});
  addRows("jud", {{{"COD", "CJ"}, {"DENUM", "CLUJ"}}});
  receipt("260009", {{"A1", 1, 10}, {"A2", 1, 10}});
  vt->type("{F12}{Enter}");
  ASSERT_TRUE(validate("260009", receipts::kValidate)) << (errors.empty() ? "" : errors.back());
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Partener persoana fizica (PF)"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Articole cu Cod prod.neplat.TVA necompletate: A1 A2"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Continuare"), std::string::npos) << snap(0);
}

// The states through validation, calculation and cancellation, and which of them stamp.
TEST_F(Validation, StatesAndStampsOfTheThreeActions) {
  receiptType("C", kPricing);
  receipt("260002", {{"A1", 1, 10}});
  struct Step {
    const char* action;
    const char* state;
    bool stamped;
  } steps[] = {{receipts::kCalculate, "   ", false},
               {receipts::kValidate, "V  ", true},
               {receipts::kCancel, "   ", true},
               {receipts::kValidate, "V  ", true}};
  std::string version = tranField("260002", "NB_UPD");
  for (const Step& s : steps) {
    ev("Z_USEALIAS('tran'), DBSELECTAREA(FIL_TRAN), DBSEEK('260002'), RLOCK(), "
       "FIELDPUT(FIELDPOS('UPD_ID'), 'none'), DBCOMMIT(), DBUNLOCK()");
    xdb::workAreas(rt).closeAll();
    ASSERT_TRUE(validate("260002", s.action)) << s.action << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(tranField("260002", "STARE"), s.state) << s.action;
    EXPECT_EQ(tranField("260002", "UPD_ID").substr(0, 4) != "none", s.stamped) << s.action;
    EXPECT_NE(tranField("260002", "NB_UPD"), version);
    version = tranField("260002", "NB_UPD");
  }
}

// The browse's bottom row is its own again after a validation and a cancellation.
TEST_F(Validation, TheBottomRowIsGivenBackAfterTheRun) {
  receiptType("C", kPricing);
  receipt("260003", {{"A1", 1, 10}});
  for (const char* action : {receipts::kValidate, receipts::kCancel}) {
    frame::bottomLine(rt, "Randul de stare al rasfoirii", frame::paletteItem::Help);
    ASSERT_TRUE(validate("260003", action)) << action << (errors.empty() ? "" : errors.back());
    frame::console(rt).refresh();
    EXPECT_NE(vt->line(24).find("Randul de stare al rasfoirii"), std::string::npos) << action << ": " << vt->line(24);
  }
}

// Each refusal says why and writes nothing: lots and header as before.
TEST_F(Validation, RefusalsAndVetoesWriteNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> formulas;
    std::function<void(const std::string& number)> prepare;
    const char* message;
  } cases[] = {
      {"another month", kPricing,
       [this](const std::string& number) {
         ev("Z_USEALIAS('tran'), DBSELECTAREA(FIL_TRAN), DBSEEK('" + number +
              "'), RLOCK(), FIELDPUT(FIELDPOS('DATAINT'), STOD('20260105')), DBCOMMIT(), DBUNLOCK()");
       },
       "Data nu este in Luna Curenta, F6 - modificare luna curenta"},
      {"missing article", kPricing,
       [this](const std::string& number) {
         testsupport::addRows(rt, "lotm", {{{"NRTRAN", number}, {"CODMAT", "ZZ"}, {"GEST", "G1"}, {"PCONT", "0"}, {"NB_UPD", "0"}}});
       },
       "Articolul ZZ nu exista !"},
      {"formulas veto", {"#SFIRSIT", "    # XR_STAREREC := '   '"}, nullptr, nullptr},
      {"formula abandons", {"#RIND", "    # XR_PUCONT := 1", "    #ABANDON"}, nullptr, nullptr},
      {"payment without the cash journals",
       {"#INCEPUT", "    # XR_PLATAFURN('MIC', 1, DATE(), 'CH', '1', DATE(), 100)"},
       nullptr,
       "Plata: operatia INC_ADDEXT nu este disponibila ! Validare nereusita"},
      {"buffer of another version", kPricing,
       [this](const std::string&) { rt.declarePublic("TRAN_NB_UPD", Value::integer(7)); },
       "Modificari de alt utilizator ! VALIDARE/ANULARE ABANDONATA"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string number = "26000" + std::to_string(3 + n++);
    receiptType("C", c.formulas);
    receipt(number, {{"A1", 2, 10}, {"A2", 3, 20}});
    if (c.prepare) c.prepare(number);
    xdb::workAreas(rt).closeAll();
    const auto lotsBefore = lotValues(number, "NB_UPD");
    const auto pricesBefore = lotValues(number, "PCONT");
    errors.clear();
    EXPECT_FALSE(validate(number, receipts::kValidate));
    if (c.message) {
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.back(), c.message);
    }
    EXPECT_EQ(lotValues(number, "NB_UPD"), lotsBefore);
    EXPECT_EQ(lotValues(number, "PCONT"), pricesBefore);
    EXPECT_EQ(tranField(number, "STARE"), "   ");
    EXPECT_EQ(tranField(number, "NB_UPD"), "0.000000");
    if (rt.isVariable("TRAN_NB_UPD")) rt.releaseVar("TRAN_NB_UPD");
    ev("Z_USEALIAS('tdoc', NIL, 'E'), DBSELECTAREA(FIL_TDOC), __DBZAP()");
    xdb::workAreas(rt).closeAll();
    EXPECT_FALSE(frame::inTransaction(rt));
  }
}

// Parameters that cannot be read stop the run before anything is touched,
// with no message of the validation's own.
TEST_F(Validation, UnreadableParametersStopTheRunSilently) {
  receiptType("C", kPricing);
  receipt("260020", {{"A1", 2, 10}});
  xdb::workAreas(rt).closeAll();
  const std::string stat = dir + "STARE.DBF", away = dir + "STARE.OFF";
  ASSERT_EQ(std::rename(stat.c_str(), away.c_str()), 0);
  errors.clear();
  EXPECT_FALSE(validate("260020", receipts::kValidate));
  std::rename(away.c_str(), stat.c_str());
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(tranField("260020", "STARE"), "   ");
  EXPECT_EQ(lotValues("260020", "PCONT"), std::vector<std::string>{"A1:0.00"});
}

// A receipt in a currency with a validated supplier payment stays as it is.
TEST_F(Validation, CurrencyPaymentsForbidTheRun) {
  receiptType("C", kPricing);
  receipt("260010", {{"A1", 1, 10}}, "20260210", "EUR");
  testsupport::addRows(rt, "inc", {{{"NRFAC", "260010"}, {"TIPFACT", "F"}, {"STARE", "V"}}});
  xdb::workAreas(rt).closeAll();
  for (const char* action : {receipts::kValidate, receipts::kCalculate}) {
    errors.clear();
    EXPECT_FALSE(validate("260010", action));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Exista plati in valuta. Validare/anulare interzisa");
  }
}

}  // namespace

}  // namespace receiptstest

namespace receiptstest {

namespace {

struct InstantClock : xb::Clock {
  void sleep(double) override {}
};

// Another process holds the events table: the log entry of the run cannot be
// opened, and the lots written so far go back with the header left as it was.
TEST_F(Validation, ALogEntryThatCannotOpenRollsTheLotsBack) {
  receiptType("C", kPricing);
  receipt("260020", {{"A1", 2, 10}, {"A2", 3, 20}});
  rt.setClock(std::make_shared<InstantClock>());
  rt.declarePublic("ApelBat", Value::logical(true));
  const std::string zlog = dir + "ZLOG.DBF";
  const pid_t holder = testsupport::holdInChild([zlog] {
    auto* t = new dbf::Table(zlog, dbf::OpenOptions{true, false});
    t->lockTable();
  });
  ASSERT_GT(holder, 0);
  const bool ok = validate("260020", receipts::kValidate);
  testsupport::releaseChild(holder);
  EXPECT_FALSE(ok);
  std::string said;
  for (const Value& l : frame::itemsOf(frame::batchList(rt))) said += l.isString() ? l.asString() + "|" : "";
  for (const std::string& e : errors) said += e + "|";
  EXPECT_NE(said.find("Lista evenimente nu poate fi blocata"), std::string::npos) << said;
  EXPECT_EQ(lotValues("260020", "NB_UPD"), (std::vector<std::string>{"A1:0", "A2:0"}));
  EXPECT_EQ(lotValues("260020", "PCONT"), (std::vector<std::string>{"A1:0.00", "A2:0.00"}));
  EXPECT_EQ(tranField("260020", "STARE"), "   ");
  EXPECT_FALSE(frame::inTransaction(rt));
}

}  // namespace

}  // namespace receiptstest
