// Small utilities the entity forms share: every field checked again, the
// shown values and computed fields refreshed, the memo window of a field,
// the bottom-line question, the key reader of view forms with its mouse
// labels, and the field viewer of Ctrl F4.
#include <algorithm>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/form_items.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "scripts/gcmd.h"
#include "shell/operations/operations.h"
#include "xdb/workareas.h"
#include "frame/zones.h"

namespace shell::ops {

namespace key = con::key;
using xb::make::str;

namespace {

// Neither routine may run inside itself (a field's check that refreshes the form).
struct Reentry {
  bool revalid = false, refresh = false;
};
// The flag is raised on every construction, but only the guard that found it clear lowers it
// again. A nested call therefore returns early without ending the protection of the outer one.
struct Guard {
  bool& flag;
  bool entered;
  explicit Guard(bool& f) : flag(f), entered(!f) { flag = true; }
  ~Guard() {
    if (entered) flag = false;
  }
};

struct Zone {
  std::string code, label;
  // The defaults form an empty range, so a zone matches no column until showLabels has placed it.
  int from = 0, to = -1;  // columns on the bottom row
};

// An array supplies its own code and label pairs, with a non-text element read as empty. A logical
// true adds the two paging labels, and anything else, NIL included, gives just Fx and Esc.
std::vector<Zone> zonesOf(const Value& given) {
  std::vector<Zone> out;
  if (given.isArray()) {
    for (const Value& z : frame::itemsOf(given)) {
      const Value &c = frame::element(z, 1), &l = frame::element(z, 2);
      out.push_back({c.isString() ? c.asString() : "", l.isString() ? l.asString() : ""});
    }
  } else if (given.isLogical() && given.asBool()) {
    out = {{"f", "Fx"}, {"u", "<"}, {"d", ">"}, {"x", "Esc"}};
  } else {
    out = {{"f", "Fx"}, {"x", "Esc"}};
  }
  return out;
}

// The labels on the bottom row, from its left, each zone's columns noted.
void showLabels(Runtime& rt, std::vector<Zone>& zones) {
  std::string line;
  for (Zone& z : zones) {
    line += " ";
    // With the default labels the row reads " [Fx] [Esc]": Fx takes columns 1 to 4 and Esc columns
    // 6 to 10. The brackets belong to the zone, the blank before it does not.
    z.from = int(line.size());
    line += "[" + z.label + "]";
    z.to = int(line.size()) - 1;
  }
  con::Console& c = frame::console(rt);
  c.say(c.maxrow(), 0, frame::padded(line, c.maxcol() + 1),
        c.attr_of(frame::paletteColour(rt, frame::paletteItem::Help)));
}

}  // namespace

// The verdicts are left in the status of each field; the result is true in all cases, also for a
// nested call that checked nothing. Fields still new, skipped or without a check block keep their
// status.
bool xRevalid(Runtime& rt, const Value& gets) {
  Guard g(rt.state<Reentry>().revalid);
  if (!g.entered) return true;
  con::ReadState& st = con::readState(rt);
  const con::GetPtr keep = st.active;
  for (const Value& v : frame::itemsOf(gets)) {
    con::GetPtr f = con::getOf(v);
    if (!f || f->status() == con::kGetNew || !f->postBlock.isBlock() || f->status() == con::kGetSkipped) continue;
    // The check block may ask which field is active, so each field is made active for its own
    // check and the former one is put back after the loop.
    st.active = f;
    const Value r = rt.evalBlock(f->postBlock, {f->varGet(), Value::logical(false), f->self()});
    // Only an explicit logical false refuses the field; a block that returns NIL or another type
    // lets it pass.
    const bool ok = !(r.isLogical() && !r.asBool());
    frame::setGetStatus(rt, f, ok ? con::kGetValid : con::kGetInvalid, false, true);
  }
  st.active = keep;
  return true;
}

// Items are taken in list order. A field with an initial-value block gets the block's result
// before it is drawn, other fields are only drawn, and a say is painted only while a window is
// active.
bool xRefresh(Runtime& rt, const Value& items) {
  Guard g(rt.state<Reentry>().refresh);
  if (!g.entered) return true;
  const frame::Window w = frame::activeWindow(rt);
  for (const Value& v : frame::itemsOf(items)) {
    if (con::GetPtr f = con::getOf(v)) {
      const Value init = f->cargoAt(con::cargoItem::Initial);
      if (init.isBlock()) f->varPut(rt.evalBlock(init));
      f->display();
    } else if (v.isArray() && frame::itemsOf(v).size() == frame::say::Count && w.valid()) {
      frame::paintSay(rt, w, v);
    }
  }
  return true;
}

bool mesQry(Runtime& rt, const std::string& text, const std::string& answers, std::string& answer) {
  const std::string bottom = frame::saveBottom(rt);
  const bool ok = frame::askQuestion(rt, text, answers, answer);
  frame::restoreBottom(rt, bottom);
  return ok;
}

// Waits for one key and returns it, turning a click on a paging or Esc label into the matching
// key. Clicks that start an action here are used up and the wait goes on; other clicks are
// returned as the mouse key itself.
int readVwk(Runtime& rt, const Value& window, const Value& zonesGiven) {
  frame::Window w(window);
  std::vector<Zone> zones = zonesOf(zonesGiven);
  const std::string bottom = frame::saveBottom(rt);
  showLabels(rt, zones);
  con::Console& c = frame::console(rt);
  auto zoneAt = [&]() -> std::string {
    // Labels exist on the last row only, so a click higher up has no zone even when its column
    // falls within one.
    if (c.mouse_row() != c.maxrow()) return "";
    for (const Zone& z : zones)
      if (c.mouse_col() >= z.from && c.mouse_col() <= z.to) return z.code;
    return "";
  };
  int k = 0;
  for (;;) {
    k = frame::zInkey(rt, 0.0);
    if (k == key::MouseMove) {
      // The labels are drawn again on each mouse movement, which also keeps the zone columns
      // current.
      showLabels(rt, zones);
      continue;
    }
    if (k == key::LeftDown || k == key::LeftDouble) {
      const std::string z = zoneAt();
      if (z == "f") {
        // The Fx label acts on the given window, or on the active one when the caller passed none.
        frame::zFx(rt, w.valid() ? w : frame::activeWindow(rt));
        showLabels(rt, zones);
        continue;
      }
      if (z == "u" || z == "d" || z == "x") {
        k = z == "u" ? key::PgUp : z == "d" ? key::PgDn : key::Esc;
        break;
      }
      // A single click inside the window starts a move only when that window is the last one
      // created and is not of type '*'. A double click never does.
      const auto created = frame::createdWindows(rt);
      if (k == key::LeftDown && w.valid() && frame::pointerInside(rt, w) && !w.hasType('*') && !created.empty() &&
          created.back().same(w)) {
        frame::moveWindow(rt, w);
        continue;
      }
    }
    break;
  }
  frame::restoreBottom(rt, bottom);
  return k;
}

// The screen is saved before the command runs and put back whole afterwards. When no work area is
// selected or X_CAMP cannot be started there is only a beep, and the result is true either way.
bool viewCol(Runtime& rt) {
  xdb::Area* a = xdb::workAreas(rt).current();
  if (a && scripts::gcmdBegin(rt, "X_CAMP", {}, {}, {}, Value::logical(false), Value::logical(false))) {
    scripts::GcmdScope open(rt);
    con::Console& c = frame::console(rt);
    const std::string saved = c.savescreen();
    scripts::gcmdRun(rt, "");
    c.restscreen(0, 0, c.maxrow(), c.maxcol(), saved);
    return true;
  }
  frame::beepKey(rt);
  return true;
}

void registerFormUtilities(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("X_REVALID", [](Runtime& rt, Args& a) { return Value::logical(xRevalid(rt, a[0])); });
  rt.registerFunction("X_REFRESH", [](Runtime& rt, Args& a) { return Value::logical(xRefresh(rt, a[0])); });
  // Marks the active field valid without running its check. A "D" in the second argument then
  // opens the memo window, is reset to "N" so that it does not open again by itself, and sends the
  // reader on to the field in the third argument, if there is one.
  rt.registerFunction("X_RUNMEMOINGET", [](Runtime& rt, Args& a) {
    if (con::GetPtr g = con::readState(rt).active) frame::setGetStatus(rt, g, con::kGetValid, false, true);
    if (a.str(1) == "D") {
      frame::Window memo(a[0]);
      if (memo.valid()) frame::popupWindow(rt, memo);
      a.set(1, str("N"));
      if (con::GetPtr next = con::getOf(a[2])) frame::setNextGet(rt, next);
    }
    return Value::logical(true);
  });
  rt.registerFunction("X_MESQRY", [](Runtime& rt, Args& a) {
    // The caller's third argument serves as the starting answer and is overwritten only when the
    // question succeeds.
    std::string answer = a.str(2);
    const bool ok = mesQry(rt, a.str(0), a.str(1), answer);
    if (ok) a.set(2, str(answer));
    return Value::logical(ok);
  });
  rt.registerFunction("X_READVWK", [](Runtime& rt, Args& a) { return Value::integer(readVwk(rt, a[0], a[1])); });
  rt.registerFunction("X_VIEWCOL", [](Runtime& rt, Args&) { return Value::logical(viewCol(rt)); });
}

}  // namespace shell::ops
