// The output-document look-ups: the code checks on their orders, the
// unpaid-amount function of scripts and templates, the unpaid list of a
// partner, and the print dialog's title from the current document.
#include "fac_fixture.h"

namespace invoicestest {

class Lookups : public Fac {
 protected:
  // An invoice of the partner dated in February with its total and what was collected.
  void invoice(const std::string& number, int day, double total, double collected, const Row& more = {}) {
    char date[16];
    std::snprintf(date, sizeof date, "202602%02d", day);
    Row r = {{"NRFAC", number}, {"DATAFAC", date}, {"STARE", "V  "}, {"CODL", "F"},
             {"VALINC", std::to_string(total)}, {"VALPLA", std::to_string(collected)}};
    r.insert(r.end(), more.begin(), more.end());
    document(r);
  }
  // XF_SUMNEINC's total and what it hands back: "total|overdue|days|collecting".
  std::string sums(const std::string& call) {
    for (const char* v : {"XS_T", "XS_O", "XS_D", "XS_C"}) rt.declarePublic(v, Value());
    const Value total = ev(call);
    char out[96];
    std::snprintf(out, sizeof out, "%.2f|%.2f|%d|%.2f", total.asNumber(), ev("XS_O").asNumber(),
                  int(ev("XS_D").asNumber()), ev("XS_C").asNumber());
    return out;
  }
};

TEST_F(Lookups, TheCodeChecksSeekTheirOrdersAndGiveTheVersion) {
  document({{"NRFAC", "000100"}, {"NB_UPD", "4"}});
  addRows("facr", {{{"TIP", "FAC"}, {"NRFAC", "000100"}, {"CODMAT", "A1"}, {"NB_UPD", "2"}}});
  rt.declarePublic("XS_N", Value());
  rt.declarePublic("XS_V", Value());
  struct Case {
    const char *call;
    bool found;
    int version;
  } cases[] = {{"VF_FAC('FAC  000100', @XS_N, @XS_V)", true, 4},
               {"VF_FAC('FAC  000101', @XS_N, @XS_V)", false, 0},
               {"VF_FAC5('MVF  000100', @XS_N, @XS_V)", true, 4},
               // The journal is padded by the caller.
               {"VF_FAC5('MVF000100', @XS_N, @XS_V)", false, 0},
               {"VF_FAC5('MVR  000100', @XS_N, @XS_V)", false, 0},
               {"VF_FACR('FAC  000100', @XS_N, @XS_V)", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(ev(c.call).asBool(), c.found);
    EXPECT_EQ(int(ev("XS_V").asNumber()), c.version);
    EXPECT_EQ(ev("XS_N").asString(), "");
  }
}

// The walk back stops after the constant's number of collected invoices in
// a row: older unpaid ones are not reached. Returns never count.
TEST_F(Lookups, TheUnpaidSumStopsAfterTheCollectedInvoicesTheConstantAllows) {
  invoice("000001", 1, 70, 0);
  for (int d = 2; d <= 8; ++d) invoice("00000" + std::to_string(d), d, 10, 10);
  invoice("000009", 9, 100, 40, {{"DSCAD", "20260212"}});
  invoice("000010", 10, 100, 0, {{"DSCAD", "20260220"}, {"INCCURS", "25"}});
  document({{"NRJUR", "MVR"}, {"TIP", "RET"}, {"NRFAC", "000011"}, {"DATAFAC", "20260211"}, {"STARE", "V  "},
            {"CODL", "F"}, {"VALINC", "-30"}});
  document({{"NRFAC", "000012"}, {"DATAFAC", "20260203"}, {"CODBENEF", "0000002"}, {"STARE", "V  "}, {"CODL", "F"},
            {"VALINC", "500"}});
  struct Case {
    const char *what, *limit, *call, *expected;
  } cases[] = {
      {"every unpaid invoice without a limit", "", "XF_SUMNEINC('F-0000001', @XS_T, @XS_O, @XS_D, @XS_C)",
       "230.00|0.00|0|25.00"},
      {"the walk stops after three collected", "3", "XF_SUMNEINC('F-0000001', @XS_T, @XS_O, @XS_D, @XS_C)",
       "160.00|0.00|0|25.00"},
      {"overdue against the date given", "3",
       "XF_SUMNEINC('F-0000001', @XS_T, @XS_O, @XS_D, @XS_C, STOD('20260225'))", "160.00|160.00|13|25.00"},
      {"from the partner's last document on the date", "3",
       "XF_SUMNEINC('F0000001', @XS_T, @XS_O, @XS_D, @XS_C, STOD('20260209'))", "60.00|0.00|0|0.00"},
      {"another partner", "3", "XF_SUMNEINC('F-0000002', @XS_T, @XS_O, @XS_D, @XS_C)", "500.00|0.00|0|0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ev("Z_USEALIAS('cf', NIL, 'E'), __DBZAP(), DBCLOSEAREA()");
    addRows("cf", {{{"COD", "SCADENTA-C"}, {"TIP", "C"}, {"VALOARE", "15"}}});
    if (*c.limit) addRows("cf", {{{"COD", "NRFAC_INC_F2"}, {"TIP", "C"}, {"VALOARE", c.limit}}});
    EXPECT_EQ(sums(c.call), c.expected);
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

TEST_F(Lookups, FAC_RESTOwesOnlyWhatIsValidatedAndToCollect) {
  struct Case {
    const char *state, *codl;
    double expected;
  } cases[] = {{"V  ", "F", 60}, {"P  ", "F", 60}, {"   ", "F", -40}, {"V  ", " ", -40}};
  int n = 0;
  for (const Case& c : cases)
    invoice("00010" + std::to_string(n++), 5, 100, 40, {{"STARE", c.state}, {"CODL", c.codl}});
  ev("Z_USEALIAS('fac')");
  ev("DBGOTOP()");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + c.codl);
    EXPECT_DOUBLE_EQ(ev("FAC_REST(VALINC + VALREV, VALPLA)").asNumber(), c.expected);
    ev("DBSKIP()");
  }
}

// F2's list: the total first, then each unpaid invoice with its days overdue.
TEST_F(Lookups, ThePartnersUnpaidListShowsTheTotalAndEachInvoice) {
  snapOnF12();
  invoice("000001", 1, 70, 20, {{"DSCAD", "20260205"}});
  invoice("000002", 2, 10, 10);
  document({{"NRJUR", "MVR"}, {"TIP", "RET"}, {"NRFAC", "000003"}, {"STARE", "V  "}, {"CODL", "F"}, {"VALINC", "-5"}});
  run("HLP_FACNEIN(NIL, NIL, NIL, 'F', '0000001')", "{F12}{Enter}");
  ASSERT_EQ(snaps.size(), 1u);
  const std::string s = snap(0);
  EXPECT_NE(s.find("Fact. neincasate: F-0000001"), std::string::npos) << s;
  EXPECT_NE(s.find("TOTAL NEINCASAT/INC.CURS:  "), std::string::npos) << s;
  // 70 less the 20 collected, due five days before the work date.
  const size_t row = s.find(" FAC   000001  2026.02.01");
  ASSERT_NE(row, std::string::npos) << s;
  EXPECT_NE(s.substr(row, 70).find("50,00          5"), std::string::npos) << s;
  EXPECT_EQ(s.find("000002"), std::string::npos) << s;
  EXPECT_EQ(s.find("000003"), std::string::npos) << s;
}

// The print dialog names the document the window is on.
TEST_F(Lookups, ThePrintDialogIsTitledWithTheCurrentDocument) {
  snapOnF12();
  document({{"NRFAC", "000100"}});
  ev("Z_USEALIAS('fac')");
  ev("DBGOTOP()");
  rt.declarePublic("XS_T", Value());
  // The list of destinations opens at once: it is left to see the form.
  run("XS_T := DOC_PRINTW()", "{Esc}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Listare Factura/iesire: FAC 000100"), std::string::npos) << snap(0);
}

// Opened on a currency's document that its filters hide (not to be
// collected), the list steps back to the nearest document up they keep.
TEST_F(Lookups, TheCurrencyListStepsBackToARowItsFiltersKeep) {
  invoice("000100", 3, 0, 0, {{"MONEDA", "EUR"}, {"DOLINC", "100"}});
  invoice("000101", 4, 0, 0, {{"MONEDA", "EUR"}, {"DOLINC", "50"}, {"CODL", " "}});
  run("HLP_FAC(NIL, NIL, NIL, .F., 'MVF', '', '000101', 'EUR', '', .F.)", "{Wait 1}{Enter}");
  std::string typed;
  for (int k = int(ev("INKEY()").asNumber()); k != 0; k = int(ev("INKEY()").asNumber()))
    if (k > 31 && k < 127) typed += char(k);
  EXPECT_EQ(typed, "000100");
}

}  // namespace invoicestest
