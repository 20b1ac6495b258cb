// The start of an output document's print, the print job the print script
// asks for and its copies.
#include <optional>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "invoices/parts.h"
#include "invoices/print/facprint.h"
#include "invoices/valid/xf.h"
#include "output/memowin.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "frame/fields.h"
#include "receipts/tranprint.h"
#include "scripts/gcmd.h"
#include "scripts/tdocbuf.h"
#include "services/common.h"
#include "xbase/make_value.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::num;
using frame::Fields;

using frame::tableOf;

}  // namespace

// The print dialog opened on its destination, the last of its fields, where
// the keys typed ahead for it land.
namespace {

// The print mark of the context lives as long as the print.
struct PrintMark {
  Runtime& rt;
  explicit PrintMark(Runtime& r) : rt(r) { setFacPrinting(rt, true); }
  ~PrintMark() { setFacPrinting(rt, false); }
};

}  // namespace

void facPrintOFac(Runtime& rt, const Value& print) {
  receipts::printCopies(rt, print, "fac", "XF_NREX", declareXf, [](Runtime& rt) { return fac2Str(rt); });
}

bool facPrintD(Runtime& rt) {
  dbf::Table* fac = tableOf(rt, "fac");
  // The job belongs to a print started by FAC_MODEL: its destination and type.
  if (!fac || fac->eof() || !rt.isVariable("PRT_DEST")) return false;
  Fields f{*fac};
  const uint32_t rec = fac->recno();
  Value asked = rt.getVar("PRT_DEST");
  const std::string dest = xb::trimmed(asked);
  con::Console& c = frame::console(rt);
  std::string device = dest, name = "F" + f.trimmed("NRFAC");
  if (dest == "E") {
    device = "D";
    name = "ECRAN" + services::stationId(rt);
    frame::typeAhead(rt, "ECRAN", {con::key::Enter});
  } else if (!dest.empty()) {
    // Only a destination asked for is accepted at once: from the menu the user
    // picks it, where a key typed ahead would take the first of its list.
    c.push_key(con::key::Enter);
  }
  Runtime::PrivateFrame privates(rt);
  Value o = receipts::typePrint(rt, device, name, "Factura/iesire: " + f.trimmed("TIP") + " " + f.trimmed("NRFAC"));
  rt.declarePrivate("X_OPRINT", o);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "fac"));
  Value dialog = output::onDestination(output::printWindow(rt));
  Value body = frame::nativeBlock(rt, [](Runtime& rt, xb::Args& a) {
    facPrintOFac(rt, a[0]);
    return Value();
  });
  const bool printed = output::xList(rt, o, dialog, body, Value(), false);
  fac->goTo(rec);
  return printed;
}

bool facModel(Runtime& rt, const std::string& destination) {
  dbf::Table* fac = tableOf(rt, "fac");
  if (!fac || fac->eof()) return true;
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("PRT_DEST", frame::str(destination));
  PrintMark mark(rt);
  Fields f{*fac};
  if (f.str("STARE").find('X') != std::string::npos) {
    frame::showError(rt, "Factura/doc.iesire incomplet. Nu poate fi listat !");
    return true;
  }
  const uint32_t rec = fac->recno();
  frame::OpenTables tables(rt);
  if (!tableOf(rt, "facr") && !tables.use("facr", "S")) return true;
  if (!tableOf(rt, "nomm") && !tables.use("nomm", "S")) return true;
  for (const char* a : {"lotm", "tdoc", "tjur", "firm", "per", "gest", "grm", "tran", "loc", "tari", "u3"})
    if (frame::slotOf(rt, a) > 0 && !tableOf(rt, a)) tables.tryUse(a, "S");
  fac->goTo(rec);
  const std::string key = facTypeKey(rt);
  if (!receipts::readTypeForPrint(rt, key, [&](const std::string& why) { frame::showError(rt, why); })) return true;
  declareXf(rt);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "fac"));
  // The installation's print script chooses the jobs; without one the document prints once.
  if (scripts::gcmdAvailable(rt, "DOC_PR"))
    scripts::gcmdExec(rt, "DOC_PR");
  else
    facPrintD(rt);
  fac->goTo(rec);
  return true;
}

void registerFacPrint(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("FAC_MODEL", [](Runtime& rt, xb::Args& a) { return Value::logical(facModel(rt, a.str(0))); });
  reg("FAC_PRINTD", [](Runtime& rt, xb::Args&) { return Value::logical(facPrintD(rt)); });
  reg("FAC_PRINTOFAC", [](Runtime& rt, xb::Args& a) {
    facPrintOFac(rt, a.has(0) ? a[0] : rt.getVarOr("X_OPRINT"));
    return Value();
  });
  reg("FAC_2STR", [](Runtime& rt, xb::Args& a) {
    bool valid = false;
    std::string text = fac2Str(rt, &valid);
    if (a.isRef(0)) a.set(0, Value::logical(valid));
    return Value::string(text);
  });
}

}  // namespace invoices
