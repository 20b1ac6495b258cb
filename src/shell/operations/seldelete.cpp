// Deleting every record a table window shows. Each deletion keeps the
// rules of a single one: the record is read again under its lock, deleted
// only as it is now (still selected, not changed away by another user),
// with its own operation-log entry; an entity's records go through the
// entity's own deletion, references and version included.
#include <functional>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "shell/access.h"
#include "shell/operations/operations.h"
#include "xdb/workareas.h"

namespace shell::ops {

using xb::make::str;

namespace {

constexpr const char* kQuestion = "Stergeti toate inregistrarile selectate ? [D/N] : ";

int areaOf(const frame::Window& w) { return frame::intOf(frame::element(w.selection(), frame::fileWinSel::Area)); }

frame::Window tableWindow(Runtime& rt) {
  frame::Window w = frame::activeWindow(rt);
  if (w.valid() && w.kind() == 'f') return w;
  frame::Window x(rt.getVarOr("X_WFILE"));
  return x.valid() && x.kind() == 'f' ? x : frame::Window();
}

bool showsRecord(Runtime& rt, const frame::Window& w) {
  xdb::Area* a = xdb::workAreas(rt).area(areaOf(w));
  return a && !a->table->eof() && !a->table->deleted() &&
         frame::intOf(frame::element(w.selection(), frame::fileWinSel::Row)) > 0;
}

bool askAll(Runtime& rt) {
  std::string answer = "N";
  return frame::askQuestion(rt, kQuestion, "DN", answer) && answer == "D";
}

// Esc typed while the deletion runs.
// Only an Esc is taken from the keyboard; other keys wait for their reader.
bool escaped(Runtime& rt) {
  con::Console& c = frame::console(rt);
  if (c.nextkey() != con::key::Esc) return false;
  c.inkey();
  return true;
}

// Puts the window on the record after the one just deleted (before it at
// the end) and draws it again; false when the window shows nothing more.
bool moveOn(Runtime& rt, const frame::Window& w) {
  if (frame::fwSkip(rt, w, 1, false) == 0) frame::fwSkip(rt, w, -1, false);
  xdb::Area* a = xdb::workAreas(rt).area(areaOf(w));
  if (a && !a->table->eof()) frame::fwRefreshPos(rt, w, a->table->recno(), false);
  return showsRecord(rt, w);
}

// The record still belongs to the selection as it is now.
bool stillSelected(Runtime& rt, const frame::Window& w, xdb::Area& a) {
  if (a.table->deleted()) return false;
  if (a.filterBlock.isBlock()) {
    const Value v = rt.evalBlock(a.filterBlock);
    if (!(v.isLogical() && v.asBool())) return false;
  }
  return frame::fwFilter(rt, w, true);
}

}  // namespace

bool selDelete(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("D"));
  frame::Window w = tableWindow(rt);
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = w.valid() ? areas.area(areaOf(w)) : nullptr;
  if (!a) {
    frame::beepKey(rt);
    return true;
  }
  const int caller = areas.currentArea();
  areas.selectArea(a->number);
  struct Back {
    xdb::WorkAreas& areas;
    int area;
    ~Back() { areas.selectArea(area); }
  } back{areas, caller};
  if (!accessTest(rt, str("D"), Value()) || !showsRecord(rt, w) || !askAll(rt)) return true;
  areas.selectArea(a->number);
  if (!frame::filLock(rt, Value())) return true;
  dbf::Table& t = *a->table;
  for (uint32_t guard = t.lastRec() + 1; guard > 0 && showsRecord(rt, w); --guard) {
    areas.selectArea(a->number);
    const uint32_t rec = t.recno();
    t.goTo(rec);  // as it is now, under the lock
    if (stillSelected(rt, w, *a)) {
      if (!frame::logLock(rt)) {
        frame::showError(rt, frame::kLogLocked);
        break;
      }
      areas.selectArea(a->number);
      t.goTo(rec);
      frame::zLog(rt, "<", Value(), str("Stergere toate"));
      areas.selectArea(a->number);
      t.goTo(rec);
      t.deleteRecord();
      t.commit();
      frame::zLog(rt, ">");
      frame::logUnlock(rt);
      areas.selectArea(a->number);
      t.goTo(rec);
    }
    if (!moveOn(rt, w) || escaped(rt)) break;
  }
  areas.selectArea(a->number);
  t.unlockAll();
  t.commit();
  return true;
}

bool entityDeleteAll(Runtime& rt, const frame::Entity& e) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("D"));
  frame::Window w(rt.getVarOr("X_WFILE"));
  if (!w.valid() || w.kind() != 'f' || areaOf(w) != frame::slotOf(rt, e.alias)) return false;
  frame::entityTable(rt, e);
  if ((e.access && !e.access(rt, str("D"))) || !showsRecord(rt, w) || !askAll(rt)) return false;
  bool any = false;
  for (uint32_t guard = frame::entityTable(rt, e).lastRec() + 1; guard > 0 && showsRecord(rt, w); --guard) {
    {
      frame::EntityBuffer buffer(rt, e, 'D');
      frame::entityTable(rt, e);
      if (e.allowed && !e.allowed(rt, 'D')) break;
      frame::entityRead(rt, e);
      if (!frame::entitySaveDelete(rt, e)) break;
      any = true;
    }
    if (!moveOn(rt, w) || escaped(rt)) break;
  }
  if (!frame::entityTable(rt, e).eof()) frame::fwRefreshPos(rt, w, frame::entityTable(rt, e).recno(), false);
  return any;
}

frame::PickKey operationsKey(const std::string& letters, OperationDispatch dispatch, const std::string& help) {
  std::function<void(Runtime&)> run = [dispatch, letters](Runtime& rt) {
    Runtime::PrivateFrame privates(rt);
    frame::NativeScope natives(rt);
    rt.declarePrivate("X_OPBLOCK", frame::nativeBlock(rt, [dispatch](Runtime& rt, xb::Args& a) {
                        dispatch(rt, a.str(0), a.str(1));
                        return Value::logical(true);
                      }));
    xF10(rt, letters, Value());
  };
  return frame::PickKey(con::key::F10, help, run, false, false);
}

frame::PickKey entityOperationsKey(const frame::Entity& e, const std::string& letters, const std::string& help) {
  return operationsKey(
      letters,
      [&e](Runtime& rt, const std::string& op, const std::string& sub) {
        frame::entityTable(rt, e);
        if (op == "V") frame::entityView(rt, e);
        if (op == "E") frame::entityEdit(rt, e);
        if (op == "A") frame::entityAdd(rt, e, sub == "o");
        if (op == "D") frame::entityDelete(rt, e);
        if (op == "d") entityDeleteAll(rt, e);
      },
      help);
}

void registerSelDelete(Runtime& rt) {
  rt.registerFunction("X_SELDELETE", [](Runtime& rt, xb::Args&) { return Value::logical(selDelete(rt)); });
}

}  // namespace shell::ops
