/*
 * Shows the records of a user file in a pick window and gives the text of the chosen one back to
 * the field that asked. The columns come from an array of fields, from a script object holding a
 * column set, or from a help window definition of the file; hlpSal brings all three to one
 * ColumnSet and fills a PickList from it. While the window is open F10 offers the file's viewing
 * operations for the current record. Lookups and windows move the record pointer, so the wrappers
 * for a file that is itself being edited note its record first and go back to it.
 */
#include "userfiles/salhlp.h"

#include <optional>

#include "console/keys.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "shell/params.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "userfiles/formulas.h"
#include "userfiles/salrec.h"
#include "userfiles/sallib.h"
#include "userfiles/salscr.h"
#include "userfiles/slots.h"
#include "userfiles/salutil.h"
#include "userfiles/tfldefs.h"
#include "xbase/display.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// Turns blank text and anything that is not text into NIL, so later code needs only isString to
// know whether a title or key was given.
Value nonEmpty(const Value& v) {
  return v.isString() && !xb::alltrim(v.asString()).empty() ? str(xb::trimmed(v.asString())) : Value();
}

// The script object of a column set: its data by name, New/Init setting them.
class ColumnSetObject : public xb::ObjectData {
 public:
  ColumnSet set;
  const char* className() const override { return "HLP_SALC"; }
  // Answers the script's messages by name: New and Init rebuild the set, an assignment stores one
  // part, and a plain name reads it. An unknown name gives NIL when read.
  Value send(Runtime&, const std::string& name, xb::Values& args, bool assign) override {
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : Value(); };
    if (name == "NEW" || name == "INIT") {
      set = newColumnSet(arg(0), arg(1), arg(2), arg(3), arg(4));
      // Returns the object itself, so a script can go on working with the result of New.
      return Value::object(self.lock());
    }
    // The names are accepted with and without the leading underscore of an assignment message.
    if (assign && !args.empty()) {
      if (name == "_OTYPE" || name == "OTYPE") set.type = args[0].isString() ? args[0].asString() : "A";
      if (name == "_TITLE" || name == "TITLE") set.title = args[0];
      if (name == "_KEYE" || name == "KEYE") set.key = args[0];
      if (name == "_NCOL" || name == "NCOL") set.ncol = frame::intOf(args[0]);
      if (name == "_FLD_LIST" || name == "FLD_LIST") set.fields = args[0];
      return args[0];
    }
    if (name == "OTYPE") return str(set.type);
    if (name == "TITLE") return set.title;
    if (name == "KEYE") return set.key;
    if (name == "NCOL") return num(set.ncol);
    if (name == "FLD_LIST") return set.fields;
    return Value();
  }
  // Lets the object hand itself out as a shared one. A strong pointer here would keep the object
  // alive for ever. It must be set right after creation, as newObject does.
  std::weak_ptr<ColumnSetObject> self;
};

Value newObject(const ColumnSet& s) {
  auto o = std::make_shared<ColumnSetObject>();
  o->set = s;
  o->self = o;
  return Value::object(o);
}

// Null for anything that is not a column set object; hlpSal uses this to tell such an object from
// the number of a help window.
const ColumnSetObject* objectOf(const Value& v) {
  if (!v.isObject()) return nullptr;
  return dynamic_cast<const ColumnSetObject*>(v.objectPtr());
}

// A field as the caller gives it: a code, or a hash of CAMP, ATRIB, FILTRU, NINDEX, CHEIE, COLACT.
struct Spec {
  std::string code, kind, filter;
  Value order;
  bool key = false, active = false;
};

// A plain string gives only the code, and the other parts keep their defaults. From a hash,
// missing keys or values of the wrong type also fall back to the defaults.
Spec specOf(Runtime& rt, const Value& v) {
  Spec s;
  if (v.isString()) {
    s.code = xb::trimmed(v.asString());
    return s;
  }
  auto get = [&](const char* k) {
    Value* f = v.isHash() ? v.hashPtr()->find(str(k)) : nullptr;
    return f ? *f : Value();
  };
  const Value camp = get("CAMP");
  s.code = xb::trimmed(camp);
  const Value atrib = get("ATRIB"), filtru = get("FILTRU");
  s.kind = atrib.isString() ? atrib.asString() : "";
  s.filter = filtru.isString() ? filtru.asString() : "";
  s.order = get("NINDEX");
  // Only a logical true counts; a missing key gives NIL and so false.
  s.key = get("CHEIE").isLogical() && get("CHEIE").asBool();
  s.active = get("COLACT").isLogical() && get("COLACT").asBool();
  return s;
}


}  // namespace

// Brings loose script arguments to a valid set: a type other than "F" or "a" becomes "A", a column
// number that is not above 0 becomes 0, meaning none asked for, and fields that are no array
// become an empty one, for which hlpSal shows no window.
ColumnSet newColumnSet(const Value& type, const Value& fields, const Value& title, const Value& key,
                       const Value& ncol) {
  ColumnSet s;
  const std::string t = type.isString() ? type.asString() : "";
  s.type = t == "F" ? "F" : t == "a" ? "a" : "A";
  s.title = nonEmpty(title);
  s.key = nonEmpty(key);
  s.ncol = ncol.isNumber() && ncol.asInt() > 0 ? int(ncol.asInt()) : 0;
  s.fields = fields.isArray() ? fields : Value::newArray();
  return s;
}

// Looks the key up with vfSal but keeps the record when the searched file is the caller's own. For
// another file the table stays where the lookup left it.
bool vfSalKeep(Runtime& rt, const std::string& code, const Value& key, int caller) {
  SlotScope scope(rt);
  const int area = slotArea(rt, salFindex(rt, code));
  const bool same = caller > 0 && salFindex(rt, code) == caller;
  xdb::Area* a = same ? xdb::workAreas(rt).area(area) : nullptr;
  const uint32_t rec = a ? a->table->recno() : 0;
  int version = 0;
  const bool found = vfSal(rt, code, key, &version, nullptr);
  if (a) a->table->goTo(rec);
  return found;
}

bool hlpSalXX(Runtime& rt, const std::string& code, const Value& window) {
  // The file being edited keeps its record.
  const int caller = selectedSlot(rt);
  const int area = slotArea(rt, salFindex(rt, code));
  // Null unless the file shown is the one being edited; only then is there a record to go back to.
  xdb::Area* ar = caller == salFindex(rt, code) ? xdb::workAreas(rt).area(area) : nullptr;
  const uint32_t rec = ar ? ar->table->recno() : 0;
  const bool r = hlpSal(rt, code, Value(), Value(), Value(), Value(), window, false);
  if (ar) ar->table->goTo(rec);
  return r;
}

// Works out the window's place, the index order, the columns and the text to give back, then runs
// the pick list. False comes back without a window if the file is unknown, has no field list,
// cannot be opened or has no columns to show.
bool hlpSal(Runtime& rt, const std::string& code, const Value& top, const Value& left, const Value& bottom,
            const Value& enter, const Value& columns, bool noPositioning) {
  if (salFindex(rt, code) <= 0) return false;
  // The caller's value is read before anything moves.
  frame::Window caller = frame::activeWindow(rt);
  std::string callerValue;
  // The text already typed is taken as a starting point only when the window was called by F1 or
  // key 1004.
  if (!noPositioning && caller.valid() && (caller.lastKey() == key::F1 || caller.lastKey() == 1004))
    callerValue = xb::trimmed(frame::callerText(rt));
  SlotScope scope(rt);
  const bool soft = rt.settings.softseek;
  // With soft seek a value that is not found leaves the table on the next higher key, so a partly
  // typed value opens the window near its place. The destructor below puts the setting back on
  // each way out.
  rt.settings.softseek = true;
  struct Soft {
    Runtime& rt;
    bool soft;
    ~Soft() { rt.settings.softseek = soft; }
  } restoreSoft{rt, soft};
  const int area = scope.select(code);
  if (area <= 0) return false;
  const Value list = fieldList(rt);
  if (list.isNil()) return false;
  frame::OpenTables tables(rt);
  if (!xdb::workAreas(rt).area(area) && !tables.tryUse(xb::lower(code), "R")) return false;
  if (!callerValue.empty()) vfSal(rt, code, str(callerValue), nullptr, nullptr);
  con::Console& c = frame::console(rt);
  const int rows = c.maxrow() + 1, last = c.maxrow();
  frame::PickList p;
  p.alias = xb::lower(code);
  // The margins shrink with the screen. With 25 rows the window runs from 5 to 19, with 20 rows
  // from 2 to 17, with 16 rows from 1 to 14.
  p.top = top.isNumber() ? top : num(rows < 17 ? 1 : rows < 21 ? 2 : 5);
  p.bottom = bottom.isNumber() ? bottom : num(rows < 17 ? last - 1 : rows < 21 ? last - 2 : last - 5);
  p.left = left;
  p.title = rows < 21 ? " " : frame::slot(rt, area).userName;
  Value pairs = Value::newArray();
  if (!shell::xparamSct(rt, "S_PARAM", "ZKEL2", pairs)) frame::zEnd(rt, 1, "Citire din Parametri nereusita !");
  Value twoCol;
  // The parameter is a text of file codes that open in their second index order. With the default
  // text the code P_ gets order 2, and a code that does not occur in it gets 1.
  const std::string second = shell::xparamGv(pairs, "HLP_2COL", &twoCol) && twoCol.isString() ? twoCol.asString()
                                                                                             : "P_,N_,";
  p.order = second.find(code) != std::string::npos ? 2 : 1;
  // The column set.
  ColumnSet set;
  // A plain array is taken as a list of fields, an object brings its finished set, and anything
  // else is read as the number of a help window.
  if (columns.isArray()) {
    set = newColumnSet(str("A"), columns, Value(), Value(), Value());
  } else if (const ColumnSetObject* o = objectOf(columns)) {
    set = o->set;
  } else {
    const std::string wanted = xb::trimmed(columns);
    std::optional<TflDef> def;
    for (const TflDef& d : tflRows(rt, code, "2")) {
      if (!tflVisible(rt, d)) continue;
      const std::string kind(xb::alltrim(d.tipf));
      if ((!wanted.empty() && d.nr == frame::padded(wanted, 2)) ||
          // Without a number: the main help window; secondary ones ("h") are chosen by F2.
          (wanted.empty() && !kind.empty() && kind[0] == 'H')) {
        def = d;
        break;
      }
    }
    if (!def) return false;
    Value built = Value::newArray();
    std::string filc, filv;
    // Fills built with ready window columns, which is why the set gets type "F". Its title, key
    // expression and starting column come from the same definition.
    salBldColo(rt, std::atoi(def->nr.c_str()), built, false, filc, filv);
    set = newColumnSet(str("F"), built, str(def->name()), str(def->oper[0]), num(def->nflut));
  }
  std::string keyField, keyExpr;
  if (set.key.isString()) keyExpr = storedNames(rt, set.key.asString());
  int active = 0;
  if (set.type == "F") {
    const Value built = set.fields;
    if (frame::itemsOf(built).empty()) return false;
    // The columns are captured by value, so the callback still has them when the pick list calls
    // it.
    p.moreColumns = [built](Runtime&, const Value& cols) {
      for (const Value& col : frame::itemsOf(built)) cols.arrayPtr()->items.push_back(col);
    };
    // Without a key expression the text given back is that of the first column with order 1 that
    // is not marked N.
    if (keyExpr.empty())
      for (const Value& col : frame::itemsOf(built)) {
        const Value kind = frame::element(col, frame::fileWinCol::Kind);
        if ((kind.isString() && kind.asString().find('N') != std::string::npos) ||
            frame::intOf(frame::element(col, frame::fileWinCol::Order)) != 1)
          continue;
        const Value action = frame::element(col, frame::fileWinCol::ValueAction);
        p.text = [&rt, action](dbf::Table&) {
          const Value v = rt.evalBlock(action);
          return v.isString() ? std::string(xb::rtrim(v.asString())) : xb::displayText(v, rt.settings);
        };
        break;
      }
  } else {
    for (const Value& item : frame::itemsOf(set.fields)) {
      const Spec s = specOf(rt, item);
      // A code without a descriptor is passed over, and the window opens with the fields that
      // remain.
      const Value d = descriptorOf(rt, s.code);
      if (d.isNil()) continue;
      const std::string kind = descKind(d), stored = cmpsFld(descCode(d));
      const std::string heading = centred(descText(d, fieldDesc::FileTitle), descWidth(d));
      // Dates are turned into text, so the filter below can compare them by their first
      // characters.
      frame::PickColumn col{heading, kind == "D" ? "DTOC(" + stored + ")" : stored};
      col.kind = s.kind;
      col.filter = s.filter;
      col.order = s.order;
      // How a typed filter is compared: anywhere in the text for kinds T and F, by Z_FNUM for
      // numbers, and from the start for the rest. There "IO" fits "Ionescu", because the value is
      // put in capitals and cut to 2 characters.
      col.match = kind == "T" || kind == "F" ? "{|v, f| f $ UPPER(v)}"
                  : kind == "N"              ? "{|v, f| Z_FNUM(v, f)}"
                                             : "{|v, f| LEFT(UPPER(v), LEN(f)) == f}";
      if (Value help = columnHelp(rt, d); help.isBlock()) col.f1 = [help](Runtime& rt) { rt.evalBlock(help); };
      p.columns.push_back(col);
      // The first field marked as key gives the returned value, and the first marked active is
      // where the cursor starts, counted from 1 among the columns shown.
      if (s.key && keyField.empty()) keyField = stored;
      if (s.active && !active) active = int(p.columns.size());
    }
    if (p.columns.empty()) return false;
  }
  // The number asked for skips columns marked N, while the start position counts them. With an N
  // column in second place, number 2 gives position 3. This overrides a field marked active, and a
  // number that is too high gives the last column.
  if (set.ncol > 0) {
    int shown = 0, at = 0;
    if (set.type == "F") {
      for (const Value& col : frame::itemsOf(set.fields)) {
        ++at;
        const Value kind = frame::element(col, frame::fileWinCol::Kind);
        if (!(kind.isString() && kind.asString().find('N') != std::string::npos) && ++shown == set.ncol) break;
      }
    } else {
      for (const frame::PickColumn& col : p.columns) {
        ++at;
        if (col.kind.find('N') == std::string::npos && ++shown == set.ncol) break;
      }
    }
    active = at;
  }
  if (active > 0) p.startColumn = active;
  if (set.title.isString()) p.title += " / " + set.title.asString();
  // The key expression comes first, then the field marked as key, then the column text found
  // above. With none of them there is nothing to give back, and typeChoice is switched off.
  if (!keyExpr.empty()) {
    p.text = [&rt, keyExpr](dbf::Table&) {
      const Value v = rt.evalText(keyExpr);
      return v.isString() ? std::string(xb::rtrim(v.asString())) : xb::displayText(v, rt.settings);
    };
  } else if (!keyField.empty()) {
    p.codeField = keyField;
  } else if (!p.text) {
    p.typeChoice = false;
  }
  // An explicit .F. switches this off; any other value follows the confirm setting.
  p.enter = !(enter.isLogical() && !enter.asBool()) && rt.settings.confirm;
  // Does nothing on purpose: the table already stands where the lookup of the caller's value put
  // it.
  p.position = [](dbf::Table&) {};
  p.keys.push_back(frame::PickKey(key::F10, "F10        - Meniu de operatii", [](Runtime& rt) { salXF10(rt); },
                                  false, true));
  return frame::pickFrom(rt, p);
}

// Offers the named, visible operations marked V of the selected file and runs the chosen one on
// the current record. Nothing happens if no file is selected or its table is not open.
void salXF10(Runtime& rt) {
  const std::string code = selectedCode(rt);
  const int area = slotArea(rt, selectedSlot(rt));
  xdb::Area* a = xdb::workAreas(rt).area(area);
  if (code.empty() || !a) return;
  struct Entry {
    std::string text;
    int nr;
  };
  std::vector<Entry> entries;
  for (const TflDef& d : tflRows(rt, code, "3")) {
    if (!d.named() || !d.has('V') || !tflVisible(rt, d)) continue;
    if (d.conditional()) {
      // The condition reads fields of the current record, so the file's area has to be current
      // before it is evaluated.
      xdb::workAreas(rt).selectArea(area);
      // Puts the condition together as text: a FILC of X1 and a FILV of 5 give SX1 = 5. An
      // operation is offered only if this yields a logical true.
      const Value b = bldCb(rt, "S" + xb::trimmed(d.filc) + " = " + xb::trimmed(d.filv));
      const Value r = b.isBlock() ? rt.evalBlock(b) : Value();
      if (!(r.isLogical() && r.asBool())) continue;
    }
    entries.push_back({d.nr + " " + d.name(), std::atoi(d.nr.c_str())});
  }
  if (entries.empty()) {
    frame::beepKey(rt);
    return;
  }
  // Wide enough for its title too.
  const std::string title = "Operatii/" + xb::lower(xb::trimmed(frame::slot(rt, area).userName));
  size_t width = title.size();
  Value commands = Value::newArray();
  for (const Entry& e : entries) {
    width = std::max(width, e.text.size());
    // The number is copied into the block, which runs after this loop has ended.
    const int nr = e.nr;
    commands.arrayPtr()->items.push_back(frame::newPullCommand(str(e.text), frame::nativeBlock(rt, [nr, area](Runtime& rt) {
      // The area is looked up again by number when the block runs, and at the end of the table
      // there is no record to view.
      xdb::Area* ar = xdb::workAreas(rt).area(area);
      if (ar && !ar->table->eof()) salView(rt, nr);
      return Value::logical(true);
    }), Value(), Value()));
  }
  // The right edge is fixed at 72 and the left follows the longest text: width 30 gives 72 - 30 -
  // 3 = 39. A very wide text starts at 0.
  frame::Window w = frame::newPulldownMenu(rt, str(""), num(4), num(std::max(0, 72 - int(width) - 3)), Value(), num(72),
                                           str(title), str("*"), commands, Value());
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  const uint32_t rec = a->table->recno();
  frame::runChosenCommand(rt, w, frame::popupWindow(rt, w));
  // The operation may have moved the record or closed the table, so the area is fetched again
  // before going back.
  if (xdb::Area* ar = xdb::workAreas(rt).area(area)) ar->table->goTo(rec);
}

void registerPickList(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("HLP_SAL", [](Runtime& rt, Args& a) {
    return Value::logical(hlpSal(rt, a.str(0), a[1], a[2], a[3], a[4], a[5], a.logical(6)));
  });
  rt.registerFunction("HLP_SALC", [](Runtime&, Args& a) {
    // Without arguments the script gets an empty set, which it can fill by sending New or by
    // assigning the parts.
    if (a.count() == 0) return newObject(ColumnSet{});
    return newObject(newColumnSet(a[0], a[1], a[2], a[3], a[4]));
  });
  rt.registerFunction("SAL_X_F10", [](Runtime& rt, Args&) {
    salXF10(rt);
    return Value();
  });
  rt.registerFunction("HLP_SAL_XX",
                      [](Runtime& rt, Args& a) { return Value::logical(hlpSalXX(rt, xb::upper(a.str(0)), a[1])); });
}

}  // namespace userfiles
