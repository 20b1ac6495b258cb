// The pop-up menu of one user file: its browse, its operations and the
// designers of its fields and definitions.
#include <algorithm>
#include <string>
#include <vector>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "shell/mainproc.h"
#include "userfiles/screens.h"
#include "userfiles/slots.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// One line of the pop-up with the routine it starts and the argument text for it.
struct Entry {
  std::string text;
  std::string routine, args;  // "" for a separator line
};

std::string separatorLine() { return std::string(44, char(0xC4)); }

// The entries of the pop-up, read again each time it is shown so that
// changed or new operations appear.
bool entriesOf(Runtime& rt, int n, std::vector<Entry>& out) {
  const std::string code = slotCode(rt, n);
  // The file itself comes first and opens its browse, so choice 1 exists even for a file without
  // operations.
  out = {{slotTitle(rt, n), "OP_SAL", ""}};
  frame::OpenTables tables(rt);
  if (!tables.tryUse("tfl", "R")) return false;
  xdb::Area* a = frame::areaOf(rt, "tfl");
  if (!a) return false;
  dbf::Table& t = *a->table;
  // The seek below needs an index whose key begins with FIS and ORD. The first one is used if the
  // table has any.
  t.setOrder(t.indexCount() >= 1 ? 1 : 0);
  t.setDeletedHidden(true);
  bool first = true;
  // Rows of one file and order lie together in the index, so the walk starts at the first and
  // stops at the first row with another key.
  if (t.seek(code + "1"))
    for (; !t.eof() && frame::Fields{t}.str("FIS") + frame::Fields{t}.str("ORD") == code + "1"; t.skip(1)) {
      const std::string name(xb::alltrim(frame::Fields{t}.str("DENUM")));
      // Rows without a name, with a name beginning with "<" or with an A in TIPF are not offered.
      if (name.empty() || name[0] == '<' || frame::Fields{t}.str("TIPF").find('A') != std::string::npos) continue;
      const std::string nr = frame::Fields{t}.str("NR");
      if (first) out.push_back({separatorLine(), "", ""});
      // The label is 11 characters long, and later operations get 11 blanks instead, so the
      // numbers line up. An NR of 03 gives the arguments 'O','03'.
      out.push_back({(first ? "Operatia : " : std::string(11, ' ')) + nr + " " + name, "op_sal", "'O','" + nr + "'"});
      first = false;
    }
  out.push_back({separatorLine(), "", ""});
  out.push_back({"Descriere: cimpuri", "OP_CMPS", ""});
  out.push_back({"           operatii/ferestre/liste", "OP_TFL", ""});
  return true;
}

}  // namespace

// Shows the menu, runs what was chosen and shows it again until the user leaves. The result is
// true on each way out, also when the file has no code or the operations cannot be read.
bool pullDwnOp(Runtime& rt, int n) {
  SlotScope scope(rt);
  xSetFis(rt, n);
  const std::string code = slotCode(rt, n);
  if (code.empty()) return true;
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCUTIL", str(xb::lower(code)));
  // Kept outside the loop so that the menu comes back on the line last chosen.
  int choice = 1;
  for (;;) {
    std::vector<Entry> entries;
    if (!entriesOf(rt, n, entries)) return true;
    Value commands = Value::newArray();
    // A separator line gets no action. The others only answer .T.; their routine runs after the
    // window has returned.
    for (const Entry& e : entries)
      commands.arrayPtr()->items.push_back(frame::newPullCommand(
          str(e.text), e.routine.empty() ? Value() : frame::block(rt, "{|| .T.}"), Value(), Value()));
    // The entries are read anew in each round and may have become fewer: a choice of 9 in a list
    // of 7 becomes 7.
    choice = std::clamp(choice, 1, int(entries.size()));
    frame::Window w = frame::newPulldownMenu(rt, str(""), num(3), num(10), Value(), Value(), str(slotTitle(rt, n)),
                                             str("*"), commands, frame::arrayOf({num(choice)}));
    frame::setKey(w.exitKeys(),
                  frame::newKey(key::Enter, "Enter      - Selectare operatie", frame::block(rt, "{|| .T.}")));
    frame::setKey(w.exitKeys(), frame::newKey(key::Esc, "", frame::block(rt, "{|| .F.}")));
    Value r = frame::pulldownWindow(rt, w);
    // Esc gives .F., and anything that is not a logical true ends the menu too.
    if (!(r.isLogical() && r.asBool())) return true;
    choice = std::clamp(w.current(), 1, int(entries.size()));
    const Entry& chosen = entries[size_t(choice - 1)];
    // The file's browse and the designers belong to parts an installation
    // may lack: the shell's runner says so instead of failing.
    if (!chosen.routine.empty()) shell::runMenuRoutine(rt, chosen.routine, chosen.args);
    // The routine may have selected another file, and the next round works on this one again.
    xSetFis(rt, n);
  }
}

void registerScreens(Runtime& rt) {
  rt.registerFunction("PULLDWNOP",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(pullDwnOp(rt, int(a.integer(0)))); });
}

}  // namespace userfiles
