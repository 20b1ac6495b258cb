// Supplementary fields: descriptors from a table's structure and the
// dictionary, the form items and the table-window columns built from them,
// and the fitting of columns to the screen.
#include <gtest/gtest.h>

#include <set>

#include "catalogue_fixture.h"
#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/records.h"
#include "frame/supplementary.h"
#include "screen_fixture.h"
#include "xbase/dates.h"
#include "xbase/text.h"

namespace {

using frame::element;
using frame::itemsOf;
using xb::Value;
namespace sd = frame::sd;

// One row for DICT: rub, term, lung and upper go to its first four fields. The descriptors later
// report lung as the code length and upper as the upper-case flag of the field whose name matches
// rub.
struct Term {
  std::string rub, term;
  int lung;
  bool upper;
};

// Gives each test a virtual screen and a directory with freshly built tables. SetUp leaves no
// table open and no catalogue loaded, so a test calls catalogue() first and then descriptors(),
// which opens ART and makes it current. Values that an expression needs are handed over as runtime
// variables such as AD (descriptors), AI (form items) and AC (columns), and results changed in
// place are read back from them.
class Supplementary : public screentest::ScreenTest {
 protected:
  std::vector<std::vector<std::string>> shots;  // the screen each time a key is awaited
  std::set<std::string> dictionary;             // keys the fake check knows
  std::vector<Value> pickArgs;                  // arguments of each dictionary pick list
  std::string picked;                           // the term the fake pick list chooses

  // The order matters: tables are created and filled through dbf::Table, closed, and only then
  // opened by the runtime to build the indexes, so that the index files cover the rows already
  // written.
  void SetUp() override {
    ScreenTest::SetUp();
    loadPalettes();
    vt->set_mouse(false);
    rt.setVar("D", Value::string(dir));
    rt.declarePublic("Z_APPLCODE", Value::string("M"));
    // Takes a picture of the screen whenever the idle hook is called with "<". Messages that
    // vanish at the next key can thus still be checked after the form has ended.
    rt.replaceFunction("Z_IDLE", [this](xb::Runtime&, xb::Args& a) {
      if (a.str(0) == "<") shots.push_back(vt->lines());
      return Value();
    });
    // The shell's name key: lower case without blanks.
    rt.registerFunction("Z_UCARS", [](xb::Runtime&, xb::Args& a) {
      std::string out;
      for (char c : a.str(0))
        if (c != ' ') out += xb::lowerChar(c);
      return Value::string(out);
    });

    // The fields after NB_UPD are the supplementary ones. Their lengths are chosen for the code
    // lists: CULOARE holds three codes of 3 and two commas (11), ETICHETE the same plus a closing
    // comma (12), MONEDA exactly one code. A_ADRESA heads the group made of the A_ fields behind
    // it.
    makeTable("ART", {dbf::charField("COD", 6), dbf::numField("NB_UPD", 3), dbf::charField("CULOARE", 11),
                      dbf::charField("ETICHETE", 12), dbf::charField("MONEDA", 3), dbf::charField("SERIE", 5),
                      dbf::charField("OBS", 60), dbf::memoField("NOTE"), dbf::logicalField("A_ADRESA"),
                      dbf::charField("A_STRADA", 20), dbf::charField("A_ORAS", 15), dbf::numField("PRET", 10, 2),
                      dbf::numField("CANT", 5), dbf::dateField("DATAEXP"), dbf::logicalField("ACTIV")});
    {
      dbf::Table t(dir + "ART.DBF", dbf::OpenOptions{false, false});
      t.appendBlank();
      // Finds positions by name, so fields can be added to the structure above without renumbering
      // these assignments.
      auto f = [&](const char* n) { return size_t(t.fieldIndex(n)); };
      t.putString(f("COD"), "A1");
      t.putString(f("CULOARE"), "ROS,VER,ALB");
      t.putString(f("MONEDA"), "EUR");
      t.putString(f("OBS"), "Text foarte LUNG pentru coloana de observatii");
      t.putNumber(f("PRET"), 12.5);
      t.putDate(f("DATAEXP"), "20240305");
      t.putLogical(f("ACTIV"), true);
      t.close();
    }
    // VECHI has no NB_UPD, which counts as a structure error. GOL ends with NB_UPD, which is valid
    // and yields an empty list.
    makeTable("VECHI", {dbf::charField("COD", 6), dbf::charField("DEN", 20)});
    makeTable("GOL", {dbf::charField("COD", 6), dbf::numField("NB_UPD", 3)});
    makeTable("DICT", {dbf::charField("RUB", 12), dbf::charField("TERM", 30), dbf::numField("LUNG", 2),
                       dbf::logicalField("UPPER"), dbf::charField("DEN", 60), dbf::numField("NB_UPD", 3)});
    // Rubric names as users type them: "Etichete" only by a scan that ignores case.
    addTerms({{"CULOARE", "ROS", 3, false},
              {"Etichete", "NOU", 3, false},
              {"MONEDA", "EUR", 3, true},
              {"MONEDA", "RON", 3, true},
              {"SERIE", "AB", 3, true}});
    // ARTCOD is built on COD and ARTMON on MONEDA; catalogue() lists them in the same sequence, so
    // MONEDA is order 2, the number its descriptor and its column must report.
    ev("DBUSEAREA(.T., , D + 'ART', 'TMP', .F.)");
    ev("DBCREATEINDEX(D + 'ARTCOD', 'COD', {|| COD}), DBCREATEINDEX(D + 'ARTMON', 'MONEDA', {|| MONEDA}), "
       "DBCLOSEAREA()");
    // The key joins RUB, padded to 12 characters, with TERM. This is why rubrics appear with
    // trailing blanks throughout the tests, as in "MONEDA      EUR".
    ev("DBUSEAREA(.T., , D + 'DICT', 'TMP', .F.)");
    ev("DBCREATEINDEX(D + 'DICT1', 'RUB+TERM', {|| RUB+TERM}), DBCLOSEAREA()");
  }

  // The name is joined straight to dir, so dir must already end with its separator.
  void makeTable(const std::string& name, const dbf::Structure& s) { dbf::Table::create(dir + name + ".DBF", s); }
  // Writes by position (0 RUB, 1 TERM, 2 LUNG, 3 UPPER) and leaves DEN and NB_UPD blank. Changing
  // the field order of DICT means changing these numbers too.
  void addTerms(const std::vector<Term>& terms) {
    dbf::Table t(dir + "DICT.DBF", dbf::OpenOptions{false, false});
    for (auto& x : terms) {
      t.appendBlank();
      t.putString(0, x.rub);
      t.putString(1, x.term);
      t.putNumber(2, x.lung);
      t.putLogical(3, x.upper);
    }
    t.close();
  }
  // Writes the catalogue and loads it. Without the dictionary its row is left out and fil_dict is
  // set to 0, so a slot number from an earlier call in the same test cannot make the dictionary
  // look present.
  void catalogue(bool withDictionary) {
    std::vector<fixture::CatRow> rows = {{"art", "ART", "", "Articole", "", {"ARTCOD", "ARTMON"}, {"COD", "MONEDA"}},
                                         {"vechi", "VECHI", "", "Articole vechi"},
                                         {"gol", "GOL", "", "Fara campuri"}};
    if (withDictionary) rows.push_back({"dict", "DICT", "", "Dictionar", "", {"DICT1"}, {"RUB+TERM"}});
    fixture::writeCatalogue(dir, rows);
    frame::loadCatalogue(rt, dir);
    if (!withDictionary) frame::setSlotVar(rt, "fil_dict", Value::integer(0));
  }
  // The width is pasted into the expression as text, which lets a test pass "NIL" as well as a
  // number. ART stays the current table afterwards, and later calls such as Z_CSFCOL or DBAPPEND
  // rely on that.
  Value descriptors(const std::string& width = "60") {
    ev("Z_USEALIAS('art')");
    return ev("Z_CSUPL(" + width + ")");
  }
  // descriptorIndex counts from 1, as element does, while itemsOf gives a vector counted from 0. A
  // name that is not described has index 0.
  Value descriptor(const Value& all, const std::string& name) {
    return element(all, size_t(frame::descriptorIndex(all, name)));
  }
  std::string text(const Value& rec, size_t i) { return element(rec, i).asString(); }
  int number(const Value& rec, size_t i) { return (int)element(rec, i).asInt(); }

  // The dictionary routines of the layer above, as the tests need them.
  void fakeDictionary() {
    // The look-up key is the padded rubric followed by the code, so entries of the dictionary set
    // must be written with the same blanks.
    rt.replaceFunction("VF_DICT",
                       [this](xb::Runtime&, xb::Args& a) { return Value::logical(dictionary.count(a.str(0)) > 0); });
    // Stands in for the pick list: it keeps its arguments for the test and answers by pushing keys
    // to the console, as if the user had typed the chosen term.
    rt.replaceFunction("OP_DICT", [this](xb::Runtime& rt, xb::Args& a) {
      pickArgs.push_back(a[1]);
      const Value& arg = a[1];
      con::Console& c = frame::console(rt);
      // The clearing key has to go ahead of the term, or it would wipe out what was just typed.
      if (element(arg, 7).asBool()) c.push_key(con::key::ClearField);
      // The caller's block turns the term into the keys to type. It decides whether an Enter
      // follows: with one code it does, with a list of codes or a column filter it does not.
      const Value typed = rt.evalBlock(element(arg, 4), {Value::string(picked)});
      for (unsigned char ch : typed.asString()) c.push_key(ch);
      return Value::logical(true);
    });
  }
  // Looks through all the pictures taken so far, so a test with several cases must empty shots
  // between them. The text has to stand on one screen line to be found.
  bool shown(const std::string& s) {
    for (auto& shot : shots)
      for (auto& l : shot)
        if (l.find(s) != std::string::npos) return true;
    return false;
  }
  // Headings are centred with blanks to the column width, hence the trimming. An unknown heading
  // gives Nil, which callers can tell from a column with isArray().
  Value column(const Value& columns, const std::string& heading) {
    for (auto& c : itemsOf(columns))
      if (xb::alltrim(element(c, frame::fileWinCol::Heading).asString()) == heading) return c;
    return Value();
  }
  // Keeps the order of the columns; a filler column made with SPACE(n) comes out as an empty
  // string.
  std::vector<std::string> headings(const Value& columns) {
    std::vector<std::string> out;
    for (auto& c : itemsOf(columns)) out.emplace_back(xb::alltrim(element(c, frame::fileWinCol::Heading).asString()));
    return out;
  }
};

// Positions are those in the table, so they start at 3, after COD and NB_UPD, and jump from 7
// (OBS) to 10 (A_STRADA) over the two fields left out. The first field of a group carries the
// group's name in its label, "Adresa  :", and the next one has 9 blanks in that place to line up
// under it.
TEST_F(Supplementary, DescriptorsFollowTheStructureTheGroupsAndTheDictionary) {
  catalogue(true);
  Value all = descriptors();
  // An empty rubric goes with codeLen 0 for fields the dictionary does not know; order 0 means
  // that no index is built on the field.
  struct Case {
    const char* name;
    const char* type;
    int length, position;
    std::string label, picture, rubric;
    bool upper;
    int codeLen, order;
  };
  const std::string x60(60, 'X');
  // NOTE (memo) and A_ADRESA (the group header) are not described.
  const std::vector<Case> cases = {
      {"CULOARE", "C", 11, 3, "Culoare", "@x XXX,XXX,XXX", "CULOARE     ", false, 3, 0},
      {"ETICHETE", "C", 12, 4, "Etichete", "@x XXX,XXX,XXX,", "Etichete    ", false, 3, 0},
      {"MONEDA", "C", 3, 5, "Moneda", "!!!", "MONEDA      ", true, 3, 2},
      {"SERIE", "C", 5, 6, "Serie", "!!!!!", "SERIE       ", true, 3, 0},
      {"OBS", "C", 60, 7, "Obs", "@xS44 " + x60, "", false, 0, 0},
      {"A_STRADA", "C", 20, 10, "Adresa  :Strada", "@x " + std::string(20, 'X'), "", false, 0, 0},
      {"A_ORAS", "C", 15, 11, "         Oras", "@x " + std::string(15, 'X'), "", false, 0, 0},
      {"PRET", "N", 10, 12, "Pret", "9999999.99", "", false, 0, 0},
      {"CANT", "N", 5, 13, "Cant", "99999", "", false, 0, 0},
      {"DATAEXP", "D", 8, 14, "Dataexp", "@D", "", false, 0, 0},
      {"ACTIV", "L", 1, 15, "Activ", "@L", "", false, 0, 0},
  };
  // Must stop the test when the sizes differ, because the loop below uses the same index for both
  // lists.
  ASSERT_EQ(itemsOf(all).size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Value& d = itemsOf(all)[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(itemsOf(d).size(), sd::Count);
    EXPECT_EQ(text(d, sd::Name), c.name);
    EXPECT_EQ(text(d, sd::Type), c.type);
    EXPECT_EQ(number(d, sd::Length), c.length);
    EXPECT_EQ(number(d, sd::Position), c.position);
    EXPECT_EQ(text(d, sd::Label), c.label);
    EXPECT_EQ(text(d, sd::Picture), c.picture);
    EXPECT_EQ(text(d, sd::Rubric), c.rubric);
    EXPECT_EQ(element(d, sd::Upper).asBool(), c.upper);
    EXPECT_EQ(number(d, sd::CodeLen), c.codeLen);
    EXPECT_EQ(number(d, sd::Order), c.order);
  }
  // Blank values of each type.
  EXPECT_EQ(text(descriptor(all, "CULOARE"), sd::Value), std::string(11, ' '));
  EXPECT_TRUE(element(descriptor(all, "PRET"), sd::Value).isNumber());
  EXPECT_EQ(element(descriptor(all, "DATAEXP"), sd::Value).asDate(), 0);
  EXPECT_TRUE(element(descriptor(all, "ACTIV"), sd::Value).isLogical());
  // The caller's table is current again after the dictionary was read.
  EXPECT_EQ(ev("ALIAS()").asString(), "ART");
}

// A text field gets the window width less 16 columns. If it is longer than that, the picture
// scrolls with S and the room left, never below S1. With no width given, text fields get no
// picture, but numbers keep theirs.
TEST_F(Supplementary, TextPicturesDependOnTheWindowWidthAndTheDictionary) {
  struct Case {
    bool dictionary;
    const char* width;
    const char* field;
    std::string picture;
  };
  const std::string x60(60, 'X');
  // At width 76 there is room for 76 - 16 = 60 characters and OBS just fits; at 75 only 59 remain,
  // so S59 appears. SERIE at 20 gets 4 for its 5 characters. CULOARE at 10 would get -6 and is
  // held at 1. With no dictionary there are no codes, so commas and "!" give way to plain X.
  const std::vector<Case> cases = {
      {true, "NIL", "CULOARE", ""},
      {true, "NIL", "PRET", "9999999.99"},
      {true, "100", "OBS", "@x " + x60},
      {true, "76", "OBS", "@x " + x60},
      {true, "75", "OBS", "@xS59 " + x60},
      {true, "20", "SERIE", "@S4 !!!!!"},
      {true, "10", "CULOARE", "@xS1 XXX,XXX,XXX"},
      {false, "60", "CULOARE", "@x " + std::string(11, 'X')},
      {false, "60", "MONEDA", "@x XXX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " width " + c.width + (c.dictionary ? "" : " no dictionary"));
    catalogue(c.dictionary);
    Value all = descriptors(c.width);
    EXPECT_EQ(text(descriptor(all, c.field), sd::Picture), c.picture);
    // The next case writes and loads the catalogue again, so it must start with no table open.
    ev("DBCLOSEALL()");
  }
}

// Reading the rubrics moves about in the dictionary. Order 0 and record 4 are set beforehand so
// that a look-up failing to put back either of them is noticed. In the second half the dictionary
// starts closed and has to be closed again.
TEST_F(Supplementary, TheDictionaryIsLeftAsTheCallerHadIt) {
  catalogue(true);
  ev("Z_USEALIAS('dict'), DBSETORDER(0), DBGOTO(4)");
  descriptors();
  EXPECT_EQ(ev("ALIAS()").asString(), "ART");
  EXPECT_EQ(ev("dict->(RECNO())").asInt(), 4);
  EXPECT_EQ(ev("dict->(INDEXORD())").asInt(), 0);
  ev("DBCLOSEALL()");
  descriptors();
  EXPECT_EQ(ev("SELECT('dict')").asInt(), 0) << "opened for the look-up only";
}

// The error message names the table by its catalogue title, or by its alias when, like ALTUL, it
// was opened outside the catalogue.
TEST_F(Supplementary, StructuresWithoutSupplementaryFields) {
  catalogue(true);
  ev("Z_USEALIAS('gol')");
  EXPECT_TRUE(itemsOf(ev("Z_CSUPL(60)")).empty());
  ev("Z_USEALIAS('vechi')");
  EXPECT_EQ(endOf([&] { ev("Z_CSUPL(60)"); }), "1:structura eronata: Articole vechi");
  ev("DBUSEAREA(.T., , D + 'VECHI', 'ALTUL', .T.)");
  EXPECT_EQ(endOf([&] { ev("Z_CSUPL(60)"); }), "1:structura eronata: ALTUL");
}

// A column is as wide as the longer of its heading and its contents, with long text cut at 20:
// Moneda takes 6 from the heading although the field has 3, Obs shows 20 of its 60, and Dataexp
// needs 10 for the date with dots.
TEST_F(Supplementary, ColumnsShowTheFieldsOfTheCurrentRecord) {
  catalogue(true);
  Value all = descriptors();
  // Called with no start column, so the screen edge plays no part and there is one column for each
  // descriptor.
  Value cols = ev("Z_CSFCOL(Z_CSUPL(60))");
  ASSERT_EQ(itemsOf(cols).size(), itemsOf(all).size());
  struct Case {
    const char* heading;
    int width;
    const char* shown;  // the value as text
    const char* picture;
    const char* kind;
    int order;
  };
  const std::vector<Case> cases = {
      {"Culoare", 11, "ROS,VER,ALB", "XXXXXXXXXXX", "", 0},
      {"Moneda", 6, "EUR", "!!!!!!", "C", 2},
      {"Obs", 20, "Text foarte LUNG pen", "XXXXXXXXXXXXXXXXXXXX", "", 0},
      {"Strada", 20, "", "XXXXXXXXXXXXXXXXXXXX", "", 0},
      {"Oras", 15, "", "XXXXXXXXXXXXXXX", "", 0},
      {"Pret", 10, "12.50", "9999999.99", "", 0},
      {"Dataexp", 10, "2024.03.05", "", "", 0},
      {"Activ", 5, "D", "!", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Value col = column(cols, c.heading);
    ASSERT_TRUE(col.isArray());
    std::string heading = element(col, frame::fileWinCol::Heading).asString();
    EXPECT_EQ((int)heading.size(), c.width);
    EXPECT_EQ(heading, ev("PADC('" + std::string(c.heading) + "', " + std::to_string(c.width) + ")").asString());
    // The block reads the record that is current when it is evaluated. The same columns therefore
    // show blank values after the append further down.
    Value v = rt.evalBlock(element(col, frame::fileWinCol::ValueAction));
    // Numbers go through STR with two decimals to be compared as text: 12.5 becomes "12.50".
    std::string shownText(xb::alltrim(
        v.isNumber() ? rt.call("STR", {v, Value::integer(10), Value::integer(2)}).asString() : v.asString()));
    EXPECT_EQ(shownText, c.shown);
    EXPECT_EQ(element(col, frame::fileWinCol::Picture).asString(), c.picture);
    EXPECT_EQ(element(col, frame::fileWinCol::Kind).asString(), c.kind);
    // Order need not hold a number when the field has no index; such a column is compared as 0.
    EXPECT_EQ(
        element(col, frame::fileWinCol::Order).isNumber() ? (int)element(col, frame::fileWinCol::Order).asInt() : 0,
        c.order);
  }
  // An empty date shows its dots only.
  ev("DBAPPEND()");
  EXPECT_EQ(rt.evalBlock(element(column(cols, "Dataexp"), frame::fileWinCol::ValueAction)).asString(), "    .  .  ");
  // Logical values are shown as the letters D and N; a blank record counts as false and gives N.
  EXPECT_EQ(rt.evalBlock(element(column(cols, "Activ"), frame::fileWinCol::ValueAction)).asString(), "N");
}

// The match block takes the value as the column shows it, so dates and logicals are passed as text
// here, and the filter text second. "UR" occurs inside EUR but is refused, since an indexed column
// compares from the beginning; a number is tested against a comparison such as ">10".
TEST_F(Supplementary, ColumnFiltersByKind) {
  catalogue(true);
  rt.setVar("AD", descriptors());
  Value cols = ev("Z_CSFCOL(AD)");
  struct Case {
    const char* heading;
    Value value;
    const char* filter;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"Obs", Value::string("Text foarte LUNG"), "lung", true},  // anywhere, any case
      {"Obs", Value::string("Text foarte LUNG"), "scurt", false},
      {"Moneda", Value::string("EUR"), "EU", true},  // indexed: the beginning
      {"Moneda", Value::string("EUR"), "UR", false},
      {"Serie", Value::string("ABC  "), "AB", true},  // upper case: the beginning
      {"Serie", Value::string("ABC  "), "BC", false},
      {"Pret", Value::number(12.5, 7, 2), ">10", true},
      {"Pret", Value::number(12.5, 7, 2), "<10", false},
      {"Activ", Value::string("D"), "D", true},
      {"Activ", Value::string("N"), "D", false},
      {"Dataexp", Value::string("2024.03.05"), "2024.03", true},
      {"Dataexp", Value::string("2024.03.05"), "03", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.heading) + " " + c.filter);
    Value match = element(column(cols, c.heading), frame::fileWinCol::Match);
    ASSERT_TRUE(match.isBlock());
    EXPECT_EQ(rt.evalBlock(match, {c.value, Value::string(c.filter)}).asBool(), c.kept);
  }
}

TEST_F(Supplementary, ColumnsFromAStartColumnStopAtTheScreenEdge) {
  catalogue(true);
  // Called for its side effect: ART must be the current table for the expressions in the loop.
  descriptors();
  // Widths: Culoare 11, Etichete 12, Moneda 6, Serie 5, Obs 20, Strada 20, ...
  struct Case {
    int start;
    std::vector<std::string> shown;
  };
  // A column takes its width plus 1, and start + width may not pass 79. From 68, Culoare ends at
  // 68 + 11 = 79; from 69 it would reach 80. From 55, Culoare leaves 55 + 12 = 67 and Etichete
  // ends at 67 + 12 = 79. The starts come in pairs around such limits.
  for (const Case& c : std::vector<Case>{{69, {}},
                                         {68, {"Culoare"}},
                                         {56, {"Culoare"}},
                                         {55, {"Culoare", "Etichete"}},
                                         {49, {"Culoare", "Etichete"}},
                                         {48, {"Culoare", "Etichete", "Moneda"}},
                                         {42, {"Culoare", "Etichete", "Moneda", "Serie"}}}) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(headings(ev("Z_CSFCOL(Z_CSUPL(60), " + std::to_string(c.start) + ")")), c.shown);
  }
}

// Names are matched in any case and the columns come in descriptor order, not in the order of the
// names: Culoare precedes Obs although it is listed after it. AC is extended in place.
TEST_F(Supplementary, NamedColumnsAreAppendedWhileTheyFit) {
  catalogue(true);
  Value all = descriptors();
  rt.setVar("AD", all);
  // 1 + 41 + 1 = 43 columns taken: Culoare (11) and Obs (20) fit, Pret (10) would not.
  rt.setVar("AC", ev("{Z_NEWFCOLUMN(SPACE(41), {|| ''})}"));
  ev("Z_CSHCOL(AD, {'pret', 'Obs', 'culoare', 'activ'}, AC)");
  EXPECT_EQ(headings(rt.getVar("AC")), (std::vector<std::string>{"", "Culoare", "Obs"}));
  // Now 1 + 50 + 1 = 52 columns are taken. Culoare brings them to 64, and Obs would need 85. Pret
  // would fit with 75 but is not tried any more.
  rt.setVar("AC", ev("{Z_NEWFCOLUMN(SPACE(50), {|| ''})}"));
  ev("Z_CSHCOL(AD, {'pret', 'Obs', 'culoare', 'activ'}, AC)");
  EXPECT_EQ(headings(rt.getVar("AC")), (std::vector<std::string>{"", "Culoare"}))
      << "the first that does not fit ends the appending";
}

// The width in use is 1 plus width + 1 for each column, and 80 is allowed. While it is more, the
// column with the lowest priority above 0 is removed. In the last case 124 columns shrink to 83,
// and the two that stay are kept although they are still too wide.
TEST_F(Supplementary, ColumnsAreDroppedByPriorityUntilTheyFit) {
  struct Case {
    std::vector<int> widths, priorities;
    std::vector<int> left;  // widths of the columns that stay
  };
  const std::vector<Case> cases = {
      {{30, 30, 17}, {1, 2, 3}, {30, 17}},                                       // 1 + 31 + 31 + 18 = 81 columns
      {{39, 38}, {1, 2}, {39, 38}},                                              // 80: the whole screen
      {{30, 30, 18}, {2, 1, 0}, {30, 18}}, {{30, 30, 30}, {1, 1, 2}, {30, 30}},  // one of the two is enough
      {{40, 40, 40}, {0, 1, 0}, {40, 40}},                                       // priority 0 never goes
  };
  for (const Case& c : cases) {
    std::string cols = "{", prio = "{";
    for (size_t i = 0; i < c.widths.size(); ++i) {
      cols += std::string(i ? ", " : "") + "Z_NEWFCOLUMN(SPACE(" + std::to_string(c.widths[i]) + "), {|| ''})";
      prio += std::string(i ? ", " : "") + std::to_string(c.priorities[i]);
    }
    rt.setVar("AC", ev(cols + "}"));
    rt.setVar("AP", ev(prio + "}"));
    ev("Z_CSDCOL(AC, AP)");
    std::vector<int> left;
    for (auto& col : itemsOf(rt.getVar("AC")))
      left.push_back((int)element(col, frame::fileWinCol::Heading).asString().size());
    EXPECT_EQ(left, c.left) << c.widths.size() << " columns";
    // The two arrays are matched by position, so a column removed without its priority would shift
    // the priorities of those behind it.
    EXPECT_EQ(itemsOf(rt.getVar("AP")).size(), left.size()) << "priorities go with their columns";
  }
}

// Z_CSGETA adds two items, a label and a field, so AI holds items 1-2 on row 1, 3-4 on row 2 and
// the closing text as item 5 on row 3.
TEST_F(Supplementary, CompressMovesTheRestOfTheFormUpOneRowAtATime) {
  catalogue(true);
  rt.setVar("AD", descriptors());
  rt.setVar("AI", Value::newArray());
  ev("Z_CSGETA(1, 1, 3, AI, AD), Z_CSGETA(2, 2, 3, AI, AD), Z_CSSAYA(4, 3, AI)");
  // A field keeps its row in its Get object, a text in the item itself, so both kinds have to be
  // read differently.
  auto rows = [&] {
    std::vector<int> out;
    for (auto& it : itemsOf(rt.getVar("AI")))
      out.push_back(con::getOf(it) ? con::getOf(it)->row : (int)element(it, frame::say::Row).asInt());
    return out;
  };
  EXPECT_EQ(rows(), (std::vector<int>{1, 1, 2, 2, 3}));
  // The numbers are the items, counted from 1, at which a new row begins. The first call moves
  // items 3 to 5 up by one row, the second moves item 5, and the third finds nothing left and
  // returns false.
  rt.setVar("AX", ev("{3, 5}"));
  EXPECT_TRUE(ev("CS_COMPRESS(AI, AX)").asBool());
  EXPECT_EQ(rows(), (std::vector<int>{1, 1, 1, 1, 2}));
  EXPECT_TRUE(ev("CS_COMPRESS(AI, AX)").asBool());
  EXPECT_EQ(rows(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_FALSE(ev("CS_COMPRESS(AI, AX)").asBool());
  EXPECT_EQ(element(itemsOf(rt.getVar("AI"))[4], frame::say::Value).asString(), "Campuri neafisate:  4");
}

// PRET is the eighth descriptor though the thirteenth-last kind of count by table position would
// give 12. Reading and writing go by name in any case; an unknown name gives false on writing and
// Nil on reading.
TEST_F(Supplementary, ValuesByFieldName) {
  catalogue(true);
  rt.setVar("AD", descriptors());
  EXPECT_EQ(ev("Z_CSINDEX(AD, 'pret')").asInt(), 8);
  EXPECT_EQ(ev("Z_CSINDEX(AD, 'NOTE')").asInt(), 0) << "memo fields are not described";
  EXPECT_TRUE(ev("Z_CSVWRITE(AD, 'Pret', 7.25)").asBool());
  EXPECT_EQ(ev("Z_CSVREAD(AD, 'PRET')").asNumber(), 7.25);
  EXPECT_FALSE(ev("Z_CSVWRITE(AD, 'NIMIC', 1)").asBool());
  EXPECT_TRUE(ev("Z_CSVREAD(AD, 'NIMIC')").isNil());
}

// The status may be a number or an array. The first number is for lists of codes and the second
// for single codes; with one number alone, both kinds use it.
TEST_F(Supplementary, FormItemsAndTheirStatuses) {
  catalogue(true);
  rt.setVar("AD", descriptors());
  struct Case {
    const char* status;
    int list, single;  // statuses of CULOARE (a list of codes) and MONEDA (one code)
  };
  for (const Case& c : std::vector<Case>{{"3", 3, 3}, {"{3}", 3, 3}, {"{3, 1}", 3, 1}}) {
    SCOPED_TRACE(c.status);
    rt.setVar("AI", Value::newArray());
    ev(std::string("Z_CSGETA(1, 2, ") + c.status + ", AI, AD), Z_CSGETA(3, 4, " + c.status + ", AI, AD)");
    const auto& items = itemsOf(rt.getVar("AI"));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(element(items[0], frame::say::Value).asString(), "Culoare   :");
    EXPECT_EQ(element(items[0], frame::say::Col).asInt(), 1);
    con::GetPtr list = con::getOf(items[1]), single = con::getOf(items[3]);
    ASSERT_TRUE(list && single);
    EXPECT_EQ(list->row, 2);
    // The label starts at column 1 and is 10 characters plus a colon, 11 in all; after one blank
    // the field stands at 1 + 11 + 1 = 13.
    EXPECT_EQ(list->col, 13);
    EXPECT_EQ(list->picture(), "@x XXX,XXX,XXX");
    EXPECT_EQ(list->status(), c.list);
    EXPECT_EQ(single->status(), c.single);
    EXPECT_EQ(element(items[2], frame::say::Value).asString(), "Moneda    :");
  }
  // Neither text, an empty array, an array starting with text, nor NIL is a status, and the
  // program is ended with a message instead of building the item.
  for (const char* bad : {"'3'", "{}", "{'3', 1}", "NIL"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(endOf([&] { ev(std::string("Z_CSGETA(1, 2, ") + bad + ", AI, AD)"); }),
              "1:parametru stare in z_csGetA()");
  }
}

TEST_F(Supplementary, FormFieldsEditTheDescriptorAndCheckSingleCodes) {
  catalogue(true);
  // A code is looked up at the rubric's code length, not the field's: SERIE has 5 characters but
  // codes of 3, so "AB   " is sought as "AB ".
  dictionary = {"MONEDA      EUR", "MONEDA      RON", "SERIE       AB "};
  struct Case {
    bool check;  // VF_DICT is there
    const char* field;
    const char* keys;
    int status;
    bool message;
    const char* value;
  };
  // A refused code shows the error until a key; Esc then abandons the form,
  // which takes the field back to its value at the start.
  const std::vector<Case> cases = {
      {false, "MONEDA", "USD{Enter}", con::kGetValid, false, "USD"},  // nothing to check against
      {true, "MONEDA", "EUR{Enter}", con::kGetValid, false, "EUR"},
      {true, "MONEDA", "{Enter}{Esc}", con::kGetInvalid, true, "   "},  // a blank code is none of the rubric's
      {true, "MONEDA", "USD{Enter}{Esc}", con::kGetInvalid, true, "   "},
      {true, "SERIE", "AB{Enter}", con::kGetValid, false, "AB   "},
      {true, "SERIE", "ABCD{Enter}{Esc}{Esc}", con::kGetInvalid, true, "     "},
      {true, "CULOARE", "XYZ{Enter}", con::kGetValid, false, "XYZ,   ,   "},  // a list: not checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.keys);
    // The fake routines stay installed for the rest of the test, so the case with no check has to
    // come first in the list.
    if (c.check) fakeDictionary();
    shots.clear();
    // Built anew for each case, so that the field starts blank and not with the value typed in the
    // case before.
    rt.setVar("AD", descriptors());
    rt.setVar("AI", Value::newArray());
    rt.setVar("NF", Value::integer(frame::descriptorIndex(rt.getVar("AD"), c.field)));
    ev("Z_CSGETA(NF, 1, 1, AI, AD)");
    frame::Window w =
        frame::newGetWindow(rt, Value::string(""), Value::integer(5), Value::integer(5), Value::integer(10),
                            Value::integer(70), Value(), Value::integer(3), rt.getVar("AI"), Value::newArray());
    // The keys are queued before the window opens, because popupWindow returns only when the form
    // has ended.
    vt->type(c.keys);
    frame::popupWindow(rt, w);
    EXPECT_EQ(con::getOf(itemsOf(rt.getVar("AI"))[1])->status(), c.status);
    EXPECT_EQ(shown("Termen INEXISTENT in DICTIONAR !"), c.message);
    EXPECT_EQ(ev(std::string("Z_CSVREAD(AD, '") + c.field + "')").asString(), c.value);
    ev("DBCLOSEALL()");
  }
}

TEST_F(Supplementary, F1OffersTheRubricsTerms) {
  catalogue(true);
  fakeDictionary();
  dictionary = {"MONEDA      EUR", "MONEDA      RON"};
  rt.setVar("AD", descriptors());
  // One code: the field is cleared and the term typed with Enter, which ends the form.
  picked = "RON";
  rt.setVar("AI", Value::newArray());
  ev("Z_CSGETA(3, 1, 1, AI, AD)");
  frame::Window w =
      frame::newGetWindow(rt, Value::string(""), Value::integer(5), Value::integer(5), Value::integer(10),
                          Value::integer(70), Value(), Value::integer(3), rt.getVar("AI"), Value::newArray());
  // "EU" is there to prove the clearing: it must be gone when RON is typed, and the Enter sent
  // with the term ends the form with no further key.
  vt->type("EU{F1}");
  EXPECT_TRUE(frame::popupWindow(rt, w).asBool());
  EXPECT_EQ(ev("Z_CSVREAD(AD, 'MONEDA')").asString(), "RON");
  ASSERT_EQ(pickArgs.size(), 1u);
  EXPECT_EQ(element(pickArgs[0], 1).asInt(), 6);
  EXPECT_EQ(element(pickArgs[0], 3).asInt(), 24 - 4);
  EXPECT_EQ(element(pickArgs[0], 5).asString(), "MONEDA      ");

  // A list of codes: the term is typed where the cursor stands, without Enter.
  picked = "NOU";
  rt.setVar("AI", Value::newArray());
  ev("Z_CSGETA(2, 1, 1, AI, AD)");
  w = frame::newGetWindow(rt, Value::string(""), Value::integer(5), Value::integer(5), Value::integer(10),
                          Value::integer(70), Value(), Value::integer(3), rt.getVar("AI"), Value::newArray());
  // ABC fills the first code and the cursor passes over the comma, so NOU lands in the second. The
  // Enter typed here is needed to end the form, and it is read after the keys the pick list has
  // pushed.
  vt->type("ABC{F1}{Enter}");
  EXPECT_TRUE(frame::popupWindow(rt, w).asBool());
  EXPECT_EQ(ev("Z_CSVREAD(AD, 'ETICHETE')").asString(), "ABC,NOU,   ,");
  EXPECT_EQ(element(pickArgs.back(), 5).asString(), "Etichete    ");
}

TEST_F(Supplementary, ColumnF1ActionsPickIntoTheFilter) {
  catalogue(true);
  fakeDictionary();
  std::vector<Value> calendar;
  // Keeps the third and fourth arguments, the date to open on and the date format, and shows
  // nothing.
  rt.registerFunction("Z_HCALENDAR", [&](xb::Runtime&, xb::Args& a) {
    calendar = {a[2], a[3]};
    return Value();
  });
  rt.setVar("AD", descriptors());
  Value cols = ev("Z_CSFCOL(AD)");
  // The F1 block is given its own column as the argument, as it needs to know which filter to work
  // on.
  auto f1 = [&](const char* heading) {
    Value col = column(cols, heading);
    rt.evalBlock(element(col, frame::fileWinCol::F1), {col});
  };
  // The filter is replaced by the term, and no Enter follows.
  f1("Culoare");
  ASSERT_EQ(pickArgs.size(), 1u);
  EXPECT_EQ(element(pickArgs[0], 5).asString(), "CULOARE     ");
  EXPECT_TRUE(element(pickArgs[0], 7).asBool());
  // The term arrives padded to the field length; the blanks are cut, as they would otherwise
  // become part of the filter.
  EXPECT_EQ(rt.evalBlock(element(pickArgs[0], 4), {Value::string("ROS   ")}).asString(), "ROS");
  // The calendar opens on the record's date, in the column's format.
  f1("Dataexp");
  ASSERT_EQ(calendar.size(), 2u);
  EXPECT_EQ(calendar[0].asDate(), xb::dateFromDtos("20240305"));
  EXPECT_EQ(calendar[1].asString(), "aaaa.ll.zz");
}

}  // namespace
