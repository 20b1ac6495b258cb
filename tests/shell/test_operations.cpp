// The F10 menu of a table window following its letters, the user commands
// of a table run under a log entry, the deletion of every record a window
// shows under the rules of a single deletion, and the form utilities.
#include <gtest/gtest.h>

#include "console/keys.h"
#include "docs_fixture.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "shell/operations/operations.h"

using xb::Value;

namespace {

class Operations : public docstest::DocScreens {
 protected:
  void SetUp() override {
    DocScreens::SetUp();
    snapOnF12();
    frame::logState(rt, Value::logical(true));
    rt.declarePublic("CALLS", Value::newArray());
    rt.declarePublic("X_OPBLOCK", ev("{|o, s| AADD(CALLS, o + IIF(s == NIL, '', s)), .T.}"));
  }
  void addPayments(int n) {
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i)
      rows.push_back({{"NRFILA", std::to_string(i)}, {"TIPIP", i % 2 ? "I" : "P"}, {"DATA", "20240301"}});
    addRows("inc", rows);
  }
  // A table window over inc whose F10 offers the letters.
  frame::Window window(const std::string& letters) {
    EXPECT_TRUE(ev("Z_USEALIAS('inc')").asBool());
    frame::Window w(
        ev("Z_NEWFILEWINDOW('', 2, 0, 20, 79, 'Plati', 'BACKGROUND', {"
           "Z_NEWFCOLUMN('Fila  ', {|| NRFILA}, '', '', {|v,f| Z_FEQNE(v,f)}),"
           "Z_NEWFCOLUMN('Tip', {|| TIPIP}, '', '', {|v,f| Z_FEQNE(v,f)})}, {})"));
    frame::setKey(w.funcKeys(), frame::newKey(con::key::F10, "F10        - Operatii",
                                              frame::block(rt, "{|| X_F10('" + letters + "', XTRA)}")));
    rt.declarePublic("XTRA", Value());
    rt.declarePublic("X_WFILE", w.value());
    frame::createWindow(rt, w);
    frame::activateWindow(rt, w);
    return w;
  }
  void close(const frame::Window& w) {
    frame::deactivateWindow(rt);
    frame::destroyWindow(rt, w);
    xdb::workAreas(rt).closeAll();
  }
  std::string calls() {
    std::string out;
    for (auto& c : frame::itemsOf(rt.getVar("CALLS"))) out += c.asString() + " ";
    return out;
  }
  std::vector<std::string> live(const std::string& file, const char* field) {
    std::vector<std::string> out;
    dbf::Table t(dir + file, dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted()) out.push_back(std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(field))))));
    return out;
  }
};

TEST_F(Operations, ItemsFollowTheirLetters) {
  auto texts = [&](const std::string& letters, bool rec, const std::string& alias = "inc") {
    std::string out;
    for (auto& i : shell::ops::operationItems(rt, letters, rec, alias))
      out += std::string(xb::alltrim(i.text)) + "(" + i.letter + i.sub + ")" + ";";
    return out;
  };
  struct Case {
    std::string letters;
    bool record;
    std::string want;
  } cases[] = {
      {"VEAD", false, "Adaugare               Alt A(A);"},
      {"DAEV", true,
       "Vizualizare            Alt V(V);Modificare             Alt M(E);Adaugare               Alt A(A);"
       "Stergere               Alt S(D);"},
      {"dotRrA", true,
       "Modificare TVA         Alt T(t);Adaugare               Alt A(A);Adaugare               Alt A(Ar);"
       "Adaugare retur         Alt R(AR);Copiere                Alt C(Ao);Stergere toate(d);"},
      {"dotRrA", false,
       "Adaugare               Alt A(A);Adaugare               Alt A(Ar);Adaugare retur         Alt R(AR);"},
  };
  for (auto& c : cases) EXPECT_EQ(texts(c.letters, c.record), c.want) << c.letters << c.record;
  // The firms' table: observations and the web page; bank accounts only where offered.
  EXPECT_EQ(texts("VE", true, "FIRM"),
            "Vizualizare            Alt V(VF);Vizualizare Observatii(VO);Pagina Web(VW);"
            "Modificare             Alt M(EF);Modificare Observatii  Alt N(EO);");
  rt.registerFunction("PART_CSUPL", [](xb::Runtime&, xb::Args&) { return Value::logical(true); });
  rt.registerFunction("FIRM_B123", [](xb::Runtime&, xb::Args&) { return Value::logical(true); });
  EXPECT_NE(texts("V", true, "firm").find("Conturi la banci(VB)"), std::string::npos);
}

TEST_F(Operations, F10OnTheTableWindow) {
  // An empty window offers adding only.
  vt->type("{F10}{F12}{Enter}{Esc}");
  frame::Window w = window("VEAD");
  frame::runFileWindow(rt, w);
  EXPECT_EQ(calls(), "A ");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(lineWith(snaps[0], "Operatii/incasari si plati"), "");
  EXPECT_EQ(lineWith(snaps[0], "Vizualizare"), "");
  EXPECT_NE(lineWith(snaps[0], "Adaugare               Alt A"), "");
  close(w);

  // With records: arrows, and a shortcut as the first key.
  addPayments(3);
  snaps.clear();
  vt->type("{F10}{F12}{Down}{Enter}{F10}{Alt-S}{F10}{End}{Enter}{Esc}");
  w = window("VEADd");
  // Extra items: an empty text is a line as wide as the longest item.
  rt.setVar("XTRA", ev("{Z_NEWPCMD('', {|| .T.}), Z_NEWPCMD('Altceva', {|| AADD(CALLS, 'x'), .T.})}"));
  frame::runFileWindow(rt, w);
  EXPECT_EQ(calls(), "A E D x ");
  ASSERT_EQ(snaps.size(), 1u);
  const std::string line = lineWith(snaps[0], std::string(28, '\xC4'));
  EXPECT_NE(line, "") << "the separator is as wide as the items";
  EXPECT_NE(lineWith(snaps[0], "Stergere toate"), "");
}

TEST_F(Operations, SelectedDeletion) {
  addPayments(4);
  // Answered N: nothing is deleted.
  vt->type("{F10}{Enter}N{Enter}{Esc}");
  frame::Window w = window("d");
  rt.setVar("X_OPBLOCK", ev("{|o| X_SELDELETE()}"));
  frame::runFileWindow(rt, w);
  EXPECT_EQ(live("INC.DBF", "NRFILA"), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_TRUE(log().empty());

  // Esc typed during the run stops after the record being deleted.
  vt->type("{F10}{Enter}D{Enter}{Esc}{Wait 1}{Esc}");
  frame::runFileWindow(rt, w);
  EXPECT_EQ(live("INC.DBF", "NRFILA"), (std::vector<std::string>{"2", "3", "4"}));

  // Every record shown goes, each with its own log entry.
  vt->type("{F10}{Enter}D{Enter}{Wait 1}{Esc}");
  frame::runFileWindow(rt, w);
  EXPECT_TRUE(live("INC.DBF", "NRFILA").empty());
  const auto entries = log();
  ASSERT_EQ(entries.size(), 4u);
  for (auto& e : entries) EXPECT_EQ(e, "S> Stergere toate");
}

// A receipt entity whose receipts are referred to by payments (a payment's
// sheet number holding the receipt's number).
struct Receipts {
  frame::Entity e;
  Receipts() {
    e.alias = "tran";
    e.prefix = "TR";
    e.name = "Receptie";
    e.title = "RECEPTIE";
    e.caption = "Receptii";
    e.keyField = "NRTRAN";
    e.fields = {{"NRTRAN", 1, 13, "Numar    :", 1, "", frame::kKeyField}};
    e.columns = {{"Numar ", "NRTRAN"}};
    e.references = {{"inc", "incasari", "incasari", 0, {}, [](xb::Runtime& rt, dbf::Table& t) {
                       return xb::alltrim(t.getString(size_t(t.fieldIndex("NRFILA")))) ==
                              xb::alltrim(rt.getVar("TR_NRTRAN").asString());
                     }}};
    e.commands = {frame::leaveCommand()};
    e.browseKeys = {shell::ops::entityOperationsKey(e, "VEADd")};
  }
};

TEST_F(Operations, EntityDeletionOfAllKeepsTheDeleteRules) {
  addRows("tran", {{{"NRTRAN", "1"}}, {{"NRTRAN", "2"}}, {{"NRTRAN", "3"}}});
  addRows("inc", {{{"NRFILA", "2"}, {"TIPIP", "P"}}});
  Receipts r;
  // Receipt 2 has a payment: the run deletes 1 and stops there, as a single deletion would refuse it.
  vt->type("{F10}{End}{Enter}D{Enter}{Wait 1}{Esc}");
  frame::entityOpen(rt, r.e, [&](xb::Runtime& rt) { frame::entityBrowse(rt, r.e); });
  EXPECT_EQ(live("TRAN.DBF", "NRTRAN"), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(errors, std::vector<std::string>{"Receptie existenta in incasari. STERGERE ABANDONATA !"});
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(Operations, UserCommandsOfATable) {
  addCommand("OPINC1", "AADD(CALLS, XOPER())", "Recalculare");
  addCommand("OPFAC1", "AADD(CALLS, \"fac\")", "Altceva");
  vt->type("{Enter}");
  EXPECT_TRUE(ev("X_EXECIEF10('OP', 'inc')").asBool());
  EXPECT_EQ(calls(), "O ");
  const auto entries = log();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("Executare comanda generala: OPINC1"), std::string::npos) << entries[0];
  EXPECT_EQ(ev("LEN(X_READIEF10('OP', 'inc', .T.))").asInt(), 2);

  // None: the warning names the table.
  EXPECT_TRUE(ev("X_EXECIEF10('ZZ', 'inc')").asBool());
  EXPECT_FALSE(ev("F10_EXEC({'NUEXIS', 'x', {}, 'e'}, 'e')").asBool());
  EXPECT_EQ(errors, std::vector<std::string>{"NUEXIS - comanda generala inexistenta sau inchisa !"});
  EXPECT_EQ(ev("X_MARCPDOPT(M := {' a', ' b', ' c'}, 2)").asString(),
            "\x10"
            "b");
  EXPECT_EQ(ev("M[1] + M[3]").asString(), " a c");
}

}  // namespace
