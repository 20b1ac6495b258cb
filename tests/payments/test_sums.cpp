// The sums that print forms call: the validated receipts or payments of a
// journal or a family, and the totals of a document split over several
// paid documents.
#include "fixture.h"
#include "payments/increp.h"

namespace paymentstest {

namespace {

// Fixture of eight records whose lei amounts double from 10 to 1280, so a total tells which
// records were summed: 350 can only be 10 + 20 + 320. A new record should keep the doubling, or
// two different selections could give the same total.
class Sums : public Payments {
 protected:
  void SetUp() override {
    Payments::SetUp();
    const Row v = {{"STARE", "V"}};
    // Takes the row by value and puts the validated state in front, so the caller's own fields
    // come after it.
    auto with = [&v](Row r) {
      r.insert(r.begin(), v.begin(), v.end());
      return r;
    };
    inc("MIC1", "260001", "20260205", "I", 10, 0, with({{"TIPPART", "F"}, {"PARTENER", "0000007"}, {"NRFAC", "000001"}}));
    inc("MIC1", "260001", "20260205", "I", 20, 0, with({{"TIPPART", "F"}, {"PARTENER", "0000008"}, {"NRFAC", "000002"}}));
    inc("MIC1", "260001", "20260206", "I", 40, 0, with({{"TIPPART", "P"}, {"PARTENER", "0000007"}, {"NRFAC", "000001"}}));
    // The only record built without with(), so it carries no state; it shares journal, sheet, date
    // and kind with the first two, and the 80 shows up if the state check is lost.
    inc("MIC1", "260001", "20260205", "I", 80);  // not validated
    inc("MIC1", "260001", "20260205", "P", 160, 0, with({{"TIPPART", "F"}, {"PARTENER", "0000007"}}));
    inc("MIC2", "260001", "20260205", "I", 320, 0, with({{"TIPPART", "F"}, {"PARTENER", "0000007"}}));
    // Carries a second amount, 128, which must stay out of the lei total: the family 'MI' gives 10
    // + 20 + 40 + 320 + 640 = 1030.
    inc("MIB1", "260001", "20260205", "I", 640, 128, with({{"TIPPART", "F"}, {"PARTENER", "0000007"}}));
    // The row holds STARE twice, "V" from with() and then "X"; the expected 160 for payments of
    // 'MI' relies on the later one winning.
    inc("MIB1", "260001", "20260205", "P", 1280, 256, with({{"STARE", "X"}}));
    xdb::workAreas(rt).closeAll();
  }
};

// Each call filters by journal or journal prefix, then optionally by date, partner and paid
// document, NIL leaving a filter out. A partner filter is a prefix too: 'F-' takes every partner
// of type F, 'P' those of type P.
TEST_F(Sums, JournalSums) {
  struct Case {
    const char* call;
    double total;
    int count;
  } cases[] = {
      {"XI_SUMAINC('MIC', NIL, NIL, NIL, @T_N)", 390, 4},  // every journal of the family
      {"XF_SUMAINC('MIC1', NIL, NIL, NIL, @T_N)", 70, 3},
      {"XI_SUMAINC('MIC1', STOD('20260205'), NIL, NIL, @T_N)", 30, 2},
      {"XI_SUMAINC('MIC1', NIL, 'F-0000007', NIL, @T_N)", 10, 1},
      {"XI_SUMAINC('MIC', NIL, 'F-', NIL, @T_N)", 350, 3},
      {"XI_SUMAINC('MIC1', NIL, NIL, '000001', @T_N)", 50, 2},
      {"XI_SUMAINC('MIC1', STOD('20260206'), 'P', '000001', @T_N)", 40, 1},
      {"XR_SUMAPLA('MIC', NIL, NIL, NIL, @T_N)", 160, 1},
      {"XI_SUMAPLA('MI', NIL, NIL, NIL, @T_N)", 160, 1},  // a state without "V" is not counted
      {"XI_SUMAIP('I', 'MI', NIL, NIL, NIL, @T_N)", 1030, 5},
      {"XI_SUMAIP('P', 'MIB', NIL, NIL, NIL, @T_N)", 0, 0},
      {"XI_SUMAINC('MIX', NIL, NIL, NIL, @T_N)", 0, 0},
      {"XI_SUMAINC('MIC1', STOD('20260101'), NIL, NIL, @T_N)", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Starts at -1 so that a call which finds nothing must itself write 0 to the counter.
    rt.declarePublic("T_N", Value::integer(-1));
    EXPECT_DOUBLE_EQ(ev(c.call).asNumber(), c.total);
    EXPECT_EQ(rt.getVar("T_N").asInt(), c.count);
  }
  // Over an open journal the record, the order and the area stay as they were.
  ev("Z_USEALIAS({'inc', 'fac'})");
  // Invoices are selected last, so the call starts from an area other than the one it sums, with
  // the journal parked on record 3 in order 2.
  ev("DBSELECTAREA(FIL_INC), DBSETORDER(2), DBGOTO(3), DBSELECTAREA(FIL_FAC)");
  EXPECT_DOUBLE_EQ(ev("XI_SUMAINC('MIC', NIL, NIL, NIL, @T_N)").asNumber(), 390);
  EXPECT_EQ(xdb::workAreas(rt).currentArea(), frame::slotOf(rt, "fac"));
  EXPECT_EQ(incTable().recno(), 3u);
  EXPECT_EQ(incTable().order(), 2u);
}

// Each call has one argument of the wrong type, and the expected text names both the function
// called and that parameter.
TEST_F(Sums, AWrongParameterEndsTheProgram) {
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"XI_SUMAINC(5, NIL, NIL, NIL, @T_N)", "XI_SUMAINC() -parametru eronat nrjur !"},
      {"XR_SUMAPLA('MIC', '2026', NIL, NIL, @T_N)", "XR_SUMAPLA() -parametru eronat datafila !"},
      {"XF_SUMAINC('MIC', NIL, 7, NIL, @T_N)", "XF_SUMAINC() -parametru eronat partener !"},
      {"XI_SUMAIP('P', 'MIC', NIL, NIL, 1, @T_N)", "XI_SUMAIP() -parametru eronat nrdoc !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    rt.declarePublic("T_N", Value::integer(0));
    // Stays empty when the call returns normally, so a missing program exit fails the comparison
    // below.
    std::string message;
    try {
      ev(c.call);
    } catch (xb::ProgramExit& x) {
      // The exit level goes in front of the text, so one comparison checks that the level is 1 as
      // well.
      message = std::to_string(x.level) + ":" + x.message;
    }
    EXPECT_EQ(message, std::string("1:") + c.message);
  }
}

// Fixture for documents split into parts numbered base + "/NN". SetUp fills records 1 to 6, and
// the tests address records by number, so a member added there shifts every number used below.
class SplitSums : public Payments {
 protected:
  // Members of the split set 12/01..12/03 of one date, beside other records.
  void SetUp() override {
    Payments::SetUp();
    member("12/01", 100, "V", "000001-03.02.2026");
    member("12/02", 200, "V", "000002-04.02.2026");
    member("12/03", 300, "V", "000003-05.02.2026");
    // The outsiders are worth 1000 each, so one that slips into the set shows at once against its
    // total of 600.
    member("12", 1000, "V", "000009");             // not of the set
    member("120/01", 1000, "V", "000009");         // another base
    // Same journal, date and base as the set, but a payment of another document type, so its 12/04
    // is not a fourth part.
    inc("MIC1", "260001", "20260205", "P", 1000, 0, {{"NRDOC", "12/04"}, {"TIPDOC", "DPL"}, {"STARE", "V"}});
    xdb::workAreas(rt).closeAll();
  }
  void member(const std::string& number, double lei, const std::string& state, const std::string& paid,
              const std::string& journal = "MIC1", const std::string& date = "20260205") {
    // The paid document goes into OBS1FAC, the text that comes back joined by ", " in T_FAC.
    inc(journal, "260001", date, "I", lei, 0, {{"NRDOC", number}, {"STARE", state}, {"OBS1FAC", paid}});
  }
  // XI_SUMAMULTIIP on record n: the outputs joined by "|", and the result.
  std::string multi(uint32_t n, bool withCurrency = true) {
    onRecord(n);
    // Declared afresh for each call, so no output carries over from the record tried before.
    for (const char* v : {"T_NR", "T_LEI", "T_VAL", "T_FAC", "T_MSG"}) rt.declarePublic(v, Value());
    const bool ok = withCurrency ? ev("XI_SUMAMULTIIP(@T_NR, @T_LEI, @T_VAL, @T_FAC, @T_MSG)").asBool()
                                 : ev("INC_SUMAMULTIFACTURA(@T_NR, @T_LEI, @T_FAC, @T_MSG)").asBool();
    char buf[64];
    // INC_SUMAMULTIFACTURA has no currency output, so a fixed 0.00 keeps the same layout for both
    // calls.
    std::snprintf(buf, sizeof buf, "%.2f|%.2f", rt.getVar("T_LEI").asNumber(),
                  withCurrency ? rt.getVar("T_VAL").asNumber() : 0.0);
    const std::string out = (ok ? "T|" : "F|") + rt.getVar("T_NR").asString() + "|" + buf + "|" +
                            rt.getVar("T_FAC").asString() + "|" + rt.getVar("T_MSG").asString();
    // The call must leave the journal on the record it started from; this has to be read before
    // the tables are closed.
    EXPECT_EQ(incTable().recno(), n);
    xdb::workAreas(rt).closeAll();
    return out;
  }
};

TEST_F(SplitSums, TheSetOfADocument) {
  // Starts from 12/02, the middle part, so the first part must be found as well: 100 + 200 + 300 =
  // 600.
  EXPECT_EQ(multi(2), "T|12|600.00|0.00|000001-03.02.2026, 000002-04.02.2026, 000003-05.02.2026|");
  EXPECT_EQ(multi(2, false), "T|12|600.00|0.00|000001-03.02.2026, 000002-04.02.2026, 000003-05.02.2026|");
  // A number outside a set is its own total, with no checks.
  EXPECT_EQ(multi(4), "T|12|1000.00|0.00|000009|");
}

TEST_F(SplitSums, MembersThatStopIt) {
  // These become records 7 to 14, two for each base, and each call below starts from the first of
  // its pair.
  member("20/01", 1, "V", "000001");
  member("20/02", 5, " ", "000005");  // not validated, with an amount
  member("30/01", 1, "V", "000001");
  member("30/02", 0, " ", "000005");  // not validated, of 0
  member("40/01", 1, "V", "000001");
  member("40/02", 7, "V", "000006", "MIC1", "20260207");  // a cash receipt of another date
  member("50/01", 1, "V", "000001", "MIB1");
  member("50/02", 7, "V", "000006", "MIB1", "20260207");  // the same in a bank journal
  xdb::workAreas(rt).closeAll();
  // The part that is not validated still counts in the total, 1 + 5 = 6, but its paid document is
  // not listed.
  EXPECT_EQ(multi(7), "F|20|6.00|0.00|000001|20/02 este nevalidat");
  EXPECT_EQ(multi(9), "T|30|1.00|0.00|000001|");
  // Here the refused part is left out of the total, which stays at 1.
  EXPECT_EQ(multi(11), "F|40|1.00|0.00|000001|40/02 este incasare in casa pe alta data/partener");
  // In a bank journal a part of another date is passed over without a message, and the result is
  // true.
  EXPECT_EQ(multi(13), "T|50|1.00|0.00|000001|");
}

TEST_F(SplitSums, OutsideTheJournalsTheProgramEnds) {
  ev("Z_USEALIAS({'inc', 'fac'})");
  // Both tables are open, but the invoices are the active area, which is what the call must
  // refuse.
  ev("DBSELECTAREA(FIL_FAC)");
  for (const char* v : {"T_NR", "T_LEI", "T_VAL", "T_FAC", "T_MSG"}) rt.declarePublic(v, Value());
  std::string message;
  try {
    ev("XI_SUMAMULTIIP(@T_NR, @T_LEI, @T_VAL, @T_FAC, @T_MSG)");
  } catch (xb::ProgramExit& x) {
    message = x.message;
  }
  EXPECT_EQ(message, "xI_SumaMultiIP - fisierul activ nu este Incasari/Plati");
}

}  // namespace

}  // namespace paymentstest
