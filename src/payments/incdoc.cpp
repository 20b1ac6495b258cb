// The print of one receipt or payment document through the print form of
// its document type, its copies, and the user lists of the journal screen.
#include <optional>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "invoices/print/facprint.h"
#include "output/memowin.h"
#include "output/printdialog.h"
#include "output/userlists.h"
#include "payments/inc.h"
#include "receipts/tranprint.h"
#include "scripts/gcmd.h"
#include "scripts/tdocbuf.h"
#include "scripts/tdoclib.h"
#include "scripts/templates/templates.h"
#include "services/common.h"
#include "shell/access.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

// The three fields are joined as stored, untrimmed, so their fixed widths keep the parts of the
// key in place for the form lookup.
std::string incTypeKey(dbf::Table& inc) {
  Fields f{inc};
  return f.str("NRJUR") + f.str("TIPDOC") + f.str("MODEL");
}

// Tables without a slot in the catalogue, and those already open, are passed over. The result of
// tryUse is ignored, so a table that can't be opened doesn't stop the print here.
void openPrintTables(Runtime& rt, frame::OpenTables& tables) {
  for (const char* a : {"fac", "tran", "tdoc", "tjur", "firm", "per", "gest", "loc", "tari", "jud", "csch", "dict"})
    if (frame::slotOf(rt, a) > 0 && !frame::tableOf(rt, a)) tables.tryUse(a, "S");
}

}  // namespace

// X_OPER lives only for the length of the test: the private frame drops it on return, whatever the
// answer.
bool printAccess(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  return shell::accessTest(rt, str("P"), Value());
}

// The text is made in two passes over the same record: #INCEPUT with XI_SF false, then #SFIRSIT
// with XI_SF true. The flag stays false only when the table isn't open, which tells that case from
// a form that gives an empty text.
std::string inc2Str(Runtime& rt, bool* valid) {
  if (valid) *valid = false;
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (!inc) return "";
  // A caller that has declared the XI_ variables keeps them; otherwise they are declared here. The
  // optional holds their frame until the function returns, not just to the end of the if block.
  std::optional<Runtime::PrivateFrame> own;
  if (!rt.isVariable("XI_NREX")) {
    own.emplace(rt);
    declareXi(rt);
  }
  const std::string key = incTypeKey(*inc);
  const uint32_t rec = inc->recno();
  if (!rt.getVar("XI_NREX").isNumber()) rt.setVar("XI_NREX", Value::integer(1));
  rt.setVar("XI_SDCM", str(""));
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
  Value cache = Value::newArray();
  incInceput(rt);
  rt.setVar("XI_SF", Value::logical(false));
  std::string text = scripts::tpl::runForm(rt, key, str("#INCEPUT"), cache);
  // The opening text is published before the second pass, so the formulas of the closing section
  // can read it.
  rt.setVar("XI_SDCM", str(text));
  // Formulas may move the record or change the work area, so both are set again before the second
  // pass.
  inc->goTo(rec);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
  rt.setVar("XI_SF", Value::logical(true));
  text += scripts::tpl::runForm(rt, key, receipts::withPageSections("#SFIRSIT"), cache);
  inc->goTo(rec);
  if (valid) *valid = true;
  return text;
}

void incPrintOInc(Runtime& rt, const Value& print) {
  receipts::printCopies(rt, print, "inc", "XI_NREX", declareXi, [](Runtime& rt) { return inc2Str(rt); });
}

bool incPrintD(Runtime& rt) {
  dbf::Table* inc = frame::tableOf(rt, "inc");
  // The job belongs to a print started by INC_PMODEL: its destination and type.
  if (!inc || inc->eof() || !rt.isVariable("PRT_DEST")) return false;
  Fields f{*inc};
  const uint32_t rec = inc->recno();
  Value asked = rt.getVar("PRT_DEST");
  const std::string dest = xb::trimmed(asked);
  // The job is named after the first six characters of the number: "12345678" gives "I_123456".
  // The screen destination replaces this with a name for each station.
  std::string device = dest, name = "I_" + f.str("NRDOC").substr(0, 6);
  if (dest == "E") {
    device = "D";
    name = "ECRAN" + services::stationId(rt);
    frame::typeAhead(rt, "ECRAN", {con::key::Enter});
  } else if (!dest.empty()) {
    // Only a destination asked for (Alt L's printer) is accepted at once: from the
    // menu the Enter would take the first of the destinations' list, the printer.
    frame::console(rt).push_key(con::key::Enter);
  }
  Runtime::PrivateFrame privates(rt);
  Value o = receipts::typePrint(rt, device, name, "Document: " + f.str("TIPDOC") + " " + f.str("NRDOC"));
  rt.declarePrivate("X_OPRINT", o);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
  // The block runs inside xList, which hands it the print object as its first argument.
  Value body = frame::nativeBlock(rt, [](Runtime& rt, xb::Args& a) {
    incPrintOInc(rt, a[0]);
    return Value();
  });
  const bool printed = output::xList(rt, o, output::onDestination(output::printWindow(rt)), body, Value(), false);
  inc->goTo(rec);
  return printed;
}

// The answer is true on every path, refusals included; the user learns of a refusal only from the
// message. PRT_DEST must be declared before the job starts, since incPrintD returns false without
// it.
bool incPModel(Runtime& rt, const std::string& destination, const std::string& mode) {
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (!inc || inc->eof()) return true;
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("PRT_DEST", str(destination));
  declareXi(rt);
  Fields f{*inc};
  const uint32_t rec = inc->recno();
  frame::OpenTables tables(rt);
  openPrintTables(rt, tables);
  inc->goTo(rec);
  // The paid document stays current for the formulas.
  if (!f.trimmed("NRFAC").empty()) {
    // TIPIP chooses the table searched: "I" an invoice, "P" a goods receipt. Other kinds pass
    // without a search.
    if (f.str("TIPIP") == "I" && !seekInvoice(rt, f.str("NRFAC"))) {
      frame::showError(rt, "Factura INEXISTENTA !");
      return true;
    }
    if (f.str("TIPIP") == "P" && !seekGoodsReceipt(rt, f.str("NRFAC"))) {
      frame::showError(rt, "Receptie INEXISTENTA !");
      return true;
    }
  }
  // An X at any position of STARE blocks the print.
  if (f.str("STARE").find('X') != std::string::npos) {
    frame::showError(rt, "Document inc/plata incomplet. Nu poate fi listat !");
    return true;
  }
  // The type must be read before any job starts; when that fails, its reason is shown and nothing
  // prints.
  const std::string key = incTypeKey(*inc);
  if (!receipts::readTypeForPrint(rt, key, [&](const std::string& why) { frame::showError(rt, why); })) return true;
  inc->goTo(rec);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
  // The installation's print script chooses the jobs; without one the document prints once.
  if (xb::upper(mode) != "D" && scripts::gcmdAvailable(rt, "DOC_PR"))
    scripts::gcmdExec(rt, "DOC_PR");
  else
    incPrintD(rt);
  inc->goTo(rec);
  return true;
}

bool incRepo(Runtime& rt) {
  if (!printAccess(rt)) return true;
  Runtime::PrivateFrame privates(rt);
  // The forms' formulas may load the context with XI_VARIABILE.
  declareXi(rt);
  output::xRepo(rt, "inc", "INCU", "Incasari/Plati (uti)");
  return true;
}

}  // namespace payments
