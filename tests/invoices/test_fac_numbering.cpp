// Numbers of new output documents on the virtual console: from a number
// range shared by invoices and returns, or from the installation's
// numbering command and the series of the special regime.
#include <fstream>

#include "fac_fixture.h"

namespace invoicestest {

class Numbering : public Fac {
 protected:
  // Adds a document of the type typed in the type list: the keys of its
  // number fields, then the date and the model accepted, the partner; then
  // leaves the first line's form, the lines, the validation menu and the window.
  void add(const std::string& type, const std::string& numbers, const std::string& partner = "0000001{Enter}") {
    run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}" + type + "{Enter}" + numbers + "{Enter}{Enter}" + partner +
                        "{Wait 1}{Esc}{Wait 1}{Esc}{Wait 1}{Esc}{Esc}");
  }
  void validated(uint32_t recno) {
    otherProcess("FAC.DBF", recno, [](dbf::Table& t) { t.putString(size_t(t.fieldIndex("STARE")), "V  "); });
  }
};

TEST_F(Numbering, InvoicesAndReturnsShareTheRangesNumbers) {
  range("20260101", "F ", "AB", "0001", "000100");
  // The first invoice of the type is given its series; the next takes it from the one before.
  add("FAC", "AB{Enter}{Enter}");
  add("FAC", "{Enter}{Enter}");
  validated(1);
  // A return of the first invoice, in the same series: its partner comes from the invoice.
  add("RET", "000100{Enter}AB{Enter}{Enter}", "");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(stored({"NRJUR", "TIP", "NRFAC", "NRRS"}),
            (std::vector<std::string>{"MVF|FAC|000100|AB 0001", "MVF|FAC|000101|AB 0002", "MVR|RET|000102|AB 0003"}));
}

}  // namespace invoicestest

#include "frame/entity.h"
#include "invoices/fac/facrec.h"

namespace invoicestest {

// The numbers a new document is offered, computed on a buffer as FAC_INIT has it.
class Offered : public Fac {
 protected:
  // The numbers of a new document of the journal and type: "number|series|special|editable".
  std::string offered(const std::string& journal, const std::string& type, const std::string& flags = "",
                      const std::string& series = "") {
    xdb::workAreas(rt).closeAll();
    ev("Z_USEALIAS({'fac', 'tdoc', 'x2'})");
    const frame::Entity& e = invoices::facEntity(rt);
    frame::entityTable(rt, e);
    frame::EntityBuffer buffer(rt, e, 'A');
    frame::entityInit(rt, e, false);
    frame::Buffer(rt, e).put("NRJUR", Value::string(journal));
    frame::Buffer(rt, e).put("TIP", Value::string(type));
    frame::Buffer(rt, e).put("MODEL", Value::string("A"));
    frame::Buffer(rt, e).put("DATAFAC", Value::date(xb::dateFromDtos("20260210")));
    rt.setVar("FAC_FL", Value::string(flags));
    rt.setVar("FAC_INTRS", Value::string(series));
    invoices::facNumber(rt, !series.empty());
    auto text = [&](const char* v) { return std::string(xb::rtrim(rt.getVarOr(v).asString())); };
    const std::string out = text("FAC_NRFAC") + "|" + text("FAC_INTRS") + "|" + text("FAC_NRRS") + "|" +
                            (rt.getVarOr("FAC_MODRS").asBool() ? "T" : "F");
    xdb::workAreas(rt).closeAll();
    return out;
  }
  void clear() {
    ev("Z_USEALIAS('fac', NIL, 'E'), __DBZAP(), DBCLOSEAREA()");
  }
};

class ScriptNumbering : public Offered {
 protected:
  void SetUp() override {
    numberingSections =
        "#NRD_MVFR1\r\nFAC_NRFAC := '000007'\r\n#SFIRSIT_\r\n"
        "#NRD_MVFR2\r\nFAC_INTRS := 'XY '\r\n#SFIRSIT_\r\n"
        "#NRD_MVI\r\nFAC_NRFAC := 'I00001'\r\n#SFIRSIT_\r\n";
    Offered::SetUp();
    // Without a value of VAL_NRDOC the ranges are not used.
    parameters("VAL_NRDOC := NIL\r\n");
  }
};

TEST_F(ScriptNumbering, TheCommandGivesTheNumbersAndTheSeriesItsNextSpecialNumber) {
  struct Case {
    const char* what;
    std::vector<Row> documents;
    const char *journal, *type, *flags, *expected;
  } cases[] = {
      {"a series without documents is typed by hand", {}, "MVF  ", "FAC", "", "000007|XY||T"},
      {"the series' last special number advanced",
       {{{"NRFAC", "000001"}, {"NRRS", "XY 0009"}}, {{"NRFAC", "000002"}, {"NRRS", "XZ 0100"}}},
       "MVF  ", "FAC", "", "000007|XY|0010|F"},
      {"the template types it by hand", {{{"NRFAC", "000001"}, {"NRRS", "XY 0009"}}}, "MVF  ", "FAC", "#",
       "000007|XY||T"},
      {"a number the journal used is left blank", {{{"TIP", "FAC2"}, {"NRFAC", "000007"}}}, "MVF  ", "FAC", "",
       "|XY||T"},
      {"a return takes the same rule", {{{"NRFAC", "000001"}, {"NRRS", "XY 0009"}}}, "MVR  ", "RET", "",
       "000007|XY|0010|F"},
      {"an internal output its own section", {}, "MVI  ", "BC", "", "I00001|||F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    for (const Row& d : c.documents) document(d);
    EXPECT_EQ(offered(c.journal, c.type, c.flags), c.expected);
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// The numbering command a new installation is given: its invoices numbered
// after the journal's last number, the first 000001, other journals apart.
std::string standardNumbering() {
  std::ifstream in(DOLMA_STANDARD "/gcmd/nrd_mv.txt", std::ios::binary);
  std::string sections, line;
  while (std::getline(in, line)) sections += line + "\r\n";
  return sections;
}

template <class Base>
class WithStandardNumbering : public Base {
 protected:
  void SetUp() override {
    this->numberingSections = standardNumbering();
    Base::SetUp();
    this->parameters("VAL_NRDOC := NIL\r\n");
  }
};
using StandardNumbering = WithStandardNumbering<Offered>;
using StandardAdds = WithStandardNumbering<Numbering>;

// From the window: each new invoice is saved with the number it was offered,
// and the window's order stays the same for the next.
TEST_F(StandardAdds, InvoicesAddedOneAfterTheOtherTakeTheNextNumbers) {
  add("FAC", "{Enter}{Enter}");
  add("FAC", "{Enter}{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(stored({"NRJUR", "TIP", "NRFAC"}), (std::vector<std::string>{"MVF|FAC|000001", "MVF|FAC|000002"}));
}

TEST_F(StandardNumbering, AnInvoiceIsOfferedTheJournalsNextNumber) {
  struct Case {
    const char* what;
    std::vector<Row> documents;
    const char* expected;
  } cases[] = {
      {"the journal's first", {}, "000001|||F"},
      {"after the journal's highest, whatever the type",
       {{{"NRFAC", "000001"}}, {{"TIP", "FAC2"}, {"NRFAC", "000004"}}, {{"NRFAC", "000002"}}},
       "000005|||F"},
      {"another journal's numbers apart",
       {{{"NRFAC", "000003"}}, {{"NRJUR", "MVR"}, {"TIP", "RET"}, {"NRFAC", "000090"}}}, "000004|||F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    for (const Row& d : c.documents) document(d);
    EXPECT_EQ(offered("MVF  ", "FAC"), c.expected);
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

TEST_F(Offered, TheRangeRuleStopsAtTheRangesEndAndLetsTheInstallationAdjust) {
  range("20260101", "F ", "AB", "0001", "000100", "000102");
  range("20260101", "FA", "BF", "", "000500");
  struct Case {
    const char* what;
    std::vector<Row> documents;
    const char *journal, *series, *adjuster, *expected;
  } cases[] = {
      {"the first of the range", {}, "MVF  ", "AB", "", "000100|AB|0001|F"},
      {"after the highest of either journal",
       {{{"NRFAC", "000100"}, {"NRRS", "AB 0001"}}, {{"NRJUR", "MVR"}, {"TIP", "RET"}, {"NRFAC", "000101"}, {"NRRS", "AB 0002"}}},
       "MVF  ", "AB", "", "000102|AB|0003|F"},
      {"a journal at the range's end leaves the number blank",
       {{{"NRJUR", "MVR"}, {"TIP", "RET"}, {"NRFAC", "000102"}, {"NRRS", "AB 0004"}}}, "MVF  ", "AB", "",
       "|AB|0005|F"},
      {"a range of kind FA has no special numbers", {}, "MVF  ", "BF", "", "000500|BF||F"},
      {"a series without a range gives nothing", {}, "MVF  ", "ZZ", "", "|ZZ||F"},
      {"the adjuster changes the number", {}, "MVF  ", "AB", "X2_NRFAC := '000777'\r\n", "000777|AB|0001|F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    for (const Row& d : c.documents) document(d);
    if (*c.adjuster) addCommands({{"X2_AF ", c.adjuster}});
    EXPECT_EQ(offered(c.journal, "FAC", "", c.series), c.expected);
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// Without a typed series the one of the type's last document is taken.
TEST_F(Offered, TheSeriesOfTheTypesLastDocumentIsTaken) {
  range("20260101", "F ", "AB", "0001", "000100");
  range("20260101", "F ", "CD", "0001", "000200");
  document({{"NRFAC", "000200"}, {"NRRS", "CD 0001"}});
  document({{"TIP", "FAC2"}, {"NRFAC", "000100"}, {"NRRS", "AB 0001"}});
  EXPECT_EQ(offered("MVF  ", "FAC"), "000201|CD|0002|F");
}

// A new document offered the series of the row the window stands on (of the
// same type) keeps it while it is valid at the date; an expired one gives
// way to the series of the type's last document.
TEST_F(Offered, TheRowsSeriesOnlyWhileValidAtTheDate) {
  range("20250101", "F ", "AB", "0001", "000100", "", "20251231");
  range("20260101", "F ", "CD", "0001", "000200");
  range("20260101", "F ", "EF", "0001", "000600");
  document({{"NRFAC", "000100"}, {"DATAFAC", "20250301"}, {"NRRS", "AB 0001"}});
  document({{"NRFAC", "000050"}, {"NRRS", "EF 0001"}});
  document({{"NRFAC", "000200"}, {"NRRS", "CD 0001"}});
  struct Case {
    int row;
    const char* expected;
  } cases[] = {{1, "000201|CD|0002"}, {2, "000600|EF|0002"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    xdb::workAreas(rt).closeAll();
    ev("Z_USEALIAS({'fac', 'tdoc', 'tjur', 'x2'})");
    const frame::Entity& e = invoices::facEntity(rt);
    frame::entityTable(rt, e);
    frame::EntityBuffer buffer(rt, e, 'A');
    ev("DBSELECTAREA(FIL_FAC), DBGOTO(" + std::to_string(c.row) + ")");
    ev("DBSELECTAREA(FIL_TDOC), DBSETORDER(1)");
    ASSERT_TRUE(ev("DBSEEK('MVF  FAC  A')").asBool());
    frame::entityTable(rt, e);
    ASSERT_TRUE(invoices::facInitOfType(rt));
    auto text = [&](const char* v) { return std::string(xb::rtrim(rt.getVarOr(v).asString())); };
    EXPECT_EQ(text("FAC_NRFAC") + "|" + text("FAC_INTRS") + "|" + text("FAC_NRRS"), c.expected);
  }
  xdb::workAreas(rt).closeAll();
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace invoicestest
