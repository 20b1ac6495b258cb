// The cash records that invoices and goods receipts paid in cash generate:
// one record per document through validations and cancels, refusals that
// say why, a zero amount that takes the record away.
#include "console/getfield.h"
#include "fixture.h"
#include "frame/journal.h"
#include "receipts/tranvalid.h"

namespace paymentstest {

namespace {

class Generated : public Payments {
 protected:
  void SetUp() override {
    Payments::SetUp();
    inc("MIC1", "260000", "20260201", "S", 100);
    inc("MIB1", "260000", "20260201", "S", 500, 100);
    invoice("260010", 119, 19);
    // The invoice's VAT operation: without VAT on collection the form is read.
    rt.declarePublic("XF_OPTVA", Value::string(" z"));
    rt.declarePublic("XF_UPD_ID", Value::string("F     -2026.02.10-stamp"));
    for (const char* v : {"G_JUR", "G_FILA", "G_NR", "G_ERR"}) rt.declarePublic(v, Value::string(""));
    for (const char* v : {"G_DATA", "G_DDOC"}) rt.declarePublic(v, Value::date(0));
    rt.declarePublic("G_SUMA", Value::number(0, 12, 2));
  }
  // One of the three routines for the invoice with the amount given; its answer.
  Value call(const std::string& routine, const std::string& journal, double amount, const std::string& type = "CHI") {
    rt.setVar("G_JUR", Value::string(journal));
    rt.setVar("G_SUMA", Value::number(amount, 12, 2));
    rt.setVar("G_ERR", Value::string(""));
    rt.setVar("G_NR", Value::string(""));
    rt.setVar("G_FILA", Value::string(""));
    Value r = ev(routine + "(@G_JUR, @G_FILA, @G_DATA, '" + type +
                 "', @G_NR, @G_DDOC, '260010', ' ', 'F260010-03/02/2026', 'F', '0000007', 'Client SRL', '4111', "
                 "@G_SUMA, @G_ERR)");
    xdb::workAreas(rt).closeAll();
    return r;
  }
  std::string error() { return rt.getVar("G_ERR").asString(); }
};

// Validated, cancelled and validated again: one generated record, reused.
TEST_F(Generated, OneRecordThroughValidationsAndCancels) {
  Value r = call("INC_ADDEXT", "MIC1", 119);
  ASSERT_TRUE(r.isLogical() && r.asBool()) << error();
  ASSERT_EQ(count("INC.DBF"), 3u);
  EXPECT_EQ(field("INC.DBF", 3, "STARE"), "VF");
  EXPECT_EQ(field("INC.DBF", 3, "SUMA"), "119.00");
  EXPECT_EQ(field("INC.DBF", 3, "SUMAFAC"), "119.00");
  EXPECT_EQ(field("INC.DBF", 3, "NRFILA"), "260001");
  EXPECT_EQ(field("INC.DBF", 3, "NRFAC"), "260010");
  EXPECT_EQ(field("INC.DBF", 3, "UPD_ID"), "F     -2026.02.10-stamp");
  // validated twice without a cancel is refused, naming the sheet
  r = call("INC_ADDEXT", "MIC1", 119);
  EXPECT_TRUE(r.isLogical() && !r.asBool());
  EXPECT_EQ(error(), "exista deja inreg. generata: MIC1 /260001");
  // read back for printing
  r = call("INC_CITEXT", "MIC", 0);
  ASSERT_TRUE(r.isLogical() && r.asBool());
  EXPECT_EQ(rt.getVar("G_JUR").asString(), "MIC1 ");
  EXPECT_DOUBLE_EQ(rt.getVar("G_SUMA").asNumber(), 119);
  r = call("INC_ANUEXT", "", 0);
  ASSERT_TRUE(r.isLogical() && r.asBool()) << error();
  EXPECT_EQ(field("INC.DBF", 3, "STARE"), "F");
  EXPECT_EQ(field("INC.DBF", 3, "SUMA"), "0.00");
  EXPECT_DOUBLE_EQ(rt.getVar("G_SUMA").asNumber(), 119);
  r = call("INC_ADDEXT", "MIC1", 120);
  ASSERT_TRUE(r.isLogical() && r.asBool()) << error();
  EXPECT_EQ(count("INC.DBF"), 3u);
  EXPECT_EQ(field("INC.DBF", 3, "STARE"), "VF");
  EXPECT_EQ(field("INC.DBF", 3, "SUMA"), "120.00");
  // a cancel of a cancelled record
  ASSERT_TRUE(call("INC_ANUEXT", "", 0).asBool());
  r = call("INC_ANUEXT", "", 0);
  EXPECT_FALSE(r.asBool());
  EXPECT_EQ(error(), "inregistrare nevalidata");
}

// Each refusal returns its reason and writes nothing.
TEST_F(Generated, RefusalsSayWhy) {
  cashType("MIC1", "CHV", "IT");
  struct Case {
    const char *journal, *type, *reason;
    bool nil;
  } cases[] = {{"MIC2", "CHI", "Jurnalul MIC2 nu este deschis", true},
               {"MIC1", "XXX", "Tip document MIC1 XXX   absent", false},
               {"MIC1", "CHV", "T.doc.MIC1 CHV   parametrizat pt.TVAI/TVAP", false},
               {"MIB1", "EXT", "Jurnalul MIB1 nu este in lei", false}};
  for (const Case& c : cases) {
    Value r = call("INC_ADDEXT", c.journal, 119, c.type);
    EXPECT_EQ(r.isNil(), c.nil) << c.journal;
    if (!c.nil) {
      EXPECT_TRUE(r.isLogical() && !r.asBool()) << c.journal;
    }
    EXPECT_EQ(error(), c.reason);
  }
  EXPECT_EQ(count("INC.DBF"), 2u);
  // Nothing generated: the cancel succeeds with blank fields.
  Value r = call("INC_ANUEXT", "", 0);
  EXPECT_TRUE(r.isLogical() && r.asBool());
  EXPECT_EQ(rt.getVar("G_FILA").asString(), "");
  EXPECT_DOUBLE_EQ(rt.getVar("G_SUMA").asNumber(), 0);
}

// With the confirmation form: accepted it writes, a zero amount takes the record away.
TEST_F(Generated, AZeroAmountInTheFormDeletesTheRecord) {
  rt.setVar("XF_OPTVA", Value::string("  "));
  // The form starts on the number no one gave.
  vt->type("17{Ctrl-W}");
  ASSERT_TRUE(call("INC_ADDEXT", "MIC1", 119).asBool()) << error();
  ASSERT_EQ(count("INC.DBF"), 3u);
  ASSERT_TRUE(call("INC_ANUEXT", "", 0).asBool());
  vt->type("{Ctrl-W}");
  ASSERT_TRUE(call("INC_ADDEXT", "MIC1", 0).asBool()) << error();
  EXPECT_EQ(count("INC.DBF"), 2u);
  EXPECT_EQ(vt->pending(), 0u);
}

// The confirmation form starts on what is still to be typed; it is titled
// by what is paid and the journal, without the operation's word.
TEST_F(Generated, TheConfirmationFormStartsOnWhatIsMissing) {
  struct Case {
    const char *sheet, *number;
    int64_t docDate;
    const char* start;
  } cases[] = {{"", "", 0, "INC_NRFILA"},
               {"260001", "", 0, "INC_NRDOC"},
               {"260001", "12...", xb::julianFromYmd(2026, 2, 5), "INC_NRDOC"},
               {"260001", "12", 0, "INC_DATADOC"},
               {"260001", "12", xb::julianFromYmd(2026, 2, 5), "INC_NRFILA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sheet) + "/" + c.number);
    openTables();
    frame::EntityBuffer buffer(rt, payments::incEntity(rt), 'A');
    payments::incInit(rt, "", "CHI");
    payments::incBuf(rt).put("NRJUR", Value::string("MIC1 "));
    payments::incBuf(rt).put("NRFILA", Value::string(c.sheet));
    payments::incBuf(rt).put("NRDOC", Value::string(c.number));
    payments::incBuf(rt).put("DATADOC", Value::date(c.docDate));
    std::string active, shown;
    onF11 = [&] {
      if (con::GetPtr g = con::readState(rt).active) active = g->name;
      shown = glass();
    };
    vt->type("{F11}{Esc}");
    ev("INC_GETCH(.F., .F.)");
    EXPECT_EQ(vt->pending(), 0u);
    EXPECT_EQ(xb::upper(active), c.start);
    EXPECT_NE(shown.find("PLATA IN NUMERAR / Casa lei"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("ADAUGARE"), std::string::npos) << shown;
    xdb::workAreas(rt).closeAll();
  }
}

// A goods receipt paid in cash at validation: its payment is generated in
// the lei cash journal with the validation and cancelled with it.
TEST_F(Generated, AGoodsReceiptPaidInCashThroughItsValidation) {
  receiptType("C", {"#SFIRSIT", "    # XR_PLATAFURN('MIC1', '', XR_DATAREC, 'DPL', '', XR_DATAFURN, 1190)"});
  receipt("260050", {{"A1", 1, 1000}});
  bool first = true;
  for (const char* action : {receipts::kValidate, receipts::kCancel, receipts::kValidate}) {
    SCOPED_TRACE(std::string("'") + action + "'");
    errors.clear();
    openReceipt("260050");
    // The confirmation form of the payment, accepted as proposed.
    // (the first time on the number no one gave).
    if (std::string(action) == receipts::kValidate) vt->type(first ? "5{Ctrl-W}" : "{Ctrl-W}");
    if (std::string(action) == receipts::kValidate) first = false;
    bool ok = false;
    receipts::tranValid(rt, action, &ok);
    xdb::workAreas(rt).closeAll();
    ASSERT_TRUE(ok) << testing::PrintToString(errors);
    EXPECT_EQ(vt->pending(), 0u);
    ASSERT_EQ(count("INC.DBF"), 3u);
    const bool validated = std::string(action) == receipts::kValidate;
    EXPECT_EQ(field("INC.DBF", 3, "STARE"), validated ? "VF" : "F");
    EXPECT_EQ(field("INC.DBF", 3, "SUMA"), validated ? "1190.00" : "0.00");
    EXPECT_EQ(field("INC.DBF", 3, "NRFAC"), "260050");
    EXPECT_EQ(field("INC.DBF", 3, "TIPFACT"), "F");
    EXPECT_EQ(field("INC.DBF", 3, "TIPIP"), "P");
    EXPECT_EQ(tranField("260050", "PLA"), validated ? "1190.000000" : "0.000000");
  }
}

// A payment the cash journals refuse (here a journal without the payment's
// document type) stops the receipt's validation with the reason they gave.
TEST_F(Generated, ARefusedPaymentStopsTheReceiptsValidationWithItsReason) {
  receiptType("C", {"#SFIRSIT", "    # XR_PLATAFURN('MIB1', '', XR_DATAREC, 'DPL', '', XR_DATAFURN, 1190)"});
  receipt("260051", {{"A1", 1, 1000}});
  openReceipt("260051");
  bool ok = true;
  receipts::tranValid(rt, receipts::kValidate, &ok);
  xdb::workAreas(rt).closeAll();
  EXPECT_FALSE(ok);
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Plata: Tip document MIB1 DPL   absent ! Validare nereusita"),
            errors.end())
      << testing::PrintToString(errors);
  EXPECT_EQ(count("INC.DBF"), 2u);
}


// A new cash receipt numbered as a part of a split document that lies on
// another sheet is sent back to its number, and nothing is written.
TEST_F(Generated, ATakenSplitNumberSendsBackToTheNumber) {
  inc("MIC1", "260001", "20260205", "I", 5, 0, {{"NRDOC", "20/01"}});
  rt.setVar("XF_OPTVA", Value::string("  "));
  std::string active;
  onF11 = [&] {
    if (con::GetPtr g = con::readState(rt).active) active = g->name;
  };
  vt->type("{Ctrl-W}{Wait 1}{F11}{Esc}");
  rt.setVar("G_JUR", Value::string("MIC1"));
  rt.setVar("G_FILA", Value::string("260002"));
  rt.setVar("G_NR", Value::string("20/02"));
  rt.setVar("G_DATA", Value::date(xb::julianFromYmd(2026, 2, 6)));
  rt.setVar("G_DDOC", Value::date(xb::julianFromYmd(2026, 2, 6)));
  rt.setVar("G_SUMA", Value::number(119, 12, 2));
  ev("INC_ADDEXT(@G_JUR, @G_FILA, @G_DATA, 'CHI', @G_NR, @G_DDOC, '260010', ' ', 'F260010', 'F', '0000007', "
     "'Client SRL', '4111', @G_SUMA, @G_ERR)");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(vt->pending(), 0u);
  EXPECT_EQ(xb::upper(active), "INC_NRDOC");
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Numar document existent !"), errors.end())
      << testing::PrintToString(errors);
  EXPECT_EQ(count("INC.DBF"), 3u);
}

// A generated record found on a closed sheet is shown until a key is pressed.
TEST_F(Generated, AClosedSheetsRecordWaitsForAKey) {
  ASSERT_TRUE(call("INC_ADDEXT", "MIC1", 119).asBool()) << error();
  ASSERT_TRUE(call("INC_ANUEXT", "", 0).asBool()) << error();
  inc("MIC1", "260001", "20260210", "S", 100);
  rt.setVar("XF_OPTVA", Value::string("  "));
  std::string g;
  onF11 = [&] { g = glass(); };
  vt->type("{F11}{Enter}");
  call("INC_ADDEXT", "MIC1", 0);
  EXPECT_EQ(vt->pending(), 0u);
  EXPECT_NE(g.find("INCASARE IN NUMERAR / Casa lei"), std::string::npos) << g;
  EXPECT_EQ(g.find("MODIFICARE"), std::string::npos) << g;
}

}  // namespace

}  // namespace paymentstest
