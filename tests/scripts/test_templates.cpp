// The template languages of document types: structure and its messages, the
// posting line, the caches, inheritance of types and the print forms.
#include <gtest/gtest.h>

#include "../frame/catalogue_fixture.h"
#include "dbf/table.h"
#include "frame/submemo.h"
#include "scripts/scripts.h"
#include "scripts/templates/printform.h"
#include "xdb/workareas.h"

using xb::Value;
using namespace scripts::tpl;

namespace {

// The last line gets its CR LF as well. For a print form this matters: the text then ends in an
// empty line, which is printed and counted as a row.
std::string lines(std::initializer_list<const char*> l) {
  std::string s;
  for (auto* x : l) s += std::string(x) + "\r\n";
  return s;
}

// One record of TDOC as types() writes it. The sections are pairs of name and text, such as
// VALIDARE or CONTARE, and are packed together into the memo field DESCR.
struct Type {
  const char* journal;
  const char* code;
  const char* model;
  std::vector<std::pair<std::string, std::string>> sections;
  // Goes into the field OK. With " X" there the runner refuses the type's VALIDARE formulas, even
  // when their text is well formed.
  const char* ok = "";
};

// Works on real tables in the fixture's directory. A test fills them with journals(), types() or
// postingTable(), then calls the template code directly or through ev(), which evaluates an
// expression text; what the formulas did is read back from the log or from the rows.
class Templates : public fixture::DataDir {
 protected:
  std::vector<std::string> log;

  void SetUp() override {
    DataDir::SetUp();
    scripts::registerScripts(rt);
    // Looks at the first argument only, so a formula must pass one. The .T. returned lets LOG
    // stand as a condition.
    rt.replaceFunction("LOG", [this](xb::Runtime&, xb::Args& a) {
      const Value& v = a[0];
      log.push_back(v.isString() ? v.asString() : v.isNumber() ? std::to_string(v.asInt()) : "?");
      return Value::logical(true);
    });
    // Holds the directory for the expressions in useTable(), which write D + 'name' and need not
    // quote a path.
    rt.setVar("D", Value::string(dir + "/"));
  }

  // Empties the log as it reads it, so the next call shows only what was logged since. Tests that
  // loop over cases rely on this.
  std::string joined() {
    std::string s;
    for (auto& l : log) s += (s.empty() ? "" : ",") + l;
    log.clear();
    return s;
  }

  // "" when the text compiles, else "message@line" or "message@line/piece".
  std::string check(const std::string& text, Language l) {
    try {
      compileFormulas(rt, text, l, true);
      return "";
    } catch (TemplateError& e) {
      return e.text + "@" + std::to_string(e.line) + (e.piece ? "/" + std::to_string(e.piece) : "");
    }
  }

  // Creates the file and opens it unshared in a new work area under its own name, which leaves
  // that area selected for the appends that follow. An empty key means no index.
  void useTable(const std::string& name, dbf::Structure fields, const std::string& key) {
    dbf::Table::create(dir + "/" + name + ".DBF", fields);
    ev("DBUSEAREA(.T., , D + '" + name + "', '" + name + "', .F.)");
    // The key is pasted in twice, once as the quoted key text and once as the code block, so it
    // may not contain a single quote. The index takes the table's name with a 1 after it, as in
    // TJUR1.
    if (!key.empty()) ev("DBCREATEINDEX(D + '" + name + "1', '" + key + "', {|| " + key + "})");
  }

  void journals(std::initializer_list<const char*> codes) {
    // The code is padded to 5 in the field, which is why the keys in the tests write a journal as
    // "MV" and three blanks.
    useTable("TJUR", {dbf::charField("NRJUR", 5), dbf::charField("DENUM", 30), dbf::numField("NB_UPD", 3)}, "NRJUR");
    for (auto* c : codes) ev(std::string("DBAPPEND(), FIELDPUT(1, '") + c + "'), FIELDPUT(2, 'J " + c + "')");
  }

  void types(const std::vector<Type>& list) {
    // The index key is 5 + 5 + 1 characters: "MV   F    A" is journal MV, code F and model A.
    // Callers must pad both codes to 5 or the lookup misses.
    useTable(
        "TDOC",
        {dbf::charField("NRJUR", 5), dbf::charField("COD", 5), dbf::charField("MODEL", 1), dbf::charField("DENUM", 30),
         dbf::charField("OK", 10), dbf::memoField("DESCR"), dbf::numField("NB_UPD", 3)},
        "NRJUR+COD+MODEL");
    // Records are appended in list order, so a test can go to a type by its place in the list,
    // counted from 1.
    for (auto& t : list) {
      std::string memo;
      for (auto& [name, text] : t.sections) frame::putSubMemo(rt, memo, name, text);
      // The memo goes in through a variable because its quotes and line ends could not be pasted
      // into the expression text below.
      rt.setVar("M_DESCR", Value::string(memo));
      ev(std::string("DBAPPEND(), FIELDPUT(1, '") + t.journal + "'), FIELDPUT(2, '" + t.code + "'), FIELDPUT(3, '" +
         t.model + "'), FIELDPUT(4, 'T " + t.journal + "/" + t.code + "'), FIELDPUT(5, '" + t.ok +
         "'), FIELDPUT(6, M_DESCR)");
    }
  }

  // No index is made, so postings() reads the rows in the order they were written. VAL keeps three
  // decimals, enough to show how a value was rounded.
  void postingTable() {
    useTable("CEXP1",
             {dbf::charField("NRJUR", 5), dbf::charField("CODDCM", 5), dbf::charField("NRDOC", 6),
              dbf::dateField("DATADOC"), dbf::charField("REF", 40), dbf::charField("CONTDB", 11),
              dbf::charField("UMDB", 3), dbf::charField("TITDB", 50), dbf::charField("CENTDB", 11),
              dbf::charField("CONTCR", 11), dbf::charField("UMCR", 3), dbf::charField("TITCR", 50),
              dbf::charField("CENTCR", 11), dbf::numField("VAL", 15, 3), dbf::charField("NRCMD", 10)},
             "");
  }

  // The rows of cexp1 as "journal|debit/unit|credit/unit|value|centre".
  std::string postings() {
    std::string out;
    ev("DBSELECTAREA('CEXP1'), DBGOTOP()");
    while (!ev("EOF()").asBool()) {
      // REF follows the centre as the last part before the semicolon. The tests put a word there
      // that tells which posting line made the row.
      out += ev("TRIM(NRJUR)+'|'+TRIM(CONTDB)+'/'+TRIM(UMDB)+'|'+TRIM(CONTCR)+'/'+TRIM(UMCR)+'|'+"
                "LTRIM(STR(VAL,15,3))+'|'+TRIM(CENTDB)+'|'+TRIM(REF)")
                 .asString() +
             ";";
      ev("DBSKIP()");
    }
    return out;
  }
};

TEST_F(Templates, StructureAndItsMessages) {
  struct Case {
    std::string text;
    Language lang;
    const char* result;
  } cases[] = {
      {lines({"# LOG(1)", "#DACA .T.", "    # LOG(2)"}), Language::Validation, ""},
      {lines({"#INCEPUT", "    # LOG(1)", "#RIND", "    #DACA .T.", "        # LOG(2)", "#SFIRSIT"}),
       Language::Validation, ""},
      // a body indented by 8 instead of 4
      {lines({"#DACA .T.", "        # LOG(2)"}), Language::Validation, "structura.@2"},
      // a continuation of a posting line that is a directive
      {lines({"'MV';'F';'1';;'x';'4111';", "    #DACA .T."}), Language::Posting, "structura.@2"},
      {lines({"#INCEPUT", "    # LOG(1)", "  # LOG(2)"}), Language::Validation, "de structura.@3"},
      {lines({"#INCEPUT", "    #RIND"}), Language::Validation, "structura.@2"},
      {lines({"'MV';'F'"}), Language::Validation, "linie de expresii in formule de validare.@1"},
      {lines({"#DACA"}), Language::Validation, "#DACA  fara parametru.@1"},
      {lines({"# LOG(1); LOG((2)"}), Language::Validation, "de sintaxa.@1/2"},
      {lines({"'MV';'F';'1';;'x';'4111';'5311'"}), Language::Posting, "numar insuficient de expresii.@1"},
      {lines({"'MV';'F';'1';;'x';'4111';;1"}), Language::Posting, "expresie vida.@1/7"},
      // a posting line may run over more indented lines; #ABANDON is ignored there
      {lines({"#ABANDON", "'MV';'F';'1';;'x';", "   '4111';'5311';1"}), Language::Posting, ""},
  };
  for (auto& c : cases) EXPECT_EQ(check(c.text, c.lang), c.result) << c.text;
}

TEST_F(Templates, RunningSkipsAndAbandons) {
  // "//" inside quotes still starts a comment: the rest of that line is lost
  EXPECT_THROW(compileFormulas(rt, lines({"# LOG('a // b')"}), Language::Validation), TemplateError);
  // The first #ABANDON sits under a false #DACA and is skipped with its body. The false inner
  // #DACA skips only the deeper line, so 'after' is still logged; the #ABANDON at the left margin
  // then ends the run before 'never'.
  auto g = compileFormulas(rt,
                           lines({"# LOG('a'); LOG('b') // x", "#DACA .F.", "    # LOG('no')", "    #ABANDON",
                                  "#DACA .T.", "    # LOG('yes')", "    #DACA 1 = 2", "        # LOG('no2')",
                                  "    # LOG('after')", "#ABANDON", "# LOG('never')"}),
                           Language::Validation);
  // This text has no section heads, and the whole of it is found under "#RIND".
  RunOutcome r = runSection(rt, *g->find("#RIND"), Language::Validation);
  EXPECT_TRUE(r.abandoned);
  EXPECT_EQ(joined(), "a,b,yes,after");
}

TEST_F(Templates, PostingLinePiecesRoundingAndOrder) {
  postingTable();
  // The first list holds account beginnings that take the centre, the second those left out again.
  // So debit 6022 gets C1, while 635 matches '6' too but is excluded and stays without a centre.
  rt.setVar("CEXP_CENTDB", ev("{{'6'}, {'635'}}"));
  rt.setVar("CEXP_CENTCR", ev("{{}, {}}"));
  rt.setVar("CEXP_CENTRU", Value::string("C1"));
  rt.setVar("V", Value::number(0.004));
  // An account piece may carry a unit from column 12 on: '371' padded to 11, then BUC. With a unit
  // the value keeps three decimals, 10.0006 to 10.001; without one it is rounded to two, 12.345 to
  // 12.35, stored as 12.350.
  auto f = compileFormulas(
      rt,
      lines({"LOG('j');'F';'1';;LOG('r');LOG('db')+'';LOG('cr')+'';(LOG('v'), V)",
             "'MV';'F';'1';;'quantity';'371        BUC';'401';10.0006", "'MV';'F';'1';;'value';'6022';'401';12.345",
             "'MV';'F';'1';;'excluded';'635';'401';1", "'MV';'F';'1';;'blank';'';'';5"}),
      Language::Posting);
  // LOG now has to return a string, since the formulas add '' to its result and the .T. of SetUp
  // would not go with that.
  rt.replaceFunction("LOG", [this](xb::Runtime&, xb::Args& a) {
    log.push_back(a[0].asString());
    return Value::string("");
  });
  ev("DBSELECTAREA('CEXP1')");
  RunOutcome r = runSection(rt, *f->find("#RIND"), Language::Posting);
  // 0.004 rounds to 0: only the accounts and the value were evaluated
  EXPECT_EQ(joined(), "db,cr,v");
  // Of the five lines the first has a value that rounds to 0 and the last has blank accounts;
  // neither makes a row.
  EXPECT_EQ(r.lines, 3);
  EXPECT_EQ(postings(), "MV|371/BUC|401/|10.001||quantity;MV|6022/|401/|12.350|C1|value;MV|635/|401/|1.000||excluded;");
}

// A journal's parent is its code without the last letter: MVF, then MV, then M. The search goes
// upwards only, so M does not find the type F of MV.
TEST_F(Templates, TypesInheritedDownTheJournalTree) {
  journals({"M", "MV", "MVF", "MVG"});
  types({{"MV", "F", "A", {}}, {"MVF", "F", "A", {}}, {"MV", "G", "A", {}}});
  struct Case {
    const char* key;
    // When true the journal's own type is passed over and the search starts at the parent: MVF has
    // an F of its own, yet MV's is found. MVX is not in TJUR and still reaches MV.
    bool parent;
    const char* found;
  } cases[] = {{"MVF  F    A", false, "MVF"}, {"MVF  F    A", true, "MV"},  {"MVF  G    A", false, "MV"},
               {"MVG  F    A", false, "MV"},  {"MVX  F    A", false, "MV"}, {"M    F    A", false, ""}};
  for (auto& c : cases) {
    bool ok = scripts::srTdoc(rt, c.key, nullptr, nullptr, c.parent);
    EXPECT_EQ(ok ? scripts::fieldText(rt, "TDOC", "NRJUR").substr(0, strlen(c.found)) : "", c.found) << c.key;
  }
  // the type F of MV is hidden for MVF, which has its own; G of MV is not
  ev("DBSELECTAREA('TDOC'), DBGOTO(1)");
  // Asked about record 1, the F of MV. The second argument turns on the hiding of inherited types,
  // so with .F. below the same record is visible from MVF.
  EXPECT_FALSE(ev("TDOC_VIZIBIL('MVF', .T.)").asBool());
  EXPECT_TRUE(ev("TDOC_VIZIBIL('MVG', .T.)").asBool());
  EXPECT_TRUE(ev("TDOC_VIZIBIL('MVF', .F.)").asBool());
  ev("DBGOTO(3)");
  EXPECT_TRUE(ev("TDOC_VIZIBIL('MVF', .T.)").asBool());
  // The question must leave the record pointer where it was.
  EXPECT_EQ(ev("RECNO()").asInt(), 3);
}

TEST_F(Templates, PostingCacheKeepsSixTypes) {
  journals({"MV"});
  std::vector<Type> list;
  static const char* codes[] = {"A", "B", "C", "D", "E", "F", "G"};
  for (auto* c : codes) list.push_back({"MV", c, "A", {{"CONTARE", "# LOG(1)"}}});
  types(list);
  Value cache = Value::newArray();
  // The one array is handed to each call and filled in place, so the later loads meet the entries
  // of the earlier ones.
  for (auto* c : codes) loadFormulas(rt, std::string("MV   ") + c + "    A", Language::Posting, cache);
  std::string keys;
  // Position 5 is where the type code starts after the padded journal, so "MV   G    A" gives G.
  // After loading A to G in turn, G stands in front of A, B, C and D, while E and F have made
  // room.
  for (auto& e : cache.arrayPtr()->items) keys += e.arrayPtr()->items[0].asString().substr(5, 1);
  EXPECT_EQ(keys, "GABCD");
}

TEST_F(Templates, RunnersLoadRunAndRefuse) {
  journals({"MV"});
  // F is sound and abandons in its line section, X is refused by its OK field, and Y has a body
  // indented by 8 where 4 is expected.
  types({{"MV",
          "F",
          "A",
          {{"VALIDARE", lines({"#INCEPUT", "    # LOG('start')", "#RIND", "    # LOG('line')", "    #ABANDON"})}}},
         {"MV", "X", "A", {{"VALIDARE", "# LOG(1)"}}, " X"},
         {"MV", "Y", "A", {{"VALIDARE", lines({"#DACA .T.", "        # LOG(1)"})}}}});
  rt.setVar("CACHE", Value::newArray());
  // The result is .F. when the section abandoned. #INCEPUT has no #ABANDON and gives .T.; with no
  // section named the next call runs #RIND, which logs 'line' and abandons.
  EXPECT_TRUE(ev("TDOC_VALPROCESS('MV   F    A', '#INCEPUT', CACHE)").asBool());
  EXPECT_FALSE(ev("TDOC_VALPROCESS('MV   F    A', , CACHE)").asBool());
  EXPECT_TRUE(ev("TDOC_VALEXISTS('MV   F    A', '#RIND', CACHE)").asBool());
  EXPECT_FALSE(ev("TDOC_VALEXISTS('MV   F    A', '#SFIRSIT', CACHE)").asBool());
  // Two entries show that the two TDOC_VALEXISTS calls looked the sections up without running
  // them.
  EXPECT_EQ(joined(), "start,line");
  // An unknown type only shows a message and returns .F.; the refused and the badly built types
  // below end the program at level 1.
  EXPECT_FALSE(ev("TDOC_VALPROCESS('MV   Z    A', , {})").asBool());
  EXPECT_EQ(plain().shown.back(), "Tip document inexistent:MV   Z    A");
  // A new empty cache is passed here, so nothing loaded earlier can answer for the type.
  EXPECT_EQ(endMessage([&] { ev("TDOC_VALPROCESS('MV   X    A', , {})"); }),
            "1:structura sau sintaxa incorecta. Document: MV   X    A");
  EXPECT_EQ(endMessage([&] { ev("TDOC_VALPROCESS('MV   Y    A', , {})"); }), "1:structura. Pag:  1, linia:  2");
}

// The initialisation formulas run their line section whatever section the
// caller names: the whole text when it has no heads, "#RIND" when it has.
TEST_F(Templates, InitialisationRunsItsLineSectionWhateverIsNamed) {
  journals({"MR"});
  // NIR has no heads, so its whole text is the line section. AVZ has an #INCEPUT whose 'head' must
  // not show up in the log.
  types({{"MR", "NIR", "A", {{"INITIALIZARE", lines({"# AADD(XR_LOPTVA, '01')", "# LOG('whole')"})}}},
         {"MR", "AVZ", "A", {{"INITIALIZARE", lines({"#INCEPUT", "    # LOG('head')", "#RIND", "    # LOG('line')"})}}}});
  // Must exist before the runs, because the formula of NIR appends to it.
  rt.declarePublic("XR_LOPTVA", Value::newArray());
  for (const char* named : {"'#INCEPUT'", "'#SFIRSIT'", "NIL"}) {
    SCOPED_TRACE(named);
    EXPECT_TRUE(ev(std::string("TDOC_INIPROCESS('MR   NIR  A', ") + named + ", {})").asBool());
    EXPECT_TRUE(ev(std::string("TDOC_INIPROCESS('MR   AVZ  A', ") + named + ", {})").asBool());
    EXPECT_EQ(joined(), "whole,line");
  }
  // One element for each of the three names in the loop, so NIR's formulas ran once per call.
  EXPECT_EQ(ev("LEN(XR_LOPTVA)").asInt(), 3);
  // What exists is still asked by name: a text without heads has "#RIND" alone.
  EXPECT_TRUE(ev("TDOC_INIEXISTS('MR   AVZ  A', '#INCEPUT', {})").asBool());
  EXPECT_FALSE(ev("TDOC_INIEXISTS('MR   NIR  A', '#INCEPUT', {})").asBool());
  EXPECT_TRUE(ev("TDOC_INIEXISTS('MR   NIR  A', '#RIND', {})").asBool());
}

// Adds printing to the fixture. The print state lives on between calls of render(), so a second
// section goes on from the row where the first stopped.
class Forms : public Templates {
 protected:
  Value state;
  std::string render(const std::string& form, const std::string& section, int lines = 56) {
    auto f = compileForm(form);
    // defs and lines are read only when the state is first made: set defs before the first
    // render(), since a later change of either has no effect.
    if (!state.isArray()) state = newPrintState(lines, 78, defs);
    return renderSection(rt, *f->find(section), state);
  }
  Value defs;
  // PS_ROW counts from 1, as script arrays do, while items counts from 0.
  int row() { return int(state.arrayPtr()->items[PS_ROW - 1].asInt()); }
};

TEST_F(Forms, LinesFieldsAndSuppression) {
  // The parts of a definition are name, caption, expression, type and picture, with more allowed
  // after them. NONE gives NIL, which drops the whole form line that uses it.
  defs = buildDefinitions(rt, lines({"NAME;Name;'Ion'", "NUM;Number;1234567890;N10", "NONE;;NIL",
                                     "LONG;;'alpha beta gamma';C20;;' '", "YES;;.T.", "NO;;.F."}));
  // A field is as wide as its placeholder, braces included: {name  } prints Ion in 8 columns, and
  // {long} cuts its 16 characters into pieces of 6, 6 and 4 on three lines. The expected text
  // below breaks the literal after \xb3 because a hex escape would swallow the letters a and b
  // that follow.
  std::string out = render(lines({"#RIND", "A {name  }|{num   }|", "skip {none}", "#DACA {YES}", "in", "#DACA {NO}",
                                  "hidden", "#SFIRSITDACA", "#SFIRSITDACA", "\xb3{long}\xb3"}),
                           "#RIND");
  // the ten-digit number in eight columns prints asterisks after the message
  EXPECT_EQ(plain().shown.back(), "spatiul insuficient pt.cimpul NUM !");
  // the text's last CR LF gives one more, empty, line
  EXPECT_EQ(out,
            "A Ion     |********|\r\nin\r\n\xb3"
            "alpha \xb3\r\n\xb3"
            "beta g\xb3\r\n\xb3"
            "amma  \xb3\r\n\r\n");
  // Six lines were printed starting from row 1: the first, 'in', three for LONG and the empty one.
  EXPECT_EQ(row(), 7);
}

TEST_F(Forms, DefinitionsHoldNothingWhereTheTextGivesNone) {
  struct Case {
    const char* text;
    const char* type;     // "" for nothing
    const char* picture;  // "" for nothing
  } cases[] = {{"A;;1", "", ""}, {"A;;1;n5", "N5", ""}, {"A;;1; ;@!", "", "@!"}, {"A;;1;C8;@!;' '", "C8", "@!"}};
  for (auto& c : cases) {
    // Passed through a variable because a definition may itself contain quotes, as the last case
    // does.
    rt.setVar("T", Value::string(c.text));
    const Value d = ev("Z_BLDDSCROBJ(T)[1]");
    ASSERT_TRUE(d.isArray()) << c.text;
    const auto& it = d.arrayPtr()->items;
    // Stops here on a wrong size, since items 3 and 4 are read below. They hold the type, turned
    // to capitals, and the picture; a missing or blank part must be NIL and not an empty string.
    ASSERT_EQ(it.size(), 7u);
    for (auto [item, want] : {std::pair{&it[3], c.type}, {&it[4], c.picture}}) {
      if (*want) {
        EXPECT_EQ(item->asString(), want) << c.text;
      } else {
        EXPECT_TRUE(item->isNil()) << c.text << ": " << item->typeLetter();
      }
    }
  }
}

TEST_F(Forms, PageBreakWhenTheSectionDoesNotFit) {
  journals({"MV"});
  std::string form = lines({"#INCEPUT 3", "head", "#RIND 2", "row", "#SFIRSITPAGINA", "--", "#INCEPUTPAGINA", "top"});
  std::string memo;
  frame::putSubMemo(rt, memo, "PgDescr:", "062096056078002004012012006006001");
  // A print form needs its text under MODEL and its definitions under FORMULE, besides the page
  // description.
  types({{"MV", "F", "A", {{"MODEL", form}, {"FORMULE", "X;;1"}, {"PgDescr:", "062096056078002004012012006006001"}}}});
  rt.setVar("CACHE", Value::newArray());
  // Moves the print position by hand. CACHE[2] is the print state, with the page in its second
  // element and the row in its third, so this works only after a first TDOC_FRMPROCESS has filled
  // CACHE.
  auto setRow = [&](int r) { ev("CACHE[2][3] := " + std::to_string(r)); };
  EXPECT_EQ(ev("TDOC_FRMPROCESS('MV   F    A', '#INCEPUT', CACHE)").asString(), "head\r\n");
  setRow(54);
  // The array names the section to print, then those for the end and the start of a page. At row
  // 54 the section still fits, so only the first is used; at 55 it no longer does and the page
  // changes before 'row'.
  EXPECT_EQ(ev("TDOC_FRMPROCESS('MV   F    A', {'#RIND','#SFIRSITPAGINA','#INCEPUTPAGINA'}, CACHE)").asString(),
            "row\r\n");
  setRow(55);
  std::string out = ev("TDOC_FRMPROCESS('MV   F    A', {'#RIND','#SFIRSITPAGINA','#INCEPUTPAGINA'}, CACHE)").asString();
  EXPECT_EQ(out, "--\r\n\r\ntop\r\n\r\nrow\r\n");
  EXPECT_EQ(ev("CACHE[2][2]").asInt(), 2);
  // The new page starts at row 1, and three line ends follow on it, after 'top', the empty line
  // and 'row': 1 + 3 = 4.
  EXPECT_EQ(ev("CACHE[2][3]").asInt(), 4);
  // The next document's head near the page's end: the page is ended first,
  // then the new document counts from its first page and row.
  setRow(55);
  EXPECT_EQ(ev("TDOC_FRMPROCESS('MV   F    A', '#INCEPUT', CACHE)").asString(), "\r\n\r\nhead\r\n");
  EXPECT_EQ(ev("CACHE[2][2]").asInt(), 1);
  EXPECT_EQ(ev("CACHE[2][3]").asInt(), 2);
}

TEST_F(Forms, CheckerMessages) {
  // The names are in capitals here and in small letters in the forms, so the match must ignore
  // case; the message gives the name in capitals.
  std::string defsText = lines({"A;;1;N5", "B;;2"});
  struct Case {
    std::string form;
    const char* message;
  } cases[] = {{lines({"{a} {b}"}), ""},
               {lines({"x", "{c}"}), "EROARE: C nedef. in formule. Formular, pag:  1, lin:  2"},
               {lines({"#DACA {a}", "x"}), "EROARE: structura, #DACA  fara pereche. Formular, pag:  1, lin:  1"},
               {lines({"#SFIRSITDACA"}), "EROARE: structura: #SFIRSITDACA fara pereche. Formular, pag:  1, lin:  1"},
               {lines({"#EXECUTA"}), "EROARE: #EXECUTA  fara parametru. Formular, pag:  1, lin:  1"},
               {lines({"#DACA"}), "EROARE: #DACA  fara parametru. Formular, pag:  1, lin:  1"}};
  for (auto& c : cases) {
    // Emptied for each case, so that back() cannot return the message of the case before.
    plain().shown.clear();
    bool ok = checkForm(rt, c.form, defsText, 4);
    EXPECT_EQ(ok ? "" : plain().shown.back(), c.message) << c.form;
  }
  // NAME with its braces takes 6 columns, so N6.2 is just wide enough and C5 is too short. N3.3
  // fails because the length must be greater than the number of decimals.
  struct Def {
    const char* text;
    const char* message;
  } defCases[] = {{"NAME;;1;N6.2", ""},
                  {";;1", "lipseste denumirea de cimp."},
                  {"A;;1+;N5", "de sintaxa."},
                  {"A;;1;X5", "tip cimp inexistent."},
                  {"A;;1;C5.1", "lungime cimp."},
                  {"NAME;;1;C5", "lungime cimp insuficienta."},
                  {"A;;1;N3.3", "lungime incorecta. Lung. <= Part. zeci."}};
  for (auto& d : defCases) {
    plain().shown.clear();
    bool ok = checkDefinitions(rt, lines({"// head", d.text}), 100);
    EXPECT_EQ(ok ? "" : plain().shown.back(),
              *d.message ? std::string("EROARE: ") + d.message + " Formula, pag:  1, lin:   2" : "")
        << d.text;
  }
}

}  // namespace
