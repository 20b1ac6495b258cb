// The lines window of an output document (FACR_WFILE) under its header.
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/document.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "goods/nomm/nomm.h"
#include "invoices/facr/facr.h"
#include "invoices/parts.h"
#include "receipts/lotmfil.h"
#include "receipts/lotmlib.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "shell/operations/operations.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

namespace key = con::key;
using frame::str;
using frame::Fields;

using frame::tableOf;

// The window's line operations on `facr` all go through here; needsLine marks those that act on an
// existing line.
Value lineAction(Runtime& rt, const frame::Window& w, std::function<void(Runtime&)> op, bool needsLine) {
  return frame::documentLineAction(rt, w, "facr", std::move(op), needsLine);
}

// The records a line names, for the F10 views: each beeps when missing.
void viewArticle(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "facr");
  // The check also leaves the goods table on the article, which is the one opNomm then shows.
  if (!t || !goods::vfNomm(rt, Fields{*t}.str("CODMAT"), nullptr, nullptr)) return frame::beepKey(rt);
  goods::opNomm(rt, "V", "");
}
void viewLot(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "facr");
  if (!t) return frame::beepKey(rt);
  Fields f{*t};
  // Same key as the lot search of the line buffer: receipt, article, store.
  if (!receipts::vfLotm(rt, f.str("NRTRAN") + f.str("CODMAT") + f.str("GEST"))) return frame::beepKey(rt);
  receipts::opLotm(rt, "V", "S");
}
void viewReceipt(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "facr");
  if (!t || !receipts::vfTran(rt, Fields{*t}.str("NRTRAN"), 1, nullptr, nullptr)) return frame::beepKey(rt);
  receipts::opTran(rt, "V");
}

}  // namespace

// Builds the window over the lines of the current `fac` row and returns it without running it.
// With no lines table or no current header it returns an empty window, which the caller has to
// expect.
frame::Window facrWFile(Runtime& rt, int topRow) {
  frame::OpenTables tables(rt);
  const int area = frame::slotOf(rt, "facr");
  dbf::Table* lines = tableOf(rt, "facr");
  LineHeader h = currentHeader(rt);
  if (!lines || !h.found) return {};
  const std::string document = h.type + h.number;
  const LineFlags fl = lineFlags(h.flags);
  Value op = rt.getVarOr("X_OPER");
  // A missing or non-text X_OPER counts as "V", the mode in which none of the changing operations
  // below are offered.
  const std::string mode = op.isString() ? op.asString() : std::string("V");
  auto column = [&](frame::EntityColumn c) { return frame::entityColumn(rt, c); };
  Value cols = Value::newArray();
  auto& it = cols.arrayPtr()->items;
  // The first column carries the document's TIP + NRFAC as its value to match, which ties the
  // window to this document's lines.
  it.push_back(column({" ", "TIP+NRFAC", "", "N", frame::Match::Begins, 4, {}, document}));
  it.push_back(column({"  Cod articol  ", "CODMAT", "", "", frame::Match::Begins}));
  it.push_back(column({"Grupa ", "GRUPA", "", "", frame::Match::Begins}));
  it.push_back(column({"Gest", "GEST", "", "", frame::Match::Begins}));
  it.push_back(column({"Nr.rec", "NRTRAN", "", "", frame::Match::Begins}));
  it.push_back(column({"  Cantitate ", "CANT", "99999999.999", "", frame::Match::Number}));
  // Flag 'm' shows sale prices instead of delivery prices; the value column is computed from the
  // same price as the one displayed.
  if (fl.has('m')) {
    it.push_back(column({" PU vanzare ", "PUVIN", "999999999.99", "", frame::Match::Number}));
    it.push_back(column({"   Valoare  ", "ROUND(CANT*PUVIN,2)", "999999999.99", "", frame::Match::Number}));
  } else {
    it.push_back(column({" PU livrare ", "PULIV", "999999999.99", "", frame::Match::Number}));
    it.push_back(column({"   Valoare  ", "ROUND(CANT*PULIV,2)", "999999999.99", "", frame::Match::Number}));
  }
  // Markup of the delivery price over the initial price: 80 and 100 give 25. The test for 0 avoids
  // a division by zero.
  it.push_back(column({"Ad.C", "IIF(PUINI == 0, 0, (PULIV-PUINI)*100/PUINI)", "999", "", frame::Match::Number}));
  // The seek for the first line below depends on this order, and the selection array names the
  // same number; the two have to change together.
  if (lines->indexCount() >= 4) lines->setOrder(4);
  Value sel = Value::newArray(frame::fileWinSel::Count);
  frame::setElement(sel, frame::fileWinSel::Area, frame::num(area));
  frame::setElement(sel, frame::fileWinSel::Column, frame::num(2));
  frame::setElement(sel, frame::fileWinSel::Order, frame::num(4));
  const int bottom = frame::console(rt).maxrow() - 1;
  // Under its document's header, centred as that is on a wider screen.
  const int left = frame::wLeft(rt, 80);
  frame::Window w = frame::newFileWindow(rt, str(""), frame::num(topRow), frame::num(left), frame::num(bottom), frame::num(left + 79), str(""),
                                         str("BROWSE"), cols, sel);
  // The soft seek can land on the next document's line when this one has none, hence the
  // comparison of the full key. In that case no starting record is set.
  if (lines->seek(document, true) && !lines->deleted() && Fields{*lines}.str("TIP") + Fields{*lines}.str("NRFAC") == document)
    frame::fwStartAt(w, lines->recno());
  Value yes = frame::block(rt, "{|| .T.}");
  // Enter, Tab and Shift Tab all leave with true and Esc with false, so the caller needs the key
  // itself to tell the first three apart.
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Revenire", yes));
  frame::setKey(w.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  frame::setKey(w.exitKeys(), frame::newKey(key::Tab, "Tab        - Salt la antet factura", yes));
  frame::setKey(w.exitKeys(), frame::newKey(key::ShiftTab, "Shift Tab  - Salt la text factura", yes));

  const bool valid = h.validated();
  // Lines can be added, changed or deleted when the document is being added, or edited while not
  // yet validated.
  const bool entering = mode == "A" || (mode == "E" && !valid);
  // On a validated document opened for editing, flag 'c' or '2' still opens Alt M, but none of the
  // other changes.
  const bool centres = mode == "E" && valid && (fl.has('c') || fl.has('2'));
  // The F10 menu: the package commands of the lines, then the screen's operations.
  Value menu = shell::ops::userCommandItems(rt, "O", "facr", false);
  // The separator is added only when there are package commands above it to separate.
  if (!frame::itemsOf(menu).empty())
    menu.arrayPtr()->items.push_back(frame::newPullCommand(str(" "), Value(), Value(), Value()));
  // Registers one operation both as a key and as a menu entry, so the two cannot drift apart. Key
  // 0 gives a menu entry only.
  auto offer = [&](int k, const std::string& help, std::function<void(Runtime&)> action, bool needsLine) {
    Value a = lineAction(rt, w, std::move(action), needsLine);
    if (k) frame::setKey(w.funcKeys(), frame::newKey(k, help, a));
    // The menu text is what follows "- ": "Alt V      - Vizualizare lot" becomes "Vizualizare
    // lot". A help text without a dash is used whole.
    const size_t dash = help.find("- ");
    menu.arrayPtr()->items.push_back(
        frame::newPullCommand(str(dash == std::string::npos ? help : help.substr(dash + 2)), a, Value(), Value()));
  };
  offer(key::AltV, "Alt V      - Vizualizare lot", [](Runtime& rt) { facrView(rt); }, true);
  if (entering || centres) offer(key::AltM, "Alt M      - Modificare lot", [](Runtime& rt) { facrEdit(rt); }, true);
  if (entering) {
    offer(key::AltA, "Alt A      - Adaugare lot", [](Runtime& rt) { facrAdd(rt, false); }, false);
    // Plain 'A' is set directly and not through offer, which would put a second, blank entry in
    // the menu.
    frame::setKey(w.funcKeys(), frame::newKey('A', "", lineAction(rt, w, [](Runtime& rt) { facrAdd(rt, false); }, false)));
    if (h.invoice())
      offer(key::AltR, "Alt R      - Adaugare lot retur", [](Runtime& rt) { facrAdd(rt, true); }, false);
    // Changing the VAT needs all three: an invoice, a header with VAT, and a document type whose
    // lines are of the Vat kind.
    if (h.invoice() && h.vat && fl.kind == LineFlags::Vat)
      offer(key::AltT, "Alt T      - Modificare TVA", [](Runtime& rt) { opFacr(rt, "t", ""); }, true);
    offer(key::AltS, "Alt S      - Stergere lot", [](Runtime& rt) { facrDelete(rt); }, true);
    offer(0, "Stergere toate randurile", [](Runtime& rt) { facrDeleteAll(rt); }, false);
  }
  // Decided once, while the window is built: if the lines table is then at its end, the three
  // views stay out of the menu.
  if (lines && !lines->eof()) {
    offer(0, "Vizualizare articol", viewArticle, true);
    offer(0, "Lot de stoc", viewLot, true);
    offer(0, "Document intrare", viewReceipt, true);
  }
  // Placed after every offer, so that the menu handed to F10 already holds all its entries.
  frame::setKey(w.funcKeys(), frame::newKey(key::F10, frame::kOperationsMenuHelp, frame::operationsMenu(rt, menu)));
  // Publishes the window under X_WFILE, so that code working by variable name can reach it.
  rt.setVar("X_WFILE", w.value());
  return w;
}

}  // namespace invoices
