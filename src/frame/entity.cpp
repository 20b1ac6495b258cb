/*
 * Runs view, edit, add, delete and browse on a table described by an Entity: fields, columns,
 * commands and hooks come from the description, the order of steps from here. An operation
 * declares an EntityBuffer, fills it with entityRead or entityInit, lets the form or the entity's
 * own dialog change it and hands it to a save routine. The save routines lock, check what was read
 * against what is stored, and write between two operation-log marks. The current work area is
 * shared state: entityTable selects the entity's own and is called again after steps that may have
 * moved it. Blocks and commands keep the Entity by reference, so it must outlive them.
 */
#include "frame/entity.h"

#include <algorithm>
#include <map>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/filterlift.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/picklist.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace frame {

namespace key = con::key;

std::string formTitleWord(char op) {
  switch (op) {
    case 'V':
      return "VIZUALIZARE ";
    case 'E':
      return "MODIFICARE ";
    case 'A':
      return "ADAUGARE ";
    default:
      return "STERGERE ";
  }
}

namespace {

using xb::make::textOf;

// A table that is not open ends the program here, so callers use the reference without a test of
// their own.
xdb::Area& areaOf(Runtime& rt, const Entity& e) {
  xdb::Area* a = frame::areaOf(rt, e.alias);
  if (!a) zEnd(rt, 2, "Fisierul " + e.alias + " nu este deschis");
  return *a;
}

int versionField(dbf::Table& t) { return t.fieldIndex("NB_UPD"); }

// A table without NB_UPD, or one at end of file, counts as version 0; bufferVersion gives the same
// 0 for a variable that holds no number, so the two compare without a special case.
int storedVersion(dbf::Table& t) {
  int f = versionField(t);
  return f >= 0 && !t.eof() ? int(t.getNumber(size_t(f))) : 0;
}

int bufferVersion(Runtime& rt, const Entity& e) {
  Value v = rt.getVarOr(bufferVar(e, "NB_UPD"));
  return v.isNumber() ? int(v.asInt()) : 0;
}

// The place of an operation's digit in a field's four-character statuses; whatever is not V, E or
// A is taken as deletion.
int opIndex(char op) {
  switch (op) {
    case 'V':
      return 0;
    case 'E':
      return 1;
    case 'A':
      return 2;
    default:
      return 3;
  }
}

// Also selects the entity's work area, through entityTable. The upper bound refuses a record
// number past the last record, as an empty table can give.
bool hasRecord(Runtime& rt, const Entity& e) {
  dbf::Table& t = entityTable(rt, e);
  return !t.eof() && !t.bof() && t.recno() > 0 && t.recno() <= t.lastRec();
}

// The access hook gets the operation as a one-letter string; entityOpen asks the same hook with
// NIL, for the entity as a whole.
bool allowedOp(Runtime& rt, const Entity& e, char op) {
  if (e.access && !e.access(rt, str(std::string(1, op)))) return false;
  return !e.allowed || e.allowed(rt, op);
}

// The related records locked for the save under way.
struct RelatedLocks {
  // One entry for each relation that applied, in the order of e.related. relCheckAll pairs them
  // again by position, so a relation's applies and key must answer the same in both passes.
  std::vector<std::pair<std::string, uint32_t>> held;  // alias, record (0: none found)
};

// A blank key refers to nothing and a table that is not open cannot be looked at, so both leave
// the relation out instead of refusing the save.
bool relatedApplies(Runtime& rt, const EntityRelated& r, std::string* key) {
  if (r.applies && !r.applies(rt)) return false;
  *key = r.key ? r.key(rt) : std::string();
  return !xb::alltrim(*key).empty() && slotOf(rt, r.alias) > 0 && frame::areaOf(rt, r.alias);
}

// The list is emptied, so a second call releases nothing twice. e.relUnlock also runs when
// relLockAll stopped before reaching e.relLock, so the hook cannot assume that its lock was taken.
void relUnlockAll(Runtime& rt, const Entity& e) {
  for (auto& [alias, rec] : rt.state<RelatedLocks>().held)
    if (xdb::Area* a = frame::areaOf(rt, alias); a && rec) a->table->unlockRecord(rec);
  rt.state<RelatedLocks>().held.clear();
  if (e.relUnlock) e.relUnlock(rt);
}

// Takes the locks in the order of e.related; the first refusal, of a record or of the entity's
// hook, releases those already taken. A missing record is no refusal here: it is noted as 0 so
// that the user gets the message of a changed document and not a failed lock.
bool relLockAll(Runtime& rt, const Entity& e) {
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  RelatedLocks& held = rt.state<RelatedLocks>();
  held.held.clear();
  bool ok = true;
  for (const EntityRelated& r : e.related) {
    std::string key;
    if (!relatedApplies(rt, r, &key)) continue;
    xdb::Area& a = *frame::areaOf(rt, r.alias);
    dbf::Table& t = *a.table;
    // recLock is given no table and works on the current area, so the related one is selected
    // first; the caller's comes back after the loop, on the break as well.
    areas.selectArea(a.number);
    const size_t order = t.order();
    // The key is looked up in the first index; the table's own order is put back straight after
    // the seek, whether it found the record or not.
    if (t.indexCount() >= 1) t.setOrder(1);
    const bool found = t.seek(key, false) && !t.deleted();
    t.setOrder(order);
    if (!found) {
      held.held.push_back({r.alias, 0});  // gone: the check refuses
      continue;
    }
    if (!recLock(rt, Value())) {
      ok = false;
      break;
    }
    held.held.push_back({r.alias, t.recno()});
  }
  areas.selectArea(caller);
  if (ok && e.relLock && !e.relLock(rt)) ok = false;
  if (!ok) relUnlockAll(rt, e);
  return ok;
}

// Compares each locked record's version with the one kept in versionVar when it was read. The
// index moves only on relations that apply: if the first of two is left out, held[0] belongs to
// the second.
bool relCheckAll(Runtime& rt, const Entity& e) {
  size_t i = 0;
  for (const EntityRelated& r : e.related) {
    std::string key;
    if (!relatedApplies(rt, r, &key)) continue;
    auto& held = rt.state<RelatedLocks>().held;
    if (i >= held.size() || !held[i].second) return false;
    dbf::Table& t = *frame::areaOf(rt, r.alias)->table;
    // Going to the record again reads it as stored now, under its lock, and undoes any move made
    // since by the relLock hook.
    t.goTo(held[i].second);
    const Value v = rt.getVarOr(r.versionVar);
    if (t.deleted() || storedVersion(t) != (v.isNumber() ? int(v.asInt()) : 0)) return false;
    ++i;
  }
  return !e.relCheck || e.relCheck(rt);
}

}  // namespace

// X_WFILE may hold the browse of another table, for instance when this entity is opened from one
// of its fields. The area is compared so that a save does not move or redraw that window; callers
// test valid() on the empty one.
Window browseWindow(Runtime& rt, const Entity& e) {
  Window w(rt.getVarOr("X_WFILE"));
  if (!w.valid() || w.kind() != 'f') return {};
  const Value& area = element(w.selection(), fileWinSel::Area);
  return intOf(area) == slotOf(rt, e.alias) ? w : Window();
}

bool entityRelLock(Runtime& rt, const Entity& e) { return relLockAll(rt, e); }
bool entityRelCheck(Runtime& rt, const Entity& e) { return relCheckAll(rt, e); }
void entityRelUnlock(Runtime& rt, const Entity& e) { relUnlockAll(rt, e); }

namespace {

// keepTable: the table lock was held before the save (a screen holding the
// table while its form is open) and stays; the save's record locks go.
void unlockAllOf(Runtime& rt, const Entity& e, dbf::Table& t, bool keepTable = false) {
  if (keepTable) {
    // The list is taken whole before the loop, so unlocking cannot disturb the walk.
    const std::vector<uint32_t> records = t.lockedRecords();
    for (uint32_t r : records) t.unlockRecord(r);
  } else {
    t.unlockAll();
  }
  relUnlockAll(rt, e);
  t.commit();
}

// The answer proposed is D, yes; a question left without an answer counts as no.
bool askYes(Runtime& rt, const std::string& question) {
  std::string answer = "D";
  return askQuestion(rt, question, "DN", answer) && xb::upper(answer) == "D";
}

// The text looked up in the first index. The field's value is used as it stands, trailing blanks
// included, because keyTaken compares the whole of it; a key that is not a string gives an empty
// text.
std::string defaultKey(Runtime& rt, const Entity& e) {
  if (e.bufferKey) return e.bufferKey(rt);
  Value v = Buffer(rt, e).value(e.keyField);
  return v.isString() ? v.asString() : std::string();
}

// The key is held by a record other than the one given (the appended one).
bool keyTaken(Runtime& rt, const Entity& e, dbf::Table& t, const std::string& key, uint32_t except) {
  // Several records can carry the same key, so the walk goes on past deleted ones and past except.
  // With record 5 deleted, 9 the appended one and 12 live, all under the key, 12 makes it taken.
  // Order and position are put back, so the caller's record stays current.
  const size_t order = t.order();
  const uint32_t rec = t.recno();
  if (t.indexCount() >= 1) t.setOrder(1);
  bool taken = false;
  if (t.seek(key, false)) {
    for (; !t.eof(); t.skip(1)) {
      // Only the first key.size() characters count: "A1" would also match "A10", so a code must
      // come at its full width.
      if (t.currentKey().compare(0, key.size(), key) != 0) break;
      if (!t.deleted() && t.recno() != except) {
        taken = true;
        break;
      }
    }
  }
  t.setOrder(order);
  t.goTo(rec);
  return taken;
}

// Fills a field's record from the description.
con::GetPtr makeField(Runtime& rt, const Entity& e, const EntityField& f, char op) {
  const std::string var = f.var.empty() ? bufferVar(e, f.name) : f.var;
  // Called without a value the block reads the variable, with one it assigns it. The variable's
  // name is also the field's name, by which entityGet and the accept check find it again.
  con::GetPtr g = con::GetField::make(rt, f.row, f.col, block(rt, "{|x| IIF(x == NIL, " + var + ", " + var + " := x)}"),
                                      var, f.pictureOf ? f.pictureOf(rt) : f.picture);
  g->cargo = con::newGetCargo();
  g->setCargoAt(con::cargoItem::Info,
                f.info.empty() ? rt.getVarOr(f.f1 ? "Z_MESF1ESC" : "Z_MESESC", str("")) : str(f.info));
  // With statuses "0312" editing takes the second digit and gets 3, adding the third and gets 1. A
  // text of any other length gives 3 for every operation.
  const char s = f.statuses.size() == 4 ? f.statuses[size_t(opIndex(op))] : '3';
  g->setCargoAt(con::cargoItem::Status, num(s - '0'));
  if (f.f1) {
    auto fn = f.f1;
    g->setCargoAt(con::cargoItem::F1Action, nativeBlock(rt, [fn](Runtime& rt) {
                    fn(rt);
                    return Value();
                  }));
  }
  if (f.when) {
    auto fn = f.when;
    g->preBlock = nativeBlock(rt, [fn](Runtime& rt) { return Value::logical(fn(rt)); });
  }
  if (f.valid) {
    auto fn = f.valid;
    g->postBlock = nativeBlock(rt, [fn](Runtime& rt, xb::Args& a) { return Value::logical(fn(rt, a[0])); });
  }
  return g;
}

Value sayItem(Runtime& rt, int row, int col, const Value& value) {
  return arrayOf({num(row), num(col), value, Value()});
}

}  // namespace

std::string existsText(const Entity& e) { return (e.keyName.empty() ? e.name : e.keyName) + " " + e.existing + " !"; }

namespace {

// The default check of the code field: not empty, and new when adding.
std::function<bool(Runtime&, const Value&)> codeCheck(const Entity& e, char op) {
  // Passing 0 leaves no record out, since nothing has been appended while the form is open. The
  // code may still be added elsewhere before the save, so entitySaveAdd repeats the test under its
  // locks.
  return [&e, op](Runtime& rt, const Value& v) {
    std::string code = v.isString() ? v.asString() : std::string();
    if (xb::alltrim(code).empty()) return refuseField(rt, e.emptyKeyText);
    if (op == 'A' && e.uniqueKey) {
      dbf::Table& t = entityTable(rt, e);
      if (keyTaken(rt, e, t, code, 0)) return refuseField(rt, existsText(e));
    }
    return true;
  };
}

void showViewLine(Runtime& rt, bool fromBrowse) {
  if (fromBrowse)
    bottomLine(rt, "PgDn,PgUp - pagina urmatoare/precedenta, ESC - revenire", paletteItem::Normal);
  else
    bottomLine(rt, textOf(rt.getVarOr("Z_MESANYKEY", str(""))), paletteItem::Normal);
}

}  // namespace

namespace {
// Only the field is put in capitals: prefix "P" and field "nb_upd" give "P_NB_UPD". The prefix
// must be written as the variables are named.
std::string varName(const std::string& prefix, const std::string& field) { return prefix + "_" + xb::upper(field); }
}  // namespace

std::string bufferVar(const Entity& e, const std::string& field) { return varName(e.prefix, field); }

std::string Buffer::var(const std::string& field) const { return varName(prefix, field); }

// NIL and other types read as 0, so a sum over an unfilled buffer needs no test; date below does
// the same.
double Buffer::num(const std::string& field) const {
  const Value v = value(field);
  return v.isNumber() ? v.asNumber() : 0;
}

int64_t Buffer::date(const std::string& field) const {
  const Value v = value(field);
  return v.isDate() ? v.asDate() : 0;
}

// The variables are private to frame_, made before the first declaration, so they go with this
// object. An operation started inside another one on the same entity gets its own set and leaves
// the outer values alone. With the table closed, only X_OPER and the extra variables are declared.
EntityBuffer::EntityBuffer(Runtime& rt, const Entity& e, char op) : frame_(rt) {
  rt.declarePrivate("X_OPER", str(std::string(1, op)));
  if (xdb::Area* a = frame::areaOf(rt, e.alias)) {
    dbf::Table& t = *a->table;
    for (size_t f = 0; f < t.fieldCount(); ++f) rt.declarePrivate(bufferVar(e, t.field(f).name), Value());
  }
  for (auto& v : e.extraVars) rt.declarePrivate(v, Value());
  if (e.supplementary.row >= 0) rt.declarePrivate(e.prefix + "_CS", Value());
}

// Selecting the area matters as much as the reference: recLock, filLock, addRec and zLog are given
// no table and work on the current one. The selection holds only until something else selects,
// hence the repeated calls after hooks.
dbf::Table& entityTable(Runtime& rt, const Entity& e) {
  xdb::Area& a = areaOf(rt, e);
  xdb::workAreas(rt).selectArea(a.number);
  return *a.table;
}

// No lock is taken. The version is read before and after the fields: 4 and then 5 means a save
// came in between and the copy may be mixed, so it is read again. After 100 tries the last copy
// stands. At end of file the table's fields become NIL. afterRead comes last and sees the whole
// buffer.
void entityRead(Runtime& rt, const Entity& e) {
  dbf::Table& t = entityTable(rt, e);
  for (int tries = 0; tries < 100; ++tries) {
    t.goTo(t.recno());  // the record as stored now
    const int before = storedVersion(t);
    for (size_t f = 0; f < t.fieldCount(); ++f)
      rt.setVar(bufferVar(e, t.field(f).name), t.eof() ? Value() : xdb::fieldValue(t, f));
    t.goTo(t.recno());
    if (storedVersion(t) == before) break;
  }
  readSupplementary(rt, e);
  if (e.afterRead) e.afterRead(rt);
}

// Asked to copy with no record to copy from, it makes a blank record instead of failing.
void entityInit(Runtime& rt, const Entity& e, bool copy) {
  dbf::Table& t = entityTable(rt, e);
  if (copy && hasRecord(rt, e)) {
    entityRead(rt, e);
  } else {
    for (size_t f = 0; f < t.fieldCount(); ++f) {
      const dbf::FieldDesc& d = t.field(f);
      Value v;
      switch (d.type) {
        case dbf::FieldType::Character:
          // Blanks to the full length, so that the form's field is as wide as the stored one.
          v = str(std::string(d.length, ' '));
          break;
        case dbf::FieldType::Numeric:
          // The width given is that of the whole part: length 10 with 2 decimals leaves 10 - 3 = 7
          // places, one being the decimal point's; length 8 without decimals keeps all 8.
          v = Value::number(0, int(d.length) - (d.decimals ? d.decimals + 1 : 0), d.decimals);
          break;
        case dbf::FieldType::Date:
          v = Value::date(0);
          break;
        case dbf::FieldType::Logical:
          v = Value::logical(false);
          break;
        case dbf::FieldType::Memo:
          v = str("");
          break;
      }
      rt.setVar(bufferVar(e, d.name), v);
    }
  }
  // A copy has just taken over the source's version; the new record starts its own count from 0.
  Buffer(rt, e).put("NB_UPD", num(0));
  if (!copy || !hasRecord(rt, e)) readSupplementary(rt, e);
  // On a copy entityRead has already called afterRead, and it runs again after e.init, so that
  // hook must bear being run twice on one buffer.
  if (e.init) e.init(rt, copy);
  if (e.afterRead) e.afterRead(rt);
}

// Expects the right record current and locked. The version goes before the other fields because
// entityRead looks at it on both sides of its copy. A NIL value, from the buffer or from e.stored,
// leaves the stored field as it is.
void entityWrite(Runtime& rt, const Entity& e) {
  storeSupplementary(rt, e);
  dbf::Table& t = entityTable(rt, e);
  const int vf = versionField(t);
  if (vf >= 0) xdb::putFieldValue(rt, t, size_t(vf), Buffer(rt, e).value("NB_UPD"));
  for (size_t f = 0; f < t.fieldCount(); ++f) {
    if (int(f) == vf) continue;
    Value v = rt.getVarOr(bufferVar(e, t.field(f).name));
    if (e.stored) v = e.stored(rt, t.field(f).name, v);
    if (!v.isNil()) xdb::putFieldValue(rt, t, f, v);
  }
  if (e.afterWrite) e.afterWrite(rt, t);
}

// entity_supplementary.cpp
void keepFormPlace(Runtime& rt, const Entity& e, const EntityFormPlace& place);

namespace {
struct ResumeAt {
  std::string field;
};
}  // namespace

// For e.accept to call before it answers false. The name is cleared before and after each check,
// so a field named once does not steer a later refusal.
void resumeAt(Runtime& rt, const std::string& field) { rt.state<ResumeAt>().field = field; }

// Builds the window without showing it; the caller runs it with popupWindow or begWindow. Items
// follow the order of e.fields, a label before its field, and that order is the one the cursor
// goes through.
Window entityForm(Runtime& rt, const Entity& e, char op) {
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  std::map<std::string, Value> named;  // items that another field's change shows again
  std::vector<std::pair<con::GetPtr, const EntityField*>> withDependents;
  for (const EntityField& f : e.fields) {
    if (!f.label.empty()) it.push_back(sayItem(rt, f.row, f.labelCol, str(f.label)));
    const std::string id = xb::upper(f.id.empty() ? f.name : f.id);
    if (f.shown) {
      auto fn = f.shown;
      it.push_back(sayItem(rt, f.row, f.col, nativeBlock(rt, [fn](Runtime& rt) { return fn(rt); })));
      if (!id.empty()) named[id] = it.back();
      continue;
    }
    // With neither a name nor a variable the field was only its label.
    if (f.name.empty() && f.var.empty()) continue;
    con::GetPtr g = makeField(rt, e, f, op);
    if (!id.empty()) named[id] = g->self();
    if (!f.dependents.empty()) withDependents.push_back({g, &f});
    // A valid of the field's own replaces the code check altogether, so it must itself refuse an
    // empty or existing code.
    if (!f.valid && !e.keyField.empty() && xb::upper(f.name) == xb::upper(e.keyField)) {
      auto check = codeCheck(e, op);
      g->postBlock = nativeBlock(rt, [check](Runtime& rt, xb::Args& a) { return Value::logical(check(rt, a[0])); });
    }
    it.push_back(g->self());
  }
  // Resolved only after all fields are made, because a field may name one that comes later. An id
  // not on this form is passed over.
  for (auto& [g, f] : withDependents) {
    Value deps = Value::newArray();
    for (const std::string& d : f->dependents) {
      auto found = named.find(xb::upper(d));
      if (found == named.end()) continue;
      Value item = found->second;
      deps.arrayPtr()->items.push_back(nativeBlock(rt, [item](Runtime&) { return item; }));
    }
    g->setCargoAt(con::cargoItem::Dependents, deps);
  }
  con::Console& c = console(rt);
  // A width of 0 or less means the whole screen, and a larger one is cut to it: with maxcol() 79,
  // both 0 and 100 give 80.
  const int width = std::min(e.formWidth > 0 ? e.formWidth : c.maxcol() + 1, c.maxcol() + 1);
  // The window holds every row of the form under its title, whatever height
  // the screen asked for (a row below the frame is drawn over the screen behind).
  int lastRow = 0;
  for (const EntityField& f : e.fields) lastRow = std::max(lastRow, f.row);
  int yielded = 0;
  // With formHeight 10 and the last field on row 12 the height asked for is 17; it is held to
  // maxrow() before the supplementary part is placed, which answers the height really used.
  const int height =
      placeSupplementary(rt, e, op, items, std::min(std::max(e.formHeight, lastRow + 5), c.maxrow()), named, &yielded);
  const int top = e.formTop >= 0 ? e.formTop : wTop(rt, height), left = wLeft(rt, width);
  keepFormPlace(rt, e, {top, left, yielded});
  // A form named by nothing has no title at all, not the operation's word alone.
  const std::string name = e.titleOf ? e.titleOf(rt) : e.title;
  Window w = newGetWindow(rt, str(""), num(top), num(left), num(top + height - 1), num(left + width - 1),
                          str(name.empty() ? std::string() : formTitleWord(op) + name), str("GET"), items,
                          Value::newArray());
  if (e.accept && (op == 'E' || op == 'A')) {
    auto fn = e.accept;
    // The function is copied but e is kept by reference. The check's answer goes back unchanged;
    // only a refusal that named a field moves the cursor.
    w.set(winItem::KindExtra, nativeBlock(rt, [fn, &e](Runtime& rt, xb::Args& a) {
            std::string& at = rt.state<ResumeAt>().field;
            at.clear();
            const bool accepted = fn(rt);
            if (!accepted && !at.empty()) {
              // The refused form goes back to the field the check named.
              Window form(a[0]);
              const std::string var = xb::upper(bufferVar(e, at));
              // Counts fields only, not labels or shown values: in label, field, label, field the
              // second field is number 2, and that is what the window state receives.
              int n = 0;
              for (const Value& item : itemsOf(form.items()))
                if (con::GetPtr g = con::getOf(item)) {
                  ++n;
                  if (xb::upper(g->name) == var) form.set(winItem::KindState, arrayOf({num(n)}));
                }
            }
            at.clear();
            return Value::logical(accepted);
          }));
  }
  // Last, so that the hook finds the window complete and can change any part of it.
  if (e.formKeys) e.formKeys(rt, w, op);
  return w;
}

// Looks only in the active window, so it answers null when another window lies on top or the form
// does not have the field; callers must test it.
con::GetPtr entityGet(Runtime& rt, const Entity& e, const std::string& field) {
  const std::string var = bufferVar(e, field);
  for (const Value& item : itemsOf(activeWindow(rt).items()))
    if (con::GetPtr g = con::getOf(item); g && xb::upperEquals(g->name, var)) return g;
  return nullptr;
}

void redrawField(Runtime& rt, const Entity& e, const std::string& field) {
  if (con::GetPtr g = entityGet(rt, e, field)) {
    // The field being edited shows its own edit buffer, so a variable changed by code must be
    // brought into it first or the old text would be drawn.
    if (g->hasFocus()) g->updateBuffer();
    g->display();
  }
}

// No record is left out, so a record being edited finds its own key taken.
bool entityKeyTaken(Runtime& rt, const Entity& e, const std::string& key) {
  return keyTaken(rt, e, entityTable(rt, e), key, 0);
}

bool runEntityForm(Runtime& rt, const Entity& e, char op) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCOPEL", str("wget"));
  Window w = entityForm(rt, e, op);
  Value r = popupWindow(rt, w);
  return r.isLogical() && r.asBool();
}

namespace {
// The open routines running, innermost last.
struct EntityOpens {
  std::vector<OpenTables*> open;
};
}  // namespace

// Gives the current record to the innermost entityOpen, to be left on when its tables are closed.
// Without one running, or at end of file, it does nothing.
void entityKeepRecord(Runtime& rt, const Entity& e) {
  auto& opens = rt.state<EntityOpens>().open;
  if (opens.empty()) return;
  dbf::Table& t = entityTable(rt, e);
  if (!t.eof()) opens.back()->leaveOn(e.alias, t.recno());
}

// Answers true on every path, also when the tables could not be opened or access was refused, so
// the result does not tell whether body ran.
bool entityOpen(Runtime& rt, const Entity& e, const std::function<void(Runtime&)>& body) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCUTIL", str(e.alias));
  OpenTables tables(rt);
  auto& opens = rt.state<EntityOpens>().open;
  opens.push_back(&tables);
  // Declared after tables and so destroyed before it: the list does not keep a pointer to tables
  // that are gone, even when body throws.
  struct Pop {
    std::vector<OpenTables*>& v;
    ~Pop() { v.pop_back(); }
  } pop{opens};
  Value aliases = Value::newArray();
  aliases.arrayPtr()->items.push_back(str(e.alias));
  for (auto& a : e.tables)
    if (slotOf(rt, a) > 0) aliases.arrayPtr()->items.push_back(str(a));
  if (!tables.use(aliases, "S")) return true;
  entityTable(rt, e);
  if (e.access && !e.access(rt, Value())) return true;
  NativeScope scope(rt);
  body(rt);
  return true;
}

// An empty or unknown mode browses. For adding, the argument "o" in either case copies the current
// record, and only a successful add asks for its record to be kept.
bool entityRun(Runtime& rt, const Entity& e, const std::string& modeIn, const std::string& arg) {
  const std::string mode = xb::upper(modeIn);
  return entityOpen(rt, e, [&](Runtime& rt) {
    if (mode == "V") {
      entityView(rt, e);
    } else if (mode == "E") {
      entityEdit(rt, e);
    } else if (mode == "D") {
      entityDelete(rt, e);
    } else if (mode == "A") {
      if (entityAdd(rt, e, xb::lower(arg) == "o")) entityKeepRecord(rt, e);
    } else {
      entityBrowse(rt, e);
    }
  });
}

// This command and those below keep e by reference, so the entity must live as long as the browse
// that offers them.
EntityCommand viewCommand(const Entity& e, const std::string& text) {
  return {text, [&e](Runtime& rt) { entityView(rt, e); }};
}
EntityCommand editCommand(const Entity& e, const std::string& text) {
  return {text, [&e](Runtime& rt) { entityEdit(rt, e); }};
}
EntityCommand addCommand(const Entity& e) {
  EntityCommand c{"Adaugare"};
  c.items = {{"Creare", [&e](Runtime& rt) { entityAdd(rt, e, false); }, {}, false},
             {"Copiere", [&e](Runtime& rt) { entityAdd(rt, e, true); }}};
  c.onRecord = false;
  return c;
}
EntityCommand deleteCommand(const Entity& e, const std::string& text) {
  return {text, [&e](Runtime& rt) { entityDelete(rt, e); }};
}
EntityCommand printCommand(const Entity& e, const std::string& text) {
  EntityCommand c{text, [&e](Runtime& rt) {
                    if (e.print) e.print(rt);
                  }};
  // Printing does not depend on the current record, so it must work on an empty table too;
  // commandAction skips an onRecord action there.
  c.onRecord = false;
  return c;
}
EntityCommand leaveCommand() {
  EntityCommand c{"Esc-revenire"};
  c.onRecord = false;
  c.leave = true;
  return c;
}

namespace {

// Wraps a command so that the browse finds its work area again whatever the action selected. The
// block answers false to end the browse. ends is asked even when the action was skipped for want
// of a record.
Value commandAction(Runtime& rt, const Entity& e, const EntityCommand& c, bool inPulldown = false) {
  if (c.leave) return block(rt, "{|| .F.}");
  auto fn = c.action;
  auto ends = c.endsBrowse;
  const bool onRecord = c.onRecord;
  return nativeBlock(rt, [&e, fn, ends, onRecord, inPulldown](Runtime& rt) {
    const int area = xdb::workAreas(rt).currentArea();
    if (fn && (!onRecord || hasRecord(rt, e))) {
      // Each command's buffer and messages are its own.
      entityTable(rt, e);
      fn(rt);
    }
    xdb::workAreas(rt).selectArea(area);
    const bool leave = ends && ends(rt);
    // A pull-down stays open after its command unless the command closes it with its bar.
    if (leave && inPulldown) closeMenu(rt, Value::logical(false));
    return Value::logical(!leave);
  });
}

// v is the column's value and f the text searched. Begins and Contains put only v in capitals, so
// f must come in capitals: "Popescu" begins with "POP", not with "Pop". Flag takes f as a
// position: in "X Y" position 3 passes, 2 does not. The result is text because pickColumn hands it
// on uncompiled.
std::string matchText(Match m) {
  switch (m) {
    case Match::None:
      return "";
    case Match::Begins:
      return "{|v, f| LEFT(UPPER(v), LEN(f)) == f}";
    case Match::Contains:
      return "{|v, f| f $ UPPER(v)}";
    case Match::Number:
      return "{|v, f| Z_FNUM(v, f)}";
    case Match::Dot:
      return "{|v, f| Z_FDOT(v, f)}";
    case Match::Flag:
      return "{|v, f| VAL(f) >= 1 .AND. !EMPTY(SUBSTR(v, VAL(f), 1))}";
  }
  return "";
}

Value matchBlock(Runtime& rt, Match m) {
  const std::string t = matchText(m);
  return t.empty() ? Value() : block(rt, t);
}

}  // namespace

Value entityColumn(Runtime& rt, const EntityColumn& c) {
  // A column made elsewhere is copied: the window writes its filter into it.
  if (c.built.isArray()) {
    Value copy = Value::newArray();
    copy.arrayPtr()->items = c.built.arrayPtr()->items;
    return copy;
  }
  Value value;
  // A compute function takes precedence over the expression text in c.value.
  if (c.compute) {
    auto fn = c.compute;
    value = nativeBlock(rt, [fn](Runtime& rt) { return fn(rt); });
  } else {
    value = block(rt, "{|| " + c.value + "}");
  }
  Value f1;
  if (c.f1) {
    auto fn = c.f1;
    f1 = nativeBlock(rt, [fn](Runtime& rt) {
      fn(rt);
      return Value();
    });
  }
  // A negative order goes on as NIL, for a column without an index; 0 is passed as it is.
  return newFColumn(rt, str(c.heading), value, str(c.picture), str(c.kind), matchBlock(rt, c.match), str(c.filter),
                    c.order >= 0 ? num(c.order) : Value(), f1, Value());
}

Value entityColumns(Runtime& rt, const Entity& e) {
  Value cols = Value::newArray();
  for (const EntityColumn& c : e.columns) cols.arrayPtr()->items.push_back(entityColumn(rt, c));
  return cols;
}

bool entityBrowseViews(Runtime& rt, const Entity& base);

void entityBrowse(Runtime& rt, const Entity& e) {
  // A true answer means the browse has already been run there, and nothing is left to do here.
  if (entityBrowseViews(rt, e)) return;
  auto& areas = xdb::workAreas(rt);
  xdb::Area& a = areaOf(rt, e);
  con::Console& c = console(rt);
  Value commands = Value::newArray();
  int startPull = 1;
  for (const EntityCommand& cmd : e.commands) {
    // The size plus one is the place this command will take on the bar. Counting what is really
    // there matters because a built command that answers no array takes no place: with two items
    // in and startItem 3, this one gives startPull.
    if (!cmd.built && !cmd.items.empty() && int(commands.arrayPtr()->items.size()) + 1 == e.startItem)
      startPull = cmd.current;
    if (cmd.built) {
      if (Value b = cmd.built(rt); b.isArray()) commands.arrayPtr()->items.push_back(b);
      continue;
    }
    Value action;
    if (!cmd.items.empty()) {
      // An item with an empty text is a dividing line: choosing it beeps, and its .T. keeps the
      // menu open.
      action = Value::newArray();
      for (const EntityCommand& i : cmd.items)
        action.arrayPtr()->items.push_back(newPullCommand(
            str(i.text), i.text.empty() ? block(rt, "{|| Z_BEEPKEY(), .T.}") : commandAction(rt, e, i, true), Value(),
            Value()));
    } else {
      action = commandAction(rt, e, cmd);
    }
    // A pull-down comes back to the item it opened on: the view shown.
    commands.arrayPtr()->items.push_back(
        newBarCommand(str(cmd.text), action, cmd.items.empty() ? Value() : num(cmd.current), Value()));
  }
  Window bar = newMenuBar(rt, str("-"), num(1), num(0), num(c.maxcol()), str(e.caption), str("MENU"), commands,
                          arrayOf({num(e.startItem), num(startPull)}));
  setKey(bar.exitKeys(), newKey(key::Esc, "Esc        - Revenire", block(rt, "{|| .F.}")));
  const bool onRecord = e.startRow && !a.table->eof();
  // Taken before e.startRow is called below, since counting rows may move the table; fwStartAt
  // then gets the record the browse was meant to open on.
  const uint32_t start = onRecord ? a.table->recno() : 0;
  Value sel = arrayOf({num(a.number), num(e.startColumn), num(onRecord ? std::max(1, e.startRow(rt)) : 1), Value()});
  Window table = newFileWindow(rt, str(""), num(6), num(0), num(c.maxrow() - 1), num(c.maxcol()), str(""), str("FILE"),
                               entityColumns(rt, e), sel);
  if (onRecord) fwStartAt(table, start);
  addListKeys(rt, table.value(), e.browseKeys, a.number);
  // X_WFILE is how browseWindow finds this window from inside a command. Being private, a browse
  // opened from this one hides it only until it ends.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_WFILE", table.value());
  // Building the columns, keys and start row may have selected another area, and fileMenu is to
  // start in the browse's own.
  areas.selectArea(a.number);
  fileMenu(rt, table, bar);
}

// Goes back to the record shown and reads it again, so that the form shows what the action may
// have saved. It is redrawn only if still on the screen, as the action may have closed it.
void entityViewAction(Runtime& rt, const Entity& e, const Window& form, const std::function<void()>& action) {
  const uint32_t rec = entityTable(rt, e).recno();
  action();
  // The action may have moved the table or changed the record.
  dbf::Table& t = entityTable(rt, e);
  if (t.recno() != rec) t.goTo(rec);
  entityRead(rt, e);
  if (form.state() == kWinActive || form.state() == kWinInactive) redrawWindow(rt, form);
}

namespace {

// The form's function keys show the record again once their action is done.
void showAgainAfterKeys(Runtime& rt, const Entity& e, const Window& form) {
  // Each key's block is replaced by one that runs the old block inside entityViewAction, with the
  // same arguments and the same answer. This has to happen before the window is begun, so that the
  // first key pressed already meets the new blocks.
  for (Value& k : form.funcKeys().arrayPtr()->items) {
    const Value action = element(k, keyItem::Action);
    if (!action.isBlock()) continue;
    setElement(k, keyItem::Action, nativeBlock(rt, [&e, form, action](Runtime& rt, xb::Args& a) {
                 Value r;
                 entityViewAction(rt, e, form, [&] {
                   const auto raw = a.raw();
                   r = rt.evalBlock(action, xb::Values(raw.begin(), raw.end()));
                 });
                 return r;
               }));
  }
}

}  // namespace

// Over a browse, PgDn and PgUp move the browse itself and the loop reads and shows its new record;
// a fresh form is built each time. Without a browse the first key ends the view.
void entityView(Runtime& rt, const Entity& e) {
  EntityBuffer buffer(rt, e, 'V');
  if (!allowedOp(rt, e, 'V') || !hasRecord(rt, e)) return;
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCOPEL", str("wget"));
  Window browse = browseWindow(rt, e);
  const std::string bottom = saveBottom(rt);
  for (;;) {
    entityRead(rt, e);
    int k = 0;
    if (e.dialog) {
      showViewLine(rt, browse.valid());
      e.dialog(rt, 'V', &k);
    } else {
      Window w = entityForm(rt, e, 'V');
      showAgainAfterKeys(rt, e, w);
      begWindow(rt, w);
      showViewLine(rt, browse.valid());
      k = e.viewKey ? e.viewKey(rt, w, browse.valid()) : zInkey(rt, 0.0);
      endWindow(rt, w);
    }
    int step = 0;
    if (browse.valid() && k == key::PgDn) step = 1;
    if (browse.valid() && k == key::PgUp) step = -1;
    // A step of 0 rows means the browse is at its first or last record, so PgDn on the last one
    // ends the view like any other key.
    if (!step || fwStep(rt, browse, step) == 0) break;
    entityTable(rt, e);
  }
  restoreBottom(rt, bottom);
}

// Locks first, checks next and writes last, so each refusal only has locks to release and no field
// to put back. The user may have kept the form open for long without a lock; the version check
// here is what notices a save made meanwhile.
bool entitySaveEdit(Runtime& rt, const Entity& e) {
  dbf::Table& t = entityTable(rt, e);
  // Asked before recLock and filLock, which would hide whether the table lock was the caller's;
  // unlockAllOf leaves such a lock in place.
  const bool held = t.tableLocked();
  if (!recLock(rt, Value())) return false;
  if (e.lockWhole && e.lockWhole(rt, 'E') && !filLock(rt, Value())) {
    t.unlockAll();
    return false;
  }
  const uint32_t rec = t.recno();
  if (!relLockAll(rt, e)) {
    unlockAllOf(rt, e, entityTable(rt, e), held);
    return false;
  }
  const bool relatedSame = relCheckAll(rt, e);
  // The related checks may have moved this table, for instance when a relation points into the
  // same one. Going to the record again also reads the stored version under the lock.
  entityTable(rt, e).goTo(rec);
  // Read as version 7 and found as 8, the record was saved by someone else, and writing the buffer
  // would undo that save.
  if (t.deleted() || storedVersion(t) != bufferVersion(rt, e) || !relatedSame) {
    unlockAllOf(rt, e, t, held);
    showError(rt, kEditAbandoned);
    return false;
  }
  if (const std::string refused = e.saveCheck ? e.saveCheck(rt) : std::string(); !refused.empty()) {
    unlockAllOf(rt, e, entityTable(rt, e), held);
    // The locks are released before this, as zEnd ends the program.
    if (e.saveCheckEnds) zEnd(rt, 1, refused);
    showError(rt, refused);
    return false;
  }
  // Taken last, so that none of the refusals above has to release it.
  if (!logLock(rt)) {
    unlockAllOf(rt, e, t, held);
    showError(rt, kLogLocked);
    return false;
  }
  entityTable(rt, e);
  // Raised only when nothing can refuse any more, so a refused save leaves the version as it was
  // read. Afterwards the buffer matches the stored record, and a further save from the same buffer
  // passes the check.
  Buffer(rt, e).put("NB_UPD", num(nextNbUpd(bufferVersion(rt, e))));
  zLog(rt, "<", Value(), str(e.logText));
  if (e.beforeWrite) e.beforeWrite(rt, 'E');
  // beforeWrite may have moved the table or selected another area.
  entityTable(rt, e).goTo(rec);
  entityWrite(rt, e);
  zLog(rt, ">");
  logUnlock(rt);
  unlockAllOf(rt, e, entityTable(rt, e), held);
  return true;
}

bool entityEdit(Runtime& rt, const Entity& e) {
  EntityBuffer buffer(rt, e, 'E');
  if (!hasRecord(rt, e) || !allowedOp(rt, e, 'E')) return false;
  entityRead(rt, e);
  if (!(e.dialog ? e.dialog(rt, 'E', nullptr) : runEntityForm(rt, e, 'E'))) return false;
  if (e.askSave && !askYes(rt, "Salvati ? [D/N] : ")) return false;
  const bool saved = entitySaveEdit(rt, e);
  // Done after a refused save too, so that the browse shows the record as someone else left it.
  if (Window w = browseWindow(rt, e); w.valid()) fwRefreshPos(rt, w, entityTable(rt, e).recno(), false);
  return saved;
}

// For a screen that saves more than once while open. The first save of an addition turns the
// operation into an edit, in op and in X_OPER alike; otherwise the next save would append a second
// record. A refused one leaves both as they were.
bool entitySaveInOperation(Runtime& rt, const Entity& e, char& op) {
  if (op == 'E') return entitySaveEdit(rt, e);
  if (!entitySaveAdd(rt, e)) return false;
  op = 'E';
  rt.setVar("X_OPER", str("E"));
  return true;
}

// The record is appended before anything is checked, so a refusal has to delete it again. On
// success the table is left on the new record, which entityAdd and entityKeepRecord then read.
bool entitySaveAdd(Runtime& rt, const Entity& e) {
  dbf::Table& t = entityTable(rt, e);
  const bool held = t.tableLocked();
  if (!addRec(rt, Value())) return false;
  const uint32_t added = t.recno();
  const std::string key = defaultKey(rt, e);
  bool ok = !(e.lockWhole && e.lockWhole(rt, 'A')) || filLock(rt, Value());
  entityTable(rt, e).goTo(added);
  ok = ok && relLockAll(rt, e);
  // The appended record is left out of the search, or it could find itself. Asked again here
  // because the form's own check was made before any lock was held.
  ok = ok && !(e.uniqueKey && keyTaken(rt, e, entityTable(rt, e), key, added)) && relCheckAll(rt, e);
  // A refused lock, an existing code and a changed related record all give this one message; only
  // saveCheck and the log lock bring their own.
  std::string problem = ok ? "" : kAddAbandoned;
  bool ends = false;
  if (ok && e.saveCheck) {
    entityTable(rt, e).goTo(added);
    problem = e.saveCheck(rt);
    ok = problem.empty();
    ends = !ok && e.saveCheckEnds;
  }
  if (ok && !logLock(rt)) {
    ok = false;
    problem = kLogLocked;
  }
  dbf::Table& tt = entityTable(rt, e);
  tt.goTo(added);
  if (!ok) {
    // The lock on the new record is still held here, so it is marked deleted before anyone else
    // can take it.
    tt.deleteRecord();
    unlockAllOf(rt, e, tt, held);
    if (ends) zEnd(rt, 1, problem);
    showError(rt, problem);
    return false;
  }
  zLog(rt, "<", Value(), str(e.logText));
  if (e.beforeWrite) e.beforeWrite(rt, 'A');
  entityTable(rt, e).goTo(added);
  entityWrite(rt, e);
  zLog(rt, ">");
  logUnlock(rt);
  unlockAllOf(rt, e, entityTable(rt, e), held);
  entityTable(rt, e).goTo(added);
  return true;
}

bool entityAdd(Runtime& rt, const Entity& e, bool copy) {
  EntityBuffer buffer(rt, e, 'A');
  // No record is asked for, since adding must work in an empty table.
  if (!allowedOp(rt, e, 'A')) return false;
  xdb::Area& a = areaOf(rt, e);
  // A new record need not pass the browse's filter: it is put back afterwards.
  FilterLifted lifted(rt, a);
  entityInit(rt, e, copy);
  if (!(e.dialog ? e.dialog(rt, 'A', nullptr) : runEntityForm(rt, e, 'A'))) return false;
  if (e.askSave && !askYes(rt, "Salvati ? [D/N] : ")) return false;
  const bool saved = entitySaveAdd(rt, e);
  if (saved)
    if (Window w = browseWindow(rt, e); w.valid()) fwRefreshPos(rt, w, entityTable(rt, e).recno(), false);
  return saved;
}

// Expects the buffer filled by entityRead, for its version is compared, and the question already
// answered. The record is locked before the references are looked for, so it cannot change during
// a long search.
bool entitySaveDelete(Runtime& rt, const Entity& e, const std::function<void(Runtime&)>& alsoDelete) {
  dbf::Table& t = entityTable(rt, e);
  const uint32_t rec = t.recno();
  if (!recLock(rt, Value())) return false;
  if (e.lockWhole && e.lockWhole(rt, 'D') && !filLock(rt, Value())) {
    t.unlockAll();
    return false;
  }
  t.goTo(rec);
  auto& areas = xdb::workAreas(rt);
  OpenTables refs(rt);
  // Used by every way out after this point: the reference tables are closed first, then the
  // entity's own area is selected again and released.
  auto finish = [&] {
    refs.close();
    dbf::Table& tt = entityTable(rt, e);
    tt.unlockAll();
    tt.commit();
  };
  for (const EntityReference& r : e.references) {
    const Value slotVar = rt.getVarOr("fil_" + r.alias);
    // A reference whose table has no positive slot number is left out of the search.
    if (!slotVar.isNumber() || slotVar.asInt() <= 0) continue;
    ui(rt).showBottom("Se verifica daca exista in " + r.progressName);
    // A table that cannot be opened refuses the deletion, because its references would remain
    // unknown.
    if (!refs.tryUse(r.alias, "S", Value())) {
      finish();
      return false;
    }
    areas.selectArea(slotOf(rt, r.alias));
    const std::string key = r.key ? r.key(rt) : std::string();
    int order = r.order;
    if (order > 0 && !r.orderKey.empty()) {
      // An installation whose index differs is scanned rather than misread.
      dbf::Table& refTable = *frame::areaOf(rt, r.alias)->table;
      // With orderKey "cod" an index on COD+NR starts with it and is used; one on NR+COD does not,
      // and the order becomes 0. A missing index gives an empty text and so 0 as well.
      const std::string k = size_t(order) <= refTable.indexCount()
                                ? xb::upper(refTable.index(size_t(order)).info().keyExpr)
                                : std::string();
      if (k.rfind(xb::upper(r.orderKey), 0) != 0) order = 0;
    }
    // Without a matches of its own, a reference counts when the current index key begins with the
    // key sought.
    Value match = r.matches ? nativeBlock(rt,
                                          [m = r.matches, alias = r.alias](Runtime& rt) {
                                            auto* ar = frame::areaOf(rt, alias);
                                            return Value::logical(ar && m(rt, *ar->table));
                                          })
                            : nativeBlock(rt, [key, alias = r.alias](Runtime& rt) {
                                auto* ar = frame::areaOf(rt, alias);
                                return Value::logical(ar && ar->table->currentKey().compare(0, key.size(), key) == 0);
                              });
    const bool refers = vfCode(rt, str(key), match, order);
    ui(rt).restoreBottom();
    // The search may have selected another area or, when the entity refers to itself, moved this
    // very table.
    entityTable(rt, e).goTo(rec);
    if (refers) {
      finish();
      showError(rt, e.name + " " + xb::lower(e.existing) + " in " + r.refusalName + ". STERGERE ABANDONATA !");
      return false;
    }
  }
  entityTable(rt, e).goTo(rec);
  // The version in the buffer is that of the record the user agreed to delete; another one stored
  // now means it has changed since.
  if (t.deleted() || storedVersion(t) != bufferVersion(rt, e)) {
    finish();
    showError(rt, kDeleteAbandoned);
    return false;
  }
  if (!logLock(rt)) {
    finish();
    showError(rt, kLogLocked);
    return false;
  }
  entityTable(rt, e).goTo(rec);
  zLog(rt, "<", Value(), str(e.logText));
  if (e.beforeWrite) e.beforeWrite(rt, 'D');
  // What depends on the record goes first and inside the same log entry, while the record itself
  // still exists.
  if (alsoDelete) alsoDelete(rt);
  dbf::Table& tt = entityTable(rt, e);
  tt.goTo(rec);
  tt.deleteRecord();
  tt.commit();
  zLog(rt, ">");
  logUnlock(rt);
  finish();
  return true;
}

bool entityDelete(Runtime& rt, const Entity& e) {
  EntityBuffer buffer(rt, e, 'D');
  if (!hasRecord(rt, e) || !allowedOp(rt, e, 'D')) return false;
  entityRead(rt, e);
  bool yes = false;
  if (e.dialog) {
    yes = e.dialog(rt, 'D', nullptr);
  } else {
    Window w = entityForm(rt, e, 'D');
    begWindow(rt, w);
    yes = askYes(rt, "Stergeti ? [D/N] : ");
    endWindow(rt, w);
  }
  if (!yes) return false;
  const bool done = entitySaveDelete(rt, e);
  if (done)
    if (Window b = browseWindow(rt, e); b.valid()) {
      // The browse steps off the deleted record before it is drawn again, so the refresh starts
      // from the one that follows.
      fwSkip(rt, b, 1, false);
      fwRefreshPos(rt, b, entityTable(rt, e).recno(), false);
    }
  return done;
}

// Puts the caller's area and the table's order back but leaves the table on the record found, as
// entityLookup relies on. When nothing is found the name is blanks to the field's length and the
// version 0, so a form clears the old name at its full width.
bool entitySeek(Runtime& rt, const Entity& e, const std::string& key, std::string* name, int* version) {
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  dbf::Table& t = entityTable(rt, e);
  const size_t order = t.order();
  const int nameField = e.nameField.empty() ? -1 : t.fieldIndex(e.nameField);
  auto answer = [&](bool found) {
    if (name) {
      if (found && nameField >= 0)
        *name = t.getString(size_t(nameField));
      else
        *name = std::string(nameField >= 0 ? t.field(size_t(nameField)).length : 0, ' ');
    }
    if (version) *version = found ? storedVersion(t) : 0;
    t.setOrder(order);
    areas.selectArea(caller);
    return found;
  };
  // seekCode runs before answer does, so answer reads the name and version from the record found.
  return answer(seekCode(rt, t, key, slot(rt, slotOf(rt, e.alias)).userName));
}

bool seekCode(Runtime& rt, dbf::Table& t, const std::string& key, const std::string& tableName) {
  return seekCodeOn(rt, t, 1, key, tableName);
}

// Leaves onOrder selected except when the index is found damaged, so a caller who needs the old
// order must put it back as entitySeek does. A miss returns to the record it started from. With
// softseek on, the answer is true whether the key exists or not.
bool seekCodeOn(Runtime& rt, dbf::Table& t, int onOrder, const std::string& key, const std::string& tableName) {
  const size_t order = t.order();
  if (t.indexCount() >= size_t(onOrder)) t.setOrder(size_t(onOrder));
  // Already on the record, as in repeated lookups of one code, no seek is needed. Here the whole
  // key must be equal, while after a seek its beginning is enough.
  if (!t.eof() && !t.deleted() && t.currentKey() == key) return true;
  const uint32_t rec = t.recno();
  if (t.seek(key, rt.settings.softseek)) {
    // The index led to a deleted record or to another key, so it no longer agrees with the table
    // and the program ends.
    if (!rt.settings.softseek && (t.deleted() || t.currentKey().compare(0, key.size(), key) != 0)) {
      t.setOrder(order);
      zEnd(rt, 1, "Indecsii fisierului " + tableName + " distrusi !");
    }
    return true;
  }
  if (rt.settings.softseek) return true;
  t.goTo(rec);
  return false;
}

// Opens the table for this one lookup when it is not open already. If that fails the name comes
// back empty, not blanks to the field's length as after a plain miss.
bool entityLookup(Runtime& rt, const Entity& e, const std::string& key, std::string* name, int* version,
                  uint32_t* recno) {
  auto& areas = xdb::workAreas(rt);
  const int slot = slotOf(rt, e.alias);
  OpenTables tables(rt);
  if (slot <= 0 || (!areas.area(slot) && !tables.tryUse(e.alias, "S"))) {
    if (name) name->clear();
    if (version) *version = 0;
    if (recno) *recno = 0;
    return false;
  }
  const bool found = entitySeek(rt, e, key, name, version);
  if (recno) *recno = found ? areas.area(slot)->table->recno() : 0;
  return found;
}

// Makes a lookup callable by name: argument 0 is the key, 1 and 2 receive the name and version.
// Both are set on a miss too, so the caller does not keep old values.
xb::NativeFn lookupRoutine(LookUp find) {
  return [find = std::move(find)](Runtime& rt, xb::Args& a) {
    std::string name;
    int version = 0;
    const bool found = find(rt, a.str(0), &name, &version);
    a.set(1, str(name));
    a.set(2, num(version));
    return Value::logical(found);
  };
}

// The entity is asked for at each call and not when the routine is registered, as its description
// is obtained from the running Runtime.
xb::NativeFn entityLookupRoutine(const Entity& (*entity)(Runtime&)) {
  return lookupRoutine([entity](Runtime& rt, const std::string& key, std::string* name, int* version) {
    return entityLookup(rt, entity(rt), key, name, version);
  });
}

PickColumn pickColumn(const EntityColumn& c) {
  return {c.heading,
          c.value,
          c.picture,
          matchText(c.match),
          c.order >= 0 ? num(c.order) : Value(),
          c.filter,
          c.kind.empty() ? "C" : c.kind};
}

// The value the user is standing on: the field being edited if there is one, otherwise the
// browse's current cell. Anything but a string gives an empty text.
std::string callerText(Runtime& rt) {
  if (con::GetPtr g = con::readState(rt).active) {
    Value v = g->varGet();
    return v.isString() ? v.asString() : std::string();
  }
  Window w(rt.getVarOr("X_WFILE"));
  if (!w.valid() || w.kind() != 'f') return "";
  const int col = intOf(element(w.selection(), fileWinSel::Column));
  const Value& c = element(w.items(), size_t(std::max(col, 0)));
  const Value& action = element(c, fileWinCol::ValueAction);
  if (!action.isBlock()) return "";
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  // The column's block reads the current area, so the browse's own is selected while it runs.
  areas.selectArea(intOf(element(w.selection(), fileWinSel::Area)));
  Value v = rt.evalBlock(action);
  areas.selectArea(caller);
  return v.isString() ? v.asString() : std::string();
}

// enterMode has two uses: a logical true sets p.enter, provided that confirm is on, and a block
// supplies the text typed instead of the code, replacing what typed had set up.
PickList entityPickList(Runtime& rt, const Entity& e, const Value& top, const Value& left, const Value& bottom,
                        const Value& enterMode, const std::string& typed) {
  PickList p;
  p.alias = e.alias;
  p.codeField = e.keyField;
  // With typed ">" and the code "A1  " the text is ">A1".
  if (!typed.empty())
    p.text = [typed, field = e.keyField](dbf::Table& t) {
      const int f = t.fieldIndex(field);
      return typed + xb::trimmed(f >= 0 ? t.getString(size_t(f)) : std::string());
    };
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  for (const EntityColumn& c : e.columns) p.columns.push_back(pickColumn(c));
  // Enter follows the code when the caller asks for it and typing does not confirm by itself.
  p.enter = enterMode.isLogical() && enterMode.asBool() && rt.settings.confirm;
  // A block as the enter mode gives the text typed, evaluated on the chosen record.
  if (enterMode.isBlock())
    p.text = [&rt, enterMode](dbf::Table&) {
      Value v = rt.evalBlock(enterMode, {});
      return v.isString() ? v.asString() : std::string();
    };
  // Opened on the value of the field it was called from.
  const std::string from = callerText(rt);
  p.position = [from](dbf::Table& t) {
    // A soft seek, so a code that does not exist opens the list at the next one. Trailing blanks
    // are cut so that a half-filled field still lands among the codes it begins.
    if (t.indexCount() >= 1 && !xb::alltrim(from).empty()) t.seek(std::string(xb::rtrim(from)), true);
  };
  if (!e.pickWhat.empty()) {
    p.mode = "S";
    p.keys.push_back({key::alt_char('V'), "Alt V      - Vizualizare " + e.pickWhat,
                      [&e](Runtime& rt, const Value&) { entityView(rt, e); }});
    // Changing and adding are offered only while a field is being edited and the table can be
    // written; viewing is offered in any case.
    if (con::readState(rt).active && tableWritable(rt, e.alias)) {
      p.keys.push_back({key::alt_char('M'), "Alt M      - Modificare " + e.pickWhat,
                        [&e](Runtime& rt, const Value&) { entityEdit(rt, e); }});
      p.keys.push_back({key::alt_char('A'), "Alt A      - Adaugare " + e.pickWhat,
                        [&e](Runtime& rt, const Value&) { entityAdd(rt, e, false); }, true, false});
    }
  }
  return p;
}

bool entityPick(Runtime& rt, const Entity& e, const Value& top, const Value& left, const Value& bottom,
                const Value& enterMode, const std::string& typed) {
  return pickFrom(rt, entityPickList(rt, e, top, left, bottom, enterMode, typed));
}

}  // namespace frame
