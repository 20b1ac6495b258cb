// The field editor: a field added through its form gives the table its
// column, a referenced or formula-bearing field is not deleted, closing a
// field empties it, and the flags of one window move across every field.
#include "../frame/catalogue_fixture.h"
#include "ops_fixture.h"
#include "output/output.h"
#include "userfiles/cmpsfil.h"
#include "support/print_setup.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class FieldEditor : public Operations {
 protected:
  std::string columns() {
    dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
    std::string out;
    for (size_t f = 0; f < t.fieldCount(); ++f) out += t.field(f).name + ":" + std::to_string(t.field(f).length) + " ";
    return out;
  }
  int version(const std::string& comp) {
    dbf::Table t(dir + "CMPS.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      if (xb::alltrim(t.getString(size_t(t.fieldIndex("COMP")))) == comp) return int(t.getNumber(size_t(t.fieldIndex("NB_UPD"))));
    return -1;
  }
  std::string flags(const std::string& comp, const char* column) {
    dbf::Table t(dir + "CMPS.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      if (xb::alltrim(t.getString(size_t(t.fieldIndex("COMP")))) == comp)
        return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(column)))));
    return "?";
  }
};

TEST_F(FieldEditor, AFieldAddedThroughTheFormBecomesAColumn) {
  snapOnF12();
  // "Adaugare", "Creare ": the code after the file's, a name, the kind and width left as they start.
  vt->type("{Wait 1}{F12}{Right}{Right}{Right}{Enter}{Enter}XY{Enter}Cimp nou{Ctrl-W}{Wait 1}{F12}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  ASSERT_GE(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Cimpuri / Articole"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("U3A21"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("U5A1"), std::string::npos) << "only the fields of the file\n" << snap(0);
  EXPECT_NE(snap(1).find("U3XY"), std::string::npos) << snap(1);
  EXPECT_EQ(columns(), "SU3A1:4 SU3A2:3 SU3A21:20 SU3D:8 SU3M:10 SU3N:8 SU3XY:12 NB_UPD:3 ");
  // The records kept their values, the new column is empty.
  ASSERT_TRUE(ev("Z_USEALIAS('u3')").asBool());
  EXPECT_TRUE(ev("DBSEEK('BBBB002')").asBool());
  EXPECT_EQ(ev("SU3N").asInt(), 2);
  EXPECT_EQ(ev("SU3XY").asInt(), 0);
  EXPECT_TRUE(slotElement(rt, salFindex(rt, "U3"), slotRec::Fields).isNil()) << "descriptors built again";
}

// An accepted formula form is saved without a question, when added as when changed.
TEST_F(FieldEditor, AFormulaIsAddedFromTheFieldFormThroughTab) {
  snapOnF12();
  // Modificare / Cimp on U3A1: Tab saves the form and goes to its formulas, Alt A adds one, Alt M changes it.
  vt->type("{Wait 1}{Right}{Right}{Enter}{Enter}{Wait 1}{F12}{Tab}{Wait 1}{F12}{Alt-A}'AB'{Ctrl-W}{Wait 1}{F12}"
           "{Alt-M}{Ctrl-Y}'CD'{Ctrl-W}{Wait 1}{F12}{Esc}{Esc}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_NE(snap(0).find("MODIFICARE CIMP / Articole"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Formula calcul"), std::string::npos) << "the formula window under the form\n" << snap(0);
  EXPECT_NE(snap(2).find("'AB'"), std::string::npos) << snap(2);
  EXPECT_EQ(snap(2).find("Salvati"), std::string::npos) << snap(2);
  EXPECT_NE(snap(3).find("'CD'"), std::string::npos) << snap(3);
  EXPECT_EQ(snap(3).find("Salvati"), std::string::npos) << snap(3);
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "CMPF.DBF", dbf::OpenOptions{true, true});
  std::vector<std::string> rows;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted() && xb::alltrim(t.getString(0)) == "U3A1")
      rows.push_back(std::string(xb::rtrim(t.getString(2))) + "|" + std::string(xb::rtrim(t.getString(3))));
  EXPECT_EQ(rows, (std::vector<std::string>{std::string(30, '~') + "|'CD'"}));
}

// A code field is tied only to a rubric of codes, not to one of free text;
// it takes the codes' width, a text field at least that.
TEST_F(FieldEditor, ACodeFieldTakesOnlyARubricOfCodes) {
  addRows("dict", {{{"RUB", "Note"}, {"TERM", "abc"}, {"LUNG", "5"}, {"UPPER", "F"}, {"DEN", "Text"}},
                   {{"RUB", "UM"}, {"TERM", "KG"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Kilograme"}}});
  xdb::workAreas(rt).closeAll();
  struct Case {
    const char* kind;
    const char* rubric;
    bool reserved;
    int width;
    const char* why;
    int widthAfter;
  } cases[] = {
      {"C", "Note", false, 4, "Rubrica trebuie sa fie de tip cod !", 4},
      {"C", "UM", false, 8, "", 3},
      {"T", "Note", false, 2, "", 5},
      {"T", "UM", false, 20, "", 20},
      {"C", "UM", true, 4, "Cimp cu lungime rezervata. Se admit rubrici cu latimea =4 !", 4},
      {"C", "Lipsa", false, 4, "Rubrica inexistenta !", 4},
  };
  for (const Case& c : cases) {
    int width = c.width;
    EXPECT_EQ(rubricRefusal(rt, c.kind, c.rubric, c.reserved, &width), c.why) << c.kind << " " << c.rubric;
    EXPECT_EQ(width, c.widthAfter) << c.kind << " " << c.rubric;
  }
}

// A field code belongs to its file: the first letters of L_, X2 or N4 are
// picture letters a user may type over.
TEST(FieldCodes, AreRefusedUnlessTheyBeginWithTheFilesCode) {
  struct Case {
    const char *file, *comp, *why;
  } cases[] = {
      {"L_", "L_01  ", ""},
      {"L_", "T_1   ", "Codul cimpului incepe cu L_ !"},
      {"X2", "Y2AB  ", "Codul cimpului incepe cu X2 !"},
      {"U3", "U3XY  ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fieldCodeRefusal(c.file, c.comp), c.why) << c.comp;
}

// The formulas under the field form show from the start, not only once Tab
// goes down to them, and show a condition value that follows a new
// condition field as soon as it is typed.
TEST_F(FieldEditor, TheFormulaWindowShowsTheFieldsFormulasUnderItsForm) {
  setFormulas("U3A1", {{std::string(30, '~'), "'AB'"}});
  snapOnF12();
  // Modificare / Cimp on U3A1, then its condition field U3A2 (3 wide).
  vt->type("{Wait 1}{Right}{Right}{Enter}{Enter}{Wait 1}{F12}{Down}{Down}{Down}U3A2{Enter}{Wait 1}{F12}"
           "{Esc}{Esc}{Esc}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("MODIFICARE CIMP / Articole"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find(std::string(15, '~')), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("'AB'"), std::string::npos) << snap(0);
  // The form on rows 1 to 16, its first row under the title; the formulas from row 17.
  const std::vector<std::string>& rows = snaps[0];
  EXPECT_EQ(rows[4].find("Cimp          : U3A1"), 2u) << snap(0);
  EXPECT_EQ(rows[16][0], rows[23][0]) << "a bottom corner\n" << snap(0);
  EXPECT_EQ(rows[17][0], rows[1][0]) << "a top corner\n" << snap(0);
  EXPECT_NE(rows[18].find("Conditia"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("~~~ "), std::string::npos) << snap(1);
  EXPECT_EQ(snap(1).find("~~~~"), std::string::npos) << snap(1);
}

// The dictionary/reference letter and the rubric take what is typed, and a
// field tied to a rubric shows it when its form opens.
TEST_F(FieldEditor, TheDictionaryLetterAndRubricShowWhatIsTyped) {
  addRows("dict", {{{"RUB", "UM"}, {"TERM", "KG"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Kilograme"}}});
  xdb::workAreas(rt).closeAll();
  snapOnF12();
  // Modificare / Cimp on U3A21 (text, 20): down to the letter, "D", then the rubric.
  vt->type("{Wait 1}{Down}{Down}{Right}{Right}{Enter}{Enter}{Wait 1}{Down}{Down}{Down}{Enter}D{Wait 1}{F12}"
           "{Ctrl-Y}UM{Ctrl-W}{Wait 1}{Enter}{Enter}{Wait 1}{F12}{Esc}{Esc}{Esc}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Dictionar/Nomenclat: D"), std::string::npos) << snap(0);
  EXPECT_EQ(flags("U3A21", "RUBR"), "UM");
  EXPECT_NE(snap(1).find("Dictionar/Nomenclat: D"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("Rubrica : UM"), std::string::npos) << snap(1);
}

// A new field's code is refused when another field has it; the bare file code
// is a code of its own and goes on to the name.
TEST_F(FieldEditor, ANewFieldsCodeMustBeFreeAndNotEmpty) {
  snapOnF12();
  struct Case {
    const char *typed, *refusal;
  } cases[] = {{"A1", "Cimp EXISTENT !"}, {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    snaps.clear();
    // "Adaugare", "Creare ": the code; the form left (Esc asked again), the pull-down, the browse.
    vt->type(std::string("{Wait 1}{Right}{Right}{Right}{Enter}{Enter}") + c.typed +
             "{Enter}{Wait 1}{F12}{Esc}{Esc}{Esc}{Esc}");
    select("U3");
    ASSERT_TRUE(opCmps(rt));
    xdb::workAreas(rt).closeAll();
    ASSERT_EQ(snaps.size(), 1u);
    if (c.refusal)
      EXPECT_NE(snap(0).find(c.refusal), std::string::npos) << snap(0);
    else
      EXPECT_EQ(snap(0).find("Cimp vid!"), std::string::npos) << snap(0);
    EXPECT_NE(snap(0).find("Denumire cimp      :"), std::string::npos) << "the form still open\n" << snap(0);
  }
  EXPECT_EQ(columns(), "SU3A1:4 SU3A2:3 SU3A21:20 SU3N:8 SU3D:8 SU3M:10 NB_UPD:3 ") << "no field added";
}

// The input beside the dictionary letter names a rubric, or for "N" the
// table of a catalogue.
TEST_F(FieldEditor, TheReferenceInputIsLabelledByWhatItNames) {
  setField("U3A2", "FISN", "sect");
  snapOnF12();
  // Vizualizare on U3A2.
  vt->type("{Wait 1}{Down}{Right}{Enter}{Wait 1}{F12}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Fisier  : sect"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("Rubrica :"), std::string::npos) << snap(0);
}

// The formula form stands on rows 7 to 15, five columns in from either edge,
// its formula scrolling inside them.
TEST_F(FieldEditor, TheFormulaFormStandsFiveColumnsInFromTheEdges) {
  snapOnF12();
  vt->type("{Wait 1}{Right}{Right}{Enter}{Enter}{Wait 1}{Tab}{Wait 1}{Alt-A}{Wait 1}'" + std::string(60, 'x') +
           "'{F12}{Esc}{Esc}{Esc}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  ASSERT_EQ(snaps.size(), 1u);
  const std::vector<std::string>& rows = snaps[0];
  ASSERT_NE(rows[8].find("ADAUGARE FORMULA"), std::string::npos) << snap(0);
  // Its sides in columns 5 and 74 of the 80, the field form's own at 0 and 79.
  const char side = rows[8][0];
  EXPECT_EQ(rows[8][5], side) << snap(0);
  EXPECT_EQ(rows[8][74], side) << snap(0);
  EXPECT_EQ(rows[8].find(side, 1), 5u) << snap(0);
  // A long formula scrolls inside them.
  EXPECT_NE(rows[13].find("Formula calcul:"), std::string::npos) << snap(0);
  EXPECT_EQ(rows[13][74], side) << snap(0);
}

TEST_F(FieldEditor, AnEditHoldsTheFieldRowsWholeWhileItsFormIsOpen) {
  // F12: can another handle lock the field rows whole now?
  std::string probes;
  auto lockable = [this] {
    dbf::Table other(dir + "CMPS.DBF", dbf::OpenOptions{true, false});
    const bool got = other.lockTable();
    if (got) other.unlockAll();
    return got;
  };
  rt.registerFunction("PROBE", [&](xb::Runtime&, xb::Args&) {
    probes += lockable() ? "1" : "0";
    return Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::block(rt, "{|| PROBE()}")));
  // Modificare / Cimp on U3A1: the form, then Tab saves it and goes to its formulas; Esc leaves both.
  vt->type("{Wait 1}{F12}{Right}{Right}{Enter}{Enter}{Wait 1}{F12}{Tab}{Wait 1}{F12}{Esc}{Esc}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  EXPECT_EQ(probes, "100") << "free in the browse, held by the form and after its save";
  EXPECT_TRUE(lockable()) << "given back with the form";
  EXPECT_EQ(version("U3A1"), 1) << "saved by the Tab";
}

TEST_F(FieldEditor, AFieldFormWhoseRowsCannotBeHeldDoesNotOpen) {
  noScreenWaits();
  rt.setClock(std::make_shared<fixture::FastClock>());
  dbf::Table other(dir + "CMPS.DBF", dbf::OpenOptions{true, false});
  ASSERT_TRUE(other.lockTable());
  snapOnF12();
  vt->type("{Wait 1}{Right}{Right}{Enter}{Enter}{Wait 1}{F12}{Esc}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  other.unlockAll();
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snap(0).find("MODIFICARE CIMP"), std::string::npos) << snap(0);
  const auto& asked = static_cast<frame::PlainUi&>(frame::ui(rt)).questions;
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].rfind("Incerc sa blochez fisierul ", 0), 0u) << asked[0];
  // Abandoned before anything was typed: the row as it was.
  EXPECT_EQ(version("U3A1"), 0);
}

TEST_F(FieldEditor, ItsLayoutsShowTheFlagColumnsAllOrOneWhole) {
  setField("U3N", "LL", "X    T");
  snapOnF12();
  // The first layout, then Fereastra / Denumire+liste.
  vt->type("{Wait 1}{F12}{Enter}{Down}{Down}{Down}{Enter}{Wait 1}{F12}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  ASSERT_EQ(snaps.size(), 2u);
  for (const char* heading : {"F.fisier", "F.articol", "Liste", "Ds"})
    EXPECT_NE(snap(0).find(heading), std::string::npos) << heading << "\n" << snap(0);
  EXPECT_EQ(snap(1).find("F.fisier"), std::string::npos) << snap(1);
  EXPECT_EQ(snap(1).find("F.articol"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("Liste"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("X    T"), std::string::npos) << "the list flags whole\n" << snap(1);
}

// A flag column's filter is a window or list number: the fields whose flag
// at that position is set, typed or chosen with F1 from the definitions.
TEST_F(FieldEditor, AFlagColumnFiltersByWindowNumber) {
  setField("U3A21", "FG", "M");
  setField("U3N", "FG", " X");
  setField("U3D", "FG", "           C");
  setField("U3N", "LL", "              T");
  define("3", "01", "Articol", {});
  define("3", "02", "Grup", {});
  snapOnF12();
  // F.articol: 2 typed; then 12; then F1 chooses window 02. Liste: 15, past the narrowed column.
  vt->type("{Wait 1}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}2{Wait 1}{F12}{Backspace}12{Wait 1}{F12}"
           "{Backspace}{Backspace}{F1}{Wait 1}{F12}{Down}{Enter}{Wait 1}{F12}"
           "{Backspace}{Backspace}{Ctrl-Right}15{Wait 1}{F12}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  ASSERT_EQ(snaps.size(), 5u);
  auto only = [&](size_t i, const std::string& shown) {
    for (const char* f : {"U3A1 ", "U3A2 ", "U3A21", "U3N ", "U3D ", "U3M "})
      EXPECT_EQ(snap(i).find(f) != std::string::npos, shown == f) << f << " in snapshot " << i << "\n" << snap(i);
  };
  only(0, "U3N ");
  only(1, "U3D ");
  EXPECT_NE(snap(2).find("Tipuri de ferestre articol"), std::string::npos) << snap(2);
  only(3, "U3N ");
  only(4, "U3N ");
}

TEST_F(FieldEditor, ItsListingsDescribeTheFieldsAndTheirFormulas) {
  setField("U3N", "COND", "U3A1");
  setField("U3N", "FG", " M");
  setField("U3A2", "FINI", "U3A21 + 'x'");
  setFormulas("U3N", {{"AAAA", "U3N * 2"}, {std::string(30, '~'), "U3D - 1"}});
  ev(testsupport::printerAndPaper("A4", 233));
  noScreenWaits();
  std::vector<std::string> viewed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed.push_back(texttest::readFile(v.file)); };
  // Listare sel. / Descriere completa, then Formule de calcul, each through the print dialog.
  const std::string dialog = "{Ctrl-W}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}{Esc}";
  vt->type("{Wait 1}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}{Enter}" + dialog +
           "{Enter}{Down}{Enter}" + dialog + "{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  ASSERT_EQ(viewed.size(), 2u) << testing::PrintToString(messages);
  const std::string& whole = viewed[0];
  EXPECT_NE(whole.find("Lista de cimpuri / Articole / descriere completa"), std::string::npos) << whole;
  EXPECT_NE(whole.find("Cimp conditie:  U3A1"), std::string::npos) << whole;
  EXPECT_NE(whole.find("FORM:INI: U3A21 + 'x'"), std::string::npos) << whole;
  EXPECT_NE(whole.find("CAL: AAAA ="), std::string::npos) << whole;
  EXPECT_NE(whole.find("Latime.zecimale:8.2"), std::string::npos) << whole;
  EXPECT_NE(whole.find("-----"), std::string::npos) << "fields apart\n" << whole;
  const std::string& calc = viewed[1];
  EXPECT_NE(calc.find("formule de calcul"), std::string::npos) << calc;
  EXPECT_NE(calc.find("INITIALIZARE SPECIALA          = U3A21 + 'x'"), std::string::npos) << calc;
  EXPECT_NE(calc.find("MODIFICABIL MANUAL"), std::string::npos) << calc;
  EXPECT_NE(calc.find("U3N * 2"), std::string::npos) << calc;
  EXPECT_NE(calc.find("U3D - 1"), std::string::npos) << calc;
}

TEST_F(FieldEditor, WhereAFieldIsNamed) {
  setField("U3N", "COND", "U3A1");
  setField("U3A2", "FINI", "U3A21 + 'x'");
  setFormulas("U3N", {{"~", "U3D - 1"}});
  define("1", "07", "Op", {{"TIP", "OPERATIE"}, {"OPER3", "U3M := ''"}});
  struct Case {
    std::string code, where;
  };
  const std::vector<Case> cases = {
      {"U3A1", "U3A1 referit din descrierea cimpului U3N"},
      {"U3A21", "U3A21 referit din descrierea cimpului U3A2"},
      {"U3N", "U3N referit din formulele asociate de cimpul U3N"},
      {"U3D", "U3D referit din formulele asociate de cimpul U3N"},
      {"U3M", "U3M referit din OPERATIE 07"},
      {"U3A", ""},  // a code that only begins another
  };
  noScreenWaits();
  select("U3");
  for (const Case& c : cases) EXPECT_EQ(cmpsReferit(rt, c.code), c.where) << c.code;
}

TEST_F(FieldEditor, ClosingAFieldEmptiesItAndFlagsMoveAcrossFields) {
  noScreenWaits();
  setField("U3A1", "FF", "X X");
  setField("U3N", "FF", "  X");
  select("U3");
  ASSERT_TRUE(cmpsOper(rt, "M", "2", 3, 5));
  EXPECT_EQ(flags("U3A1", "FF"), "X   X");
  EXPECT_EQ(flags("U3N", "FF"), "    X");
  ASSERT_TRUE(cmpsOper(rt, "C", "2", 1, 2));
  EXPECT_EQ(flags("U3A1", "FF"), "XX  X");
  ASSERT_TRUE(cmpsOper(rt, "S", "2", 5, 0));
  EXPECT_EQ(flags("U3A1", "FF"), "XX");
  // Closing U3N empties it in every record.
  ASSERT_TRUE(ev("Z_USEALIAS('cmps')").asBool());
  ASSERT_TRUE(ev("DBSEEK('U3N   ')").asBool());
  ASSERT_TRUE(cmpsDesch(rt));
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(records(), "CCCC/003=0 AAAA/001=0 BBBB/002=0 BBBB/004=0 ");
  EXPECT_EQ(flags("U3N", "DESCH"), "F");
}

}  // namespace
}  // namespace userfilestest

namespace userfilestest {
namespace {

// A field given a new code keeps its values under the new column, and every
// whole-identifier occurrence in rows, formulas and definitions follows; a
// longer code that begins with the old one is left alone.
// The code change asks in one window: what it does, the old code and the
// new one, which is refused as it is typed when another field has it.
TEST_F(FieldEditor, TheNewCodeIsAskedAndCheckedInOneWindow) {
  snapOnF12();
  select("U3");
  ASSERT_TRUE(ev("Z_USEALIAS('cmps')").asBool());
  ASSERT_TRUE(ev("DBSEEK('U3N   ')").asBool());
  vt->type("A1{Enter}{Wait 1}{F12}{Ctrl-Y}V{Enter}{Wait 1}D{Enter}");
  ASSERT_TRUE(cmpsChngFldn(rt, ""));
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 1u);
  const std::string w = snap(0);
  for (const char* text : {"MODIFICARE COD CIMP", "Cimpul: U3N --> Cimpul U3N", "ATENTIE ! Operatie critica",
                           "Cod vechi: U3N", "Cod nou:", "Cod componenta existent !"})
    EXPECT_NE(w.find(text), std::string::npos) << text << "\n" << w;
  // Inside the window (rows 5 to 18), the input beside its label.
  for (size_t r = 0; r < snaps[0].size(); ++r)
    if (snaps[0][r].find("Cod nou:") != std::string::npos) {
      EXPECT_GT(r, 5u) << w;
      EXPECT_LT(r, 18u) << w;
      EXPECT_NE(snaps[0][r].find("Cod nou:   U3A1"), std::string::npos) << w;
    }
  EXPECT_EQ(columns(), "SU3A1:4 SU3A2:3 SU3A21:20 SU3D:8 SU3M:10 SU3V:8 NB_UPD:3 ");
}

TEST_F(FieldEditor, ANewCodeFollowsEverywhere) {
  noScreenWaits();
  setField("U3A2", "FINI", "STR(U3N) + U3NX");
  setField("U3D", "COND", "U3N");
  setFormulas("U3D", {{"~", "DATE() + U3N"}});
  define("1", "05", "Op", {{"OPER2", "U3N := U3N + 1"}, {"FILC", "U3N"}});
  select("U3");
  ASSERT_TRUE(ev("Z_USEALIAS('cmps')").asBool());
  ASSERT_TRUE(ev("DBSEEK('U3N   ')").asBool());
  ASSERT_TRUE(cmpsChngFldn(rt, "U3V"));
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(columns(), "SU3A1:4 SU3A2:3 SU3A21:20 SU3D:8 SU3M:10 SU3V:8 NB_UPD:3 ");
  ASSERT_TRUE(ev("Z_USEALIAS('u3')").asBool());
  EXPECT_TRUE(ev("DBSEEK('BBBB004')").asBool());
  EXPECT_EQ(ev("SU3V").asInt(), 4);
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(flags("U3A2", "FINI"), "STR(U3V) + U3NX");
  EXPECT_EQ(flags("U3D", "COND"), "U3V");
  EXPECT_EQ(flags("U3V", "TIP"), "N");
  {
    dbf::Table f(dir + "CMPF.DBF", dbf::OpenOptions{true, true});
    f.goTop();
    EXPECT_EQ(std::string(xb::rtrim(f.getString(size_t(f.fieldIndex("FCALC"))))), "DATE() + U3V");
    dbf::Table d(dir + "TFL.DBF", dbf::OpenOptions{true, true});
    d.goTop();
    EXPECT_EQ(std::string(xb::rtrim(d.getString(size_t(d.fieldIndex("OPER2"))))), "U3V := U3V + 1");
    EXPECT_EQ(std::string(xb::rtrim(d.getString(size_t(d.fieldIndex("FILC"))))), "U3V");
  }
  // A field of the index keys keeps its code.
  ASSERT_TRUE(ev("Z_USEALIAS('cmps')").asBool());
  ASSERT_TRUE(ev("DBSEEK('U3A2  ')").asBool());
  messages.clear();
  EXPECT_FALSE(cmpsChngFldn(rt, "U3W"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Cimp referit din expresiile cheilor de index !");
}

}  // namespace
}  // namespace userfilestest

namespace userfilestest {
namespace {

// F1 on a flag input of the field form marks the window chosen from the
// list, and the mark is saved with the form.
TEST_F(FieldEditor, F1OnAFlagInputMarksTheChosenWindow) {
  define("3", "01", "Articol", {{"TIPF", "V"}});
  rt.settings.confirm = true;
  // "Atasare cimp la ferestre/liste" on U3A1: the file-window flags, their title, then the record windows'.
  vt->type("{Wait 1}{Right}{Right}{Enter}{Down}{Enter}{Wait 1}{Enter}{Enter}{Ctrl-Y}{F1}{Wait 1}{Enter}{Wait 1}{Ctrl-W}"
           "{Wait 1}{Esc}{Esc}{Esc}");
  select("U3");
  ASSERT_TRUE(opCmps(rt));
  EXPECT_EQ(flags("U3A1", "FG"), "X");
}

}  // namespace
}  // namespace userfilestest
