// The print destination of an output document names the document the
// invoice table is on.
#include "fixture.h"

namespace invoicestest {

namespace {

class DocPrint : public Invoices {};

TEST_F(DocPrint, TheDestinationWindowNamesTheCurrentInvoice) {
  snapOnF12();
  testsupport::addRows(rt, "fac", {{{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "000007"}, {"DATAFAC", "20260210"}},
                                   {{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "000009"}, {"DATAFAC", "20260211"}}});
  at("fac", "FAC  000009");
  vt->type("{F12}{Down}{Enter}");
  EXPECT_EQ(ev("DOC_PRINTW()").asString(), "ECRAN");
  ASSERT_EQ(snaps.size(), 1u);
  // The list of destinations covers the middle of the title.
  EXPECT_NE(snap(0).find("FAC 000009"), std::string::npos) << snap(0);
}

}  // namespace

}  // namespace invoicestest
