/*
 * Builds the main menu bar from the menu tree and runs what the user picks. Each entry becomes a
 * code block that calls X_RUNOPT with the routine's name and argument text, so nothing is looked
 * up until the entry is chosen. The loop builds the bar once, shows it, reads the chosen position
 * back from its selection and evaluates the action stored there. Work areas are reset before every
 * showing.
 */
#include "shell/menuloop.h"

#include <string>

#include "console/keys.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/screen_glue.h"
#include "xbase/compiler.h"
#include "xbase/make_value.h"

namespace shell {

namespace {

using xb::make::num;
using xb::make::str;

// A text literal of the expression language holding s.
std::string literal(const std::string& s) {
  // Argument texts often hold double quotes, so apostrophes are the first choice: NIL, "I" becomes
  // 'NIL, "I"'. Double quotes serve when the text has an apostrophe.
  if (s.find('\'') == std::string::npos) return "'" + s + "'";
  return "\"" + s + "\"";
}

// The action of a menu entry: its routine through the menu's runner; a
// separator does nothing.
Value entryAction(Runtime& rt, const std::string& routine, const std::string& args) {
  if (routine.empty()) return frame::block(rt, "{|| NIL}");
  return xb::compileBlock(rt, "{|| X_RUNOPT(" + literal(routine) + ", " + literal(args) + ")}");
}

}  // namespace

frame::Window mainMenuBar(Runtime& rt, const std::vector<MenuCommand>& menu) {
  Value commands = Value::newArray();
  for (const MenuCommand& c : menu) {
    Value action;
    // The action is a block for a command that runs by itself and an array of items for one with a
    // pull-down; menuLoop tells the two apart by that type.
    if (c.items.empty()) {
      action = entryAction(rt, c.routine, c.args);
    } else {
      action = Value::newArray();
      for (const MenuItem& i : c.items)
        action.arrayPtr()->items.push_back(
            frame::newPullCommand(str(i.text), entryAction(rt, i.routine, i.args), Value(), Value()));
    }
    commands.arrayPtr()->items.push_back(frame::newBarCommand(str(c.text), action, Value(), Value()));
  }
  Value first = Value::newArray();
  // The bar opens on its second command, with no item chosen.
  first.arrayPtr()->items = {num(2), num(0)};
  frame::Window bar =
      frame::newMenuBar(rt, str("O-"), num(1), num(0), num(frame::console(rt).maxcol()),
                        str("Gestiunea si contabilitatea activitatii comerciale, financiare si a stocurilor"),
                        str("MENU"), commands, first);
  frame::setKey(bar.exitKeys(),
                frame::newKey(con::key::Enter, "Enter      - Acceptare comanda", frame::block(rt, "{|| .T.}")));
  frame::setKey(bar.exitKeys(),
                frame::newKey(con::key::Esc, "Esc        - Terminare program", frame::block(rt, "{|| X_ESC()}")));
  return bar;
}

void menuLoop(Runtime& rt) {
  frame::Window bar = mainMenuBar(rt, mainMenu(rt));
  for (;;) {
    resetBetweenOperations(rt);
    setMenuShown(rt, true);
    rt.setVar("ZCIF_CIF", str(""));
    rt.setVar("ZCIF_DATA", str(""));
    // The terminal may have changed size while an operation ran: the bar spans the screen as it is now.
    bar.set(frame::winItem::Right, num(frame::console(rt).maxcol()));
    Value r = frame::popupWindow(rt, bar);
    // Cleared before the action runs, since the flag may be true only while the bar waits.
    setMenuShown(rt, false);
    if (r.isLogical() && !r.asBool()) break;  // Esc confirmed
    if (!r.isLogical()) continue;             // Esc refused: the bar again
    // The position {command, item} names the action chosen.
    const auto& sel = bar.selection().arrayPtr()->items;
    const auto& cmds = bar.items().arrayPtr()->items;
    const int c = sel.empty() ? 0 : (int)sel[0].asInt();
    // Positions count from 1; a missing or outlying one shows the bar again.
    if (c < 1 || c > (int)cmds.size()) continue;
    Value action = cmds[size_t(c - 1)].arrayPtr()->items[frame::bc::Action - 1];
    if (action.isArray()) {
      const int i = sel.size() >= 2 ? (int)sel[1].asInt() : 0;
      const auto& sub = action.arrayPtr()->items;
      if (i < 1 || i > (int)sub.size()) continue;
      action = sub[size_t(i - 1)].arrayPtr()->items[frame::pc::Action - 1];
    }
    Value goOn = action.isBlock() ? rt.evalBlock(action) : Value();
    // Only an explicit .F. ends the program. A separator's NIL, or any other result, brings the
    // bar back.
    if (goOn.isLogical() && !goOn.asBool()) break;
  }
}

void registerMenuLoop(Runtime& rt) {
  rt.registerFunction("X_MENULOOP", [](Runtime& rt, xb::Args&) {
    menuLoop(rt);
    return Value();
  });
}

}  // namespace shell
