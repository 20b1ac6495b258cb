/*
 * Supplies the parts that the small catalogues share: the access hook, the browse commands, the
 * check for codes still in use, and the script routines. A build function passes its Entity
 * through catalogueAccess and catalogueCommands. The command lambdas keep a reference to that
 * Entity, so it must stay at one address as long as they can run. The registered routines keep a
 * getter instead and ask it for the Entity at each call. OP_ goes through runCatalogue, while
 * _VIEW to _PRINT work on an area that the caller has opened.
 */
#include "goods/catalogue.h"

#include <algorithm>
#include <memory>

#include "frame/catalogue.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "shell/access.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace goods {

using xb::make::str;

void catalogueAccess(frame::Entity& e) {
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
}

void catalogueCommands(frame::Entity& e, const std::vector<std::string>& texts, bool copy) {
  // Texts are matched by position: view, edit, add, delete, listing, leave. A shorter vector takes
  // the defaults from there on, so three texts leave delete, listing and leave with theirs.
  auto text = [&](size_t i, const char* def) { return i < texts.size() ? texts[i] : std::string(def); };
  frame::EntityCommand add{text(2, "Adaugare")};
  // Adding needs no current row, so the command is not tied to one.
  add.onRecord = false;
  if (copy)
    add.items = {{"Creare", [&e](Runtime& rt) { frame::entityAdd(rt, e, false); }, {}, false},
                 {"Copiere", [&e](Runtime& rt) { frame::entityAdd(rt, e, true); }}};
  else
    add.action = [&e](Runtime& rt) { frame::entityAdd(rt, e, false); };
  frame::EntityCommand print = frame::printCommand(e, text(4, "Listare selectiva"));
  // The action reads e.print when it runs, not now, because the build functions assign e.print
  // after calling catalogueCommands. An entity without a listing does nothing here.
  print.action = [&e](Runtime& rt) {
    if (e.print && (!e.access || e.access(rt, str("P")))) e.print(rt);
  };
  frame::EntityCommand leave = frame::leaveCommand();
  leave.text = text(5, "Esc-revenire");
  e.commands = {frame::viewCommand(e, text(0, "Vizualizare")),
                frame::editCommand(e, text(1, "Modificare")),
                add,
                frame::deleteCommand(e, text(3, "Stergere")),
                print,
                leave};
}

frame::EntityReference usedIn(const frame::Entity& e, const std::string& alias, const std::string& progress,
                              const std::string& refusal, std::vector<std::string> fields) {
  frame::EntityReference r{alias, progress, refusal, 0};
  // The entity is held by reference and the field names by copy, since the check runs long after
  // this call has returned.
  r.matches = [&e, fields](Runtime& rt, dbf::Table& t) {
    const Value key = frame::Buffer(rt, e).value(e.keyField);
    // Both sides are compared without trailing blanks, so a code "12" stored six wide in one table
    // matches it stored ten wide in another. A key that is not a string becomes an empty code.
    const std::string code(xb::rtrim(key.isString() ? key.asString() : std::string()));
    for (const std::string& f : fields) {
      const int i = t.fieldIndex(f);
      // An empty code must match nothing, otherwise a record with a blank field would count as a
      // use and block the deletion.
      if (i >= 0 && !code.empty() && xb::rtrim(t.getString(size_t(i))) == code) return true;
    }
    return false;
  };
  return r;
}

bool runCatalogue(Runtime& rt, const frame::Entity& e, const std::string& mode, const std::string& arg) {
  return frame::entityRun(rt, e, mode, arg);
}

void registerCatalogue(Runtime& rt, const std::string& name, std::function<const frame::Entity&(Runtime&)> entity,
                       bool withOpen) {
  if (withOpen)
    rt.registerFunction("OP_" + name, [entity](Runtime& rt, xb::Args& a) {
      return Value::logical(runCatalogue(rt, entity(rt), a.str(0), a.str(1)));
    });
  // The operations on the current record of a table the caller opened.
  auto onOpen = [entity](std::function<void(Runtime&, const frame::Entity&, xb::Args&)> op) {
    // The wrapper tests the slot and the open area before op touches the table. The true it
    // returns says that the operation was called, not how it ended.
    return [entity, op](Runtime& rt, xb::Args& a) {
      const frame::Entity& e = entity(rt);
      if (frame::slotOf(rt, e.alias) <= 0 || !frame::areaOf(rt, e.alias))
        return Value::logical(false);
      op(rt, e, a);
      return Value::logical(true);
    };
  };
  rt.registerFunction(name + "_VIEW",
                      onOpen([](Runtime& rt, const frame::Entity& e, xb::Args&) { frame::entityView(rt, e); }));
  rt.registerFunction(name + "_EDIT",
                      onOpen([](Runtime& rt, const frame::Entity& e, xb::Args&) { frame::entityEdit(rt, e); }));
  rt.registerFunction(name + "_ADD", onOpen([](Runtime& rt, const frame::Entity& e, xb::Args& a) {
                        // The script's first argument "o" or "O" asks for a copy of the current
                        // record; other values start a new one.
                        frame::entityAdd(rt, e, xb::lower(a.str(0)) == "o");
                      }));
  rt.registerFunction(name + "_DELETE",
                      onOpen([](Runtime& rt, const frame::Entity& e, xb::Args&) { frame::entityDelete(rt, e); }));
  rt.registerFunction(name + "_PRINT", onOpen([](Runtime& rt, const frame::Entity& e, xb::Args&) {
                        if (e.print && (!e.access || e.access(rt, str("P")))) e.print(rt);
                      }));
}

void registerBrowse(Runtime& rt, const std::string& name, const frame::Entity& (*entity)(Runtime&)) {
  rt.registerFunction(name + "_ALL", [entity](Runtime& rt, xb::Args&) {
    frame::entityBrowse(rt, entity(rt));
    return Value::logical(true);
  });
}

}  // namespace goods
