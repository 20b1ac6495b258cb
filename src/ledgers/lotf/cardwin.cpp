// The window both forms of the stock cards run: one entity per form,
// described on first use, its columns and menus built again after every
// command, the table offered for emptying on leaving.
#include "console/keys.h"
#include "frame/entity.h"
#include "frame/menus.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/tables.h"
#include "ledgers/lotf/lotfparts.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "shell/access.h"
#include "shell/company.h"
#include "shell/formkit.h"

namespace ledgers {

using frame::num;
using frame::str;

namespace {
// After a command the window is built again: its columns follow the current row.
struct CardWindowReopen {
  // Set by a command through endsBrowse and read by CardWindow::run, which clears it before each
  // pass.
  bool value = false;
};
bool& reopen(Runtime& rt) { return rt.state<CardWindowReopen>().value; }
struct CardWindows {
  CardWindow plain, keyed;
};
}  // namespace

// Form 'K' takes the keyed window and another letter the plain one. Both live in the runtime's
// state, so an entity described once is found again on later calls. The two steps are stored anew
// on each call, but entity() runs describe just the first time it is asked.
CardWindow& cardWindow(Runtime& rt, char form, CardWindow::Step describe, CardWindow::Step prepare) {
  CardWindows& all = rt.state<CardWindows>();
  CardWindow& w = form == 'K' ? all.keyed : all.plain;
  w.describe = describe;
  w.prepare = prepare;
  return w;
}

void describeCardRow(frame::Entity& e) {
  e.alias = "lotf";
  e.prefix = "LOTF";
  e.name = "Miscare";
  e.title = "MISCARE";
  e.caption = "Fise de magazie";
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
}

frame::Entity& CardWindow::entity(Runtime& rt) {
  if (!described) {
    // Marked before describe runs, so a describe step that asks for the entity again gets it
    // instead of calling itself without end.
    described = true;
    describe(rt, e);
  }
  return e;
}

void CardWindow::run(Runtime& rt) {
  frame::Entity& en = entity(rt);
  do {
    // Cleared before the browse: left true from the last command, it would keep the loop going
    // after the user leaves.
    reopen(rt) = false;
    prepare(rt, en);
    frame::entityBrowse(rt, en);
  } while (reopen(rt));
  emptyCardsOnLeaving(rt);
}

void CardWindow::view(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "lotf");
  if (!t || t->eof()) return;
  frame::entityView(rt, entity(rt));
}

frame::EntityCommand cardCommand(const std::string& text, std::function<void(Runtime&)> action, bool onRecord) {
  frame::EntityCommand c{text, std::move(action)};
  c.onRecord = onRecord;
  // The assignment is also the result: it marks the window for rebuilding and hands back true.
  c.endsBrowse = [](Runtime& rt) { return reopen(rt) = true; };
  return c;
}

// Gives the position of the chosen text counted from 1, or 0 when none was chosen: with three
// texts, Enter on the second gives 2 and Esc gives 0. The blocks of the two exit keys carry the
// difference, .T. against .F.
int pulldownChoice(Runtime& rt, int top, int left, const std::string& title, const std::vector<std::string>& texts) {
  Value cmds = Value::newArray();
  for (const std::string& t : texts) cmds.arrayPtr()->items.push_back(frame::newPullCommand(str(t), Value(), Value(), Value()));
  frame::Window w = frame::newPulldownMenu(rt, str(""), num(top), num(left), Value(), Value(), str(title), str("MENU"),
                                           cmds, frame::arrayOf({num(1)}));
  frame::setKey(w.exitKeys(), frame::newKey(con::key::Enter, "Enter      - Selectare optiune", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(), frame::newKey(con::key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  const Value r = frame::pulldownWindow(rt, w);
  const int i = w.current();
  return r.isLogical() && r.asBool() && i >= 1 && size_t(i) <= texts.size() ? i : 0;
}

con::GetPtr criteriaField(Runtime& rt, int row, int col, const char* var, const std::string& picture,
                          std::function<bool(Runtime&, const Value&)> valid, std::function<void(Runtime&)> f1) {
  con::GetPtr g = shell::formField(rt, row, col, var, picture, bool(f1));
  g->setCargoAt(con::cargoItem::Status, num(3));
  if (f1)
    g->setCargoAt(con::cargoItem::F1Action, frame::nativeBlock(rt, [f1](Runtime& rt) {
                    f1(rt);
                    return Value();
                  }));
  if (valid)
    g->postBlock = frame::nativeBlock(rt, [valid, v = std::string(var)](Runtime& rt) {
      // The block holds its own copy of the name and reads the variable when the check runs, not
      // when the field is built.
      return Value::logical(valid(rt, rt.getVarOr(v)));
    });
  return g;
}

frame::EntityCommand cardSeparator(size_t width) {
  frame::EntityCommand c{std::string(width, '\xc4'), [](Runtime& rt) { frame::beepKey(rt); }};
  c.onRecord = false;
  return c;
}

void runCondensed(Runtime& rt, output::NewPrintArgs a, const std::shared_ptr<Condensed>& c,
                  std::weak_ptr<Condensed> CardSteps::*which, int margin, ListingRun run) {
  a.pageLen = num(0);
  if (margin > 0) {
    a.leftOdd = num(margin);
    a.leftEven = num(margin);
  }
  // A caller with its own before block must land on the first kept card itself, as runInventory
  // does through landOnKept.
  if (a.before.isNil()) a.before = c->before(rt);
  a.perLine = c->perLine(rt);
  // The scope object has to be alive while the listing runs, so it is made ahead of run and ends
  // on return.
  StepsScope steps(rt, which, c);
  run(rt, a);
}

Value inventoryGroups(Runtime& rt) {
  const std::string sign1 = shell::semnatura(rt, "IV", output::xMaxWidth(rt), 1);
  const std::string sign2 = shell::semnatura(rt, "IV", output::xMaxWidth(rt), 2);
  // The constant key 1 makes the whole list one group. It stands first in the array, and the
  // caller appends the location and group levels after it. Column 7, counted from 1, is the value
  // column of the inventory.
  return frame::arrayOf({output::newGroup(Value(),
                                          frame::arrayOf({text(rt, [](Runtime&) { return std::string(" TOTAL:"); }),
                                                          text(rt, [sign1](Runtime&) { return sign1; }),
                                                          text(rt, [sign2](Runtime&) { return sign2; })}),
                                          frame::block(rt, "{|| 1}"), Value(), zeroTotals(10, {7}, 2))});
}

void runInventory(Runtime& rt, output::NewPrintArgs a, const std::shared_ptr<Condensed>& c, const std::string& seek,
                  std::function<std::string(Runtime&)> placeOf, int margin, ListingRun run) {
  a.before = frame::nativeBlock(rt, [c, seek](Runtime& rt) {
    dbf::Table* t = cardTable(rt, "lotf");
    if (!seek.empty() && t && t->indexCount() >= 1) {
      t->setOrder(1);
      // The .T. makes the seek soft: when the location has no card it stops at the next higher key
      // instead of the end of the table.
      rt.evalText("DBSEEK('" + seek + "', .T.)");
    }
    c->landOnKept(rt);
    return Value();
  });
  if (!seek.empty())
    a.whileAction = frame::nativeBlock(rt, [seek, placeOf](Runtime& rt) {
      // A prefix test, so a filter of 01 also keeps a location such as 0102.
      return Value::logical(!cardsEof(rt) && placeOf(rt).rfind(seek, 0) == 0);
    });
  dbf::Table* t = cardTable(rt, "lotf");
  // Order and record are noted before the listing, because the before block may switch to order 1
  // and the walk moves the record.
  const size_t order = t ? t->order() : 0;
  const uint32_t rec = t ? t->recno() : 0;
  runCondensed(rt, a, c, &CardSteps::inv, margin, run);
  if (t) {
    rt.evalText("DBCLEARFILTER()");
    t->setOrder(order);
    t->goTo(rec);
  }
}

}  // namespace ledgers
