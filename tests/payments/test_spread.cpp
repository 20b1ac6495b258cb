// One amount received spread over the client's open invoices as records
// numbered base + "/NN": the pass over the documents, "Ignora", the limit.
#include "fixture.h"
#include "console/getfield.h"
#include "frame/entity.h"
#include "frame/window.h"

namespace paymentstest {

namespace {

using xb::Runtime;

class Spread : public Payments {
 protected:
  std::vector<std::string> offers;  // what the offer answers, in turn ("C" once they run out)

  void SetUp() override {
    Payments::SetUp();
    inc("MIC1", "260000", "20260201", "S", 100);
  }
  // Adds a receipt of the type for the invoice with the amount and number, spread when offered.
  void receive(const std::string& invoice, double amount, int choice = 1, const std::string& number = "100") {
    openTables();
    Runtime::PrivateFrame privates(rt);
    frame::EntityBuffer buffer(rt, payments::incEntity(rt), 'A');
    rt.declarePrivate("X_JUR", Value::string("MIC1 "));
    rt.declarePrivate("X_MONEDA", Value::string("   "));
    payments::AddUi ui;
    bool first = true;
    ui.form = [&](Runtime& rt, bool) {
      if (first) {
        first = false;
        payments::incBuf(rt).put("NRDOC", Value::string(frame::padded(number, 20)));
        payments::incBuf(rt).put("NRFAC", Value::string(invoice));
        EXPECT_TRUE(payments::incSettle(rt, false, true));
        payments::incBuf(rt).put("SUMA", Value::number(amount, 12, 2));
      }
      return true;
    };
    ui.spreadOffer = [choice](Runtime&, double, double, double) { return choice; };
    size_t next = 0;
    ui.offer = [&](Runtime&, bool) { return next < offers.size() ? offers[next++] : std::string("C"); };
    ui.unspread = [](Runtime&, double) {};
    payments::incAddRun(rt, "CHI", 0, ui);
    xdb::workAreas(rt).closeAll();
  }
  // The records after the opening balance as "number:amount:paid document".
  std::vector<std::string> added() {
    std::vector<std::string> out;
    for (uint32_t n = 2; n <= count("INC.DBF") + 1; ++n)
      if (!field("INC.DBF", n, "NRJUR").empty())
        out.push_back(field("INC.DBF", n, "NRDOC") + ":" + field("INC.DBF", n, "SUMA") + ":" +
                      field("INC.DBF", n, "NRFAC"));
    return out;
  }
};

TEST_F(Spread, OneAmountOverTheClientsOpenInvoices) {
  invoice("260040", 600);
  invoice("260041", 300);
  invoice("260042", 50, 0, 0, "", {{"STARE", " "}});  // not validated: not offered
  struct Case {
    const char* name;
    std::vector<std::string> offers;
    int choice;
    std::vector<std::string> records;
  } cases[] = {
      {"spread", {}, 1, {"100/01:600.00:260040", "100/02:300.00:260041", "100/03:100.00:"}},
      // the second document ignored: the next record takes its suffix and the rest
      {"ignore", {"C", "I"}, 1, {"100/01:600.00:260040", "100/02:400.00:"}},
      // the whole amount kept on the one record
      {"accept", {}, 2, {"100:1000.00:260040"}},
      {"abandon", {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ev("Z_USEALIAS('inc', NIL, 'E'), DBSELECTAREA(FIL_INC), DBGOTO(1), __DBPACK()");
    ev("DBDELETE(), __DBZAP()");
    xdb::workAreas(rt).closeAll();
    inc("MIC1", "260000", "20260201", "S", 100);
    offers = c.offers;
    receive("260040", 1000, c.choice);
    EXPECT_EQ(added(), c.records);
  }
}

// A number typed with a suffix of its own keeps it: the counter comes after it.
TEST_F(Spread, TheTypedSuffixIsKept) {
  invoice("260040", 600);
  invoice("260041", 300);
  receive("260040", 1000, 1, "15/07");
  EXPECT_EQ(added(), (std::vector<std::string>{"15/07/01:600.00:260040", "15/07/02:300.00:260041",
                                               "15/07/03:100.00:"}));
}

// The form of a spread record starts on its amount; a first record's does not.
TEST_F(Spread, ASpreadRecordsFormStartsOnItsAmount) {
  openTables();
  Runtime::PrivateFrame privates(rt);
  frame::EntityBuffer buffer(rt, payments::incEntity(rt), 'A');
  rt.declarePrivate("X_JUR", Value::string("MIC1 "));
  rt.declarePrivate("X_MONEDA", Value::string("   "));
  payments::incInit(rt, "", "CHI  ");
  for (bool spread : {true, false}) {
    payments::incFormState(rt).spread = spread;
    const frame::Window w = frame::entityForm(rt, payments::incFormEntity(rt, 'A'), 'A');
    std::string at;
    int n = 0;
    for (const Value& item : frame::itemsOf(w.items()))
      if (con::GetPtr g = con::getOf(item); g && ++n == std::max(1, w.current())) at = g->name;
    EXPECT_EQ(at == "INC_SUMA", spread) << at;
  }
  payments::incFormState(rt) = {};
}

// No more than 99 parts of one document.
TEST_F(Spread, TheCounterStopsAt99) {
  std::vector<Row> invoices;
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(260100 + i);
    invoices.push_back({{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", n}, {"MODEL", "A"}, {"NRRS", "F" + n},
                        {"DATAFAC", "20260203"}, {"TIPBENEF", "F"}, {"CODBENEF", "0000007"}, {"STARE", "V"},
                        {"CODL", "F"}, {"VALINC", "1"}, {"NB_UPD", "0"}});
  }
  testsupport::addRows(rt, "fac", invoices);
  errors.clear();
  receive("260100", 150);
  const auto records = added();
  ASSERT_EQ(records.size(), 99u);
  EXPECT_EQ(records.back(), "100/99:1.00:260198");
  EXPECT_EQ(errors, std::vector<std::string>{"Numar ordine document generat > 99 !"});
}

}  // namespace

}  // namespace paymentstest
