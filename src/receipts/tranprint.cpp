/*
 * Renders the receipt on the current tran record through the print form of its document type and
 * sends the text to the print dialog. tranModel checks the receipt, reads the type into private
 * variables, builds a print object and hands it to xList, whose body calls tranProm. From there
 * printCopies makes one text per copy, moving back to the receipt's record before each. The steps
 * share their data through runtime variables, so the type has to be read and the receipt's
 * variables declared before the page values or a copy are computed.
 */
#include "receipts/tranprint.h"

#include <optional>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/memowin.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "frame/fields.h"
#include "receipts/tranwalk.h"
#include "receipts/xr.h"
#include "scripts/tdocbuf.h"
#include "scripts/templates/templates.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

using frame::num;
using frame::str;

using frame::tableOf;

// A missing variable and one that holds no number both give def.
int intVar(Runtime& rt, const char* name, int def) {
  Value v = rt.getVarOr(name);
  return v.isNumber() ? int(v.asInt()) : def;
}

// The print dialog's place on the screen: row 4, column 4.
Value dialogAt(Runtime& rt, int top, int left) {
  Value v = output::printWindow(rt);
  frame::Window w(v);
  if (!w.valid()) return v;
  // The size is taken before the corner moves: a dialog on rows 10 to 20 lands on rows 4 to 14.
  const int height = w.bottom() - w.top(), width = w.right() - w.left();
  w.set(frame::winItem::Top, num(top));
  w.set(frame::winItem::Left, num(left));
  w.set(frame::winItem::Bottom, num(top + height));
  w.set(frame::winItem::Right, num(left + width));
  return v;
}

// A refusal. Alt L typed Enter ahead for the print dialog: it is taken
// back, so that the message waits for the user's own key.
void refuse(Runtime& rt, const std::string& destination, const std::string& text) {
  con::Console& c = frame::console(rt);
  // nextkey only looks at the waiting key, so a key other than Enter stays in the buffer.
  if (destination == "P" && c.nextkey() == con::key::Enter) c.inkey();
  frame::showError(rt, text);
}

}  // namespace

void declareTypeCopy(Runtime& rt) {
  // The names follow the table's own fields, so the table must be open here for the TDOC_
  // variables to exist.
  if (dbf::Table* t = tableOf(rt, "tdoc"))
    for (size_t f = 0; f < t->fieldCount(); ++f) rt.declarePrivate("TDOC_" + t->field(f).name);
  for (const char* v : scripts::kPageVars) rt.declarePrivate(v);
  rt.declarePrivate("TJUR_DENUM");
  rt.declarePrivate("TJUR_NB_UPD");
}

Value withPageSections(const char* section) {
  return frame::arrayOf({str(section), str("#SFIRSITPAGINA"), str("#INCEPUTPAGINA")});
}

Value typePrint(Runtime& rt, const std::string& destination, const std::string& name, const std::string& title) {
  // The page values are read from the working copy, so readTypeForPrint must have run in a frame
  // that is still open.
  const scripts::PageValues page = scripts::workingPage(rt);
  const auto& v = page.v;
  output::NewPrintArgs p{};
  p.dest = str(destination);
  p.name = str(name);
  p.title = str(title);
  // A document carries its own heading in its form.
  p.header = Value::newArray();
  p.titles = Value::newArray();
  p.columns = Value::newArray();
  p.groups = Value::newArray();
  p.pageLen = num(v[0]);
  p.topRow = num(v[4]);
  p.bottomLines = num(v[5]);
  p.leftOdd = num(v[6]);
  p.leftEven = num(v[7]);
  Value o = output::newPrint(rt, p);
  output::PrintObject po(o);
  po.set(output::PO_WIDTH, num(page.textWidth()));
  po.set(output::PO_RIGHTODD, num(v[8]));
  po.set(output::PO_RIGHTEVEN, num(v[9]));
  return o;
}

void tranProm(Runtime& rt, const Value& print) {
  printCopies(rt, print, "tran", "XR_NREX", declareXr, [](Runtime& rt) {
    dbf::Table* tran = tableOf(rt, "tran");
    const uint32_t rec = tran->recno();
    const std::string key = tranTypeKey(rt);
    // Taken before the walk and handed to forEachLot as the number whose lots are wanted.
    const std::string number = frame::Fields{*tran}.str("NRTRAN");
    // Each copy is printed from a page of its own: its form's page state
    // starts afresh, not after the padding of the copy before.
    Value cache = Value::newArray();
    // XR_SF is false for the heading and the lots and turns true only before #SFIRSIT, so a form
    // can tell the two stages apart.
    rt.setVar("XR_SF", Value::logical(false));
    rt.setVar("XR_SDCM", str(""));
    tranInceput(rt);
    std::string text = scripts::tpl::runForm(rt, key, str("#INCEPUT"), cache);
    forEachLot(rt, number, [&](bool found) {
      tranRind(rt, found);
      text += scripts::tpl::runForm(rt, key, withPageSections("#RIND"), cache);
    });
    // The closing variables and section belong to the receipt, so tran is put back on its record
    // after the lots.
    tran->goTo(rec);
    rt.setVar("XR_SF", Value::logical(true));
    tranSfirsit(rt);
    text += scripts::tpl::runForm(rt, key, withPageSections("#SFIRSIT"), cache);
    return text;
  });
}

bool readTypeForPrint(Runtime& rt, const std::string& key, const std::function<void(const std::string&)>& refuse) {
  if (!scripts::srTdoc(rt, key)) {
    refuse("Tip document: " + key + " INEXISTENT !");
    return false;
  }
  // Declared before tdocRead, so that the values read land in the caller's frame; they last only
  // as long as that frame does.
  declareTypeCopy(rt);
  scripts::tdocRead(rt);
  if (!scripts::hasPrintForm(rt)) {
    refuse(scripts::printFormMissing(key));
    return false;
  }
  return true;
}

void printCopies(Runtime& rt, const Value& print, const char* alias, const char* copyVar,
                 void (*declare)(Runtime&), const std::function<std::string(Runtime&)>& text) {
  dbf::Table* table = tableOf(rt, alias);
  if (!table || table->eof()) return;
  // Left empty when copyVar already exists; otherwise the frame lives to the end of the function,
  // through all copies.
  std::optional<Runtime::PrivateFrame> own;
  if (!rt.isVariable(copyVar)) {
    own.emplace(rt);
    declare(rt);
  }
  dbf::Table& t = *table;
  const uint32_t rec = t.recno();
  // A count of zero or less prints nothing; only a missing or non-numeric one means a single copy.
  const int copies = intVar(rt, "TDOC_NREX", 1);
  int width = intVar(rt, "TDOC_LATXT", 254);
  if (width < 1) width = 254;
  for (int copy = 1; copy <= copies; ++copy) {
    // Making the text may move the table, so each copy starts again from the same record, with its
    // number set before the form runs.
    t.goTo(rec);
    rt.setVar(copyVar, num(copy));
    output::printMemo(rt, print, text(rt), 4, false, width);
  }
  t.goTo(rec);
}

// Returns true on every path, refusals included, so the result does not tell whether anything was
// printed.
bool tranModel(Runtime& rt, const std::string& destination) {
  dbf::Table* tran = tableOf(rt, "tran");
  if (!tran || tran->eof()) return true;
  frame::Fields f{*tran};
  if (f.str("STARE").find('X') != std::string::npos) {
    refuse(rt, destination, "Receptie incompleta. Nu poate fi listata !");
    return true;
  }
  const uint32_t rec = tran->recno();
  frame::OpenTables tables(rt);
  // The articles are required and their failure ends the print; the tables of the loop below are
  // optional.
  if (!tableOf(rt, "nomm") && !tables.use("nomm", "S")) return true;
  for (const char* a : {"lotm", "tdoc", "tjur", "firm", "per", "gest"})
    if (frame::slotOf(rt, a) > 0 && !tableOf(rt, a)) tables.tryUse(a, "S");
  // The receipt's record is set again after the tables are opened, before its type key is read.
  tran->goTo(rec);
  const std::string key = tranTypeKey(rt);
  // Holds the type copy, the receipt's variables and X_OPRINT until xList has returned.
  Runtime::PrivateFrame privates(rt);
  if (!readTypeForPrint(rt, key, [&](const std::string& why) { refuse(rt, destination, why); })) return true;
  declareXr(rt);
  Value o = typePrint(rt, destination, "R" + f.trimmed("NRTRAN"),
                      "Receptie: " + f.trimmed("TIPDCM") + " " + f.trimmed("NRTRAN"));
  // TRAN_PROM called by name without an argument finds the print object under this name.
  rt.declarePrivate("X_OPRINT", o);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "tran"));
  Value dialog = dialogAt(rt, 4, 4);
  // A destination asked for (Alt L's printer) comes with its Enter typed ahead.
  if (!destination.empty()) dialog = output::onDestination(dialog);
  Value body = frame::nativeBlock(rt, [](Runtime& rt, xb::Args& a) {
    tranProm(rt, a[0]);
    return Value();
  });
  output::xList(rt, o, dialog, body, Value(), false);
  tran->goTo(rec);
  return true;
}

void registerTranPrint(Runtime& rt) {
  rt.registerFunction("TRAN_MODEL", [](Runtime& rt, xb::Args& a) {
    return Value::logical(tranModel(rt, a.str(0)));
  });
  rt.registerFunction("TRAN_PROM", [](Runtime& rt, xb::Args& a) {
    tranProm(rt, a.has(0) ? a[0] : rt.getVarOr("X_OPRINT"));
    return Value();
  });
}

}  // namespace receipts
