// The browse of a user file on the virtual console: the columns of its file
// window, the bar of the operations its record windows allow, a record
// added through the form of a record window.
#include "console/keys.h"
#include "ops_fixture.h"
#include "userfiles/fielddesc.h"
#include "userfiles/rebuild.h"
#include "userfiles/salops.h"
#include "userfiles/salrec.h"
#include "userfiles/salscr.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class Browse : public Operations {
 protected:
  void SetUp() override {
    Operations::SetUp();
    for (const char* f : {"U3A1", "U3A2", "U3A21"}) {
      setField(f, "FF", "X");
      setField(f, "FG", "M");
    }
    setField("U3A1", "TF", "Cod");
    setField("U3A2", "TF", "Nr");
    setField("U3A21", "TF", "Denumire");
    setField("U3A1", "TG", "Cod articol");
    setField("U3A2", "TG", "Numar");
    setField("U3A21", "TG", "Denumire");
    define("2", "01", "Toate", {});
    define("3", "01", "Articol", {{"TIPF", "VMA"}});
    snapOnF12();
  }
  std::string glass(size_t i) { return snap(i); }
};

TEST_F(Browse, ShowsTheFileAndAddsARecordThroughTheForm) {
  // The bar: Vizual. Modif. Adaugare; "Adaugare" opens its pull-down of
  // record windows, the form takes the fields, the question saves.
  vt->type("{Wait 1}{F12}{Right}{Right}{Right}{Enter}{F12}{Enter}DDDD005cinci{Ctrl-W}D{Enter}{Wait 1}{F12}{Esc}{Esc}{Esc}");
  select("U3");
  EXPECT_TRUE(opSal(rt, "", "", false));
  ASSERT_GE(snaps.size(), 3u);
  const std::string browse = glass(0);
  EXPECT_NE(browse.find("Articole / Toate"), std::string::npos) << browse;
  EXPECT_NE(browse.find("Vizual."), std::string::npos) << browse;
  EXPECT_NE(browse.find("Adaugare"), std::string::npos) << browse;
  EXPECT_EQ(browse.find("Stergere"), std::string::npos) << "no window may delete";
  EXPECT_NE(browse.find("AAAA"), std::string::npos) << browse;
  EXPECT_LT(browse.find("AAAA"), browse.find("BBBB")) << "in the order of the index";
  EXPECT_NE(glass(1).find("01 Articol"), std::string::npos) << glass(1);
  // The pull-down opens under the bar, which stays whole.
  EXPECT_NE(snaps[1][4].find("Adaugare"), std::string::npos) << glass(1);
  for (size_t r = 0; r < 6; ++r) EXPECT_EQ(snaps[1][r].find("01 Articol"), std::string::npos) << glass(1);
  EXPECT_NE(glass(2).find("DDDD"), std::string::npos) << "the browse shows the new record\n" << glass(2);
  EXPECT_EQ(records(), "CCCC/003=3 AAAA/001=1 BBBB/002=2 BBBB/004=4 DDDD/005=0 ");
}

}  // namespace
}  // namespace userfilestest

namespace userfilestest {
namespace {

// An edit window with "m" goes on to the next record of the same FILT
// value, and stops at the first of another.
TEST_F(Browse, AnEditWindowWalksItsGroup) {
  define("3", "02", "Grup", {{"TIPF", "Vm"}, {"FILT", "U3A1"}});
  for (const char* f : {"U3A1", "U3A2", "U3A21"}) setField(f, "FG", "MM");
  select("U3");
  dbf::Table& t = onRecord("BBBB002");
  (void)t;
  vt->type("{Enter}{Enter}{Ctrl-Y}intii{Ctrl-W}D{Enter}{Enter}{Enter}{Ctrl-Y}adoua{Ctrl-W}D{Enter}{Esc}{Esc}");
  EXPECT_TRUE(userfiles::salEdit(rt, 2, 2));
  xdb::workAreas(rt).closeAll();
  dbf::Table u3(dir + "U3.DBF", dbf::OpenOptions{true, true});
  std::string names;
  for (u3.goTop(); !u3.eof(); u3.skip(1)) names += std::string(xb::rtrim(u3.getString(size_t(u3.fieldIndex("SU3A21"))))) + " ";
  EXPECT_EQ(names, "trei unu intii adoua ");
}

// X_SKIP moves n records at a time; a section field (file code + "04")
// takes only a section that exists.
TEST_F(Browse, TheBrowseSkipsByItsStepAndASectionFieldIsChecked) {
  select("U3");
  onRecord("AAAA001");
  EXPECT_TRUE(ev("X_SKIP(2)").asBool());
  EXPECT_EQ(ev("SU3A2").asString(), "004");
  EXPECT_FALSE(ev("X_SKIP(2)").asBool()) << "none two further: back where it was";
  EXPECT_EQ(ev("SU3A2").asString(), "004");
  xdb::workAreas(rt).closeAll();
  addField("U304", "C", 4);
  setField("U304", "FG", "M");
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  onRecord("AAAA001");
  snaps.clear();
  vt->type("ZZ{Enter}{F12}{Esc}{Esc}{Esc}");
  EXPECT_TRUE(userfiles::salEdit(rt, 1, 1));
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Sectie INEXISTENTA !"), std::string::npos) << snap(0);
  xdb::workAreas(rt).closeAll();
}

// A field coded file code + "00" names a record of the user file L_, which
// this installation has not: no value of it is ever taken.
TEST_F(Browse, AFieldOfTheAbsentFileLIsNeverTaken) {
  addField("U300", "C", 4);
  setField("U300", "FG", "M");
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  onRecord("AAAA001");
  vt->type("ZZ{Enter}{Ctrl-W}D{Enter}{Esc}{Esc}{Esc}");
  EXPECT_TRUE(userfiles::salEdit(rt, 1, 1));
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
  for (t.goTop(); !t.eof(); t.skip(1))
    EXPECT_EQ(std::string(xb::alltrim(t.getString(size_t(t.fieldIndex("SU300"))))), "") << t.recno();
}

// A record left in error ("**" in an error field) is not saved, and the edit
// ends there: the keys typed after the message are not taken by a form again.
TEST_F(Browse, ARecordInErrorEndsTheEditAndTheKeysAfterItStay) {
  addField("U3Z1", "C", 20);
  setFormulas("U3Z1", {{std::string(30, '~'), "IIF(TRIM(U3A21) == 'rau', '** nume refuzat', '')"}});
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  forgetDescriptors(rt, 0);
  onRecord("AAAA001");
  vt->type("{Enter}{Enter}{Ctrl-Y}rau{Enter}{Wait 1}{F12}{Enter}XYZ");
  EXPECT_TRUE(userfiles::salEdit(rt, 1, 1));
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("** nume refuzat"), std::string::npos) << snap(0);
  EXPECT_EQ(vt->pending(), 3u) << "the keys after the message";
  dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
  for (t.goTop(); !t.eof(); t.skip(1))
    EXPECT_NE(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SU3A21"))))), "rau") << "nothing saved";
}

// A firm field 15 wide holds the fiscal code: F1 lists the firms by fiscal
// code and the field takes the one chosen, which its check accepts.
TEST_F(Browse, AFirmFieldFifteenWideTakesTheFiscalCode) {
  addRows("firm", {{{"COD", "0000001"}, {"COD1", "RO1234567"}, {"INITIALE", "ALFA SRL"}}});
  xdb::workAreas(rt).closeAll();
  for (const char* f : {"U3A1", "U3A2", "U3A21"}) setField(f, "FG", "");
  addField("U3FC", "C", 15);
  setField("U3FC", "FISN", "firm");
  setField("U3FC", "FG", "M");
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  forgetDescriptors(rt, 0);
  onRecord("AAAA001");
  vt->type("{F1}{Wait 1}{F12}{Enter}{Wait 1}{F12}{Ctrl-W}D{Enter}{Esc}{Esc}{Esc}");
  EXPECT_TRUE(userfiles::salEdit(rt, 1, 1));
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Cod fiscal"), std::string::npos) << "the list by fiscal code\n" << snap(0);
  EXPECT_EQ(snap(1).find("Firma inexistenta !"), std::string::npos) << snap(1);
  dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
  for (t.goTop(); !t.eof(); t.skip(1))
    if (t.getString(size_t(t.fieldIndex("SU3A1"))) == "AAAA") {
      EXPECT_EQ(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SU3FC"))))), "RO1234567");
    }
}

// The descriptors load under a message window; here the field rows are held
// by another station, so the window stands while the lock is asked for.
TEST_F(Browse, TheDescriptorsLoadUnderAMessageWindow) {
  dbf::Table other(dir + "CMPS.DBF", dbf::OpenOptions{true, false});
  ASSERT_TRUE(other.lockTable());
  select("U3");
  forgetDescriptors(rt, 0);
  // The lock asked for, then abandoned; the window stands under the message that says so.
  vt->type("{Wait 12}{Esc}{Wait 1}{F12}{Esc}");
  EXPECT_FALSE(cmpsBldCmpList(rt));
  other.unlockAll();
  ASSERT_GE(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Incarcare descrieri  "), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("Incarcare descrieri."), std::string::npos) << "a window, not the bottom line\n" << snap(0);
  EXPECT_NE(snap(0).find("Asteptati !"), std::string::npos) << snap(0);
}

// An installation with the VAT periods file L_: a field coded file code +
// "00" lists its periods on F1 and takes only a period that exists.
class WithPeriods : public Browse {
 protected:
  void declare(frame::Schema& s) override {
    Browse::declare(s);
    s.declare({.alias = "l_",
               .name = "L_",
               .path = "",
               .userName = "Perioade TVA",
               .open = "",
               .fields = structureOf({{"L_00", "C", 7}}),
               .indexes = {{"L_1", "SL_00"}},
               .recordName = "Perioada"});
  }
  void SetUp() override {
    Browse::SetUp();
    writeFields({{"L_00", "C", 7}});
    startUp();
    setField("L_00", "FF", "X");
    setField("L_00", "TF", "Perioada");
    addRows("tfl", {{{"FIS", "L_"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Perioade"}, {"TIPF", "H"}}});
    addRows("l_", {{{"SL_00", "2026.01"}}, {{"SL_00", "2026.02"}}});
    xdb::workAreas(rt).closeAll();
    for (const char* f : {"U3A1", "U3A2", "U3A21"}) setField(f, "FG", "");
    addField("U300", "C", 7);
    setField("U300", "FG", "M");
    select("U3");
    ASSERT_TRUE(cmpsSalStr(rt));
    forgetDescriptors(rt, 0);
  }
  std::string period() {
    dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      if (t.getString(size_t(t.fieldIndex("SU3A1"))) == "AAAA")
        return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SU300")))));
    return "?";
  }
};

TEST_F(WithPeriods, APeriodFieldListsThePeriodsAndTakesOnlyOneThatExists) {
  onRecord("AAAA001");
  vt->type("{F1}{Wait 1}{F12}{End}{Enter}{Wait 1}{Ctrl-W}D{Enter}");
  EXPECT_TRUE(userfiles::salEdit(rt, 1, 1));
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("2026.01"), std::string::npos) << "the list of the periods\n" << snap(0);
  EXPECT_EQ(period(), "2026.02");
  onRecord("AAAA001");
  vt->type("2030.01{Enter}{Wait 1}{F12}{Esc}{Esc}{Esc}");
  EXPECT_TRUE(userfiles::salEdit(rt, 1, 1));
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(1).find("Perioada inexistenta !"), std::string::npos) << snap(1);
  EXPECT_EQ(period(), "2026.02");
}

// A form whose fields fill the left column goes on in the right one: at its
// top, or, in the mixed layout, below the last input reaching past the middle.
TEST_F(Browse, TheMixedLayoutStartsTheRightColumnBelowTheWideInputs) {
  for (char c = 'A'; c <= 'P'; ++c) {
    addField(std::string("U3F") + c, "C", 1);
    setField(std::string("U3F") + c, "FG", "X");
  }
  setField("U3D", "FG", "X");
  setField("U3N", "FG", "X");
  select("U3");
  // The rows of the right column's ":" (column 40 + 20).
  auto rightRows = [&](const std::string& layout) {
    SalBuffer buffer(rt);
    salInit(rt);
    const frame::Window w = salGets(rt, 1, "Articol", layout, 'V');
    std::vector<int> rows;
    for (const Value& item : frame::itemsOf(w.items()))
      if (item.isArray() && frame::element(item, 3).isString() && frame::element(item, 3).asString() == ":" &&
          frame::intOf(frame::element(item, 2)) == 60)
        rows.push_back(frame::intOf(frame::element(item, 1)));
    return rows;
  };
  // 21 fields, 19 a column; U3A21 (20 wide, the third) reaches past the middle in one column.
  EXPECT_EQ(rightRows(" "), (std::vector<int>{0, 1}));
  EXPECT_EQ(rightRows("m"), (std::vector<int>{3, 4}));
}

// An edit left without saving is logged as a view, when views are logged.
TEST_F(Browse, AnEditNotSavedIsLoggedAsAView) {
  frame::logState(rt, Value::logical(true), Value::logical(true));
  auto letters = [&] {
    dbf::Table t(dir + "ZLOG.DBF", dbf::OpenOptions{true, true});
    std::string out;
    for (t.goTop(); !t.eof(); t.skip(1))
      out += t.getString(size_t(t.fieldIndex("SA01"))) + t.getString(size_t(t.fieldIndex("SD01"))) +
             t.getString(size_t(t.fieldIndex("SD02"))) + ",";
    return out;
  };
  const std::string before = letters();
  select("U3");
  onRecord("AAAA001");
  vt->type("{Esc}{Esc}");
  EXPECT_TRUE(userfiles::salEdit(rt, 1, 1));
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(letters().substr(before.size()), "MV>,") << "one view entry, closed";
}

// An error-mark column shows "?" on the records in error; its F1 list
// "Stare articol" filters them.
TEST_F(Browse, TheErrorMarkColumnFiltersByTheRecordsState) {
  addField("U3Z0", "C", 1);
  setField("U3Z0", "FF", "X");
  setField("U3Z0", "TF", "?");
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  forgetDescriptors(rt, 0);
  {
    dbf::Table& t = openTable("u3");
    ASSERT_TRUE(t.lockTable());
    for (t.goTop(); !t.eof(); t.skip(1))
      if (t.getString(size_t(t.fieldIndex("SU3A1"))) == "BBBB") put(t, "SU3Z0", "E");
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  vt->type("{Wait 1}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{F1}{Wait 1}{F12}{Enter}{Wait 1}{F12}{Esc}{Esc}{Esc}");
  select("U3");
  EXPECT_TRUE(opSal(rt, "", "", false));
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(glass(0).find("Stare articol"), std::string::npos) << glass(0);
  EXPECT_NE(glass(0).find("?   - eronat"), std::string::npos) << glass(0);
  EXPECT_NE(glass(0).find("' ' - corect"), std::string::npos) << glass(0);
  EXPECT_NE(glass(1).find("BBBB"), std::string::npos) << glass(1);
  EXPECT_EQ(glass(1).find("AAAA"), std::string::npos) << "only the records in error\n" << glass(1);
}

// A reference to a user file with two help windows: F2 chooses between them.
TEST_F(Browse, F2ChoosesAmongTheHelpWindowsOfAReferencedFile) {
  setField("U3A2", "FISN", "u5");
  setField("U5A1", "FF", "XX");
  setField("U5B", "FF", "XX");
  addRows("tfl", {{{"FIS", "U5"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Preturi pe coduri"}, {"TIPF", "H"}},
                  {{"FIS", "U5"}, {"ORD", "2"}, {"NR", "02"}, {"DENUM", "Preturi pe denumiri"}, {"TIPF", "h"}},
                  {{"FIS", "U5"}, {"ORD", "2"}, {"NR", "03"}, {"DENUM", "Toate preturile"}}});
  addRows("u5", {{{"SU5A1", "AAAA"}, {"SU5A2", "001"}, {"SU5B", "zece"}}});
  xdb::workAreas(rt).closeAll();
  vt->type("{Wait 1}{Ctrl-Right}{F2}{Wait 1}{F12}{Down}{Enter}{Wait 1}{F12}{Esc}{Esc}{Esc}{Esc}");
  select("U3");
  EXPECT_TRUE(opSal(rt, "", "", false));
  ASSERT_EQ(snaps.size(), 2u);
  const std::string chooser = glass(0);
  EXPECT_NE(chooser.find("Ferestre de ajutor"), std::string::npos) << chooser;
  EXPECT_NE(chooser.find("Preturi pe coduri"), std::string::npos) << chooser;
  EXPECT_NE(chooser.find("Preturi pe denumiri"), std::string::npos) << chooser;
  EXPECT_EQ(chooser.find("Toate preturile"), std::string::npos) << "only help windows\n" << chooser;
  EXPECT_NE(glass(1).find("zece"), std::string::npos) << "the pick list of the window chosen\n" << glass(1);
}

// A field of a dictionary rubric: F1 in the form lists the rubric's terms,
// from the field's own or the rubric's first, and the one chosen with Enter
// is typed into the field in place of the one it had.
TEST_F(Browse, ADictionaryFieldTakesTheTermChosenFromItsList) {
  setField("U3A2", "RUBR", "UM");
  addRows("dict", {{{"RUB", "UM"}, {"TERM", "CM"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Centimetri"}},
                   {{"RUB", "UM"}, {"TERM", "KG"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Kilograme"}},
                   {{"RUB", "UM"}, {"TERM", "L"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Litri"}}});
  addRows("u3", {{{"SU3A1", "EEEE"}, {"SU3A2", "KG"}, {"SU3A21", "cinci"}, {"SU3N", "5"}}});
  xdb::workAreas(rt).closeAll();
  vt->type("{Wait 1}{Right}{Right}{Right}{Enter}{Enter}DDDD{F1}{Wait 1}{Down}{Enter}sase{Ctrl-W}D{Enter}{Wait 1}{Esc}");
  select("U3");
  EXPECT_TRUE(opSal(rt, "", "", false));
  xdb::workAreas(rt).closeAll();
  onRecord("EEEEKG ");
  vt->type("{Enter}{F1}{Wait 1}{Down}{Enter}{Wait 1}{F12}{Ctrl-W}D{Enter}{Esc}{Esc}{Esc}");
  EXPECT_TRUE(userfiles::salEdit(rt, 1, 1));
  xdb::workAreas(rt).closeAll();
  // The shorter term leaves nothing of the longer one behind it.
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Numar               : L  "), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("Termen INEXISTENT !"), std::string::npos) << snap(0);
  EXPECT_EQ(records(), "CCCC/003=3 AAAA/001=1 BBBB/002=2 BBBB/004=4 EEEE/L=5 DDDD/KG=0 ");
}

// In the browse, F1 on a dictionary field's column: the term chosen
// replaces what the column's filter held, and the filter keeps its records.
TEST_F(Browse, ADictionaryColumnFiltersByTheTermChosenFromItsList) {
  setField("U3A2", "RUBR", "UM");
  addRows("dict", {{{"RUB", "UM"}, {"TERM", "001"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Unu"}},
                   {{"RUB", "UM"}, {"TERM", "002"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Doi"}}});
  xdb::workAreas(rt).closeAll();
  vt->type("{Wait 1}{Ctrl-Right}00{F1}{Wait 1}{Down}{Enter}{Wait 1}{F12}{Esc}{Esc}{Esc}");
  select("U3");
  EXPECT_TRUE(opSal(rt, "", "", false));
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(glass(0).find("BBBB\xb3" "002"), std::string::npos) << glass(0);
  for (const char* other : {"AAAA", "CCCC", "004"}) EXPECT_EQ(glass(0).find(other), std::string::npos) << glass(0);
  EXPECT_NE(glass(0).find("\xb3" "002\xb3 "), std::string::npos) << "the filter holds the term\n" << glass(0);
}

// The window's memo stands beside the form and is edited with it: Tab goes
// from the form to the memo, Ctrl W ends both and the text is saved.
TEST_F(Browse, TheMemoIsEditedBesideTheForm) {
  setField("U3M", "FG", "M");
  setField("U3M", "TG", "Observatii");
  vt->type("{Wait 1}{Right}{Right}{Right}{Enter}{Enter}DDDD005cinci{Tab}{Wait 1}{F12}Text liber{Ctrl-W}{Wait 1}D{Enter}"
           "{Wait 1}{Esc}{Esc}{Esc}");
  select("U3");
  EXPECT_TRUE(opSal(rt, "", "", false));
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(glass(0).find("ADAUGARE"), std::string::npos) << "the form in sight\n" << glass(0);
  EXPECT_NE(glass(0).find("DDDD"), std::string::npos) << glass(0);
  dbf::Table& t = openTable("u3");
  std::string memo;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (t.getString(size_t(t.fieldIndex("SU3A1"))) == "DDDD") memo = t.getMemo(size_t(t.fieldIndex("SU3M")));
  EXPECT_EQ(std::string(xb::rtrim(memo)), "Text liber");
}

}  // namespace
}  // namespace userfilestest

namespace userfilestest {
namespace {

class MemoBeside : public Browse {
 protected:
  void SetUp() override {
    Browse::SetUp();
    define("3", "02", "Fisa", {{"TIPF", "VS"}});
    for (const char* f : {"U3A1", "U3A2", "U3A21"}) setField(f, "FG", "MX");
    setField("U3M", "FG", " X");
    setField("U3M", "TG", "Observatii");
    dbf::Table& t = openTable("u3");
    ASSERT_TRUE(t.lockTable());
    for (t.goTop(); !t.eof(); t.skip(1))
      if (t.getString(size_t(t.fieldIndex("SU3A1"))) == "BBBB") t.putMemo(size_t(t.fieldIndex("SU3M")), "Nota de doi");
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
};

// Viewing: the form and the memo stand together; F6 makes the memo
// full-screen, with the field's title, and F6 again brings it back.
TEST_F(MemoBeside, AViewShowsTheMemoBesideTheFormAndF6EnlargesIt) {
  onRecord("BBBB002");
  vt->type("{Wait 1}{F12}{F6}{Wait 1}{F12}{F6}{Wait 1}{F12}{Esc}");
  EXPECT_TRUE(salView(rt, 2));
  ASSERT_EQ(snaps.size(), 3u);
  for (size_t i : {0u, 2u}) {
    EXPECT_NE(glass(i).find("VIZUALIZARE"), std::string::npos) << "the form in sight\n" << glass(i);
    EXPECT_NE(glass(i).find("doi"), std::string::npos) << glass(i);
    EXPECT_NE(glass(i).find("Nota de doi"), std::string::npos) << "the memo beside it\n" << glass(i);
    EXPECT_EQ(glass(i).find("Observatii"), std::string::npos) << "a low memo window has no title\n" << glass(i);
  }
  EXPECT_NE(glass(1).find("Nota de doi"), std::string::npos) << glass(1);
  EXPECT_NE(glass(1).find("Observatii"), std::string::npos) << "full-screen, titled\n" << glass(1);
  EXPECT_EQ(glass(1).find("VIZUALIZARE"), std::string::npos) << "the memo over the form\n" << glass(1);
}

// Once the memo has been full-screen and back, the view leaves nothing of
// its form or memo on the screen it came from.
TEST_F(MemoBeside, AViewLeavesTheScreenAsItFoundItAfterF6) {
  for (const char* keys : {"{Wait 1}{Esc}", "{Wait 1}{F6}{Wait 1}{F6}{Wait 1}{Esc}", "{Wait 1}{F6}{Wait 1}{Esc}"}) {
    SCOPED_TRACE(keys);
    onRecord("BBBB002");
    vt->type(keys);
    EXPECT_TRUE(salView(rt, 2));
    std::string after;
    for (int r = 0; r < 25; ++r) after += vt->line(r) + "\n";
    EXPECT_EQ(after.find("VIZUALIZARE"), std::string::npos) << after;
    EXPECT_EQ(after.find("Nota de doi"), std::string::npos) << after;
  }
}

// Deleting: the memo is viewed beside the form; Enter asks the question and
// only a yes deletes, Esc leaves the record.
TEST_F(MemoBeside, ADeletionEndsTheMemoWithEnterAndAsks) {
  struct Case {
    const char* keys;
    const char* left;
  } cases[] = {
      {"{Wait 1}{F12}{Esc}", "CCCC/003=3 AAAA/001=1 BBBB/002=2 BBBB/004=4 "},
      {"{Wait 1}{F12}{Enter}N{Enter}", "CCCC/003=3 AAAA/001=1 BBBB/002=2 BBBB/004=4 "},
      {"{Wait 1}{F12}{Enter}D{Enter}", "CCCC/003=3 AAAA/001=1 BBBB/004=4 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    snaps.clear();
    onRecord("BBBB002");
    vt->type(c.keys);
    EXPECT_TRUE(salDelete(rt, 2));
    xdb::workAreas(rt).closeAll();
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_NE(glass(0).find("STERGERE"), std::string::npos) << glass(0);
    EXPECT_NE(glass(0).find("Nota de doi"), std::string::npos) << glass(0);
    EXPECT_EQ(records(), c.left);
  }
}

}  // namespace
}  // namespace userfilestest

namespace userfilestest {
namespace {

// A dictionary field holding more than one of its rubric's codes takes what
// is typed; one as wide as a code takes only a term of the rubric. A field
// coded file code + "03" or "05" that names a catalogue keeps its list and
// its check.
TEST_F(Browse, ADictionaryFieldIsCheckedOnlyWhenItHoldsOneCodeAndAReservedReferenceAlways) {
  addRows("dict", {{{"RUB", "TX"}, {"TERM", "AB"}, {"LUNG", "2"}, {"UPPER", "T"}, {"DEN", "Taxa AB"}}});
  addRows("sect", {{{"COD", "S1"}, {"DENUM", "PRODUCTIE"}}});
  xdb::workAreas(rt).closeAll();
  for (const char* f : {"U3A1", "U3A2", "U3A21"}) setField(f, "FG", "");
  struct Case {
    const char* comp;
    int width;
    const char* rubric;
    const char* alias;
    const char* keys;
    const char* refused;  // "" none
    const char* listed;   // what F1 shows, "" when not asked
  } cases[] = {
      {"U3T", 8, "TX", "", "FA{Enter}{Wait 1}{F12}{Esc}", "", ""},
      {"U3U", 2, "TX", "", "FA{Enter}{Wait 1}{F12}{Esc}", "Termen INEXISTENT !", ""},
      {"U303", 4, "", "sect", "QQQ{Enter}{Wait 1}{F12}{Esc}", "Sectie inexistenta !", ""},
      {"U305", 4, "", "sect", "QQQ{Enter}{Wait 1}{F12}{Esc}", "Sectie inexistenta !", ""},
      {"U305", 4, "", "sect", "{F1}{Wait 1}{F12}{Esc}{Esc}", "", "PRODUCTIE"},
  };
  select("U3");
  for (const Case& c : cases)
    if (descriptorOf(rt, c.comp).isNil()) {
      addField(c.comp, "T", c.width);
      setField(c.comp, "RUBR", c.rubric);
      setField(c.comp, "FISN", c.alias);
      select("U3");
    }
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.comp) + " " + c.keys);
    setField(c.comp, "FG", "M");
    forgetDescriptors(rt, 0);
    snaps.clear();
    vt->type(c.keys);
    select("U3");
    openTable("u3");
    select("U3");
    EXPECT_TRUE(userfiles::salAdd(rt, 1, 1));
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(vt->pending(), 0u);
    ASSERT_EQ(snaps.size(), 1u);
    if (*c.refused)
      EXPECT_NE(snap(0).find(c.refused), std::string::npos) << snap(0);
    else
      for (const char* m : {"Termen INEXISTENT !", "Sectie inexistenta !"})
        EXPECT_EQ(snap(0).find(m), std::string::npos) << snap(0);
    if (*c.listed) EXPECT_NE(snap(0).find(c.listed), std::string::npos) << snap(0);
    setField(c.comp, "FG", "");
  }
}

// Every field a form shows stands inside its window, its label beside it:
// 19 fields a column on 25 rows, those beyond two columns left out.
TEST_F(Browse, AFormsFieldsStandInsideItsWindow) {
  for (const char* f : {"U3A1", "U3A2", "U3A21"}) setField(f, "FG", "");
  for (int i = 1; i <= 40; ++i) {
    char code[8], label[8];
    std::snprintf(code, sizeof code, "U3%02d", i + 50);
    std::snprintf(label, sizeof label, "G%02d", i);
    addField(code, "C", 1);
    setField(code, "FG", "X");
    setField(code, "TG", label);
  }
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  forgetDescriptors(rt, 0);
  onRecord("AAAA001");
  vt->type("{Wait 1}{F12}{Esc}");
  EXPECT_TRUE(salView(rt, 1));
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 1u);
  const std::vector<std::string>& rows = snaps[0];
  // The bottom border: the first row under the title's line not edged by the window's side.
  int bottom = 4;
  while (bottom < 24 && rows[size_t(bottom)][0] == rows[4][0]) ++bottom;
  for (int i = 1; i <= 40; ++i) {
    char label[8];
    std::snprintf(label, sizeof label, "G%02d", i);
    int at = -1;
    for (int r = 0; r < 25; ++r)
      if (rows[size_t(r)].find(std::string(label) + std::string(17, ' ') + ":") != std::string::npos) at = r;
    if (i <= 38)
      EXPECT_TRUE(at > 3 && at < bottom) << label << " on row " << at << ", the border on " << bottom << "\n" << snap(0);
    else
      EXPECT_EQ(at, -1) << label << "\n" << snap(0);
  }
}

}  // namespace
}  // namespace userfilestest
