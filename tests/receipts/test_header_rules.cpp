// The header form's rules on its dates, partners and cost centre, driven on
// the virtual console: a receipt date that would reprice retail lots, a
// customs supplier already paid as another partner, the due dates that
// follow their documents and the cost centre of the receipt.
#include "fixture.h"

namespace receiptstest {

class HeaderRules : public Receipts {
 protected:
  std::vector<std::string> warnings;
  void declare(frame::Schema& s) override {
    Receipts::declare(s);
    using namespace dbf;
    // The payments of receipts, by receipt number and part.
    s.declare({"inc",
               "INC",
               "",
               "Incasari/Plati",
               "",
               {charField("NRFAC", 6), charField("TIPFACT", 1), charField("TIPPART", 1), charField("PARTENER", 7),
                charField("STARE", 3), numField("NB_UPD", 3)},
               {{"INC1", "NRFAC"}, {"INC2", "NRFAC"}, {"INC3", "NRFAC+TIPFACT"}}});
  }
  void SetUp() override {
    Receipts::SetUp();
    testsupport::collectMessages(rt, errors, &warnings);
    addRows("firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}},
                     {{"COD", "0000002"}, {"DENUM", "Vama SRL"}},
                     {{"COD", "0000003"}, {"DENUM", "Comisionar SRL"}}});
  }
  void receipt(const std::string& number, const Row& extra) {
    Row r = {{"NRJUR", "MR1"},    {"NRTRAN", number},     {"TIPDCM", "NIR"},     {"MODEL", "A"},
             {"DATAINT", "20260205"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}, {"NRDOC", "F1234"},
             {"DATADOC", "20260205"}};
    r.insert(r.end(), extra.begin(), extra.end());
    addRows("tran", {r});
  }
  // Edited from its lines window: Tab goes up to the header.
  void edit(const std::string& number, const std::string& headerKeys, bool accepted) {
    errors.clear();
    ev("Z_USEALIAS('lotm')");
    onReceipt(number);
    run("TRAN_EDIT()", "{Tab}" + headerKeys + (accepted ? "{Ctrl-W}{Esc}{Esc}" : "{Esc}{Wait 2}{Esc}"));
    xdb::workAreas(rt).closeAll();
  }
  std::vector<std::string> stored(std::vector<const char*> fields) {
    xdb::workAreas(rt).closeAll();
    return rows("TRAN.DBF", fields);
  }
};

// A retail lot is priced with the VAT rate of the receipt's date: a new date
// under another rate of its article is refused, one under the same rate, or
// a lot kept at cost, is not.
TEST_F(HeaderRules, ANewDateUnderAnotherVatRateOfARetailLotIsRefused) {
  journalWithType("C");
  addRows("icm", {{{"ICMPOZ", "A"}, {"DATA", "20170101"}, {"ICM", "19"}},
                  {{"ICMPOZ", "A"}, {"DATA", "20260208"}, {"ICM", "21"}}});
  addRows("nomm", {{{"COD", "A1"}, {"DENUM", "Ciment"}, {"TVA", "19"}, {"TVAPOZ", "A"}}});
  struct Case {
    const char *number, *tipgest, *date;
    bool refused;
  } cases[] = {{"260001", "MA", "10022026", true}, {"260002", "MA", "07022026", false}, {"260003", "  ", "10022026", false}};
  for (const Case& c : cases) {
    receipt(c.number, {});
    addRows("lotm", {{{"NRTRAN", c.number}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"TIPGEST", c.tipgest}, {"STOCI", "1"}}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    edit(c.number, "{Enter}{Ctrl-Y}" + std::string(c.date) + "{Enter}", !c.refused);
    EXPECT_EQ(errors, c.refused ? std::vector<std::string>{"Modificare data receptie implica cote TVA diferite !"}
                                : std::vector<std::string>{});
  }
  EXPECT_EQ(stored({"NRTRAN", "DATAINT"}),
            (std::vector<std::string>{"260001|20260205", "260002|20260207", "260003|20260210"}));
}

// Payments recorded for the customs part name their partner: the customs
// supplier cannot become another firm while they stand. A new customs
// supplier gets its document kind proposed.
TEST_F(HeaderRules, ACustomsSupplierPaidAsAnotherFirmStays) {
  journalWithType("I");
  receipt("260001", {{"FURVAMA", "0000002"}, {"NRVAMA", "V77"}});
  receipt("260002", {{"FURVAMA", "0000002"}, {"NRVAMA", " 77"}});
  receipt("260003", {{"FURVAMA", "0000002"}, {"NRVAMA", "V78"}});
  addRows("inc", {{{"NRFAC", "260001"}, {"TIPFACT", "V"}, {"TIPPART", "F"}, {"PARTENER", "0000002"}},
                  {{"NRFAC", "260002"}, {"TIPFACT", "F"}, {"TIPPART", "F"}, {"PARTENER", "0000001"}}});
  // Model, upload id, date, location, supplier, kind, number, date, currency value and lei value.
  const std::string toCustoms = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  edit("260001", toCustoms + "{Ctrl-Y}0000003{Enter}", false);
  EXPECT_EQ(errors, std::vector<std::string>{"Exista incasari inscrise pentru partenerul: 0000002 !"});
  // Only the supplier's own part is paid here: the customs firm may change, its kind is proposed.
  edit("260002", toCustoms + "{Ctrl-Y}0000003{Enter}", true);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  // A customs part left without its firm loses its kind.
  edit("260003", toCustoms + "{Ctrl-Y}{Enter}", true);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(stored({"NRTRAN", "FURVAMA", "NRVAMA"}),
            (std::vector<std::string>{"260001|0000002|V77", "260002|0000003|V77", "260003|| 78"}));
}

// A new supplier document date moves its due date by the constant
// "SCADENTA-F"; a due date before its document is refused.
TEST_F(HeaderRules, TheDueDateFollowsItsDocumentDate) {
  journalWithType("Cs");
  addRows("cf", {{{"COD", "SCADENTA-F"}, {"DENUMIRE", "Scadenta furnizori"}, {"TIP", "C"}, {"VALOARE", "30"}}});
  receipt("260001", {{"FDSCAD", "20260210"}});
  receipt("260002", {{"FDSCAD", "20260210"}});
  // Model, date, location, supplier type and code, kind and number, then the document's date.
  const std::string toDate = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  edit("260001", toDate + "{Ctrl-Y}01022026{Enter}", true);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  edit("260002", toDate + "{Enter}{Ctrl-Y}01012026{Enter}", false);
  EXPECT_EQ(errors, std::vector<std::string>{"Data scadenta < data document !"});
  EXPECT_EQ(stored({"NRTRAN", "DATADOC", "FDSCAD"}),
            (std::vector<std::string>{"260001|20260201|20260303", "260002|20260205|20260210"}));
}

// The cost centre is a term of its rubric shown with its name; in the
// archived period it stays as it was.
TEST_F(HeaderRules, TheCostCentreIsATermShownWithItsName) {
  journalWithType("C1");
  addRows("dict", {{{"RUB", "Centru"}, {"TERM", "C01"}, {"LUNG", "3"}, {"DEN", "Depozit central"}}});
  receipt("260001", {});
  receipt("260002", {{"CENTDOC", "C01"}});
  // Model, date, location, supplier type and code, kind, number and date, total and VAT.
  const std::string toCentre = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  edit("260001", toCentre + "C99{Enter}", false);
  EXPECT_EQ(errors, std::vector<std::string>{"Termen INEXISTENT !"});
  std::string seen;
  onF11 = [&] { seen = glass(); };
  edit("260001", toCentre + "C01{Enter}{F11}", true);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_NE(seen.find("CENTRU:C01         -> Depozit central"), std::string::npos) << seen;
  // Archived up to the receipt's date: the form passes over the centre.
  std::vector<int> rowsSeen;
  onF11 = [&] { rowsSeen.push_back(vt->cursor().row); };
  edit("260002", toCentre + "{F11}", true);
  ev("Z_USEALIAS('stat', NIL, 'E')");
  ev("__DBZAP()");
  xdb::workAreas(rt).closeAll();
  addRows("stat", {{{"DATA", "20260201"}, {"ARHDATA", "20260206"}}});
  edit("260002", toCentre + "{F11}", true);
  ASSERT_EQ(rowsSeen.size(), 2u);
  EXPECT_NE(rowsSeen[0], rowsSeen[1]);
  EXPECT_EQ(stored({"NRTRAN", "CENTDOC"}), (std::vector<std::string>{"260001|C01", "260002|C01"}));
}

// F1 on the cost centre: the term chosen in its list with Enter is typed
// into the field, in place of the one it had.
TEST_F(HeaderRules, TheCostCentreIsChosenFromItsPickList) {
  journalWithType("C1");
  addRows("dict", {{{"RUB", "Centru"}, {"TERM", "C01"}, {"LUNG", "3"}, {"DEN", "Depozit central"}},
                   {{"RUB", "Centru"}, {"TERM", "C02"}, {"LUNG", "3"}, {"DEN", "Magazin"}},
                   {{"RUB", "Centru"}, {"TERM", "C03"}, {"LUNG", "3"}, {"DEN", "Atelier"}}});
  // The list opens on the field's term, or on the rubric's first when it has none.
  struct Case {
    const char *number, *centre, *chosen;
  } cases[] = {{"260001", "", "C02"}, {"260002", "C02", "C03"}};
  for (const Case& c : cases) receipt(c.number, {{"CENTDOC", c.centre}});
  const std::string toCentre = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    edit(c.number, toCentre + "{F1}{Wait 300}{Down}{Enter}", true);
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    expected.push_back(std::string(c.number) + "|" + c.chosen);
  }
  EXPECT_EQ(stored({"NRTRAN", "CENTDOC"}), expected);
}

// The order number is the invoices' field when installed: it is handed the
// header's variable by reference, the field's state and its place.
TEST_F(HeaderRules, TheInstalledOrderNumberFieldWritesTheHeadersVariable) {
  journalWithType("CN");
  receipt("260001", {{"NRCMD", "CMD-1"}});
  std::vector<std::string> calls;
  rt.registerFunction("XREAD_NRCMD", [&calls](xb::Runtime&, xb::Args& a) {
    calls.push_back(a[0].asString() + "|" + std::to_string(a.integer(1)) + "|" + std::to_string(a.integer(2)) + "|" +
                    std::to_string(a.integer(3)) + "|" + (a.isRef(0) ? "ref" : "value") +
                    (a[5].isArray() ? "|items" : ""));
    a.set(0, Value::string("CMD-77      "));
    return Value();
  });
  edit("260001", "{Ctrl-W}", true);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  // The lines window shows the header too, as viewed.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "CMD-1       |4|4|15|ref|items");
  EXPECT_EQ(calls[1].substr(0, 19), "CMD-77      |3|4|15");
  EXPECT_EQ(stored({"NRTRAN", "NRCMD"}), std::vector<std::string>{"260001|CMD-77"});
}

// A firm supplier whose fiscal code does not hold is a warning when chosen, not a refusal.
TEST_F(HeaderRules, ANewFirmSupplierHasItsFiscalCodeChecked) {
  journalWithType("C");
  addRows("loc", {{{"DENUM", "Cluj-Napoca"}, {"TARA", "ROU"}}});
  addRows("tari", {{{"COD", "ROU"}, {"DENUM", "Romania"}}});
  addRows("firm", {{{"COD", "0000004"}, {"DENUM", "Cod gresit SRL"}, {"COD1", "RO12345"}, {"LOCALITATE", "Cluj-Napoca"}}});
  receipt("260001", {});
  warnings.clear();
  // Model, date, location, supplier type, then the code.
  edit("260001", "{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}0000004{Enter}", true);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  bool checked = false;
  for (const std::string& w : warnings) checked = checked || w.find("Firma: 0000004") == 0;
  EXPECT_TRUE(checked) << testing::PrintToString(warnings);
  EXPECT_EQ(stored({"NRTRAN", "FURNIZOR"}), std::vector<std::string>{"260001|0000004"});
}

}  // namespace receiptstest
