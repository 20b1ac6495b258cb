// The spread of an amount received from a client over the client's open
// lei invoices: which invoices are candidates, the spread oldest first, and
// the list the user corrects it in, in both layouts.
#include "fixture.h"
#include "payments/increp.h"

namespace paymentstest {

namespace {

class Allocation : public Payments {
 protected:
  void SetUp() override {
    Payments::SetUp();
    testsupport::addRows(rt, "firm", {{{"COD", "0000007"}, {"INITIALE", "Client SRL"}, {"COD1", "RO123"}},
                                      {{"COD", "0000008"}, {"INITIALE", "Client Doi"}, {"COD1", "RO123"}},
                                      {{"COD", "0000009"}, {"INITIALE", "Ion Pop"}, {"COD1", "0"}},
                                      {{"COD", "0000010"}, {"INITIALE", "Alt Pop"}, {"COD1", "0"}},
                                      {{"COD", "0000011"}, {"INITIALE", "Fara cod"}, {"COD1", ""}}});
    // The client's three open invoices, oldest first, in another order in the table.
    invoice("000003", 500, 0, 0, "", {{"DATAFAC", "20260205"}});
    invoice("000001", 700, 0, 0, "", {{"DATAFAC", "20260201"}, {"VALPLA", "100"}});
    invoice("000002", 250, 0, 0, "", {{"DATAFAC", "20260203"}, {"VALREV", "50"}});
    xdb::workAreas(rt).closeAll();
  }
  // The rows' invoice numbers and allocations as "number=amount".
  static std::string spread(const Value& rows) {
    std::string s;
    for (const Value& r : frame::itemsOf(rows)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s=%.2f ", std::string(xb::rtrim(frame::element(r, 6).asString())).c_str(),
                    frame::element(r, 10).asNumber());
      s += buf;
    }
    return s;
  }
  // Z_INCMREPS called as a script calls it, with the keys typed.
  bool list(const std::string& firm, double amount, const std::string& keys) {
    rt.declarePublic("T_ROWS", Value());
    rt.declarePublic("T_REST", Value());
    rt.declarePublic("T_MSG", Value());
    vt->type(keys);
    const Value r = ev("Z_INCMREPS('" + firm + "', " + std::to_string(amount) +
                       ", STOD('20260210'), @T_ROWS, @T_REST, @T_MSG)");
    EXPECT_EQ(vt->pending(), 0u) << keys;
    return r.isLogical() && r.asBool();
  }
  double rest() { return rt.getVar("T_REST").asNumber(); }
};

// Which invoices are candidates, and the spread over them oldest first.
TEST_F(Allocation, CandidatesAndTheSpreadOldestFirst) {
  invoice("000004", 90, 0, 0, "", {{"CODBENEF", "0000008"}, {"DATAFAC", "20260206"}});  // the same fiscal code
  invoice("000005", 80, 0, 0, "", {{"CODBENEF", "0000009"}, {"DATAFAC", "20260206"}});  // no fiscal code
  invoice("000006", 70, 0, 0, "", {{"CODBENEF", "0000010"}, {"DATAFAC", "20260206"}});  // no fiscal code
  invoice("000007", 60, 0, 0, "", {{"CODBENEF", "0000011"}, {"DATAFAC", "20260206"}});  // fiscal code empty
  // Never candidates: in a currency, not to be collected, not validated,
  // collected whole, after the date, of a partner that is no firm.
  invoice("000011", 10, 0, 2, "EUR", {{"DATAFAC", "20260202"}});
  invoice("000012", 10, 0, 0, "", {{"DATAFAC", "20260202"}, {"CODL", " "}});
  invoice("000013", 10, 0, 0, "", {{"DATAFAC", "20260202"}, {"STARE", " "}});
  invoice("000014", 10, 0, 0, "", {{"DATAFAC", "20260202"}, {"VALPLA", "10"}});
  invoice("000015", 10, 0, 0, "", {{"DATAFAC", "20260211"}});
  invoice("000016", 10, 0, 0, "", {{"DATAFAC", "20260202"}, {"TIPBENEF", "P"}});
  invoice("000017", 10, 0, 0, "", {{"DATAFAC", "20260202"}, {"STARE", "P"}});  // a partly paid one is
  xdb::workAreas(rt).closeAll();
  struct Case {
    const char* firm;
    double amount;
    const char* spread;
    double rest;
  } cases[] = {
      {"0000007", 1000, "000001=600.00 000017=10.00 000002=300.00 000003=90.00 000004=0.00 ", 0},
      {"0000007", 2000, "000001=600.00 000017=10.00 000002=300.00 000003=500.00 000004=90.00 ", 500},
      {"0000007", 650.555, "000001=600.00 000017=10.00 000002=40.56 000003=0.00 000004=0.00 ", 0},
      {"0000009", 100, "000005=80.00 ", 20},
      {"0000011", 5000, "000001=600.00 000017=10.00 000002=300.00 000003=500.00 000004=90.00 000005=80.00 "
                        "000006=70.00 000007=60.00 ", 3290},
      {"", 1, "000001=1.00 000017=0.00 000002=0.00 000003=0.00 000004=0.00 000005=0.00 000006=0.00 000007=0.00 ",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.firm) + " " + std::to_string(c.amount));
    Value rows;
    double left = -1;
    std::string message;
    ASSERT_TRUE(payments::incMReps(rt, Value::string(c.firm), Value::number(c.amount), Value::date(xb::dateFromDtos("20260210")),
                                   rows, left, message, false))
        << message;
    EXPECT_EQ(spread(rows), c.spread);
    EXPECT_DOUBLE_EQ(left, c.rest);
    EXPECT_EQ(message, "");
  }
  // A row describes the invoice and its client.
  Value rows;
  double left = 0;
  std::string message;
  payments::incMReps(rt, Value::string("0000008"), Value::number(1), Value::date(xb::dateFromDtos("20260210")), rows,
                     left, message, false);
  const Value& first = frame::itemsOf(rows)[2];
  EXPECT_EQ(xb::rtrim(frame::element(first, 3).asString()), "Client SRL");
  EXPECT_EQ(xb::rtrim(frame::element(first, 4).asString()), "RO123");
  EXPECT_EQ(frame::element(first, 5).asString(), "FAC  ");
  EXPECT_DOUBLE_EQ(frame::element(first, 8).asNumber(), 300);  // VALINC + VALREV
  EXPECT_DOUBLE_EQ(frame::element(first, 9).asNumber(), 0);
  // Nothing was left open or selected.
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("FAC"), 0);
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("FIRM"), 0);
}

TEST_F(Allocation, RefusedCalls) {
  const Value day = Value::date(xb::dateFromDtos("20260210"));
  struct Case {
    Value firm, amount, date;
    const char* message;
  } cases[] = {
      {Value::number(7), Value::number(10), day, "Functia z_IncMRepS - parametri incorecti!"},
      {Value::string("0000007"), Value::number(0), day, "Functia z_IncMRepS - parametri incorecti!"},
      {Value::string("0000007"), Value::number(-5), day, "Functia z_IncMRepS - parametri incorecti!"},
      {Value::string("0000007"), Value::string("10"), day, "Functia z_IncMRepS - parametri incorecti!"},
      {Value::string("0000007"), Value::number(10), Value::date(0), "Functia z_IncMRepS - parametri incorecti!"},
      {Value::string("0000007"), Value::number(10), Value::string("20260210"),
       "Functia z_IncMRepS - parametri incorecti!"},
      {Value::string("0000099"), Value::number(10), day, "Firma negasita 0000099 in firme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Value rows = Value::string("old");
    double left = 9;
    std::string message;
    EXPECT_FALSE(payments::incMReps(rt, c.firm, c.amount, c.date, rows, left, message, true));
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(rows.isArray() && frame::itemsOf(rows).empty());
    EXPECT_EQ(left, 0);
  }
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("FAC"), 0);
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("FIRM"), 0);
  // Through the script's call, the message comes back by reference.
  rt.declarePublic("T_ROWS", Value());
  rt.declarePublic("T_REST", Value());
  rt.declarePublic("T_MSG", Value());
  EXPECT_FALSE(ev("z_IncMRepS('0000099', 10, STOD('20260210'), @T_ROWS, @T_REST, @T_MSG)").asBool());
  EXPECT_EQ(rt.getVar("T_MSG").asString(), "Firma negasita 0000099 in firme");
}

// 1,000 over 600, 300 and 500: Space frees the second row and takes it
// again; 700 and -1 on the first row are refused; in both layouts.
TEST_F(Allocation, TheListCorrectsTheSpread) {
  for (bool narrowScreen : {false, true}) {
    SCOPED_TRACE(narrowScreen ? "narrow" : "normal");
    errors.clear();
    if (narrowScreen) frame::console(rt).setmode(25, 40);
    std::vector<std::string> seen;
    onF11 = [&] { seen.push_back(glass()); };
    // The spread; Space on the second row; Space again; 700 on the first
    // row, then -1, then Esc from the row; a valid 250 on the first row.
    ASSERT_TRUE(list("0000007", 1000,
                     "{F11}{Down} {F11} {F11}{Up}{Enter}700{Enter}{Esc}{Enter}-1{Enter}{Esc}{F11}"
                     "{Enter}250{Enter}{F11}{Esc}"));
    ASSERT_EQ(seen.size(), 5u);
    const std::string title = narrowScreen ? "Suma: 1000.00 Ramas:" : "Client:0000007 Suma:        1000.00 Ramas:";
    EXPECT_NE(seen[0].find(title + (narrowScreen ? "    0.00" : "           0.00")), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find(narrowScreen ? "Repartiz" : "   Repartizat  "), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find(narrowScreen ? "  100.00" : "         100.00"), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find(title + (narrowScreen ? "  300.00" : "         300.00")), std::string::npos) << seen[1];
    EXPECT_NE(seen[2].find(title + (narrowScreen ? "    0.00" : "           0.00")), std::string::npos) << seen[2];
    EXPECT_NE(seen[3].find(title + (narrowScreen ? "    0.00" : "           0.00")), std::string::npos) << seen[3];
    EXPECT_NE(seen[4].find(title + (narrowScreen ? "  350.00" : "         350.00")), std::string::npos) << seen[4];
    EXPECT_EQ(errors, (std::vector<std::string>{"Suma incorecta!", "Suma incorecta!"}));
    EXPECT_EQ(spread(rt.getVar("T_ROWS")), "000001=250.00 000002=300.00 000003=100.00 ");
    EXPECT_DOUBLE_EQ(rest(), 350);
    EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("FAC"), 0);
  }
}

// The allocation rises up to the open amount when the rest allows it, and
// a row freed by Space takes only what is left.
TEST_F(Allocation, TheMostARowMayTake) {
  // 1,000 over 600, 300 and 500 is 600, 300, 100; the third row freed, the
  // second set to 0 by typing, the third then takes 400 of its 500.
  ASSERT_TRUE(list("0000007", 1000, "{Down}{Down} {Up}{Enter}0{Enter}{Down} {Esc}"));
  EXPECT_EQ(spread(rt.getVar("T_ROWS")), "000001=600.00 000002=0.00 000003=400.00 ");
  EXPECT_DOUBLE_EQ(rest(), 0);
  // An empty list: the keys do nothing.
  ASSERT_TRUE(list("0000009", 10, " {Enter}{Esc}"));
  EXPECT_DOUBLE_EQ(rest(), 10);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace

}  // namespace paymentstest
