// The customer's earlier output lines of an article that a return line
// chooses from: which documents give lines to the work table.
#include "fixture.h"
#include "invoices/facr/facr.h"

namespace invoicestest {

namespace {

class ReturnTable : public Invoices {
 protected:
  void document(const std::string& journal, const std::string& number, const std::string& date,
                const std::string& state, const std::string& partner, const std::vector<std::string>& articles) {
    testsupport::addRows(rt, "fac", {{{"NRJUR", journal}, {"TIP", "FAC"}, {"NRFAC", number}, {"DATAFAC", date},
                                      {"TIPBENEF", "F"}, {"CODBENEF", partner}, {"STARE", state}}});
    for (const std::string& a : articles)
      testsupport::addRows(rt, "facr", {{{"TIP", "FAC"}, {"NRFAC", number}, {"CODMAT", a}, {"GEST", "G1"},
                                         {"NRTRAN", "260001"}, {"CANT", "1"}}});
  }
  std::vector<std::string> taken() {
    std::vector<std::string> out;
    dbf::Table& t = invoices::returnTable(rt).table().table();
    for (t.goTop(); !t.eof(); t.skip(1))
      out.push_back(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("NRFAC"))))) + ":" +
                    std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("CODMAT"))))) + ":" +
                    t.getDate(size_t(t.fieldIndex("X_DATAFAC"))));
    return out;
  }
};

// From the latest document back, while within three months of the work
// month (February 2026) and fewer than three lines are taken: lines of the
// article on the customer's validated invoices and returns.
TEST_F(ReturnTable, TakesTheCustomersRecentValidatedSalesOfTheArticle) {
  document("MVF", "000001", "20251020", "V  ", "0000001", {"A1"});        // before November
  document("MVF", "000002", "20251210", "   ", "0000001", {"A1"});        // not validated
  document("MVR", "000003", "20260105", "V  ", "0000001", {"A1"});        // a return
  document("MVI", "000006", "20260110", "V  ", "0000001", {"A1"});        // an internal output
  document("MVF", "000004", "20260115", "V  ", "0000001", {"A1", "A2"});  // the other article left out
  document("MVF", "000005", "20260201", "V  ", "0000002", {"A1"});        // another customer
  ev("Z_USEALIAS({'fac', 'facr'})");
  ASSERT_TRUE(invoices::returnTable(rt).build(rt, "F0000001", "A1             "));
  EXPECT_EQ(taken(), (std::vector<std::string>{"000003:A1:20260105", "000004:A1:20260115"}));
  // Built again only for another customer or article.
  ASSERT_TRUE(invoices::returnTable(rt).build(rt, "F0000001", "A2             "));
  EXPECT_EQ(taken(), (std::vector<std::string>{"000004:A2:20260115"}));
  invoices::returnTable(rt).remove();
  EXPECT_FALSE(invoices::returnTable(rt).ready());
}

// No more documents are read once the lines wanted are taken.
TEST_F(ReturnTable, StopsAtTheLinesWanted) {
  for (const char* n : {"000001", "000002", "000003", "000004"})
    document("MVF", n, std::string("2026020") + n[5], "V  ", "0000001", {"A1"});
  ev("Z_USEALIAS({'fac', 'facr'})");
  ASSERT_TRUE(invoices::returnTable(rt).build(rt, "F0000001", "A1             "));
  EXPECT_EQ(taken().size(), 3u);
  for (const std::string& r : taken()) EXPECT_EQ(r.find("000001"), std::string::npos) << r;
  invoices::returnTable(rt).remove();
}

}  // namespace

}  // namespace invoicestest
