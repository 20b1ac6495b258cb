// The designer of a user file's definitions (table tfl): the browse of its
// hooks, initialisations, operations, windows, lists and exports, the form
// of each kind with its checks, the copy, move and clearing of a number,
// the code check and the pick list of definitions.
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/help.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "shell/access.h"
#include "userfiles/cmpsfil.h"
#include "userfiles/lookups.h"
#include "userfiles/slots.h"
#include "userfiles/tfllst.h"
#include "userfiles/tflops.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using frame::EntityField;
using xb::Args;
using xb::make::str;

namespace {

struct Kind {
  const char* ord;
  const char* tip;  // TIP, padded to 8
  const char* title;
  const char* addText;
  int height;
};
constexpr Kind kKinds[] = {
    {" ", "INC./SF.", "TIP OPERATIE / ", "INC./SF.", 10}, {"0", "INITIAL ", "TIP OPERATIE / ", "INITIAL", 19},
    {"1", "OPERATIE", "TIP OPERATIE / ", "OPERATIE", 23},  {"2", "FISIER  ", "TIP FEREASTRA FISIER / ", "FISIER", 16},
    {"3", "ARTICOL ", "TIP FEREASTRA ARTICOL / ", "ARTICOL", 18}, {"5", "LISTA   ", "TIP LISTA / ", "LISTA", 22},
    {"7", "EXPORT  ", "TIP EXPORT / ", "EXPORT", 14}};

struct TflState {
  frame::Entity browse;
  frame::Entity kinds[std::size(kKinds)];
  int layout = 1;  // of the designer's browse: 1 groups and widths, 2 list groups
  bool done = false;
};

std::string text(Runtime& rt, const frame::Entity& e, const char* f) { return frame::bufferText(rt, e, f); }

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
  return [allowed, exclusive, wrong](Runtime& rt, const Value& v) {
    const std::string s(xb::alltrim(xb::make::textOf(v)));
    std::string seen;
    for (char c : s) {
      if (c == ' ') continue;
      const char u = char(std::toupper(static_cast<unsigned char>(c)));
      if (allowed.find(c) == std::string::npos || seen.find(u) != std::string::npos) return frame::refuseField(rt, wrong);
      seen += u;
    }
    for (const std::string& pair : exclusive)
      if (s.find(pair[0]) != std::string::npos && s.find(pair[1]) != std::string::npos)
        return frame::refuseField(rt, std::string("Operatiile \"") + pair[0] + "\" si \"" + pair[1] +
                                          "\" se exclud reciproc !");
    return true;
  };
}

// A kind's letter or blank; blank alone while the definition has no name.
bool nameless(Runtime& rt) {
  return xb::alltrim(xb::make::textOf(rt.getVarOr("TF_DENUM"))).empty();
}

// F1 of a letter input: the menu of its letters, the one chosen typed into it.
std::function<void(Runtime&)> lettersMenu(const std::string& title, std::vector<std::pair<std::string, std::string>> items) {
  return [title, items](Runtime& rt) {
    Value choices = Value::newArray();
    for (const auto& [text, letter] : items) choices.arrayPtr()->items.push_back(frame::arrayOf({str(text), str(letter)}));
    frame::pickFromList(rt, Value(), Value(), Value(), str(title), choices);
  };
}

EntityField formula(const char* field, int row, const char* label, int labelCol = 1, int col = 11) {
  EntityField f{field, row, col, label, labelCol, "@S60"};
  f.valid = compiles;
  return f;
}

void describeKind(Runtime& rt, frame::Entity& e, const Kind& k) {
  const std::string ord = k.ord;
  e.alias = "tfl";
  e.prefix = "TF";
  e.name = "Definitie";
  e.title = k.title;
  e.titleOf = [title = std::string(k.title)](Runtime& rt) { return title + slotTitle(rt, selectedSlot(rt)); };
  e.keyField = "NR";
  e.nameField = "DENUM";
  e.formHeight = k.height;
  e.formWidth = 0;
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.bufferKey = [&e](Runtime& rt) { return text(rt, e, "FIS") + frame::bufferValue(rt, e, "ORD").asString() + frame::bufferValue(rt, e, "NR").asString(); };
  e.init = [&e, ord, tip = std::string(k.tip)](Runtime& rt, bool) {
    frame::setBuffer(rt, e, "FIS", str(selectedCode(rt)));
    frame::setBuffer(rt, e, "ORD", str(ord));
    frame::setBuffer(rt, e, "TIP", str(tip));
  };
  EntityField tip{"TIP", 1, 11, "Tip/nr. :", 1, "", frame::kDisplayField};
  EntityField nr{"NR", 1, 22, "/", 20, "!!", frame::kKeyField};
  nr.valid = [ord](Runtime& rt, const Value& v) {
    const char* range = ord == " "   ? "01, 02"
                        : ord == "0" ? "01, ..., 03"
                        : ord == "2" || ord == "3" ? "01, ..., 20"
                        : ord == "7" ? "01, ..., 09 sau 0A, ..., 0J"
                                     : "01, ..., 99";
    return tflNumberValid(ord, xb::make::textOf(v)) ||
           frame::refuseField(rt, std::string("Valori admise: ") + range + " !");
  };
  e.fields = {tip, nr, {"DENUM", 2, 11, "Denumire:", 1, "@S30"}};
  int row = 3;
  if (ord == "1" || ord == "2" || ord == "3" || ord == "5") {
    e.fields.push_back({"GRUT_DA", row, 23, "Grupe utilizator: DA:", 1, "@!"});
    e.fields.push_back({"GRUT_NU", row, 35, "NU:", 31, "@!"});
    ++row;
  }
  auto condition = [&](int r) {
    e.fields.push_back({"", r, 1, "Filtru tip cimp"});
    EntityField filc{"FILC", r + 1, 20, " cimp   : ", 1, "@!"};
    e.fields.push_back(filc);
    e.fields.push_back(formula("FILV", r + 2, " valoare:"));
  };
  if (ord == " ") {
    e.fields.push_back(formula("OPER1", row + 1, "Actiune:"));
  } else if (ord == "0" || ord == "1") {
    condition(row + 1);
    row += 4;
    e.fields.push_back({"", row++, 1, "Formule"});
    e.fields.push_back(formula("OPER1", row++, "-fisier :"));
    for (const char* f : {"OPER2", "OPER3", "OPER4", "OPER5"}) e.fields.push_back(formula(f, row++, "-articol:"));
    e.fields.push_back(formula("OPER6", row++, "-fisier :"));
    if (ord == "1") {
      EntityField tipf{"TIPF", row++, 11, "Operatii:", 1, "XXXXX"};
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
    EntityField tipf{"TIPF", row++, 11, "Tip fer.:", 1, "X"};
    tipf.valid = letters("Hh", {}, "Operatie eronata!");
    tipf.f1 = lettersMenu("TIP FEREASTRA", {{"   - fereastra de fisier", " "},
                                            {"H  - fereastra de ajutor principala", "H"},
                                            {"h  - fereastra ajutor de ajutor secundara", "h"}});
    e.fields.push_back(tipf);
    e.fields.push_back(formula("OPER1", row++, "Cheie returnata:", 1, 18));
    e.fields.push_back({"NFLUT", row++, 18, "Col.inceput    :", 1, "99"});
    condition(row);
  } else if (ord == "3") {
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
    e.fields.push_back(formula("OPER1", row++, "Actiune:"));
    e.fields.push_back(formula("FILT", row++, "Cheie   :"));
    condition(row);
  } else if (ord == "5") {
    EntityField tipl{"TIPL", row++, 11, "Tip list:", 1, "!"};
    tipl.valid = [](Runtime& rt, const Value& v) {
      const std::string s(xb::alltrim(xb::make::textOf(v)));
      const Value mode = rt.getVarOr("TDOC_MODE");
      const bool documents = mode.isLogical() && mode.asBool();
      const std::string kinds = std::string("LCEX") + (documents ? "D" : "") + "P";
      if (s.empty() ? nameless(rt) : s.size() == 1 && kinds.find(s) != std::string::npos) return true;
      return frame::refuseField(rt, std::string("Valoare eronata !  Introduceti: L,C,E,X") + (documents ? ",D" : "") +
                                        " sau P");
    };
    e.fields.push_back(tipl);
    e.fields.push_back(formula("OPER1", row++, "Antet   :"));
    e.fields.push_back({"OPER2", row++, 11, "Densit. :", 1, "X"});
    e.fields.push_back(formula("FILT", row++, "Filtru  :"));
    for (int g = 1; g <= 3; ++g) {
      e.fields.push_back({"GR" + std::to_string(g), row, 11, "Grupa" + std::to_string(g) + " :", 1, "@!"});
      e.fields.push_back({"FF" + std::to_string(g), row++, 32, "Salt pg:", 23, "Y"});
    }
    e.fields.push_back({"NFLUT", row++, 11, "Extrase :", 1, "99"});
  } else if (ord == "7") {
    EntityField tipl{"TIPL", row++, 11, "Tip exp.:", 1, "!"};
    tipl.valid = [](Runtime& rt, const Value& v) {
      const std::string s(xb::alltrim(xb::make::textOf(v)));
      return s == "A" || s == "C" || (s.empty() && nameless(rt)) ||
             frame::refuseField(rt, "Valoare eronata !  Introduceti: \"A\" - articol, sau \"C\" - cimp");
    };
    e.fields.push_back(tipl);
    e.fields.push_back(formula("FILT", row++, "Filtru  :"));
    condition(row);
  }
  (void)rt;
}

const frame::Entity& kindEntity(Runtime& rt, const std::string& ord);

const frame::Entity& currentKind(Runtime& rt) {
  xdb::Area* a = xdb::workAreas(rt).area(frame::slotOf(rt, "tfl"));
  const std::string ord = a && !a->table->eof() ? a->table->getString(size_t(a->table->fieldIndex("ORD"))) : "1";
  return kindEntity(rt, ord);
}

// The destination of a copy or move, asked; then the operation.
void tflOperCommand(Runtime& rt, const std::string& op) {
  xdb::Area* a = xdb::workAreas(rt).area(frame::slotOf(rt, "tfl"));
  if (!a || a->table->eof()) return;
  dbf::Table& t = *a->table;
  const std::string ord = t.getString(size_t(t.fieldIndex("ORD"))), nr = t.getString(size_t(t.fieldIndex("NR")));
  const std::string tip = t.getString(size_t(t.fieldIndex("TIP")));
  const std::string name(xb::alltrim(t.getString(size_t(t.fieldIndex("DENUM")))));
  Value dest = str("  ");
  if (op != "GOLIRE") {
    if (!frame::getParam(rt, dest, str(op + " TIP " + tip), str("Sursa: " + nr + "--> " + name + "  Destinatie"),
                         Value(), Value(), str("!!"), Value(), Value()))
      return;
  } else if (!frame::getParam(rt, dest, str("GOLIRE TIP " + tip), str("Goliti ? [D/N]"), Value(), Value(), str("!"),
                              Value(), Value()) ||
             xb::upper(xb::make::textOf(dest)).find('D') == std::string::npos) {
    return;
  }
  const uint32_t rec = t.recno();
  tflOper(rt, op, ord, nr, xb::make::textOf(dest));
  if (xdb::Area* b = xdb::workAreas(rt).area(frame::slotOf(rt, "tfl"))) b->table->goTo(rec);
}

void describe(Runtime& rt, TflState& s) {
  for (size_t i = 0; i < std::size(kKinds); ++i) describeKind(rt, s.kinds[i], kKinds[i]);
  frame::Entity& e = s.browse;
  e = s.kinds[2];
  e.title = "TIP OPERATIE / ";
  e.caption = "Operatii, ferestre si liste";
  e.tables = {"cmps"};
  using frame::Match;
  e.columns = {{"Fisier", "FIS", "", "N", Match::Begins, 1},
               {"  Tip   ", "TIP"},
               {"Nr", "NR"},
               {"           Denumire           ", "DENUM", "", "", Match::Contains},
               {"TipF/L", "IIF(ORD == '5' .OR. ORD == '7', TIPL, TIPF)"},
               {"GrUt-Da", "GRUT_DA"},
               {"GrUt-Nu", "GRUT_NU"},
               {"NrCmp ", "TFL_AFNCOL(ORD, NCOL)"},
               {"Latime", "TFL_AFLAT(ORD, LAT)"}};
  e.startColumn = 3;
  frame::EntityCommand view{"Vizualiz", [](Runtime& rt) { frame::entityView(rt, currentKind(rt)); }};
  frame::EntityCommand edit{"Modif.", [](Runtime& rt) { frame::entityEdit(rt, currentKind(rt)); }};
  frame::EntityCommand del{"Stergere", [](Runtime& rt) { frame::entityDelete(rt, currentKind(rt)); }};
  frame::EntityCommand ops{"Operatii"};
  for (const char* op : {"Copiere", "Mutare", "Golire"})
    ops.items.push_back({op, [op](Runtime& rt) { tflOperCommand(rt, xb::upper(op)); }});
  frame::EntityCommand add{"Adaugare"};
  add.onRecord = false;
  for (const Kind& k : kKinds)
    add.items.push_back({k.addText, [ord = std::string(k.ord)](Runtime& rt) { frame::entityAdd(rt, kindEntity(rt, ord), false); }, {}, false});
  add.items.push_back({"Copiere", [](Runtime& rt) { frame::entityAdd(rt, currentKind(rt), true); }});
  e.print = [](Runtime& rt) { tflPrint(rt); };
  e.commands = {view, edit, ops, add, del, frame::printCommand(e, "Listare sel."), frame::leaveCommand()};
}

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
  return s.kinds[2];
}

// OP_TFL: the designer of the selected file, or a view of its current definition.
bool opTfl(Runtime& rt, const std::string& mode) {
  const std::string code = selectedCode(rt);
  if (code.empty()) return true;
  TflState& s = tflState(rt);
  frame::Entity& e = s.browse;
  e.caption = "Operatii, ferestre si liste / " + slotTitle(rt, selectedSlot(rt));
  e.columns[0].filter = code;
  if (frame::tableWritable(rt, "tfl")) tflRefr(rt);
  const bool r = frame::entityOpen(rt, e, [&](Runtime& rt) {
    if (mode == "V") {
      frame::entityView(rt, currentKind(rt));
      return;
    }
    // The layouts under "Fereastra": the browse opens again in the one chosen.
    for (;;) {
      frame::Entity b = e;
      if (s.layout == 2) {
        b.columns.resize(5);
        for (int g = 1; g <= 3; ++g) {
          frame::EntityColumn c{"Grupa" + std::to_string(g), "GR" + std::to_string(g)};
          c.f1 = [](Runtime& rt) { hlpCmps(rt, Value(), Value(), Value(), Value::logical(false), selectedCode(rt)); };
          b.columns.push_back(c);
        }
      }
      int chosen = 0;
      b.commands.insert(b.commands.begin(), frame::viewsCommand("Fereastra", {" Grupe utilizator, latime", " Grupe listare"},
                                                                s.layout, &chosen));
      frame::entityBrowse(rt, b);
      if (!chosen || chosen == s.layout) break;
      s.layout = chosen;
    }
  });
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
  rt.registerFunction("OP_TFL", [](Runtime& rt, Args& a) { return xb::make::logical(opTfl(rt, a.str(0))); });
  rt.registerFunction("VF_TFL", frame::lookupRoutine([](Runtime& rt, const std::string& key, std::string* name,
                                                          int* version) {
    return frame::entityLookup(rt, tflState(rt).browse, key, name, version);
  }));
}

}  // namespace userfiles
