// TFL_PRINT: the listing of a user file's named definitions, grouped by
// kind, with each one's characteristics and expressions.
#include "userfiles/tfllst.h"

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "frame/records.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "shell/access.h"
#include "userfiles/salutil.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::Args;
using xb::make::str;

namespace {

// The heading of this column in tflPrint is spelled out at the same 30 characters, so a change
// here is made there too. The heading for kExprWidth is padded from the constant and follows by
// itself.
constexpr size_t kNameWidth = 30;
constexpr size_t kExprWidth = 112;

// Looked up at each call and possibly null, so callers test it before reading a field.
dbf::Table* tflTable(Runtime& rt) { return frame::tableOf(rt, "tfl"); }

std::string rtrimmed(dbf::Table& t, const char* name) { return std::string(xb::rtrim(frame::Fields{t}.str(name))); }
// A column the table lacks reads as 0, and a fraction is dropped by the conversion to int.
int number(dbf::Table& t, const char* name) {
  const int f = t.fieldIndex(name);
  return f >= 0 ? int(t.getNumber(size_t(f))) : 0;
}

bool flagOf(dbf::Table& t, const char* name) {
  const int f = t.fieldIndex(name);
  return f >= 0 && t.getLogical(size_t(f));
}

}  // namespace

// Works on the record tfl stands on and does not move it, so the listing can call it row by row.
// The name comes first, then lines chosen by ORD; a kind without a branch gives the name alone,
// and no table or end of file gives an empty text.
std::string tflPrintCharacteristics(Runtime& rt) {
  dbf::Table* tp = tflTable(rt);
  if (!tp || tp->eof()) return "";
  dbf::Table& t = *tp;
  const std::string ord = frame::Fields{t}.str("ORD"), tipf = frame::Fields{t}.str("TIPF"), tipl = frame::Fields{t}.trimmed("TIPL");
  const std::string count = std::to_string(number(t, "NCOL")), width = std::to_string(number(t, "LAT"));
  std::vector<std::string> l{rtrimmed(t, "DENUM")};
  if (ord == "2") {
    l.push_back("Nr. cimpuri: " + count);
    l.push_back("Latime:      " + width);
    if (tipf.find_first_of("Hh") != std::string::npos) l.push_back("Tip fer.:    Ajutor");
    l.push_back("Col.inceput: " + std::to_string(number(t, "NFLUT")));
  } else if (ord == "3") {
    // Used in adding when its operations offer an add.
    const bool adds = tipf.find_first_of("Aa") != std::string::npos;
    // Both sentences share their tail: "S" gives "Se utilizeaza in adaugare", "Nu s" gives "Nu se
    // utilizeaza in adaugare".
    l.push_back(std::string(adds ? "S" : "Nu s") + "e utilizeaza in adaugare");
    if (tipl == "m") l.push_back("Coloane:     mixte");
    l.push_back("Nr. cimpuri: " + count);
  } else if (ord == "5") {
    // TIPL was trimmed when read, so a padded column still matches one letter; an unknown letter
    // prints "?".
    l.push_back(tipl == "L"   ? "Lista"
                : tipl == "C" ? "Centralizator"
                : tipl == "E" ? "Extras"
                : tipl == "D" ? "Document"
                              : "?");
    // NFLUT is read by kind: here the number of extracts across the page, in kind 2 the starting
    // column.
    if (tipl == "E") l.push_back("Nr.extras pe orizontala: " + std::to_string(number(t, "NFLUT")));
    const std::string oper2 = frame::Fields{t}.str("OPER2");
    // Just the first character of OPER2 counts: "8" prints "Densitatea: 8 LPI", while a blank or
    // empty column falls back to 6.
    const char density = oper2.empty() || oper2[0] == ' ' ? '6' : oper2[0];
    l.push_back(std::string("Densitatea: ") + density + " LPI");
    // GR1 to GR3 pair with the page-break flags FF1 to FF3. A blank group is skipped but the
    // others keep their numbers: with GR2 alone filled, the line reads "Grupa2:".
    for (int g = 1; g <= 3; ++g) {
      const std::string gi = std::to_string(g);
      const std::string field = frame::Fields{t}.str(("GR" + gi).c_str());
      if (xb::alltrim(field).empty()) continue;
      l.push_back("Grupa" + gi + ":  " + frame::padded(field, 6) + " Salt de pg: " +
                  (flagOf(t, ("FF" + gi).c_str()) ? "Da" : "Nu"));
    }
    l.push_back("Nr. cimpuri: " + count);
    // An extract has no width line, in step with tflRefr, which stores 0 in its LAT.
    if (tipl != "E") l.push_back("Latime:      " + width);
  } else if (ord == "7") {
    l.push_back(std::string("Tip export: ") + (tipl == "C" ? "Cimp" : "Articol"));
  }
  return cellLines(l, kNameWidth);
}

// Kinds 0 and 1 list their formulas, kinds 2, 3, 5 and 7 their filter or key; another kind passes
// no lines on. Like the characteristics, it reads the current record without moving it.
std::string tflPrintExpressions(Runtime& rt) {
  dbf::Table* tp = tflTable(rt);
  if (!tp || tp->eof()) return "";
  dbf::Table& t = *tp;
  const std::string ord = frame::Fields{t}.str("ORD");
  // Twelve characters, the length of each label below ("EXPL:       ", "     -FIS1: "), so
  // continued values line up under the first.
  const std::string indent(12, ' ');
  std::vector<std::string> l;
  if (ord == "0" || ord == "1") {
    if (ord == "1") {
      // Empty texts are dropped from the end only. With EXPL1 and EXPL3 filled, three lines come
      // out, the middle one blank, so the gap stays visible.
      std::vector<std::string> expl;
      for (const char* f : {"EXPL1", "EXPL2", "EXPL3", "EXPL4"}) expl.push_back(rtrimmed(t, f));
      while (!expl.empty() && expl.back().empty()) expl.pop_back();
      for (size_t i = 0; i < expl.size(); ++i) l.push_back((i == 0 ? "EXPL:       " : indent) + expl[i]);
    }
    // The lines of OPER1, OPER2 and OPER6 are printed even when blank; OPER3 to OPER5 appear only
    // when filled.
    std::vector<std::string> f{"     -FIS1: " + rtrimmed(t, "OPER1"), "     -ART:  " + rtrimmed(t, "OPER2")};
    for (const char* o : {"OPER3", "OPER4", "OPER5"})
      if (!xb::alltrim(frame::Fields{t}.str(o)).empty()) f.push_back(indent + rtrimmed(t, o));
    f.push_back("     -FIS2: " + rtrimmed(t, "OPER6"));
    // "FORM." replaces exactly the five leading spaces, giving "FORM.-FIS1: " without shifting the
    // value.
    f[0].replace(0, 5, "FORM.");
    l.insert(l.end(), f.begin(), f.end());
  }
  if (ord == "2" || ord == "3" || ord == "5" || ord == "7") {
    // The value FILV is shown only under a filled FILC, since it means nothing without the field
    // it is compared with.
    if (!xb::alltrim(frame::Fields{t}.str("FILC")).empty()) {
      l.push_back("FILT.-CIMP: " + frame::Fields{t}.str("FILC") + " =");
      l.push_back("     -VAL:  " + rtrimmed(t, "FILV"));
    }
    // The key stands in OPER1 for kind 2 but in FILT for kind 3; for kinds 5 and 7 FILT is printed
    // as a filter expression instead.
    if (ord == "2" && !xb::alltrim(frame::Fields{t}.str("OPER1")).empty()) l.push_back("Cheie:      " + rtrimmed(t, "OPER1"));
    if (ord == "3" && !xb::alltrim(frame::Fields{t}.str("FILT")).empty()) l.push_back("Cheie:      " + rtrimmed(t, "FILT"));
    if ((ord == "5" || ord == "7") && !xb::alltrim(frame::Fields{t}.str("FILT")).empty())
      l.push_back("FILT.-EXPR: " + rtrimmed(t, "FILT"));
  }
  return cellLines(l, kExprWidth);
}

void tflPrint(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  // A refused access leaves here, before the filter of the window's area is touched.
  if (!shell::accessTest(rt, str("P"), Value())) return;
  xdb::WorkAreas& areas = xdb::workAreas(rt);
  xdb::Area* area = frame::areaOf(rt, "tfl");
  if (!area) return;
  // Cells cut at their width, no break characters: each piece is a line of its own.
  auto computed = [&](const std::string& heading, std::string (*text)(Runtime&)) {
    // The block captures the function pointer by value, so it holds no reference to this call's
    // locals; the text is computed when the block is evaluated, from the record current then.
    return output::newColumn(str(heading), frame::nativeBlock(rt, [text](Runtime& rt) { return str(text(rt)); }),
                             Value(), str(""));
  };
  Value cols = frame::arrayOf({output::newColumn(str("Nr"), frame::block(rt, "{|| NR}")),
                               computed("           Denumire           ", tflPrintCharacteristics),
                               computed(frame::padded("Expresii", int(kExprWidth)), tflPrintExpressions)});
  Value groups = frame::arrayOf({output::newGroup(
      frame::nativeBlock(rt, [](Runtime& rt) {
        // The heading tests for end of file itself and then prints " TIP:" with nothing after it.
        dbf::Table* t = tflTable(rt);
        return str(" TIP:" + (t && !t->eof() ? frame::Fields{*t}.str("TIP") : std::string()));
      }),
      Value(), frame::block(rt, "{|| TIP}"))});
  const std::string title = "Tipuri de ferestre/liste - " + slotTitle(rt, selectedSlot(rt));
  output::NewPrintArgs a{};
  a.title = str(title);
  a.titles = frame::arrayOf({str(""), str(title), Value(), str("")});
  a.columns = cols;
  a.groups = groups;
  a.pageLen = xb::make::num(0);
  a.leftOdd = xb::make::num(10);
  a.leftEven = xb::make::num(10);
  // Only the named definitions; the window's own filter comes back after.
  const Value oldBlock = area->filterBlock;
  // Block and text are saved as a pair before the new filter replaces them, because setFilter
  // takes both to put the old one back.
  const std::string oldText = area->filterText;
  // One string serves as the filter's text and as the body of its block, {|| !EMPTY(DENUM)}, so
  // the two cannot differ.
  const std::string named = "!EMPTY(DENUM)";
  areas.setFilter(*area, frame::block(rt, "{|| " + named + "}"), named);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), rt.getVarOr("X_WFILE"), false);
  // The block decides whether there was a filter: NIL means none, and the listing's own is then
  // removed rather than replaced.
  if (oldBlock.isNil())
    areas.clearFilter(*area);
  else
    areas.setFilter(*area, oldBlock, oldText);
}

void registerTflLists(Runtime& rt) {
  rt.registerFunction("HLP_TFL", [](Runtime& rt, Args& a) {
    // The kind defaults to "2" when the fifth argument is not given.
    return xb::make::logical(hlpTfl(rt, a[0], a[1], a[2], a.logical(3), a.str(4, "2")));
  });
  rt.registerFunction("TFL_PRINT", [](Runtime& rt, Args&) {
    tflPrint(rt);
    return Value();
  });
}

}  // namespace userfiles
