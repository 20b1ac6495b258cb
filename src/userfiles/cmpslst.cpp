// The field editor's listings of the fields the browse shows: their whole
// description, or the formulas that compute them.
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "shell/access.h"
#include "userfiles/cmpf.h"
#include "userfiles/cmpsfil.h"
#include "userfiles/salutil.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::str;

namespace {

// The same constants cut the cells and pad their headings, so a column changes width in both at
// once. They also feed the length of the dashed line in cmpsPrint.
constexpr size_t kNameWidth = 31, kFlagsWidth = 28, kTitlesWidth = 20, kFormulasWidth = 61, kFormulaListWidth = 106;

// Gives the row the table stands on, or null when there is no table or it is at its end. Each cell
// builder below then returns an empty text.
dbf::Table* cmps(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "cmps");
  return t && !t->eof() ? t : nullptr;
}
// A column the table does not have counts as 0; a fraction is dropped by the conversion.
int number(dbf::Table& t, const char* f) {
  const int i = t.fieldIndex(f);
  return i >= 0 ? int(t.getNumber(size_t(i))) : 0;
}

// A text cut into lines of the width, the first preceded by its label.
void wrapped(std::vector<std::string>& out, const std::string& label, const std::string& text, size_t width) {
  // The cut counts characters and ignores word ends. With the ten characters of "FORM:INI: "
  // before a text of 60 and a width of 61, the lines hold 61 and 9 characters. The test for p == 0
  // yields one line even for an empty text. The width must not be 0, or p would never advance.
  const std::string all = label + text;
  for (size_t p = 0; p < all.size() || p == 0; p += width) out.push_back(all.substr(p, width));
}

// The name, the kind, the width and the open state get a line in each cell, the name even when
// blank; condition, rubric and alias appear only when filled in.
std::string characteristics(Runtime& rt) {
  dbf::Table* t = cmps(rt);
  if (!t) return "";
  const std::string kind = frame::Fields{*t}.trimmed("TIP");
  std::vector<std::string> l{std::string(xb::rtrim(frame::Fields{*t}.str("DENUM")))};
  l.push_back(kind == "C"   ? "Cod"
              : kind == "T" ? "Text"
              : kind == "F" ? "Cimp"
              : kind == "N" ? "Numeric"
              : kind == "D" ? "Data calendaristica"
                            : "?");
  const int decimals = number(*t, "LGZ");
  // Decimals count for kind N alone: LGE 10 with LGZ 2 prints "Latime.zecimale:10.2", while a text
  // field of width 10 prints "Latime:10" whatever its LGZ holds.
  l.push_back(kind == "N" && decimals > 0
                  ? "Latime.zecimale:" + std::to_string(number(*t, "LGE")) + "." + std::to_string(decimals)
                  : "Latime:" + std::to_string(number(*t, "LGE")));
  if (!frame::Fields{*t}.trimmed("COND").empty()) l.push_back("Cimp conditie:  " + frame::Fields{*t}.trimmed("COND"));
  if (!frame::Fields{*t}.trimmed("RUBR").empty()) l.push_back("Rubrica:         " + frame::Fields{*t}.trimmed("RUBR"));
  if (!frame::Fields{*t}.trimmed("FISN").empty()) l.push_back("Fis.nomenclator: " + frame::Fields{*t}.trimmed("FISN"));
  // A table without the DESCH column shows its fields as "Inchis".
  const int open = t->fieldIndex("DESCH");
  l.push_back(open >= 0 && t->getLogical(size_t(open)) ? "Deschis" : "Inchis");
  return cellLines(l, kNameWidth);
}

std::string windowsAndLists(Runtime& rt) {
  dbf::Table* t = cmps(rt);
  if (!t) return "";
  // The blanks before the ruler and the three labels are eight characters each, so flag n stands
  // under digit n. The flag texts must stay untrimmed for this: a leading blank is a position.
  // Eight plus the twenty digits is exactly kFlagsWidth.
  return cellLines({"        12345678901234567890", "Fisier :" + frame::Fields{*t}.str("FF"), "Articol:" + frame::Fields{*t}.str("FG"),
                    "Liste  :" + frame::Fields{*t}.str("LL")},
                   kFlagsWidth);
}

std::string titles(Runtime& rt) {
  dbf::Table* t = cmps(rt);
  if (!t) return "";
  std::vector<std::string> l;
  // Blank titles are left out and the rest close up, so a line's place in the cell does not tell
  // which title it is.
  for (const char* f : {"TF", "TG", "TL1", "TL2", "TL3", "TL4"})
    if (!frame::Fields{*t}.trimmed(f).empty()) l.push_back(frame::Fields{*t}.trimmed(f));
  return cellLines(l, kTitlesWidth);
}

std::string formulas(Runtime& rt) {
  dbf::Table* t = cmps(rt);
  if (!t) return "";
  std::vector<std::string> l;
  // Both labels are ten characters long, which keeps the initial and the validation formula
  // aligned. They are wrapped here to the column's width, ahead of the text cmpfPrint gives for
  // the same code.
  if (!frame::Fields{*t}.trimmed("FINI").empty()) wrapped(l, "FORM:INI: ", frame::Fields{*t}.trimmed("FINI"), kFormulasWidth);
  if (!frame::Fields{*t}.trimmed("FVAL").empty()) wrapped(l, "     VAL: ", frame::Fields{*t}.trimmed("FVAL"), kFormulasWidth);
  return cellLines(l, kFormulasWidth) + cmpfPrint(rt, frame::Fields{*t}.trimmed("COMP"));
}

std::string calculation(Runtime& rt) {
  dbf::Table* t = cmps(rt);
  if (!t) return "";
  std::vector<std::string> l;
  const std::string init = frame::Fields{*t}.trimmed("FINI"), code = frame::Fields{*t}.trimmed("COMP");
  // An initial formula is listed only when it says something special: one equal to the field's own
  // code, or beginning with "0", is passed over. The emptiness test must come first, as init[0] is
  // read last.
  if (!init.empty() && init != code && init[0] != '0') l.push_back("INITIALIZARE SPECIALA          = " + init);
  // Either letter, at any position of FG, is enough for this line.
  if (frame::Fields{*t}.str("FG").find_first_of("MC") != std::string::npos) l.push_back("MODIFICABIL MANUAL");
  return cellLines(l, kFormulaListWidth) + cmpfFPrint(rt, code);
}

}  // namespace

// The private frame opens before X_OPER and X_OPRINT are declared, so both belong to this call and
// end with it, on the early returns too.
void cmpsPrint(Runtime& rt, bool formulaList) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  if (!shell::accessTest(rt, str("P"), Value())) return;
  if (!frame::areaOf(rt, "cmps")) return;
  // Cells cut at their width: each piece a line of its own.
  auto computed = [&](const std::string& heading, std::string (*text)(Runtime&)) {
    return output::newColumn(str(heading), frame::nativeBlock(rt, [text](Runtime& rt) { return str(text(rt)); }),
                             Value(), str(""));
  };
  auto heading = [](const std::vector<std::string>& lines) {
    Value a = Value::newArray();
    for (const std::string& l : lines) a.arrayPtr()->items.push_back(str(l));
    return a;
  };
  Value cols = Value::newArray();
  // A reference into the array held by cols: what is pushed here becomes a column of the report.
  auto& c = cols.arrayPtr()->items;
  c.push_back(output::newColumn(heading({" Cimp ", ""}), frame::block(rt, "{|| COMP}")));
  const std::string what = formulaList ? "formule de calcul" : "descriere completa";
  Value groups = Value::newArray();
  if (formulaList) {
    c.push_back(output::newColumn(heading({frame::padded("Denumire", 30), ""}), frame::block(rt, "{|| DENUM}")));
    c.push_back(output::newColumn(heading({frame::padded("Conditie", int(kFormulaListWidth)),
                                           frame::padded("Formule", int(kFormulaListWidth))}),
                                  frame::nativeBlock(rt, [](Runtime& rt) { return str(calculation(rt)); }), Value(),
                                  str("")));
  } else {
    c.push_back(computed(frame::padded("Denumire/caracteristici", int(kNameWidth)), characteristics));
    c.push_back(computed(frame::padded("Ferestre/liste", int(kFlagsWidth)), windowsAndLists));
    c.push_back(computed(frame::padded("Titluri", int(kTitlesWidth)), titles));
    c.push_back(computed(frame::padded("Formule", int(kFormulasWidth)), formulas));
    // The fields apart, a dashed line after each.
    const int width = int(6 + kNameWidth + kFlagsWidth + kTitlesWidth + kFormulasWidth + 4);
    // The group is keyed on COMP, so it breaks when the code changes from one row to the next. The
    // line is 6 + 31 + 28 + 20 + 61 + 4 = 150 dashes, the 6 matching the heading " Cimp ". The
    // formula listing leaves the groups empty and gets no such lines.
    groups.arrayPtr()->items.push_back(output::newGroup(
        Value(), frame::nativeBlock(rt, [width](Runtime&, xb::Args&) { return str(std::string(size_t(width), '-')); }),
        frame::block(rt, "{|| COMP}")));
  }
  const std::string title = "Lista de cimpuri / " + slotTitle(rt, selectedSlot(rt)) + " / " + what;
  output::NewPrintArgs a{};
  a.name = str("CMPS");
  a.title = str(title);
  a.titles = frame::arrayOf({str(""), str(title), Value(), str("")});
  a.columns = cols;
  a.groups = groups;
  a.leftOdd = xb::make::num(5);
  a.leftEven = xb::make::num(5);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), rt.getVarOr("X_WFILE"), false);
}

}  // namespace userfiles
