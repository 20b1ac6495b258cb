// Validation of receipts and payments: the VAT due on collection, the
// number checks, and the paid amounts of invoices and goods receipts,
// which always equal the sum of their validated records' deltas.
#include <cstdio>
#include <fstream>
#include <random>

#include "fixture.h"
#include "frame/docupdate.h"
#include "frame/journal.h"
#include "frame/window.h"

namespace paymentstest {

namespace {

class Validation : public Payments {
 protected:
  // Validates ("V  ") or cancels ("   ") record n; true when written.
  bool validate(uint32_t n, const std::string& state) {
    onRecord(n);
    bool ok = false;
    try {
      ok = payments::incValid(rt, state);
    } catch (xb::ProgramExit& e) {
      ADD_FAILURE() << "program ended: " << e.message;
    }
    xdb::workAreas(rt).closeAll();
    return ok;
  }
  double num(const std::string& file, uint32_t n, const char* f) { return std::stod(field(file, n, f)); }
};

TEST(VatDue, CalcTvaipAndDepCumVal) {
  struct Case {
    const char *state, *optva;
    bool flag;
    double total, before, vat, due, amount, expected;
  } cases[] = {
      {"   ", "z", true, 100, 0, 19, 0, 50, 0},      // not a validation
      {"V  ", "x", true, 100, 0, 19, 0, 50, 0},      // no VAT on collection
      {"V  ", "z", false, 100, 0, 19, 0, 50, 0},     // not asked
      {"V  ", "z", true, 100, 0, 19, 0, 50, 9.5},    // half paid: half the VAT
      {"V  ", "z", true, 100, 50, 19, 9.5, 50, 9.5},  // paid exactly: the ratio
      {"V  ", "z", true, 100, 60, 19, 9.5, 50, 9.5},  // passes the total: the rest
      {"V  ", "z", true, 100, 0, 19, 19, 50, 0},     // all the VAT already due
      {"V  ", "z", true, -100, 0, -19, 0, -120, -19},  // a credit note passed away from zero
      {"V  ", "z", true, 300, 0, 57, 0, 100, 19},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(payments::calcTvaip(c.state, c.optva, c.flag, c.total, c.before, c.vat, c.due, c.amount),
                     c.expected)
        << c.state << c.optva << c.flag << " " << c.before << "+" << c.amount;
  struct Limit {
    double value, limit;
    bool passes;
  } limits[] = {{100.004, 100, false}, {100.01, 100, true}, {-100.01, -100, true},
                {-99, -100, false},    {0.001, 0, false},   {0.01, 0, true}};
  for (const Limit& l : limits) EXPECT_EQ(payments::depCumVal(l.value, l.limit), l.passes) << l.value << " " << l.limit;
}

// Cash receipt numbers: unique, and the parts of a split document on one sheet.
TEST_F(Validation, DocumentNumbersOfCashReceipts) {
  inc("MIC1", "260001", "20260205", "I", 1, 0, {{"NRDOC", "100"}});
  inc("MIC1", "260001", "20260205", "I", 1, 0, {{"NRDOC", "200/01"}});
  inc("MIB1", "260001", "20260205", "I", 1, 0, {{"NRDOC", "300/01"}, {"TIPDOC", "CHI"}});
  for (auto [n, v] : {std::pair{"INC_NRFILA", "260001"}, {"INC_TIPIP", "I"}})
    rt.declarePublic(n, Value::string(v));
  rt.declarePublic("INC_DATA", Value::date(xb::dateFromDtos("20260205")));
  rt.declarePublic("INC_DATADOC", Value::date(xb::dateFromDtos("20260205")));
  struct Case {
    bool final;
    const char *number, *sheet;
    bool free;
  } cases[] = {
      {false, "100", "260001", false},    {false, "101", "260001", true},     {false, "10", "260001", true},
      {false, "200", "260001", false},    {false, "300", "260001", true},     {false, "100/01", "260001", false},
      {false, "200/02", "260002", true},  {true, "200/02", "260001", true},   {true, "200/02", "260002", false},
      {true, "200/01", "260001", false},
  };
  openTables();
  for (const Case& c : cases) {
    rt.setVar("INC_NRFILA", Value::string(c.sheet));
    EXPECT_EQ(payments::incUnrDoc(rt, c.final, "CHI  " + frame::padded(c.number, 20)), c.free)
        << c.number << (c.final ? " final" : "") << " on " << c.sheet;
  }
}

// A lei receipt raises the invoice's paid amount and its VAT due; the
// cancel takes back exactly that; a refusal writes nothing.
TEST_F(Validation, ALeiReceiptSettlesItsInvoice) {
  invoice("260010", 119, 19, 0, "", {{"OPTVA", "z"}});
  inc("MIC1", "260001", "20260205", "I", 59.5, 0, {{"NRFAC", "260010"}, {"CONTCR", "4111"}});
  ASSERT_TRUE(validate(1, payments::kValidate)) << testing::PrintToString(errors);
  EXPECT_EQ(field("INC.DBF", 1, "STARE"), "V");
  EXPECT_EQ(field("INC.DBF", 1, "SUMAFAC"), "59.50");
  EXPECT_EQ(field("INC.DBF", 1, "TVAIP"), "9.50");
  EXPECT_EQ(field("INC.DBF", 1, "UPD_ID").substr(0, 7), "I     -");
  EXPECT_EQ(field("FAC.DBF", 1, "VALPLA"), "59.50");
  EXPECT_EQ(field("FAC.DBF", 1, "TVAI"), "9.50");
  EXPECT_EQ(field("FAC.DBF", 1, "NB_UPD"), "1.00");
  // validated twice would count twice
  EXPECT_FALSE(validate(1, payments::kValidate));
  EXPECT_EQ(field("FAC.DBF", 1, "VALPLA"), "59.50");
  ASSERT_TRUE(validate(1, payments::kCancel));
  EXPECT_EQ(field("INC.DBF", 1, "STARE"), "");
  EXPECT_EQ(field("FAC.DBF", 1, "VALPLA"), "0.00");
  EXPECT_EQ(field("FAC.DBF", 1, "TVAI"), "0.00");
}

// A journal transaction left unfinished (its file still there): the
// validation says so and writes nothing, neither the record nor the invoice.
TEST_F(Validation, AnUnfinishedTransactionAbandonsTheValidation) {
  invoice("260010", 119, 19, 0, "", {{"OPTVA", "z"}});
  inc("MIC1", "260001", "20260205", "I", 59.5, 0, {{"NRFAC", "260010"}, {"CONTCR", "4111"}});
  onRecord(1);
  const std::string file = frame::journalFile(rt, frame::kDocumentJournal);
  xdb::workAreas(rt).closeAll();
  { std::ofstream(file) << "unfinished"; }
  EXPECT_FALSE(validate(1, payments::kValidate));
  EXPECT_EQ(errors, std::vector<std::string>{"Tranzactie JURDOLMA neterminata ! Validare/Invalidare ABANDONATA"});
  EXPECT_EQ(field("INC.DBF", 1, "STARE"), "");
  EXPECT_EQ(field("FAC.DBF", 1, "VALPLA"), "0.00");
  std::remove(file.c_str());
}

// A currency receipt settles a lei value in proportion to the open amounts;
// its cancel takes back that value, not one at another rate.
TEST_F(Validation, ACurrencyReceiptSettlesAndIsUndoneExactly) {
  invoice("260011", 1003, 0, 200, "EUR");
  inc("MIB1", "260001", "20260205", "I", 510, 100, {{"NRFAC", "260011"}, {"TIPDOC", "EXT"}});
  inc("MIB1", "260001", "20260206", "I", 520, 100, {{"NRFAC", "260011"}, {"TIPDOC", "EXT"}});
  ASSERT_TRUE(validate(1, payments::kValidate)) << testing::PrintToString(errors);
  // 100 of 200 EUR open against 1,003 lei: 501.50
  EXPECT_EQ(field("INC.DBF", 1, "SUMAFAC"), "501.50");
  EXPECT_EQ(field("FAC.DBF", 1, "VALPLA"), "501.50");
  EXPECT_EQ(field("FAC.DBF", 1, "DOLPLA"), "100.00");
  // the last 100 EUR settle what is left to the cent
  ASSERT_TRUE(validate(2, payments::kValidate));
  EXPECT_EQ(field("INC.DBF", 2, "SUMAFAC"), "501.50");
  EXPECT_EQ(field("FAC.DBF", 1, "VALPLA"), "1003.00");
  ASSERT_TRUE(validate(1, payments::kCancel));
  EXPECT_EQ(field("FAC.DBF", 1, "VALPLA"), "501.50");
  EXPECT_EQ(field("FAC.DBF", 1, "DOLPLA"), "100.00");
  ASSERT_TRUE(validate(2, payments::kCancel));
  EXPECT_EQ(field("FAC.DBF", 1, "VALPLA"), "0.00");
}

// Refusals before and inside the transaction leave record and invoice as they were.
TEST_F(Validation, RefusalsWriteNothing) {
  invoice("260012", 119, 19, 0, "", {{"OPTVA", "z"}, {"TVAI", "15"}});
  invoice("260013", 500, 0, 100, "EUR");
  // a VAT-on-collection type whose VAT would pass the invoice's
  inc("MIC1", "260001", "20260205", "I", 50, 0, {{"NRFAC", "260012"}, {"TIPDOC", "CHT"}, {"TVAIP", "5"}});
  // a receipt of another month
  inc("MIC1", "260001", "20260105", "I", 50, 0, {{"NRFAC", "260012"}});
  // an invoice that does not exist
  inc("MIC1", "260001", "20260205", "I", 50, 0, {{"NRFAC", "269999"}});
  // a receipt followed by a validated revaluation of the same invoice
  inc("MIB1", "260001", "20260205", "I", 50, 10, {{"NRFAC", "260013"}, {"TIPDOC", "EXT"}});
  inc("MIB1", "260001", "20260228", "I", 10, 0, {{"NRFAC", "260013"}, {"TIPDOC", "REEV"}, {"STARE", "V"}, {"CODL", "R"}});
  struct Case {
    uint32_t record;
    const char* message;
  } cases[] = {{1, "Depasire TVA exigibil !"},
               {2, "Data nu este in Luna Curenta, F6 - modificare luna curenta"},
               {3, "Factura INEXISTENTA !"},
               {4, "Exista document reevaluare ulterior. Validare/anulare interzisa"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    errors.clear();
    const std::string inc = field("INC.DBF", c.record, "NB_UPD"), fac = field("FAC.DBF", 1, "TVAI");
    EXPECT_FALSE(validate(c.record, payments::kValidate));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), c.message);
    EXPECT_EQ(field("INC.DBF", c.record, "NB_UPD"), inc);
    EXPECT_EQ(field("INC.DBF", c.record, "STARE"), "");
    EXPECT_EQ(field("FAC.DBF", 1, "TVAI"), fac);
    EXPECT_EQ(field("FAC.DBF", 2, "VALPLA"), "0.00");
    EXPECT_FALSE(frame::inTransaction(rt));
  }
}

// The progress lines of a run give the bottom row back as it was, whether the
// record was written or refused before or inside the transaction.
TEST_F(Validation, TheBottomRowComesBackAfterTheRun) {
  invoice("260014", 119, 19, 0, "", {{"OPTVA", "z"}});
  invoice("260015", 119, 19, 0, "", {{"OPTVA", "z"}, {"TVAI", "15"}});
  inc("MIC1", "260001", "20260205", "I", 59.5, 0, {{"NRFAC", "260014"}, {"CONTCR", "4111"}});
  // a receipt of another month; one whose VAT would pass the invoice's
  inc("MIC1", "260001", "20260105", "I", 50, 0, {{"NRFAC", "260014"}});
  inc("MIC1", "260001", "20260205", "I", 50, 0, {{"NRFAC", "260015"}, {"TIPDOC", "CHT"}, {"TVAIP", "5"}});
  struct Case {
    uint32_t record;
    bool written;
  } cases[] = {{1, true}, {2, false}, {3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    frame::bottomLine(rt, "Linia de jos", frame::paletteItem::Help);
    EXPECT_EQ(validate(c.record, payments::kValidate), c.written) << testing::PrintToString(errors);
    EXPECT_EQ(std::string(xb::alltrim(row(24))), "Linia de jos");
  }
}

// Any sequence of validations and cancels leaves the paid amounts of an
// invoice and of a goods receipt, in lei and in currency, equal to the
// sums of the deltas of their validated records.
TEST_F(Validation, PaidAmountsAlwaysSumTheValidatedRecords) {
  invoice("260020", 1000, 0, 0, "");
  invoice("260021", 2003.33, 0, 400, "EUR");
  receipt("260030", {}, "20260203");           // 1,190 lei to the supplier
  receipt("260031", {}, "20260203", "EUR");    // a supplier in euro
  ev("Z_USEALIAS('tran'), DBSELECTAREA(FIL_TRAN), DBGOTO(2), RLOCK(), FIELDPUT(FIELDPOS('VALDOL'), 300), "
     "FIELDPUT(FIELDPOS('VAL'), 1501.01), DBCOMMIT(), DBUNLOCK()");
  xdb::workAreas(rt).closeAll();
  struct Rec {
    const char *journal, *kind, *doc, *type;
    double lei, val;
  } recs[] = {{"MIC1", "I", "260020", "CHI", 100, 0},   {"MIC1", "I", "260020", "CHI", 250.55, 0},
              {"MIC1", "I", "260020", "CHI", 0.01, 0},  {"MIB1", "I", "260021", "EXT", 510, 100},
              {"MIB1", "I", "260021", "EXT", 770.7, 150.5}, {"MIB1", "I", "260021", "EXT", 5.2, 1},
              {"MIC1", "P", "260030", "DPL", 400, 0},   {"MIC1", "P", "260030", "DPL", 33.33, 0},
              {"MIB1", "P", "260031", "OPP", 505, 100}, {"MIB1", "P", "260031", "OPP", 1020, 200}};
  for (const Rec& r : recs)
    inc(r.journal, "260001", "20260210", r.kind, r.lei, r.val,
        {{"NRFAC", r.doc}, {"TIPDOC", r.type}, {"TIPFACT", std::string(r.kind) == "P" ? "F" : " "}});
  const int n = int(std::size(recs));
  std::vector<bool> on(size_t(n), false);
  std::mt19937 gen(20260216);
  auto check = [&](int step) {
    double facLei[2] = {0, 0}, facVal[2] = {0, 0}, tranLei[2] = {0, 0}, tranVal[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
      const std::string st = field("INC.DBF", uint32_t(i + 1), "STARE");
      ASSERT_EQ(st == "V", on[size_t(i)]) << "record " << i + 1 << " step " << step;
      if (!on[size_t(i)]) continue;
      const bool receipt = std::string(recs[i].kind) == "I";
      const int which = std::string(recs[i].journal) == "MIB1" ? 1 : 0;
      (receipt ? facLei : tranLei)[which] += num("INC.DBF", uint32_t(i + 1), "SUMAFAC");
      (receipt ? facVal : tranVal)[which] += num("INC.DBF", uint32_t(i + 1), "SUMAVAL");
    }
    for (int w = 0; w < 2; ++w) {
      EXPECT_NEAR(num("FAC.DBF", uint32_t(w + 1), "VALPLA"), facLei[w], 0.001) << "step " << step;
      EXPECT_NEAR(num("FAC.DBF", uint32_t(w + 1), "DOLPLA"), facVal[w], 0.001) << "step " << step;
      EXPECT_NEAR(num("TRAN.DBF", uint32_t(w + 1), "PLA"), tranLei[w], 0.001) << "step " << step;
      EXPECT_NEAR(num("TRAN.DBF", uint32_t(w + 1), "PLADOL"), tranVal[w], 0.001) << "step " << step;
    }
  };
  for (int step = 0; step < 60; ++step) {
    const int i = int(gen() % unsigned(n));
    const bool validating = !on[size_t(i)];
    ASSERT_TRUE(validate(uint32_t(i + 1), validating ? payments::kValidate : payments::kCancel))
        << step << " " << testing::PrintToString(errors);
    on[size_t(i)] = validating;
    check(step);
    if (HasFailure()) return;
  }
  // All cancelled: nothing paid.
  for (int i = 0; i < n; ++i)
    if (on[size_t(i)]) {
      ASSERT_TRUE(validate(uint32_t(i + 1), payments::kCancel));
      on[size_t(i)] = false;
    }
  check(-1);
  EXPECT_EQ(field("FAC.DBF", 2, "VALPLA"), "0.00");
}

// A type with "=": the partner typed on an add, without a paid document,
// brings the remarks of its last record up to the document date.
TEST_F(Validation, ThePartnersLastRemarksOnAnAdd) {
  testsupport::addRows(rt, "firm", {{{"COD", "0000007"}, {"INITIALE", "Client SRL"}, {"DENUM", "Client SRL"}}});
  inc("MIC1", "260001", "20260203", "I", 1, 0,
      {{"TIPPART", "F"}, {"PARTENER", "0000007"}, {"OBS1FAC", "Chirie ianuarie"}, {"OBS2FAC", "C1"}});
  inc("MIC1", "260001", "20260204", "I", 1, 0,
      {{"TIPPART", "F"}, {"PARTENER", "0000007"}, {"OBS1FAC", "Chirie februarie"}, {"OBS2FAC", "C2"}});
  inc("MIC1", "260001", "20260209", "I", 1, 0,
      {{"TIPPART", "F"}, {"PARTENER", "0000007"}, {"OBS1FAC", "Chirie martie"}, {"OBS2FAC", "C3"}});
  xdb::workAreas(rt).closeAll();
  struct Case {
    const char *flags, *paid, *op;
    const char* remark;
  } cases[] = {{"I=", "", "A", "Chirie februarie"},
               {"I", "", "A", ""},
               {"I=", "", "E", ""},
               {"I=", "260010", "A", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flags) + " " + c.paid + " " + c.op);
    openTables();
    xb::Runtime::PrivateFrame privates(rt);
    frame::EntityBuffer buffer(rt, payments::incEntity(rt), c.op[0]);
    payments::incInit(rt, "", "CHI");
    payments::incBuf(rt).put("FL", Value::string(c.flags));
    payments::incBuf(rt).put("NRFAC", Value::string(c.paid));
    payments::incBuf(rt).put("TIPPART", Value::string("F"));
    payments::incBuf(rt).put("DATADOC", Value::date(xb::julianFromYmd(2026, 2, 5)));
    const frame::Entity e = payments::incFormEntity(rt, c.op[0]);
    for (const frame::EntityField& f : e.fields)
      if (f.name == "PARTENER") {
        EXPECT_TRUE(f.valid(rt, Value::string("0000007")));
      }
    EXPECT_EQ(xb::rtrim(payments::incBuf(rt).str("OBS1FAC")), c.remark);
    xdb::workAreas(rt).closeAll();
  }
}

}  // namespace

}  // namespace paymentstest
