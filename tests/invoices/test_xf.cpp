// The output-document context and the template functions: the e-transport
// mass from 1 July 2024, packages, the weighted average cost, the interval
// table, and the attached receipt of a validation.
#include <algorithm>

#include "frame/journal.h"
#include "typescreens/cexp.h"
#include "test_facvalid.h"

namespace invoicestest {

namespace {

using xb::Runtime;

class Context : public Validation {
 protected:
  void declare(frame::Schema& s) override {
    Validation::declare(s);
    using namespace dbf;
    // The combined-nomenclature codes at risk (user file "U3").
    s.declare({"u3", "U3", "", "Coduri NC", "",
               {charField("SU3", 8), charField("SU3A11", 1), charField("SU3A12", 1)}, {{"U31", "SU3"}}});
    // The transport declarations of the installation (user file "C5"), by type and number.
    s.declare({"c5", "C5", "", "Documente de transport", "",
               {charField("SC5B0", 11), charField("SC5C21", 16), charField("SC5B22", 2), charField("SC5B23", 2),
                numField("NB_UPD", 3)},
               {{"C51", "SC5B0"}}});
  }
  // The type "FCT" posting each line as the entry given (its explanation an expression).
  void postingType(const std::string& explanation) {
    for (const char* j : {"MV", "MVF"})
      ev("Z_USEALIAS('tjur', NIL, 'E'), DBSELECTAREA(FIL_TJUR), __DBLOCATE({|| TRIM(NRJUR) == '" + std::string(j) +
         "'}), FIELDPUT(FIELDPOS('APLIC'), 'M')");
    xdb::workAreas(rt).closeAll();
    std::string memo = frame::buildSubMemo(
        {{frame::subMemoName("CONTARE"),
          "#RIND\r\n    XF_JRN;XF_TIPFAC;XF_NRFAC;XF_DATAFAC;" + explanation + ";'4111';'707';XF_VLIV\r\n"}});
    testsupport::addRows(rt, "tdoc", {{{"NRJUR", "MVF"}, {"COD", "FCT"}, {"MODEL", "A"}, {"DENUM", "Factura"},
                                       {"DESCR", memo}}});
  }
  // The posting run over February.
  typescreens::PostingOutcome post() {
    frame::OpenTables tables(rt);
    EXPECT_TRUE(tables.use("cexp", "E"));
    xdb::workAreas(rt).selectArea(0);
    return typescreens::runPosting(rt, {xb::julianFromYmd(2026, 2, 1), xb::julianFromYmd(2026, 2, 28), "", "", "", false});
  }
};

// Before 1 July 2024 only the lines at e-transport risk count; from then on every line.
TEST_F(Context, TransportMassFromTheFirstOfJuly2024) {
  testsupport::addRows(rt, "u3", {{{"SU3", "7214"}, {"SU3A12", "D"}}});
  testsupport::addRows(rt, "nomm", {{{"COD", "R1"}, {"DENUM", "Otel"}, {"NC", "7214"}, {"MASAB", "2"}},
                                    {{"COD", "O1"}, {"DENUM", "Hirtie"}, {"MASAB", "1"}}});
  lots("240601", {{"R1", 100, 0, 1}, {"O1", 100, 0, 1}});
  struct Case {
    const char *number, *date;
    double mass, value;
  } cases[] = {{"000901", "20240630", 10, 50}, {"000902", "20240701", 15, 55}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    document("MVF", c.number, {{"240601", "R1", 5, 10}, {"240601", "O1", 5, 1}}, {{"DATAFAC", c.date}});
    openDocument(c.number, "FCT");
    ev("Z_USEALIAS({'u3', 'tran'})");
    Runtime::PrivateFrame frame(rt);
    invoices::declareXf(rt);
    ev("FAC_INCEPUT(), XF_ETMASA := 0, XF_ETVLIV := 0");
    ev("DBSELECTAREA(FIL_FACR), DBSETORDER(4), DBSEEK('FCT  " + std::string(c.number) + "')");
    for (int i = 0; i < 2; ++i) {
      ev("DBSELECTAREA(FIL_LOTM), DBSETORDER(1), DBSEEK(FACR->NRTRAN + FACR->CODMAT + FACR->GEST)");
      ev("DBSELECTAREA(FIL_NOMM), DBSETORDER(1), DBSEEK(FACR->CODMAT)");
      ev("DBSELECTAREA(FIL_FACR), FAC_RIND(.T.), DBSKIP()");
    }
    EXPECT_EQ(ev("XF_ETMASA").asNumber(), c.mass);
    EXPECT_EQ(ev("XF_ETVLIV").asNumber(), c.value);
    EXPECT_TRUE(ev("XF_EXRISCET").asBool());
    xdb::workAreas(rt).closeAll();
  }
}

// Packages of 12: 30 pieces are 2 boxes and 6; 6 pieces not one box (returned or not); a factor of 2.5 in thirds.
TEST_F(Context, QuantityInPackages) {
  struct Case {
    double factor, quantity;
    const char *packages, *unit;
  } cases[] = {{12, 30, "2 BAX + 6", "BAX =     12.000 KG "},
               {12, 24, "2 BAX", "BAX =     12.000 KG "},
               {12, 6, "", "BAX =     12.000 KG "},
               // a return line: whole packages counted towards zero, as INT does
               {12, -30, "-2 BAX + -6", "BAX =     12.000 KG "},
               {12, -6, "", "BAX =     12.000 KG "},
               {2.5, 5, "2.000 BAX", "BAX =      2.500 KG "},
               {0, 5, "", "KG                  "}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantity);
    const std::string receipt = "25000" + std::to_string(++n);
    lots(receipt, {{"A1", 100, 0, 1}});
    ev("Z_USEALIAS('lotm', NIL, 'E'), DBSELECTAREA(FIL_LOTM), DBGOBOTTOM(), FIELDPUT(FIELDPOS('UMAMB'), 'BAX'), "
       "FIELDPUT(FIELDPOS('FCTCV'), " + std::to_string(c.factor) + ")");
    Runtime::PrivateFrame frame(rt);
    invoices::declareXf(rt);
    rt.setVar("XF_CANTIT", Value::number(c.quantity));
    rt.setVar("XF_UM", Value::string("KG "));
    EXPECT_EQ(ev("XF_CANTAMB()").asString(), c.packages);
    EXPECT_EQ(ev("XF_UMAMB()").asString(), c.unit);
    xdb::workAreas(rt).closeAll();
  }
  // outside a line
  EXPECT_EQ(ev("XF_CANTAMB()").asString(), "");
}

// The accounting cost of an article: validated lots received by the limit,
// less the final outputs dated by the line limit.
TEST_F(Context, WeightedAverageCost) {
  lots("260001", {{"A1", 10, 0, 10}});
  lots("260002", {{"A1", 10, 0, 20}});
  ev("Z_USEALIAS('tran', NIL, 'E'), DBSELECTAREA(FIL_TRAN), DBGOBOTTOM(), FIELDPUT(FIELDPOS('DATAINT'), STOD('20260220'))");
  xdb::workAreas(rt).closeAll();
  document("MVF", "000001", {{"260001", "A1", 5, 10}}, {{"STARE", "V"}, {"DATAFAC", "20260210"}});
  document("MVF", "000002", {{"260002", "A1", 5, 20}}, {{"STARE", "P"}, {"DATAFAC", "20260210"}});
  ev("Z_USEALIAS('facr', NIL, 'E'), DBSELECTAREA(FIL_FACR), DBGOTOP(), FIELDPUT(FIELDPOS('PUCONT'), 10), "
     "DBSKIP(), FIELDPUT(FIELDPOS('PUCONT'), 20)");
  xdb::workAreas(rt).closeAll();
  struct Case {
    const char* call;
    double cost;
  } cases[] = {
      // 100 + 200 for 20, less the final output of 5 at 10
      {"XF_CALCCMP('A1', 'G1', STOD('20260228'), STOD('20260228'), 2)", 16.67},
      // only the second date: the receipts up to it, no outputs
      {"XF_CALCCMP('A1', NIL, NIL, STOD('20260228'), 2)", 15},
      {"XF_CALCCMP('A1', NIL, NIL, STOD('20260215'), 2)", 10},
      // only the first: both up to it; the second receipt is later
      {"XF_CALCCMP('A1', NIL, STOD('20260215'), NIL, 2)", 10},
      {"XF_CALCCMP('A1', NIL, STOD('20260209'), STOD('20260228'), 2)", 15},
      // the lot condition keeps the first receipt only; the line condition drops the output
      {"XF_CALCCMP('A1', NIL, NIL, NIL, 3, {'NRTRAN = \"260001\"', '.F.'})", 10},
      // everything sold: no quantity left gives 0
      {"XF_CALCCMP('ZZ', NIL, NIL, NIL, 2)", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ev(c.call).asNumber(), c.cost) << c.call;
  errors.clear();
  EXPECT_EQ(ev("XF_CALCCMP(5)").asNumber(), 0);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Eroare argument sCodmat in functia xF_CalcCmp() !");
}

TEST_F(Context, IntervalTableAndVatRates) {
  EXPECT_EQ(ev("XF_FCTINT(50, {{10, 1}, {100, 2}, {1000, 3}})").asNumber(), 2);
  EXPECT_EQ(ev("XF_FCTINT(100, {{10, 1}, {100, 2}})").asNumber(), 2);
  EXPECT_EQ(ev("XF_FCTINT(5000, {{10, 1}, {100, 2}})").asNumber(), 0);
  lots("260010", {{"A1", 10, 0, 1}, {"A2", 10, 0, 1}});
  document("MVF", "000010", {{"260010", "A1", 1, 1}, {"260010", "A2", 1, 1}, {"260010", "A1", 2, 1}});
  ev("Z_USEALIAS('facr', NIL, 'E'), DBSELECTAREA(FIL_FACR), DBGOBOTTOM(), FIELDPUT(FIELDPOS('ICM'), 9)");
  xdb::workAreas(rt).closeAll();
  openDocument("000010", "FCT");
  // the rates in the lines' order (article, then store and receipt)
  EXPECT_EQ(ev("LEN(XF_COTETVA())").asNumber(), 2);
  EXPECT_EQ(ev("XF_COTETVA()[1]").asNumber(), 19);
  EXPECT_EQ(ev("XF_COTETVA()[2]").asNumber(), 9);
  // the key of the lines' order 4 cut at the group's end
  ev("DBSELECTAREA(FIL_FACR), DBSETORDER(4), DBGOTOP()");
  EXPECT_EQ(ev("XF_GRCHEIE(4)").asString(), "FCT  000010A1             ");
  EXPECT_EQ(ev("XF_CHEIE(4)").asString().size(), std::string("FCT  000010A1             //G1  260010").size());
}

// The receipt a formula attaches to an invoice: its amount adds to what the
// header stores as collected; a refusal by the cash journals rolls all back.
TEST_F(Context, AttachedReceiptOfAValidation) {
  std::vector<std::string> calls;
  rt.registerFunction("INC_ADDEXT", [&](Runtime&, xb::Args& a) {
    calls.push_back(a.str(0) + "|" + a.str(6) + "|" + a.str(8) + "|" + std::to_string(int(a.num(13))));
    return Value::logical(true);
  });
  rt.registerFunction("INC_ANUEXT", [&](Runtime&, xb::Args&) {
    return frame::arrayOf({Value::logical(false), Value::string("Fila inchisa")});
  });
  documentType("MVF", "T",
               {"#RIND", "    # XF_TOTFAC := XF_TOTFAC + XF_VLIV", "#SFIRSIT",
                "    # XF_INCASARE('CASA', 1, XF_DATAFAC, 'CH', '7', NIL, XF_TOTFAC)"});
  lots("260020", {{"A1", 10, 0, 1}});
  document("MVF", "000020", {{"260020", "A1", 2, 30}}, {{"VALPLA", "5"}, {"NRRS", "RS1"}});
  ASSERT_TRUE(validate("000020", kFinal)) << (errors.empty() ? "" : errors.back());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "CASA|000020|RS1-15/02/2026|60");
  EXPECT_EQ(facField("000020", "VALPLA"), "65.00");
  // cancelled with the cash journals refusing: nothing changes
  documentType("MVF", "T", {"#SFIRSIT", "    # XF_INCASARE('CASA', 1, XF_DATAFAC, 'CH', '7', NIL, 60)"});
  errors.clear();
  EXPECT_FALSE(validate("000020", kCancel));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), "Incasare: Fila inchisa ! Anulare nereusita");
  EXPECT_EQ(facField("000020", "STARE"), "V");
  EXPECT_EQ(lotField("260020/A1", "IESIRI"), "2.000");
}

}  // namespace

}  // namespace invoicestest

namespace invoicestest {

namespace {

// The posting run reaches the invoices by name: the validated documents go
// through their type's posting formulas, line by line; the others are named.
TEST_F(Context, PostingRunPostsTheValidatedDocuments) {
  postingType("'Factura'");
  lots("260030", {{"A1", 10, 0, 1}, {"A2", 10, 0, 1}});
  document("MVF", "000030", {{"260030", "A1", 2, 10}, {"260030", "A2", 1, 5.5}}, {{"STARE", "V"}});
  document("MVF", "000031", {{"260030", "A1", 1, 10}});
  const typescreens::PostingOutcome o = post();
  ASSERT_TRUE(o.done) << texttest::readFile(o.logFile);
  EXPECT_EQ(o.entries, 1);
  dbf::Table cexp(dir + "CEXP.DBF", dbf::OpenOptions{true, true});
  cexp.goTop();
  ASSERT_FALSE(cexp.eof());
  EXPECT_EQ(std::string(xb::alltrim(cexp.getString(size_t(cexp.fieldIndex("VAL"))))), "25.500");
  const std::string log = texttest::readFile(o.logFile);
  EXPECT_NE(log.find("*   Factura/iesirea : MVF  /000031 nu este validata"), std::string::npos) << log;
  EXPECT_NE(log.find("*   Documente de iesire nevalidate/anulate:  1"), std::string::npos) << log;
}

// A line is posted on its own cost centre (CENTLOT), the document's when it
// has none; the centre store (CENT) is not a centre of the entries.
TEST_F(Context, PostingTakesTheLinesCostCentre) {
  postingType("'C:'+TRIM(CEXP_CENTRU)");
  lots("260032", {{"A1", 10, 0, 1}, {"A2", 10, 0, 1}});
  document("MVF", "000032", {{"260032", "A1", 2, 10}, {"260032", "A2", 1, 5}}, {{"STARE", "V"}, {"CENTDOC", "CD1"}});
  ev("Z_USEALIAS('facr', NIL, 'E'), DBSELECTAREA(FIL_FACR), __DBLOCATE({|| TRIM(CODMAT) == 'A1'}), "
     "FIELDPUT(FIELDPOS('CENTLOT'), 'CL1'), FIELDPUT(FIELDPOS('CENT'), 'G9'), "
     "__DBLOCATE({|| TRIM(CODMAT) == 'A2'}), FIELDPUT(FIELDPOS('CENT'), 'G8'), DBCOMMIT()");
  xdb::workAreas(rt).closeAll();
  const typescreens::PostingOutcome o = post();
  ASSERT_TRUE(o.done) << texttest::readFile(o.logFile);
  std::vector<std::string> refs;
  dbf::Table cexp(dir + "CEXP.DBF", dbf::OpenOptions{true, true});
  for (cexp.goTop(); !cexp.eof(); cexp.skip(1))
    refs.push_back(std::string(xb::alltrim(cexp.getString(size_t(cexp.fieldIndex("REF"))))));
  std::sort(refs.begin(), refs.end());
  EXPECT_EQ(refs, (std::vector<std::string>{"C:CD1", "C:CL1"}));
}

// Deposit-return packaging is on with the start-up's .T. as with a text
// beginning "D": the validation runs "FAC_SG" and a printed line's
// description takes the bar code. The article's rates are its ICM and ACC.
TEST_F(Context, DepositPackagingInBothItsForms) {
  documentType("MVF", "T", kSumming);
  testsupport::addRows(rt, "nomm", {{{"COD", "B1"}, {"DENUM", "Bere"}, {"BARCOD", "5940000000001"}, {"NRSGR", "1"},
                                     {"TVA", "19"}, {"ICM", "9"}, {"ACZ", "5"}, {"ACC", "3"}}});
  testsupport::addRows(rt, "gcmd", {{{"COD", "FAC_SG"}, {"NUME", "Ambalaje SGR"}, {"DESCH", "T"},
                                     {"CMD", "R := R + 'S'\r\n"}}});
  rt.declarePublic("R", Value::string(""));
  struct Case {
    Value sgr;
    bool on;
  } cases[] = {{Value::logical(true), true}, {Value::string("Da"), true}, {Value::logical(false), false},
               {Value::string("N"), false}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string receipt = "26097" + std::to_string(n), number = "00097" + std::to_string(n++);
    SCOPED_TRACE(number);
    rt.declarePublic("SGR_DANU", c.sgr);
    rt.setVar("R", Value::string(""));
    lots(receipt, {{"B1", 10, 0, 1}});
    document("MVF", number, {{receipt, "B1", 2, 10}});
    EXPECT_TRUE(validate(number, kFinal)) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(ev("R").asString(), c.on ? "S" : "");
    openDocument(number, "FCT");
    Runtime::PrivateFrame frame(rt);
    invoices::declareXf(rt);
    ev("DBSELECTAREA(FIL_FACR), DBSETORDER(4), DBSEEK('FCT  " + number + "')");
    ev("DBSELECTAREA(FIL_NOMM), DBSETORDER(1), DBSEEK('B1'), DBSELECTAREA(FIL_FACR)");
    invoices::facRind(rt, true, true);
    EXPECT_EQ(ev("XF_DESCRM").asString(), c.on ? " SGR:5940000000001" : "");
    // the article's own tax rates, on a VAT document too
    EXPECT_EQ(ev("XF_ICMN").asNumber(), 9);
    EXPECT_EQ(ev("XF_ACCN").asNumber(), 3);
    xdb::workAreas(rt).closeAll();
  }
}

// The transport identifier, phase and state come from the document's row of
// "C5"; a document without one has blanks.
TEST_F(Context, TheTransportDeclarationOfTheDocument) {
  testsupport::addRows(rt, "c5", {{{"SC5B0", "FCT  000951"}, {"SC5C21", "UIT0000000000001"}, {"SC5B22", "F2"},
                                   {"SC5B23", "OK"}}});
  struct Case {
    const char *number, *uit, *phase, *state;
  } cases[] = {{"000951", "UIT0000000000001", "F2", "OK"}, {"000952", "                ", "  ", "  "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    document("MVF", c.number, {});
    openDocument(c.number, "FCT");
    Runtime::PrivateFrame frame(rt);
    invoices::declareXf(rt);
    ev("FAC_INCEPUT()");
    EXPECT_EQ(ev("XF_UIT").asString(), c.uit);
    EXPECT_EQ(ev("XF_ETFAZA").asString(), c.phase);
    EXPECT_EQ(ev("XF_ETSTARE").asString(), c.state);
    EXPECT_EQ(ev("ALIAS()").asString(), "FAC");
    xdb::workAreas(rt).closeAll();
  }
}

}  // namespace

}  // namespace invoicestest
