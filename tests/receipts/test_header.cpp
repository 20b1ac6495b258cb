// The header form on the virtual console: the customs sums and the VAT
// warning of its layouts, and a save over another station's edit.
#include "fixture.h"

namespace receiptstest {

class Header : public Receipts {
 protected:
  std::vector<std::string> warnings;
  void SetUp() override {
    Receipts::SetUp();
    testsupport::collectMessages(rt, errors, &warnings);
    addRows("firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}}});
  }
  void receipt(const std::string& number, const Row& extra) {
    Row r = {{"NRJUR", "MR1"}, {"NRTRAN", number}, {"TIPDCM", "NIR"}, {"MODEL", "A"}, {"DATAINT", "20260205"},
             {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}, {"NRDOC", "F1234"},
             {"DATADOC", "20260205"}};
    r.insert(r.end(), extra.begin(), extra.end());
    addRows("tran", {r});
  }
  // The import type of journal MR1, and the currency EUR.
  void importJournal() {
    journalWithType("I");
    frame::documentBrowseState(rt).journal = "MR1  ";
    addRows("dict", {{{"RUB", "Moneda      "}, {"TERM", "EUR"}, {"LUNG", "3"}}});
  }
  // A new import receipt: the type, number, model, upload id, date,
  // location, the supplier, its document and date typed, then the keys;
  // the screen as F11 found it.
  std::string importAdded(const std::string& keys) {
    std::string g;
    onF11 = [&] { g = glass(); };
    ev("Z_USEALIAS({'lotm', 'tdoc', 'tjur'})");
    ev("Z_USEALIAS('tran'), DBSELECTAREA(FIL_TRAN), DBGOTOP()");
    run("TRAN_ADD()", "{Enter}{Wait 1}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}0000001F123{Enter}{Enter}" + keys);
    xdb::workAreas(rt).closeAll();
    return g;
  }
  // The receipt current, its lines table open: an unvalidated receipt is
  // edited from its lines window, Tab goes up to the header.
  void edit(const std::string& number, const std::string& headerKeys, const std::string& after) {
    ev("Z_USEALIAS('lotm')");
    onReceipt(number);
    run("TRAN_EDIT()", "{Tab}" + headerKeys + after);
  }
  std::vector<std::string> stored(std::vector<const char*> fields) {
    xdb::workAreas(rt).closeAll();
    fields.push_back("NB_UPD");
    return rows("TRAN.DBF", fields);
  }
};

TEST_F(Header, TheCustomsTotalMustEqualItsPartialSums) {
  journalWithType("I");
  struct Case {
    const char *number, *vat;
    bool accepted;
  } cases[] = {{"260001", "30", true}, {"260002", "29.99", false}};
  for (const Case& c : cases) receipt(c.number, {{"VALVAMA", "100"}, {"TXVAMA", "60"}, {"ACC", "10"}, {"TVAVAMA", "0"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vat);
    errors.clear();
    onReceipt(c.number);
    std::string keys;
    // The receipt has no lots: its date is a stop of the form too.
    for (int i = 0; i < 18; ++i) keys += "{Enter}";
    // Enter on the last field ends the form; a refusal keeps the cursor
    // there (the full decimals leave the field by themselves).
    keys += c.vat + std::string(c.accepted ? "{Enter}" : "{Esc}");
    // Then the lines window again, and the validation offered on leaving.
    edit(c.number, keys, c.accepted ? "{Esc}{Esc}" : "{Wait 2}{Esc}");
    xdb::workAreas(rt).closeAll();
    if (c.accepted)
      EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    else
      EXPECT_EQ(errors, std::vector<std::string>{"Total vama # sume partiale !"});
  }
  EXPECT_EQ(stored({"NRTRAN", "TXVAMA", "ACC", "TVAVAMA"}), (std::vector<std::string>{"260001|60|10|30|1", "260002|60|10|0|0"}));
  {
  }
}

// The domestic layout warns when the total is smaller than its VAT of the
// same sign, and keeps both.
TEST_F(Header, ADomesticTotalBelowItsVatWarnsAndIsKept) {
  journalWithType("C");
  struct Case {
    const char *number, *total, *vat;
    bool warns;
  } cases[] = {{"260001", "100", "119", true}, {"260002", "-100", "19", false}, {"260003", "119", "19", false}};
  for (const Case& c : cases) receipt(c.number, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    warnings.clear();
    // Model, date, location, supplier type and code, kind, number and date, then the total and its VAT.
    edit(c.number, "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" + std::string(c.total) + "{Enter}" + c.vat + "{Enter}",
         "{Esc}{Esc}");
    xdb::workAreas(rt).closeAll();
    const bool warned = std::find(warnings.begin(), warnings.end(), "Total < T.V.A. !") != warnings.end();
    EXPECT_EQ(warned, c.warns) << testing::PrintToString(warnings);
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(stored({"NRTRAN", "VAL", "TVA"}),
            (std::vector<std::string>{"260001|100|119|1", "260002|-100|19|1", "260003|119|19|1"}));
}

// Another station saved the header while this one had it in its form:
// nothing is written and the user is told.
TEST_F(Header, AHeaderSavedOverAnotherStationsEditWritesNothing) {
  journalWithType("C");
  receipt("260001", {{"VAL", "100"}});
  onF11 = [this] {
    otherProcess("TRAN.DBF", 1, [](dbf::Table& t) {
      t.putNumber(size_t(t.fieldIndex("VAL")), 300);
      t.putNumber(size_t(t.fieldIndex("NB_UPD")), 1);
    });
  };
  // Nothing is offered after the refused save: no key is left for an offer.
  edit("260001", "{F11}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}200{Enter}{Enter}", "");
  EXPECT_EQ(errors, std::vector<std::string>{"Modificari de alt utilizator. MODIFICARE ABANDONATA !"});
  EXPECT_EQ(stored({"VAL"}), std::vector<std::string>{"300|1"});
}

// Another station validated the receipt while this one edited it: the save
// is refused, nothing is offered after it, and the browse row shows the
// receipt validated, as it is in the table.
TEST_F(Header, ASaveRefusedOverAnotherStationsValidationOffersNothing) {
  journalWithType("C");
  receipt("260001", {{"VAL", "100"}});
  snapOnF12();
  onF11 = [this] {
    otherProcess("TRAN.DBF", 1, [](dbf::Table& t) {
      t.putString(size_t(t.fieldIndex("STARE")), "V  ");
      t.putNumber(size_t(t.fieldIndex("NB_UPD")), 1);
    });
  };
  // The browse on the receipt, "Modificare", up from its lines to the header, the total changed.
  run("OP_TRAN()",
      "{Enter}{Wait 1}{Right}{Right}{Enter}{Wait 1}{Tab}{F11}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
      "{Enter}{Enter}200{Enter}{Enter}{Wait 1}{F12}{Esc}");
  EXPECT_EQ(errors, std::vector<std::string>{frame::kEditAbandoned});
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_EQ(snap(0).find("VALIDARE"), std::string::npos) << snap(0);
  const size_t row = snap(0).find("260001");
  ASSERT_NE(row, std::string::npos) << snap(0);
  const std::string line = snap(0).substr(row, snap(0).find('\n', row) - row);
  EXPECT_NE(line.find("V    "), std::string::npos) << line;
  EXPECT_EQ(stored({"VAL", "STARE"}), std::vector<std::string>{"100|V|1"});
}

// The supplier document's kind must be one the VAT correspondences keep active.
TEST_F(Header, ADocumentKindOutsideTheActiveOnesIsRefused) {
  journalWithType("C");
  struct Case {
    const char *number, *kind;
    bool accepted;
  } cases[] = {{"260001", "Z", false}, {"260002", "V", true}};
  for (const Case& c : cases) receipt(c.number, {{"NRDOC", "F0001"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    errors.clear();
    // Model, date, location, supplier type and code, then the kind (one letter leaves the field).
    edit(c.number, "{Enter}{Enter}{Enter}{Enter}{Enter}" + std::string(c.kind) + (c.accepted ? "{Ctrl-W}" : "{Esc}"),
         c.accepted ? "{Esc}{Esc}" : "{Wait 2}{Esc}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(errors, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"Tip document furnizor nedefinit!"});
  }
  EXPECT_EQ(stored({"NRTRAN", "NRDOC"}), (std::vector<std::string>{"260001|F0001|0", "260002|V0001|1"}));
}

// Without the supplier document's date its kind is not weighed against the
// supplier's class: the missing date is the one warning, not two.
TEST_F(Header, ASupplierDocumentWithoutItsDateIsWarnedOfAlone) {
  journalWithType("C");
  receipt("260001", {{"NRDOC", "V0001"}, {"DATADOC", ""}});
  edit("260001", "{Ctrl-W}", "{Esc}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(warnings, std::vector<std::string>{"Data document necompletata!"});
}

}  // namespace receiptstest

namespace receiptstest {

// The free text typed in its window under the header is saved with the
// receipt, and a receipt viewed later shows it again in that window.
TEST_F(Header, TheFreeTextIsSavedWithTheReceiptAndShownAgain) {
  journalWithType("Cx");
  receipt("260001", {});
  // The header accepted as it stands, then the text, then out of the lines and the offer.
  edit("260001", "{Ctrl-W}Marfa conform facturii{Ctrl-W}", "{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  xdb::workAreas(rt).closeAll();
  {
    dbf::Table t(dir + "TRAN.DBF", dbf::OpenOptions{true, true});
    t.goTop();
    EXPECT_EQ(std::string(xb::rtrim(t.getMemo(size_t(t.fieldIndex("TXTLIBER"))))), "Marfa conform facturii");
    EXPECT_EQ(int(t.getNumber(size_t(t.fieldIndex("NB_UPD")))), 2);
  }
  std::string seen;
  onF11 = [&] { seen = glass(); };
  ev("Z_USEALIAS('lotm')");
  onReceipt("260001");
  // Header, text and lines are seen together.
  run("TRAN_VIEW()", "{F11}{Esc}");
  EXPECT_NE(seen.find("Marfa conform facturii"), std::string::npos) << seen;
  EXPECT_NE(seen.find("  Cod articol  "), std::string::npos) << seen;
  EXPECT_NE(seen.find("RECEPTIE:Nr:"), std::string::npos) << seen;
}

// Once the receipt has a lot its date, location, currency and rate stay
// as the lots were priced: the form passes over them.
TEST_F(Header, AReceiptWithALotKeepsItsDateAndLocation) {
  journalWithType("I");
  struct Case {
    const char* number;
    bool lot;
  } cases[] = {{"260001", false}, {"260002", true}};
  for (const Case& c : cases) {
    receipt(c.number, {});
    if (c.lot) addRows("lotm", {{{"NRTRAN", c.number}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"STOCI", "10"}}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    int modelRow = -1, row = -1;
    onF11 = [&] { (modelRow < 0 ? modelRow : row) = vt->cursor().row; };
    // Past the model and the upload id the cursor is on the date, the
    // header's first row, when it can still change; else the location is
    // held too and the next field is on the supplier's row.
    edit(c.number, "{F11}{Enter}{Enter}{F11}{Esc}", "{Esc}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(row == modelRow, !c.lot) << modelRow << " " << row;
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace receiptstest

namespace receiptstest {

// A new import receipt takes its customs part in its order: the total,
// then duty, excise and VAT; the sums are compared once none of them is
// still to be entered.
TEST_F(Header, ANewImportReceiptsCustomsPartIsCheckedOnceEntered) {
  journalWithType("I");
  frame::documentBrowseState(rt).journal = "MR1  ";
  struct Case {
    const char* vat;
    bool accepted;
  } cases[] = {{"30{Enter}", true}, {"29.99", false}};  // the full decimals leave the field by themselves
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vat);
    errors.clear();
    std::string seen;
    onF11 = [&] { seen = glass(); };
    ev("Z_USEALIAS({'lotm', 'tdoc', 'tjur'})");
    ev("Z_USEALIAS('tran'), DBSELECTAREA(FIL_TRAN), DBGOTOP()");
    // The type; number, model, upload id, date, location; the supplier, its
    // document and date; the currency value, currency, rate and lei value;
    // the customs firm, kind, number and date; then the four sums.
    std::string keys = "{Enter}{Wait 1}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}0000001F123{Enter}{Enter}";
    keys += "1000{Enter}{Enter}{Enter}5000{Enter}{Enter}{Enter}{Enter}{Enter}";
    keys += "100{Enter}60{Enter}10{Enter}" + std::string(c.vat) + "{F11}";
    // Accepted: the new lot's form, the lines, the offer; refused: the form left.
    keys += c.accepted ? "{Wait 1}{Esc}{Wait 1}{Esc}{Wait 1}{Esc}" : "{Wait 2}{Esc}{Wait 1}";
    run("TRAN_ADD()", keys);
    xdb::workAreas(rt).closeAll();
    // Refused at the VAT, the last of the four, not before.
    if (c.accepted)
      EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors) << seen;
    else
      EXPECT_EQ(errors.empty() ? "" : errors.front(), "Total vama # sume partiale !") << seen;
  }
  EXPECT_EQ(stored({"VALVAMA", "TXVAMA", "ACC", "TVAVAMA"}), (std::vector<std::string>{"100|60|10|30|0"}));
}

// A rate typed over the table's stays while the cursor passes back over the
// unchanged currency and receipt date; another currency takes the table's
// rate again, shown as it is taken (none in the table: 0).
TEST_F(Header, ARateTypedOverTheTablesStaysUntilTheCurrencyOrDateChanges) {
  journalWithType("I");
  frame::documentBrowseState(rt).journal = "MR1  ";
  addRows("dict", {{{"RUB", "Moneda      "}, {"TERM", "EUR"}, {"LUNG", "3"}},
                   {{"RUB", "Moneda      "}, {"TERM", "USD"}, {"LUNG", "3"}}});
  addRows("csch", {{{"MONEDA", "EUR"}, {"DATAC", "20260201"}, {"CURS", "4.95"}}});
  struct Case {
    const char* what;
    std::string keys;
    int forward;  // the fields passed again to the last, which ends the form
    const char* shown;
  } cases[] = {
      // From the lei value: the rate, the currency, the currency value.
      {"back over the currency", "{Up}{Up}{Up}", 12, " 4.970000"},
      // On up to the model, over the receipt's date.
      {"back over the date", "{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}", 21, " 4.970000"},
      {"another currency", "{Up}{Up}USD", 10, " 0.000000"},
  };
  std::vector<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    std::string g;
    onF11 = [&] { g = glass(); };
    ev("Z_USEALIAS({'lotm', 'tdoc', 'tjur'})");
    ev("Z_USEALIAS('tran'), DBSELECTAREA(FIL_TRAN), DBGOTOP()");
    // The type; number, model, upload id, date, location; the supplier, its
    // document and date; the currency value, the currency and the rate typed.
    std::string keys = "{Enter}{Wait 1}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}0000001F123{Enter}{Enter}";
    keys += "1000{Enter}EUR{Ctrl-Y}4.97{Enter}" + c.keys + "{F11}";
    for (int i = 0; i < c.forward; ++i) keys += "{Enter}";
    // The new lot's form, the lines, the offer.
    keys += "{Wait 1}{Esc}{Wait 1}{Esc}{Wait 1}{Esc}";
    run("TRAN_ADD()", keys);
    xdb::workAreas(rt).closeAll();
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    EXPECT_NE(g.find(std::string("x ") + c.shown), std::string::npos) << g;
  }
  EXPECT_EQ(stored({"MONEDA", "VALDOL", "VAL"}),
            (std::vector<std::string>{"EUR|1000|4970|0", "EUR|1000|4970|0", "USD|1000|0|0"}));
}

// F1 on the customs document's kind names the class its kinds are those of
// (a partner from outside the EU), not the customs firm's own.
TEST_F(Header, TheCustomsKindsListNamesTheirClass) {
  importJournal();
  // The customs firm, its kind proposed and passed: back to it for the list; Esc leaves the add.
  const std::string g =
      importAdded("1000{Enter}EUR{Ctrl-Y}4.97{Enter}{Enter}0000001{Enter}{Wait 1}{Up}{F1}{Wait 1}{F11}{Esc}{Wait 1}{Esc}");
  EXPECT_NE(g.find("Tipuri de documente furnizor. Tip part: 4"), std::string::npos) << g;
  EXPECT_NE(g.find("V - Vama"), std::string::npos) << g;
  EXPECT_EQ(g.find("F - Factura"), std::string::npos) << g;
}

// Passing over the lei value the rate gave keeps the rate as typed, though
// the rounded value would give back another (3 x 4.9777 = 14.93, 4.976667),
// or none at all (0 in the currency); a lei value typed gives the rate.
TEST_F(Header, TheLeiValuePassedKeepsTheRateTyped) {
  importJournal();
  struct Case {
    const char *what, *value, *lei, *shown;
  } cases[] = {{"rounded", "3", "", " 4.977700"},
               {"no currency value", "0", "", " 4.977700"},
               {"the lei value typed", "3", "{Ctrl-Y}15", " 5.000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Esc leaves the unsaved header and the add with it.
    const std::string g =
        importAdded(std::string(c.value) + "{Enter}EUR{Ctrl-Y}4.9777{Enter}" + c.lei + "{Enter}{Up}{Up}{F11}{Wait 1}{Esc}");
    EXPECT_NE(g.find(std::string("x ") + c.shown), std::string::npos) << g;
  }
}

// The lei value of a currency value at its rate is rounded as ROUND rounds: 21.50 x 0.21 is 4.515,
// which a rounding of its binary neighbour would make 4.51.
TEST_F(Header, TheLeiValueIsRoundedAsRoundDoes) {
  importJournal();
  const std::string g = importAdded("21.50{Enter}EUR{Ctrl-Y}0.21{Enter}{Enter}{Up}{Up}{F11}{Wait 1}{Esc}");
  EXPECT_NE(g.find(" 4.52"), std::string::npos) << g;
  EXPECT_EQ(g.find(" 4.51"), std::string::npos) << g;
}

// "Total < T.V.A. !" is given once a change of the total or its VAT is
// left, not as the cursor moves between the two, nor when nothing changed.
TEST_F(Header, TheTotalBelowItsVatIsWarnedOfOnceAChangeIsLeft) {
  journalWithType("C");
  const std::string toTotal = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  struct Case {
    const char *what, *keys;
    int warnings;
  } cases[] = {
      {"moved between them, unchanged", "{Down}{Up}{Down}{Up}{Down}{Enter}", 0},
      {"the total changed, then its VAT passed", "90{Enter}{Enter}", 1},
      {"the VAT changed, back up to the total and down again", "{Enter}130{Up}{Down}{Enter}", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string number = "26001" + std::to_string(n++);
    receipt(number, {{"VAL", "100"}, {"TVA", "119"}});
    warnings.clear();
    edit(number, toTotal + c.keys + "{Ctrl-W}", "{Esc}{Esc}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Total < T.V.A. !"), c.warnings)
        << testing::PrintToString(warnings);
  }
}

}  // namespace receiptstest

namespace receiptstest {

// The warnings after an accepted header are read with the header in sight.
TEST_F(Header, TheHeaderStaysInSightDuringItsWarnings) {
  journalWithType("C");
  receipt("260001", {{"DATADOC", ""}});
  std::string during;
  frame::state(rt).messageStandIn = [&](int level, const std::string& text) {
    if (level == frame::kWarning && text == "Data document necompletata!") during = glass();
    return true;
  };
  edit("260001", "{Ctrl-W}", "{Esc}{Esc}");
  EXPECT_NE(during.find("RECEPTIE:Nr:260001"), std::string::npos) << during;
}

}  // namespace receiptstest
