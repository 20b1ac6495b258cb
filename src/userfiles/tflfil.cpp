// The designer of a user file's definitions (table tfl): the browse of its
// hooks, initialisations, operations, windows, lists and exports, the form
// of each kind with its checks, the copy, move and clearing of a number,
// the code check and the pick list of definitions.
#include "console/getfield.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "shell/access.h"
#include "userfiles/cmpsfil.h"
#include "userfiles/descriptors.h"
#include "userfiles/lookups.h"
#include "userfiles/salutil.h"
#include "userfiles/slots.h"
#include "userfiles/tfllst.h"
#include "userfiles/tflops.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using frame::EntityField;
using xb::Args;
using xb::make::logical;
using xb::make::str;

namespace {

// One kind of definition. ord is the character stored in ORD and the middle part of the key FIS +
// ORD + NR; it also selects which fields the form gets.
struct Kind {
  const char* ord;
  const char* tip;  // TIP, padded to 8
  const char* title;
  const char* addText;
  int height;
};
// The order matters: position 2, the operations, is the base of the browse and the fallback for an
// unknown ORD. The add menu lists the kinds in this same order.
constexpr Kind kKinds[] = {
    {" ", "INC./SF.", "TIP OPERATIE / ", "INC./SF.", 10}, {"0", "INITIAL ", "TIP OPERATIE / ", "INITIAL", 19},
    {"1", "OPERATIE", "TIP OPERATIE / ", "OPERATIE", 23},  {"2", "FISIER  ", "TIP FEREASTRA FISIER / ", "FISIER", 16},
    {"3", "ARTICOL ", "TIP FEREASTRA ARTICOL / ", "ARTICOL", 18}, {"5", "LISTA   ", "TIP LISTA / ", "LISTA", 22},
    {"7", "EXPORT  ", "TIP EXPORT / ", "EXPORT", 14}};

// The descriptions kept for one runtime. Their callbacks hold references to the elements of kinds,
// so those elements must stay at the same address once described.
struct TflState {
  frame::Entity browse;
  // Parallel to kKinds: element i describes kKinds[i].
  frame::Entity kinds[std::size(kKinds)];
  int layout = 1;  // of the designer's browse: 1 groups and widths, 2 list groups
  bool done = false;
};

std::string text(Runtime& rt, const frame::Entity& e, const char* f) { return frame::Buffer(rt, e).trimmed(f); }

// Checks syntax by compiling without running the formula, so a name unknown at run time is not
// noticed here. Blank text and values that are not strings pass; a compile error becomes a refusal
// of the field.
bool compiles(Runtime& rt, const Value& v) {
  if (!v.isString() || xb::alltrim(v.asString()).empty()) return true;
  try {
    rt.compile(v.asString());
    return true;
  } catch (const xb::XbError&) {
    return frame::refuseField(rt, "Formula eronata !");
  }
}

// Letters of a kind: only those allowed, each once (whatever its case), and not two that exclude each other.
std::function<bool(Runtime&, const Value&)> letters(const std::string& allowed, std::vector<std::string> exclusive,
                                                    const std::string& wrong = "Operatii eronate !") {
  // Everything is captured by value, because the check is kept in the field description long after
  // the arguments are gone.
  return [allowed, exclusive, wrong](Runtime& rt, const Value& v) {
    const std::string s(xb::alltrim(xb::make::textOf(v)));
    std::string seen;
    for (char c : s) {
      if (c == ' ') continue;
      // The allowed set is compared with the case as typed, repeats without it. With "VMNmAa#S"
      // allowed, "Vm" passes, while "Mm" is refused at the second letter because M has been seen.
      const char u = char(std::toupper(static_cast<unsigned char>(c)));
      if (allowed.find(c) == std::string::npos || seen.find(u) != std::string::npos) return frame::refuseField(rt, wrong);
      seen += u;
    }
    // The two letters of a pair are refused wherever they stand: with the pair "FA", both "FA" and
    // "ARF" fail.
    for (const std::string& pair : exclusive)
      if (s.find(pair[0]) != std::string::npos && s.find(pair[1]) != std::string::npos)
        return frame::refuseField(rt, std::string("Operatiile \"") + pair[0] + "\" si \"" + pair[1] +
                                          "\" se exclud reciproc !");
    return true;
  };
}

// A kind's letter or blank; blank alone while the definition has no name.
bool nameless(Runtime& rt) {
  // Reads the name from the form variable, so the answer follows what is being typed and not what
  // the record holds. A variable that does not exist counts as no name.
  return xb::alltrim(xb::make::textOf(rt.getVarOr("TF_DENUM"))).empty();
}

// F1 of a letter input: the menu of its letters, the one chosen typed into it.
std::function<void(Runtime&)> lettersMenu(const std::string& title, std::vector<std::pair<std::string, std::string>> items) {
  // Each item is the text shown and the letter it stands for; a blank letter is how a menu offers
  // the default kind.
  return [title, items](Runtime& rt) {
    Value choices = Value::newArray();
    for (const auto& [text, letter] : items) choices.arrayPtr()->items.push_back(frame::arrayOf({str(text), str(letter)}));
    frame::pickFromList(rt, Value(), Value(), Value(), str(title), choices);
  };
}

// The common shape of the formula inputs: 60 columns visible, a syntax check and the formula help
// on F1. Callers adjust the returned copy, as the list heading does when it replaces the check.
EntityField formula(const char* field, int row, const char* label, int labelCol = 1, int col = 11,
                    const char* topics = "cfa") {
  EntityField f{field, row, col, label, labelCol, "@S60"};
  f.valid = compiles;
  f.f1 = [t = std::string(topics)](Runtime& rt) { hlpFormule(rt, Value(), Value(), t); };
  return f;
}

const frame::Entity& kindEntity(Runtime& rt, const std::string& ord);

// The stored TIP with its padding, or an empty string for an unknown ord; callers that show it
// trim it.
std::string kindTip(const std::string& ord) {
  for (const Kind& k : kKinds)
    if (ord == k.ord) return k.tip;
  return "";
}

// The heading of a list: each ";"-separated piece an expression.
bool headingValid(Runtime& rt, const Value& v) {
  const std::string t = xb::make::textOf(v);
  // The bound includes the end of the text, so the piece after the last ";" is seen too. For "A;B"
  // the pieces start at 0 and 2, then p becomes 4 and the loop ends. Empty pieces are skipped, not
  // refused.
  for (size_t p = 0; p <= t.size();) {
    size_t e = t.find(';', p);
    if (e == std::string::npos) e = t.size();
    const std::string piece(xb::alltrim(t.substr(p, e - p)));
    try {
      if (!piece.empty()) rt.compile(piece);
    } catch (const xb::XbError&) {
      return frame::refuseField(rt, "Eroare de sintaxa !");
    }
    p = e + 1;
  }
  return true;
}

// A condition field: a field of the file, or none (its value is then cleared).
bool conditionFieldValid(Runtime& rt, const frame::Entity& e, const Value& v) {
  const std::string c(xb::alltrim(xb::make::textOf(v)));
  if (c.empty()) {
    // Without a field the value has no meaning, and a leftover would stay stored behind an input
    // that is closed while FILC is empty.
    frame::Buffer(rt, e).put("FILV", str(std::string(100, ' ')));
    return true;
  }
  // The first two characters must be the code of the selected file, so a field of another user
  // file is refused even if it exists. The descriptor is looked up after that test.
  return (c.compare(0, 2, selectedCode(rt)) == 0 && !descriptorOf(rt, c).isNil()) ||
         frame::refuseField(rt, "Cimp conditie inexistent !");
}

// A grouping field: a field of the file, or blank.
bool groupFieldValid(Runtime& rt, const Value& v) {
  const std::string c(xb::alltrim(xb::make::textOf(v)));
  if (c.empty()) return true;
  // At least one character must follow the two of the file code: for the file Q1, "Q1" alone is
  // malformed, while "Q1" with an unknown ending gets the other message.
  if (c.size() < 3 || c.compare(0, 2, selectedCode(rt)) != 0) return frame::refuseField(rt, "Cimp eronat !");
  return !descriptorOf(rt, c).isNil() || frame::refuseField(rt, "Cimp inexistent !");
}

// The number a copy of the designer starts from, for the field flags it copies.
struct CopySource {
  // Number being copied, empty when no copy is under way. tflAdd sets it and the afterWrite step
  // of the kind uses it, since the form itself does not carry the source.
  std::string nr;
};

// Fills e in place for one kind: first the parts common to all, then the fields chosen by ord,
// laid out with a running row. Many callbacks capture e by reference, so e must outlive them and
// must not be moved; ord and the texts are captured by value.
void describeKind(Runtime& rt, frame::Entity& e, const Kind& k) {
  const std::string ord = k.ord;
  e.alias = "tfl";
  e.prefix = "TF";
  e.name = "Definitie";
  e.title = k.title;
  // Built when asked for, because the description is made once while the selected file changes.
  e.titleOf = [title = std::string(k.title)](Runtime& rt) { return title + slotTitle(rt, selectedSlot(rt)); };
  e.keyField = "NR";
  e.nameField = "DENUM";
  e.formHeight = k.height;
  e.formWidth = 0;
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  // Gives the key in index form. ORD and NR are taken untrimmed, since the first kind has a blank
  // ORD and trimming would shift NR to its place: file Q1, ORD " " and number 01 give "Q1 01".
  e.bufferKey = [&e](Runtime& rt) {
    return text(rt, e, "FIS") + frame::Buffer(rt, e).value("ORD").asString() +
           frame::Buffer(rt, e).value("NR").asString();
  };
  // These three columns come from the selected file and the kind, not from typing; they decide
  // which file and which form the row belongs to.
  e.init = [&e, ord, tip = std::string(k.tip)](Runtime& rt, bool) {
    frame::Buffer(rt, e).put("FIS", str(selectedCode(rt)));
    frame::Buffer(rt, e).put("ORD", str(ord));
    frame::Buffer(rt, e).put("TIP", str(tip));
  };
  EntityField tip{"TIP", 1, 11, "Tip/nr. :", 1, "", frame::kDisplayField};
  EntityField nr{"NR", 1, 22, "/", 20, "!!", frame::kKeyField};
  // First the range for the kind, then uniqueness within the same file and kind: number 05 of an
  // operation of Q1 is looked up as "Q1105". The same number may therefore exist in another kind.
  nr.valid = [ord](Runtime& rt, const Value& v) {
    // Text for the message; the decision itself is made by tflNumberValid, so a change of range
    // has to be made in both places.
    const char* range = ord == " "   ? "01, 02"
                        : ord == "0" ? "01, ..., 03"
                        : ord == "2" || ord == "3" ? "01, ..., 20"
                        : ord == "7" ? "01, ..., 09 sau 0A, ..., 0J"
                                     : "01, ..., 99";
    if (!tflNumberValid(ord, xb::make::textOf(v)))
      return frame::refuseField(rt, std::string("Valori admise: ") + range + " !");
    const std::string key = selectedCode(rt) + ord + xb::make::textOf(v);
    return !frame::entityKeyTaken(rt, kindEntity(rt, ord), key) ||
           frame::refuseField(rt, xb::trimmed(kindTip(ord)) + " / " + xb::make::textOf(v) + " - existent !");
  };
  e.fields = {tip, nr, {"DENUM", 2, 11, "Denumire:", 1, "@S30"}};
  // Next free row of the form. It is 3 for the kinds without user groups and 4 once the groups
  // line is added.
  int row = 3;
  if (ord == "1" || ord == "2" || ord == "3" || ord == "5") {
    e.fields.push_back({"GRUT_DA", row, 23, "Grupe utilizator: DA:", 1, "@!"});
    e.fields.push_back({"GRUT_NU", row, 35, "NU:", 31, "@!"});
    ++row;
  }
  // The condition: its field (checked, clearing it clears the value) and its value.
  auto filc = [&e](int r, int col, const char* label) {
    // FILV is named as dependent because the check may blank it, and the form then has to show the
    // new value.
    EntityField f{"FILC", r, col, label, 1, "@!"};
    f.valid = [&e](Runtime& rt, const Value& v) { return conditionFieldValid(rt, e, v); };
    f.dependents = {"FILV"};
    return f;
  };
  auto filv = [&e](int r, int col, const char* label, int labelCol = 1) {
    EntityField f = formula("FILV", r, label, labelCol, col);
    // The value can be entered only after a condition field has been given.
    f.when = [&e](Runtime& rt) { return !text(rt, e, "FILC").empty(); };
    return f;
  };
  // Uses rows r to r + 2 and leaves the running row alone, so the caller moves it on. The filters
  // helper below takes its row by reference and advances it itself by three.
  auto condition = [&](int r) {
    e.fields.push_back({"", r, 1, "Filtru tip cimp"});
    e.fields.push_back(filc(r + 1, 20, " cimp   : xxxxxx ="));
    e.fields.push_back(filv(r + 2, 11, " valoare:"));
  };
  // Lists and exports: the condition and the filter expression.
  auto filters = [&](int& r) {
    e.fields.push_back(filc(r++, 27, "Filtru: cimp   : xxxxxx ="));
    e.fields.push_back(filv(r++, 17, "        valoare:"));
    e.fields.push_back(formula("FILT", r++, "Filtru expresie:", 1, 17));
  };
  if (ord == " ") {
    e.fields.push_back(formula("OPER1", row + 1, "Actiune:"));
  } else if (ord == "0" || ord == "1") {
    condition(row + 1);
    // Counts one row left free and the three of the condition. For an operation row is 4: the
    // condition takes 5 to 7, "Formule" stands on 8, the formulas on 9 to 14, the letters on 15
    // and the explanations on 16 to 19.
    row += 4;
    e.fields.push_back({"", row++, 1, "Formule"});
    e.fields.push_back(formula("OPER1", row++, "-fisier :"));
    for (const char* f : {"OPER2", "OPER3", "OPER4", "OPER5"}) e.fields.push_back(formula(f, row++, "-articol:"));
    e.fields.push_back(formula("OPER6", row++, "-fisier :"));
    if (ord == "1") {
      EntityField tipf{"TIPF", row++, 11, "Operatii:", 1, "XXXXX"};
      // F excludes A and D excludes N, so "RFD" passes while "RFA" and "DN" do not.
      tipf.valid = letters("RFADN-", {"FA", "DN"});
      tipf.f1 = lettersMenu("TIP OPERATII", {{"R  - numai citire (fara rescriere)", "R"},
                                             {"F  - numai pe fisier", "F"},
                                             {"A  - numai pe articol", "A"},
                                             {"D  - implicit Da", "D"},
                                             {"N  - implicit Nu", "N"},
                                             {"-  - fara confirmare", "-"}});
      e.fields.push_back(tipf);
      for (int i = 1; i <= 4; ++i)
        e.fields.push_back({"EXPL" + std::to_string(i), row++, 11, i == 1 ? "Explic. :" : "", 1, "@S50"});
    }
  } else if (ord == "2") {
    e.fields.push_back(filc(row++, 27, "Filtru cimp    : xxxxxx ="));
    e.fields.push_back(filv(row++, 17, "       valoare :"));
    EntityField tipf{"TIPF", row++, 17, "Tip fereastra  :", 1, "X"};
    tipf.valid = letters("Hh", {}, "Operatie eronata!");
    tipf.f1 = lettersMenu("TIP FEREASTRA", {{"   - fereastra de fisier", " "},
                                            {"H  - fereastra de ajutor principala", "H"},
                                            {"h  - fereastra ajutor de ajutor secundara", "h"}});
    // Wraps the letter check set above. The capture copies the old check before the assignment
    // replaces it, so the new one calls the old and not itself.
    tipf.valid = [&e, check = tipf.valid](Runtime& rt, const Value& v) {
      if (!check(rt, v)) return false;
      // A browse layout returns no key.
      if (xb::alltrim(xb::make::textOf(v)).empty()) frame::Buffer(rt, e).put("OPER1", str(std::string(100, ' ')));
      return true;
    };
    tipf.dependents = {"OPER1"};
    e.fields.push_back(tipf);
    e.fields.push_back({"NFLUT", row++, 17, "Coloana inceput:", 1, "@Z 9"});
    EntityField key = formula("OPER1", row++, "Cheie returnata:", 1, 17);
    // Goes with the blanking above: with a blank kind the key is emptied and cannot be typed again
    // until H or h is set.
    key.when = [&e](Runtime& rt) { return !text(rt, e, "TIPF").empty(); };
    e.fields.push_back(key);
  } else if (ord == "3") {
    // The row is not advanced here, because the value input shares the line with its field.
    e.fields.push_back(filc(row, 17, "Filtru: cimp   :        ="));
    e.fields.push_back(filv(row++, 36, "valoare:", 27));
    // In this kind FILT holds the cycling key, while lists and exports keep their filter
    // expression in the same column.
    EntityField cycle = formula("FILT", row++, "Cheie ciclare  :", 1, 17, "ctfa");
    e.fields.push_back(cycle);
    EntityField tipf{"TIPF", row++, 11, "Operatii:", 1, "XXXXX"};
    tipf.valid = letters("VMNmAa#S", {"Mm", "Aa"});
    tipf.f1 = lettersMenu("TIP OPERATII", {{"V  - Vizualizare", "V"},
                                           {"M  - Modificare", "M"},
                                           {"N  - Modificare (supervizor)", "N"},
                                           {"m  - Modificare in ciclu", "m"},
                                           {"A  - Adaugare", "A"},
                                           {"a  - Adaugare in ciclu", "a"},
                                           {"#  - Fara confirmare (adaugare, modificare)", "#"},
                                           {"S  - Stergere", "S"}});
    e.fields.push_back(tipf);
    EntityField tipl{"TIPL", row++, 11, "Coloane :", 1, "X"};
    tipl.valid = letters("m", {},
                         "\" \"-coloane simple/duble in corespondenta cu inaltimea ferestrei, m-mixte");
    tipl.f1 = lettersMenu("COLOANE", {{"   - \" \"-coloane simple/duble in corespondenta cu inaltimea ferestrei", " "},
                                      {"m  - mixte", "m"}});
    e.fields.push_back(tipl);
    e.fields.push_back(formula("OPER1", row++, "Actiune :", 1, 11, "ctfa"));
  } else if (ord == "5") {
    EntityField heading = formula("OPER1", row++, "Antet:", 1, 8);
    // Replaces the check set by formula, as a heading is several expressions parted by ";" and
    // would not compile as one.
    heading.valid = headingValid;
    e.fields.push_back(heading);
    EntityField tipl{"TIPL", row, 0, "", 1, "!"};
    tipl.pictureOf = [](Runtime&) { return std::string("!"); };
    tipl.valid = [](Runtime& rt, const Value& v) {
      const std::string s(xb::alltrim(xb::make::textOf(v)));
      // Read at each check, so the letter D is accepted exactly while TDOC_MODE is a true logical;
      // absent or of another type it counts as false.
      const Value mode = rt.getVarOr("TDOC_MODE");
      const bool documents = mode.isLogical() && mode.asBool();
      const std::string kinds = std::string("LCEX") + (documents ? "D" : "") + "P";
      // A list without a name has no kind.
      if (nameless(rt) ? s.empty() : s.size() == 1 && kinds.find(s) != std::string::npos) return true;
      return frame::refuseField(rt, std::string("Valoare eronata !  Introduceti: L,C,E,X") + (documents ? ",D" : "") +
                                        " sau P");
    };
    // The kinds' label names the document kind only while document types are edited.
    const std::string kindsLabel = "Lista, Centralizator, Extras, eXcel/openoffice sau Programat:";
    // The column depends on the length of the label, which is drawn by the separate text entry
    // below; the 0 given at construction is replaced here.
    tipl.col = int(kindsLabel.size()) + 2;
    e.fields.push_back({"", row, 1, "", 1});
    e.fields.back().shown = [](Runtime& rt) {
      const Value mode = rt.getVarOr("TDOC_MODE");
      const bool documents = mode.isLogical() && mode.asBool();
      return str(std::string("Lista, Centralizator, Extras") + ", eXcel/openoffice" + (documents ? ", Document" : "") +
                 " sau Programat:");
    };
    e.fields.push_back(tipl);
    ++row;
    EntityField across{"NFLUT", row++, 30, "Numar extrase pe orizontala:", 1, "99"};
    // Matches the storing rule further down, which writes 0 here for a list kind other than E.
    across.when = [&e](Runtime& rt) { return text(rt, e, "TIPL") == "E"; };
    e.fields.push_back(across);
    EntityField density{"OPER2", row++, 41, "Densitate (8/6 Lpi, necompletat=6 Lpi):", 1, "X"};
    density.valid = [](Runtime& rt, const Value& v) {
      // The first character decides, and an empty value is tested before the comparisons. Blank is
      // valid and means the default of 6 lines per inch.
      const std::string d = xb::make::textOf(v).substr(0, 1);
      return d.empty() || d == " " || d == "6" || d == "8" || frame::refuseField(rt, "Tastati 6, 8 sau \" \" !");
    };
    e.fields.push_back(density);
    filters(row);
    // Each group takes three rows: its heading, the field and the page break. With the groups
    // starting on row 11 the last page break is on row 19.
    for (int g = 1; g <= 3; ++g) {
      const std::string n = std::to_string(g);
      e.fields.push_back({"", row++, 1, "Grupa" + n});
      EntityField gr{"GR" + n, row++, 33, "Criteriu grupare  (cimpul)    :", 1, "@!"};
      gr.valid = groupFieldValid;
      e.fields.push_back(gr);
      EntityField pageBreak{"FF" + n, row++, 33, "Salt pagina dupa grupa ? [D,N]:", 1, "!"};
      // The input holds a letter even though the table stores a logical; the conversion is done by
      // afterRead and stored below, so both must cover the same FF fields.
      pageBreak.valid = [](Runtime& rt, const Value& v) {
        const std::string s(xb::alltrim(xb::make::textOf(v)));
        return s == "D" || s == "N" || frame::refuseField(rt, "Valoare eronata !  Introduceti: D sau N");
      };
      e.fields.push_back(pageBreak);
    }
  } else if (ord == "7") {
    EntityField tipl{"TIPL", row++, 31, "Tip export ? [Articol, Cimp]:", 1, "!"};
    tipl.valid = [](Runtime& rt, const Value& v) {
      const std::string s(xb::alltrim(xb::make::textOf(v)));
      // Unlike the list kind, a definition without a name may already have its letter here; blank
      // is what needs the missing name.
      return s == "A" || s == "C" || (s.empty() && nameless(rt)) ||
             frame::refuseField(rt, "Valoare eronata !  Introduceti: \"A\" - articol, sau \"C\" - cimp");
    };
    e.fields.push_back(tipl);
    filters(row);
  }
  // Extracts across the page only for extracts; the page breaks are shown and typed as "D"/"N".
  if (ord == "5") {
    // Turns the stored logicals into the letters the inputs check. A value that is not a logical
    // shows as "N", so a new definition starts without page breaks.
    e.afterRead = [&e](Runtime& rt) {
      for (const char* f : {"FF1", "FF2", "FF3"}) {
        const Value v = frame::Buffer(rt, e).value(f);
        frame::Buffer(rt, e).put(f, str(v.isLogical() && v.asBool() ? "D" : "N"));
      }
    };
    // The way back from form to table: "D" becomes true and anything else false. A value already
    // logical passes unchanged, so applying the conversion twice does no harm. The count of
    // extracts is forced to 0 unless the list is of kind E, which drops a number typed before the
    // kind was changed.
    e.stored = [&e](Runtime& rt, const std::string& field, const Value& v) {
      if ((field == "FF1" || field == "FF2" || field == "FF3") && !v.isLogical())
        return Value::logical(xb::upper(xb::make::textOf(v)).rfind('D', 0) == 0);
      return field == "NFLUT" && text(rt, e, "TIPL") != "E" ? Value::integer(0) : v;
    };
  }
  // A copy takes the field flags of its source's number; a deletion clears those of its own.
  if (ord == "2" || ord == "3" || ord == "5") {
    // Runs after the new row is written, so a refused or abandoned form copies no flags. Copying
    // window 03 to 07 calls cmpsOper with "C", 3 and 7. An edit has another X_OPER and a plain
    // addition has an empty source, so neither copies.
    e.afterWrite = [&e, ord](Runtime& rt, dbf::Table&) {
      CopySource& from = rt.state<CopySource>();
      const std::string op = xb::make::textOf(rt.getVarOr("X_OPER"));
      if (op == "A" && !from.nr.empty())
        cmpsOper(rt, "C", ord, std::atoi(from.nr.c_str()), std::atoi(text(rt, e, "NR").c_str()));
      // Emptied after each write, whatever the operation, so the next one does not repeat the
      // copy.
      from.nr.clear();
    };
    // Done before the write, while the buffer still gives the number whose flags are to be
    // cleared.
    e.beforeWrite = [&e, ord](Runtime& rt, char op) {
      if (op == 'D') cmpsOper(rt, "G", ord, std::atoi(text(rt, e, "NR").c_str()), 0);
    };
  }
  (void)rt;
}

const frame::Entity& kindEntity(Runtime& rt, const std::string& ord);

// Chooses the form by the ORD of the row under the cursor, so that one browse serves all kinds.
// With tfl not open or at its end the operation form is used.
const frame::Entity& currentKind(Runtime& rt) {
  xdb::Area* a = frame::areaOf(rt, "tfl");
  const std::string ord = a && !a->table->eof() ? a->table->getString(size_t(a->table->fieldIndex("ORD"))) : "1";
  return kindEntity(rt, ord);
}

// TFL_ADD: a new definition of a kind, or a copy of the current one (its
// field flags copied to the new number).
bool tflAdd(Runtime& rt, const frame::Entity& e, bool copy) {
  CopySource& from = rt.state<CopySource>();
  // Cleared before and after: before, so a plain addition does not inherit a source; after,
  // because a cancelled form does not reach afterWrite and would leave its number behind.
  from.nr.clear();
  if (copy)
    if (xdb::Area* a = frame::areaOf(rt, "tfl"); a && !a->table->eof())
      from.nr = a->table->getString(size_t(a->table->fieldIndex("NR")));
  const bool r = frame::entityAdd(rt, e, copy);
  from.nr.clear();
  return r;
}

// The destination of a copy or move, asked; then the operation.
void tflOperCommand(Runtime& rt, const std::string& op) {
  xdb::Area* a = frame::areaOf(rt, "tfl");
  if (!a || a->table->eof()) return;
  dbf::Table& t = *a->table;
  // The source is copied into strings first, since the window and the operation may move or reopen
  // the table.
  const std::string ord = t.getString(size_t(t.fieldIndex("ORD"))), nr = t.getString(size_t(t.fieldIndex("NR")));
  const std::string tip = t.getString(size_t(t.fieldIndex("TIP")));
  const std::string name(xb::alltrim(t.getString(size_t(t.fieldIndex("DENUM")))));
  // One window: the warning, the source and, but for a clearing, the destination asked.
  using xb::make::num;
  auto text = [](int row, const std::string& t) { return frame::arrayOf({num(row), num(2), str(t), Value()}); };
  Value items = frame::arrayOf({text(1, "ATENTIE ! Operatie critica, in caz de incident restaurati !"),
                                text(3, "Sursa:     " + nr + "--> " + name)});
  // Keeps TF_DEST private to this call; the input's block reads and writes it by name, so it must
  // be declared before the window runs.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("TF_DEST", str("  "));
  // A clearing works on the source alone: no destination is added and TF_DEST stays at its two
  // blanks.
  if (op != "GOLIRE") {
    items.arrayPtr()->items.push_back(text(4, "Destinatie:"));
    con::GetPtr g = con::GetField::make(rt, 4, 14, frame::block(rt, "{|x| IIF(x == NIL, TF_DEST, TF_DEST := x)}"),
                                        "TF_DEST", "!!");
    g->cargo = con::newGetCargo();
    items.arrayPtr()->items.push_back(g->self());
  }
  frame::Window w = frame::newGetWindow(rt, str(""), num(7), num(8), num(16), num(72), str(op + " TIP " + tip),
                                        str("GET"), items, Value::newArray());
  // Copy and move are confirmed by accepting the window. The clearing has no input to accept, so
  // it shows the window and asks, with N as the prepared answer; anything but D leaves without
  // change.
  if (op != "GOLIRE") {
    if (!isTrue(frame::popupWindow(rt, w))) return;
  } else {
    frame::begWindow(rt, w);
    std::string answer = "N";
    const bool yes = frame::askQuestion(rt, "Goliti ? [D/N] : ", "DN", answer) && xb::upper(answer) == "D";
    frame::endWindow(rt, w);
    if (!yes) return;
  }
  const Value dest = rt.getVar("TF_DEST");
  const uint32_t rec = t.recno();
  tflOper(rt, op, ord, nr, xb::make::textOf(dest));
  // The area is looked up again because the operation may have closed or replaced it; the pointer
  // taken at the start is not reused.
  if (xdb::Area* b = frame::areaOf(rt, "tfl")) b->table->goTo(rec);
}

void describe(Runtime& rt, TflState& s) {
  // The kinds come first, as the browse below starts as a copy of one of them.
  for (size_t i = 0; i < std::size(kKinds); ++i) describeKind(rt, s.kinds[i], kKinds[i]);
  frame::Entity& e = s.browse;
  // The copy brings along callbacks that still refer to kinds[2], not to the browse. The forms are
  // therefore opened through currentKind, which hands out the kind itself.
  e = s.kinds[2];
  e.title = "TIP OPERATIE / ";
  e.caption = "Operatii, ferestre si liste";
  e.tables = {"cmps"};
  using frame::Match;
  // The first column carries the file filter; opTfl sets it before each opening, so its position 0
  // must be kept.
  e.columns = {{"Fisier", "FIS", "", "N", Match::Begins, 1},
               {"  Tip   ", "TIP"},
               {"Nr", "NR"},
               {"           Denumire           ", "DENUM", "", "", Match::Contains},
               {"TipF/L", "IIF(ORD == '5', TIPL, TIPF)"},
               {"GrUt-Da", "GRUT_DA"},
               {"GrUt-Nu", "GRUT_NU"},
               {"NrCmp ", "TFL_AFNCOL(ORD, NCOL)"},
               {"Latime", "TFL_AFLAT(ORD, LAT)"}};
  e.startColumn = 3;
  frame::EntityCommand view{"Vizualiz", [](Runtime& rt) { frame::entityView(rt, currentKind(rt)); }};
  frame::EntityCommand edit{"Modif.", [](Runtime& rt) { frame::entityEdit(rt, currentKind(rt)); }};
  frame::EntityCommand del{"Stergere", [](Runtime& rt) { frame::entityDelete(rt, currentKind(rt)); }};
  frame::EntityCommand ops{"Operatii"};
  // The names are turned to upper case on the way, which is the form tflOperCommand compares with
  // "GOLIRE" and passes on.
  for (const char* op : {"Copiere", "Mutare", "Golire"})
    ops.items.push_back({op, [op](Runtime& rt) { tflOperCommand(rt, xb::upper(op)); }});
  frame::EntityCommand add{"Adaugare"};
  // Adding needs no current row, so a file with no definitions can get its first one.
  add.onRecord = false;
  for (const Kind& k : kKinds)
    add.items.push_back({k.addText, [ord = std::string(k.ord)](Runtime& rt) { frame::entityAdd(rt, kindEntity(rt, ord), false); }, {}, false});
  // A dividing line between the kinds and the copy; choosing it just beeps.
  add.items.push_back({std::string(8, '\xC4'), [](Runtime& rt) { frame::beepKey(rt); }, {}, false});
  add.items.push_back({"Copiere", [](Runtime& rt) { tflAdd(rt, currentKind(rt), true); }});
  e.print = [](Runtime& rt) { tflPrint(rt); };
  e.commands = {view, edit, ops, add, del, frame::printCommand(e, "Listare sel."), frame::leaveCommand()};
}

// Describes everything on first use and gives the same object afterwards. The flag is set before
// describe runs, so a call back into this function while building would not start over.
TflState& tflState(Runtime& rt) {
  TflState& s = rt.state<TflState>();
  if (!s.done) {
    s.done = true;
    describe(rt, s);
  }
  return s;
}

const frame::Entity& kindEntity(Runtime& rt, const std::string& ord) {
  TflState& s = tflState(rt);
  for (size_t i = 0; i < std::size(kKinds); ++i)
    if (ord == kKinds[i].ord) return s.kinds[i];
  // An unknown ORD gets the operation form, so callers need not test for a missing kind.
  return s.kinds[2];
}

// OP_TFL: the designer of the selected file, or a view of its current definition.
bool opTfl(Runtime& rt, const std::string& mode) {
  const std::string code = selectedCode(rt);
  if (code.empty()) return true;
  TflState& s = tflState(rt);
  frame::Entity& e = s.browse;
  e.caption = "Operatii, ferestre si liste / " + slotTitle(rt, selectedSlot(rt));
  // Set on each call, since the description is shared by all files; without it the browse would
  // still show the rows of the previous one.
  e.columns[0].filter = code;
  if (frame::tableWritable(rt, "tfl")) tflRefr(rt);
  const bool r = frame::entityOpen(rt, e, [&](Runtime& rt) {
    if (mode == "V") {
      frame::entityView(rt, currentKind(rt));
      return;
    }
    // The layouts under "Fereastra": the browse opens again in the one chosen.
    for (;;) {
      // Works on a copy, so each layout starts again from the full nine columns and the added
      // command does not pile up in the shared description.
      frame::Entity b = e;
      if (s.layout == 2) {
        // Keeps the columns up to TipF/L and replaces the user groups, field count and width by
        // the three grouping fields, eight columns in all.
        b.columns.resize(5);
        for (int g = 1; g <= 3; ++g) {
          frame::EntityColumn c{"Grupa" + std::to_string(g), "GR" + std::to_string(g)};
          c.f1 = [](Runtime& rt) { hlpCmps(rt, Value(), Value(), Value(), Value::logical(false), selectedCode(rt)); };
          b.columns.push_back(c);
        }
      }
      int chosen = 0;
      // The command reports the choice through the pointer, so chosen must live until the browse
      // returns; it is declared anew, as 0, in each round.
      b.commands.insert(b.commands.begin(), frame::viewsCommand("Fereastra", {" Grupe utilizator, latime", " Grupe listare"},
                                                                s.layout, &chosen));
      frame::entityBrowse(rt, b);
      // Leaving without a choice, or with the layout already shown, ends the loop. Another layout
      // is remembered in the state, so the next opening starts with it.
      if (!chosen || chosen == s.layout) break;
      s.layout = chosen;
    }
  });
  // Runs after the table work is over, also after a mere view, so that the help definitions in
  // memory follow what was edited.
  readHlpDefinitions(rt, true);
  return r;
}

}  // namespace

void tflView(Runtime& rt) { frame::entityView(rt, currentKind(rt)); }

void registerTflScreens(Runtime& rt) {
  rt.registerFunction("TFL_VIEW", [](Runtime& rt, Args&) {
    tflView(rt);
    return Value();
  });
  rt.registerFunction("OP_TFL", [](Runtime& rt, Args& a) { return logical(opTfl(rt, a.str(0))); });
  // The designer's operations on the current definition of the open tfl.
  rt.registerFunction("TFL_ALL", [](Runtime& rt, Args&) { return logical(opTfl(rt, "")); });
  rt.registerFunction("TFL_EDIT", [](Runtime& rt, Args&) { return logical(frame::entityEdit(rt, currentKind(rt))); });
  rt.registerFunction("TFL_DELETE", [](Runtime& rt, Args&) { return logical(frame::entityDelete(rt, currentKind(rt))); });
  rt.registerFunction("TFL_ADD", [](Runtime& rt, Args& a) {
    // A second argument "C" copies the current definition and the first argument is then ignored.
    if (xb::upper(a.str(1)) == "C") return logical(tflAdd(rt, currentKind(rt), true));
    const std::string name(xb::alltrim(xb::upper(a.str(0))));
    // The kind may be given by its stored TIP or by its menu text, in any case: "fisier" finds the
    // file windows. An unknown name adds nothing and returns false.
    for (const Kind& k : kKinds)
      if (name == xb::trimmed(k.tip) || name == k.addText) return logical(tflAdd(rt, kindEntity(rt, k.ord), false));
    return logical(false);
  });
  rt.registerFunction("TFL_OPER", [](Runtime& rt, Args& a) {
    tflOperCommand(rt, xb::upper(a.str(0)));
    // True is returned even when the user declined or there was no current row, so it does not
    // tell whether anything was done.
    return logical(true);
  });
  // TFL_GETS(mode): the form of the current definition for the operation ("V", "E", "A", "D"); true when accepted.
  rt.registerFunction("TFL_GETS", [](Runtime& rt, Args& a) { return logical(entityGets(rt, currentKind(rt), a.str(0, "V"))); });
  rt.registerFunction("VF_TFL", frame::lookupRoutine([](Runtime& rt, const std::string& key, std::string* name,
                                                          int* version) {
    // Looks up through the browse description, not through a kind, so the search is not tied to
    // one ORD.
    return frame::entityLookup(rt, tflState(rt).browse, key, name, version);
  }));
}

}  // namespace userfiles
