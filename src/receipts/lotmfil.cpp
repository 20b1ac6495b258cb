// The receipt's lines window and OP_LOTM.
#include "receipts/lotmfil.h"

#include "accounting/contlib.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/document.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/window.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/screen_glue.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/nomm/nomm.h"
#include "receipts/lotmall.h"
#include "receipts/lotmrec.h"
#include "receipts/lotmtransf.h"
#include "frame/fields.h"
#include "scripts/gcmd.h"
#include "shell/access.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

namespace key = con::key;
using frame::str;

using frame::tableOf;

// Binds an operation to this window and to lotm, so that the key and the menu entry of a command
// can share one action.
Value lineAction(Runtime& rt, const frame::Window& w, std::function<void(Runtime&)> op, bool needsLine) {
  return frame::documentLineAction(rt, w, "lotm", std::move(op), needsLine);
}

// "A": a line, or for a receipt in lei made from an electronic invoice of a
// journal listed in EFR_RECAUT, the lines the command "OLOTMQ" builds from it.
void addKey(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "tran");
  if (t && !t->eof()) {
    frame::Fields f{*t};
    // When the variable is not a string the list of journals is empty, nothing matches, and the
    // key adds a plain line.
    Value auto_ = rt.getVarOr("EFR_RECAUT");
    const std::string journals = auto_.isString() ? auto_.asString() : std::string();
    // The test for a non-empty NRJUR matters: searching for an empty text succeeds at position 0,
    // so a receipt without a journal would match any list.
    if (f.trimmed("MONEDA").empty() && !f.trimmed("ID_INC").empty() && !f.trimmed("NRJUR").empty() &&
        journals.find(f.trimmed("NRJUR")) != std::string::npos && scripts::gcmdAvailable(rt, "OLOTMQ")) {
      scripts::gcmdExec(rt, "OLOTMQ", "EXECUTE");
      return;
    }
  }
  lotmAdd(rt);
}

// The catalogue's view of the current line's article.
void viewArticle(Runtime& rt) {
  dbf::Table* lots = tableOf(rt, "lotm");
  if (!lots || lots->eof()) return;
  // An unknown article gets a message here, while an empty window is left silently above.
  if (!goods::vfNomm(rt, frame::Fields{*lots}.str("CODMAT"), nullptr, nullptr)) {
    frame::showError(rt, "Articol INEXISTENT !");
    return;
  }
  goods::opNomm(rt, "V", "");
}

}  // namespace

// The same window for the receipt current in tran; without tran the result is an empty window,
// which callers must expect.
frame::Window lotmWFile(Runtime& rt, int row) {
  dbf::Table* tran = tableOf(rt, "tran");
  return tran ? lotmWFileOf(rt, row, frame::Fields{*tran}.str("NRTRAN")) : frame::Window();
}

// Builds the lines window of one receipt, with the keys and menu that X_OPER and the receipt's
// state allow, and leaves it in X_WFILE as well as returning it.
frame::Window lotmWFileOf(Runtime& rt, int row, const std::string& number) {
  frame::OpenTables tables(rt);
  const int area = frame::slotOf(rt, "lotm");
  dbf::Table* lots = tableOf(rt, "lotm");
  dbf::Table* tran = tableOf(rt, "tran");
  if (!lots || !tran) return {};
  frame::Fields tr{*tran};
  // The state is believed only if tran stands on this very receipt; on another one the lines count
  // as not validated.
  const bool valid = tr.str("NRTRAN") == number && tr.str("STARE").find('V') != std::string::npos;
  Value op = rt.getVarOr("X_OPER");
  // Without an operation set, the window opens for viewing only.
  const std::string mode = op.isString() ? op.asString() : std::string("V");
  auto column = [&](frame::EntityColumn c) { return frame::entityColumn(rt, c); };
  Value cols = Value::newArray();
  auto& it = cols.arrayPtr()->items;
  it.push_back(column({" ", "NRTRAN", "", "N", frame::Match::Begins, 4, {}, number}));
  it.push_back(column({"Gest", "GEST", "", "", frame::Match::Begins}));
  it.push_back(column({"  Cod articol  ", "CODMAT", "", "", frame::Match::Begins}));
  it.push_back(column({"   Intrat   ", "STOCI", "99999999.999", "", frame::Match::Number}));
  it.push_back(column({" Pret cump. ", "PACH", "999999999.99", "", frame::Match::Number}));
  it.push_back(column({"Pret contab.", "PCONT", "999999999.99", "", frame::Match::Number}));
  it.push_back(column({"Pret livrare", "PLIV", "999999999.99", "", frame::Match::Number}));
  // The seek of the number further down depends on this order, and the window is given the same
  // order 4.
  if (lots->indexCount() >= 4) lots->setOrder(4);
  Value sel = Value::newArray(frame::fileWinSel::Count);
  frame::setElement(sel, frame::fileWinSel::Area, frame::num(area));
  frame::setElement(sel, frame::fileWinSel::Column, frame::num(2));
  frame::setElement(sel, frame::fileWinSel::Order, frame::num(4));
  const int bottom = frame::console(rt).maxrow();
  // Under its receipt's header, centred as that is on a wider screen.
  const int left = frame::wLeft(rt, 80);
  // From left to left + 79 is 80 columns: a left of 10 ends at 89.
  frame::Window w = frame::newFileWindow(rt, str(""), frame::num(row), frame::num(left), frame::num(bottom), frame::num(left + 79), str(""), str("BROWSE"),
                                         cols, sel);
  // Tested once, while the window is built: it gives the starting line and decides whether the
  // article and transfer entries are offered. A deleted line does not count.
  const bool hasLines = lots->seek(number) && !lots->deleted();
  if (hasLines) frame::fwStartAt(w, lots->recno());
  Value yes = frame::block(rt, "{|| .T.}");
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Revenire", yes));
  frame::setKey(w.exitKeys(), frame::newKey(key::Esc, "", frame::block(rt, "{|| .F.}")));
  frame::setKey(w.exitKeys(), frame::newKey(key::Tab, "Tab        - Salt la antet", yes));
  frame::setKey(w.exitKeys(), frame::newKey(key::ShiftTab, "Shift Tab  - Salt la text liber", yes));

  // Mode E on a validated receipt is neither entering nor viewing: its lines can be modified, but
  // adding and deleting are not offered.
  const bool entering = mode == "A" || (mode == "E" && !valid);
  const bool viewing = mode == "V" || mode == "D";
  Value menu = Value::newArray();
  // Registers one action twice, under its key and in the F10 menu. Key 0 means menu only.
  auto offer = [&](int k, const std::string& help, std::function<void(Runtime&)> action, bool needsLine) {
    Value a = lineAction(rt, w, std::move(action), needsLine);
    if (k) frame::setKey(w.funcKeys(), frame::newKey(k, help, a));
    // The menu label is the help text after the dash: "Alt V      - Vizualizare rind" has it at
    // position 11, so the label starts at 13. Text without a dash is used whole.
    const size_t dash = help.find("- ");
    menu.arrayPtr()->items.push_back(frame::newPullCommand(
        str(dash == std::string::npos ? help : help.substr(dash + 2)), a, Value(), Value()));
  };
  offer(key::AltV, "Alt V      - Vizualizare rind", [](Runtime& rt) { lotmView(rt); }, true);
  if (!viewing) offer(key::AltM, "Alt M      - Modificare rind", [](Runtime& rt) { lotmEdit(rt); }, true);
  if (entering) {
    offer(key::AltA, "Alt A      - Adaugare rind", [](Runtime& rt) { lotmAdd(rt); }, false);
    // Plain A goes through addKey, which may build the lines from the invoice, while Alt A adds a
    // single line. It is set directly, so the menu does not get a second entry for adding.
    frame::setKey(w.funcKeys(), frame::newKey('A', "", lineAction(rt, w, addKey, false)));
    offer(key::AltS, "Alt S      - Stergere rind", [](Runtime& rt) { lotmDelete(rt); }, true);
    offer(0, "Stergere toate randurile", [](Runtime& rt) { lotmDeleteAll(rt); }, false);
  }
  if (hasLines) offer(0, "Vizualizare articol", viewArticle, true);
  // Stock moves between locations once the receipt has put it in.
  if (hasLines && valid) offer(0, "Transfer", [](Runtime& rt) { lotmTransf(rt); }, true);
  // Comes last because the menu is built from the commands that offer has gathered.
  frame::setKey(w.funcKeys(), frame::newKey(key::F10, frame::kOperationsMenuHelp, frame::operationsMenu(rt, menu)));
  rt.setVar("X_WFILE", w.value());
  return w;
}

// Opens the tables, places tran on the lot's receipt and runs the operation named by the mode. The
// result is true on every path, so it does not tell whether anything was done.
bool opLotm(Runtime& rt, const std::string& modeIn, const std::string& kind) {
  Runtime::PrivateFrame privates(rt);
  // isStock reads this to choose between entry and stock lots when the browse is opened.
  rt.declarePrivate("X_INTSTOC", str(kind));
  frame::OpenTables tables(rt);
  // lotm is the only table whose failure to open ends the operation at this point; those below are
  // tried and their results ignored.
  if (!tables.use("lotm", "S")) return true;
  for (const char* a : {"nomm", "tran", "um", "grm", "tjur", "tdoc", "dict", "csch", "cf", "funi", "icm"})
    tables.tryUse(a, "S");
  for (const char* a : {"gest", "firm", "loc", "tari", "jud", "per", "u3", "f5"}) tables.tryUse(a, "S");
  // The chart of accounts once the link to the accounting database holds.
  if (frame::slotOf(rt, "cont") > 0) {
    if (!accounting::contVer(rt, "")) return true;
    tables.tryUse("cont", "S");
  }
  if (!shell::accessTest(rt, Value(), Value())) return true;
  const std::string mode = modeIn;
  dbf::Table* lots = tableOf(rt, "lotm");
  dbf::Table* tran = tableOf(rt, "tran");
  // The lot's receipt current in tran.
  if (lots && tran && !lots->eof()) {
    const size_t order = tran->order();
    if (tran->indexCount() >= 1) tran->setOrder(1);
    tran->seek(frame::Fields{*lots}.str("NRTRAN"));
    tran->setOrder(order);
  }
  // Remembered before the operation, as the record to fall back on if it ends with lotm at end of
  // file.
  uint32_t rec = lots && !lots->eof() ? lots->recno() : 0;
  // The case of the letter matters: D deletes one line, d all of them. Any other mode opens the
  // browse.
  if (mode == "V") lotmView(rt);
  else if (mode == "A") lotmAdd(rt);
  else if (mode == "E") lotmEdit(rt, true);
  else if (mode == "D") lotmDelete(rt);
  else if (mode == "d") lotmDeleteAll(rt);
  else lotmAll(rt, mode);
  // After an operation on a single lot, lotm is left on the lot where it ended. Deleting all lines
  // and the browse are left out.
  if (lots && (mode == "V" || mode == "A" || mode == "E" || mode == "D")) {
    if (!lots->eof()) rec = lots->recno();
    if (rec) tables.leaveOn("lotm", rec);
  }
  return true;
}

}  // namespace receipts
