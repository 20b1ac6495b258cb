// The formula window of a field and its form: the calculation formulas of
// the field in CMPS_COMP, one a value of its condition field (or "~" for
// every value), viewed, edited, added, copied and deleted.
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/screen_glue.h"
#include "console/console.h"
#include "frame/window.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/dict.h"
#include "shell/access.h"
#include "userfiles/cmpf.h"
#include "userfiles/cmpsfil.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "userfiles/formulas.h"
#include "userfiles/lookups.h"
#include "userfiles/salrec.h"
#include "userfiles/salutil.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using frame::EntityField;
using xb::Args;
using xb::make::logical;
using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// The field whose formulas are edited, and its condition field's descriptor.
std::string fieldCode(Runtime& rt) { return xb::trimmed(rt.getVarOr("CMPS_COMP")); }
Value conditionOf(Runtime& rt) {
  const Value d = descriptorOf(rt, fieldCode(rt));
  if (d.isNil()) return Value();
  const std::string cond(xb::alltrim(descText(d, fieldDesc::Condition)));
  return cond.empty() ? Value() : descriptorOf(rt, cond);
}

void describe(Runtime& rt, frame::Entity& e) {
  e.alias = "cmpf";
  e.prefix = "FM";
  e.name = "Formula";
  e.title = "FORMULA";
  e.caption = "Formule de calcul";
  e.keyField = "TIPF";
  e.nameField = "FCALC";
  // Rows 7 to 15, five columns in from either side of the screen.
  e.formTop = 7;
  e.formHeight = 9;
  e.formWidth = frame::consoleInstalled(rt) ? std::max(20, frame::console(rt).maxcol() - 9) : 0;
  // An accepted formula form is saved as it stands; only a delete asks.
  e.askSave = false;
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.bufferKey = [&e](Runtime& rt) {
    return frame::padded(frame::Buffer(rt, e).trimmed("COMP"), 6) + "  " +
           frame::Buffer(rt, e).value("TIPF").asString();
  };
  e.init = [&e](Runtime& rt, bool copy) {
    frame::Buffer(rt, e).put("COMP", str(frame::padded(fieldCode(rt), 6)));
    frame::Buffer(rt, e).put("FEXP", str("  "));
    if (!copy) {
      const Value c = conditionOf(rt);
      frame::Buffer(rt, e).put(
          "TIPF", str(c.isNil() ? std::string(30, '~') : std::string(size_t(std::max(1, descWidth(c))), ' ')));
      // The formula is typed into the whole width of the installation's table.
      dbf::Table& t = frame::entityTable(rt, e);
      const int f = t.fieldIndex("FCALC");
      frame::Buffer(rt, e).put("FCALC", str(std::string(f >= 0 ? t.field(size_t(f)).length : 254, ' ')));
    }
  };
  // The file's descriptors carry its formulas: a changed formula counts from the next calculation.
  e.beforeWrite = [](Runtime& rt, char) { forgetDescriptors(rt, selectedSlot(rt)); };
  // The key is checked under the save's lock; an export text must fit the table's formula.
  e.uniqueKey = false;
  e.saveCheck = [&e](Runtime& rt) -> std::string {
    dbf::Table& t = frame::entityTable(rt, e);
    const int f = t.fieldIndex("FCALC");
    if (f >= 0 && xb::rtrim(frame::Buffer(rt, e).value("FCALC").asString()).size() > t.field(size_t(f)).length)
      return "Eroare formule de export: depasire spatiu disponibil !";
    const std::string op = xb::make::textOf(rt.getVarOr("X_OPER"));
    if (op == "A" && frame::entityKeyTaken(rt, e, e.bufferKey(rt))) return "Formula existenta. ADAUGARE ABANDONATA !";
    return "";
  };
  EntityField cond{"", 1, 1, "Conditia:"};
  EntityField condName{"", 1, 21};
  condName.shown = [](Runtime& rt) {
    const Value c = conditionOf(rt);
    return str(c.isNil() ? "" : descCode(c) + " = ");
  };
  // Entered when adding, and only when the field has a condition field.
  EntityField value{"TIPF", 1, 30, "", 1, "", "4434"};
  value.pictureOf = [](Runtime& rt) {
    const Value c = conditionOf(rt);
    if (c.isNil()) return std::string(30, 'X');
    return std::string(size_t(std::max(1, descWidth(c))), descKind(c) == "C" ? '!' : 'X');
  };
  value.when = [](Runtime& rt) { return !conditionOf(rt).isNil(); };
  // A condition field of the dictionary takes only the codes of its rubric.
  value.valid = [&e](Runtime& rt, const Value& v) {
    const std::string s = xb::trimmed(v);
    if (s.find_first_not_of('~') == std::string::npos) return true;
    if (frame::entityKeyTaken(rt, e, e.bufferKey(rt))) return frame::refuseField(rt, "Formula EXISTENTA !");
    const Value c = conditionOf(rt);
    const std::string rubric = c.isNil() || descText(c, fieldDesc::RefKind) != "D"
                                   ? std::string()
                                   : xb::trimmed(descText(c, fieldDesc::RefName));
    return rubric.empty() || checkDictionary(rt, rubric, v) || frame::refuseField(rt, "Termen inexistent !");
  };
  value.f1 = [](Runtime& rt) {
    const Value c = conditionOf(rt);
    if (c.isNil() || descText(c, fieldDesc::RefKind) != "D") return;
    const std::string rubric(xb::alltrim(descText(c, fieldDesc::RefName)));
    frame::OpenTables tables(rt);
    if (!rubric.empty() && tables.tryUse("dict", "R"))
      // Cleared first: the term chosen replaces all of one refused.
      partners::helpDict(rt, frame::arrayOf({Value(), Value(), Value(), Value::logical(true), str(rubric), str(""),
                                             Value::logical(true)}));
  };
  EntityField formula{"FCALC", 3, 21, "Formula calcul:", 1, "@S50"};
  // The formula scrolls inside the window, not over its right side.
  formula.pictureOf = [&e](Runtime&) { return "@S" + std::to_string(std::max(10, e.formWidth - 2 - 21)); };
  formula.f1 = [](Runtime& rt) { hlpFormule(rt, Value(), Value(), "ctfap"); };
  formula.valid = [](Runtime& rt, const Value& v) {
    const std::string t(xb::alltrim(xb::make::textOf(v)));
    if (t.empty()) return true;
    try {
      rt.compile(translateFormula(rt, t));
      return true;
    } catch (const xb::XbError&) {
      return frame::refuseField(rt, "Formula eronata !");
    }
  };
  e.fields = {cond, condName, value, formula};
  using frame::Match;
  e.columns = {{"Cimp", "COMP+FEXP", "", "N", Match::Begins, 1},
               {"   Conditia    ", "TIPF", "@!"},
               {frame::padded("Formula calcul", 62), "FCALC"}};
  e.startColumn = 2;
  e.commands = {frame::viewCommand(e), frame::editCommand(e), frame::addCommand(e), frame::deleteCommand(e),
                frame::leaveCommand()};
  (void)rt;
}

const frame::Entity& cmpfEntity(Runtime& rt) { return frame::describedOnce<describe>(rt); }

// CMPF_WFILE: the formulas of the field in CMPS_COMP.
bool cmpfWFile(Runtime& rt) {
  frame::Entity& e = const_cast<frame::Entity&>(cmpfEntity(rt));
  e.columns[0].filter = frame::padded(fieldCode(rt), 6) + "  ";
  e.caption = "Formule de calcul / " + fieldCode(rt);
  return frame::entityOpen(rt, e, [&](Runtime& rt) { frame::entityBrowse(rt, e); });
}

}  // namespace

Value cmpfFormulaWindow(Runtime& rt, bool editable) {
  frame::Entity& e = const_cast<frame::Entity&>(cmpfEntity(rt));
  const std::string code = fieldCode(rt);
  // Nothing of a field being added: its code is not yet the field's.
  const bool adding = xb::make::textOf(rt.getVarOr("X_OPER")) == "A";
  e.columns[0].filter = adding ? std::string(8, '\x01') : frame::padded(code, 6) + "  ";
  con::Console& c = frame::console(rt);
  const int width = c.maxcol() + 1;
  std::vector<frame::EntityColumn> columns = e.columns;
  columns[2].heading = centred("Formula calcul", std::max(14, width - 18));
  Value cols = Value::newArray();
  for (const frame::EntityColumn& col : columns) cols.arrayPtr()->items.push_back(frame::entityColumn(rt, col));
  const int area = frame::slotOf(rt, "cmpf");
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  dbf::Table& t = frame::entityTable(rt, e);
  t.setOrder(t.indexCount() >= 1 ? 1 : 0);
  t.seek(frame::padded(code, 6) + "  ", true);
  areas.selectArea(caller);
  frame::Window w = frame::newFileWindow(rt, str(""), num(17), num(0), num(c.maxrow() - 1), num(c.maxcol()), str(""),
                                         str("FILE"), cols, frame::arrayOf({num(area), num(2), num(1), Value()}));
  Value no = frame::block(rt, "{|| .F.}");
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Revenire", no));
  frame::setKey(w.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire", no));
  frame::setKey(w.exitKeys(), frame::newKey(key::Tab, "Tab        - Salt la fereastra de sus", no));
  frame::setKey(w.exitKeys(), frame::newKey(key::ShiftTab, "Shift Tab  - Salt la fereastra de sus", no));
  // The formula operations, the window shown again on the current row after each.
  struct Op {
    int key;
    const char* help;
    const char* text;
    std::string mode;
    bool onRecord;
  };
  std::vector<Op> ops = {{key::alt_char('V'), "Alt V      - Vizualizare formula", "Vizualizare", "V", true}};
  if (editable) {
    ops.push_back({key::alt_char('M'), "Alt M      - Modificare formula", "Modificare", "E", true});
    ops.push_back({key::alt_char('A'), "Alt A      - Adaugare formula", "Adaugare", "A", false});
    ops.push_back({key::alt_char('C'), "Alt C      - Copiere formula", "Copiere", "C", true});
    ops.push_back({key::alt_char('S'), "Alt S      - Stergere formula", "Stergere", "D", true});
  }
  auto run = [](const std::string& mode, bool onRecord) {
    return [mode, onRecord](Runtime& rt) {
      frame::Window fw(rt.getVarOr("CMPF_WINDOW"));
      const frame::Entity& e = cmpfEntity(rt);
      auto& areas = xdb::workAreas(rt);
      const int caller = areas.currentArea();
      struct Back {
        xdb::WorkAreas& areas;
        int caller;
        ~Back() { areas.selectArea(caller); }
      } back{areas, caller};
      dbf::Table& t = frame::entityTable(rt, e);
      if (onRecord && (t.eof() || xb::alltrim(t.getString(size_t(t.fieldIndex("COMP")))) != fieldCode(rt))) {
        frame::beepKey(rt);
        return;
      }
      // The window is the operations' browse: a view steps through it, an add lands in it.
      Runtime::PrivateFrame privates(rt);
      if (fw.valid()) rt.declarePrivate("X_WFILE", fw.value());
      frame::entityRun(rt, e, mode == "C" ? "A" : mode, mode == "C" ? "o" : "");
      if (fw.valid()) frame::fwRefreshPos(rt, fw, frame::entityTable(rt, e).recno(), false);
    };
  };
  Value commands = Value::newArray();
  for (const Op& o : ops) {
    auto act = run(o.mode, o.onRecord);
    Value b = frame::nativeBlock(rt, [act](Runtime& rt) {
      act(rt);
      return Value();
    });
    frame::setKey(w.funcKeys(), frame::newKey(o.key, o.help, b));
    commands.arrayPtr()->items.push_back(frame::newPullCommand(str(o.text), b, Value(), Value()));
  }
  frame::setKey(w.funcKeys(), frame::newKey(key::F10, "F10        - Meniu de operatii",
                                            frame::nativeBlock(rt, [commands](Runtime& rt) {
                                              frame::Window p = frame::newPulldownMenu(
                                                  rt, str(""), Value(), Value(), Value(), Value(),
                                                  str("Formule"), str("*"), commands, Value());
                                              frame::runChosenCommand(rt, p, frame::popupWindow(rt, p));
                                              return Value();
                                            })));
  return w.value();
}

void registerCmpfScreens(Runtime& rt) {
  rt.registerFunction("OP_CMPF", [](Runtime& rt, Args& a) {
    const std::string mode = xb::upper(a.str(0));
    return logical(frame::entityRun(rt, cmpfEntity(rt), mode == "A" && a.has(1) && a.logical(1) ? "A" : mode,
                                    a.has(1) && a.logical(1) ? "o" : ""));
  });
  rt.registerFunction("CMPF_WFILE", [](Runtime& rt, Args&) { return logical(cmpfWFile(rt)); });
  // CMPF_GETS(mode): the formula form of the current formula (a new one for "A"); true when accepted.
  rt.registerFunction("CMPF_GETS", [](Runtime& rt, Args& a) { return logical(entityGets(rt, cmpfEntity(rt), a.str(0, "V"))); });
}

}  // namespace userfiles
