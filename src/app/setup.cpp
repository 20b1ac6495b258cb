#include "app/setup.h"

#include <unistd.h>

#include "console/getfield.h"
#include "console/terminal.h"
#include "frame/frame.h"
#include "frame/screen_glue.h"
#include "d394/d394.h"
#include "goods/goods.h"
#include "output/output.h"
#include "partners/partners.h"
#include "receipts/receipts.h"
#include "invoices/invoices.h"
#include "payments/payments.h"
#include "ledgers/ledgers.h"
#include "gcmdedit/gcmdedit.h"
#include "accounting/accounting.h"
#include "typescreens/screens.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "userfiles/userfiles.h"
#include "services/programs.h"
#include "xdb/workareas.h"

namespace app {

namespace {

// The subsystems, lowest first. Registration walks them in this order (a
// later one may wrap a routine of an earlier one: printing wraps the
// screen's DEVPOS); so does the declaration of tables, which gives the
// catalogue of a new data directory its order.
struct Subsystem {
  const char* name;
  void (*registerRoutines)(xb::Runtime&);
  void (*declareTables)(frame::Schema&);
};

const Subsystem kSubsystems[] = {
    {"frame", frame::registerFrame, frame::declareFrameTables},
    {"shell", shell::registerShell, shell::declareShellTables},
    {"scripts", scripts::registerScripts, scripts::declareScriptTables},
    {"templates", nullptr, scripts::declareTemplateTables},
    {"output", output::registerOutput, output::declareOutputTables},
    // The general-command editor's screens stand on the output's.
    {"gcmdedit", gcmdedit::registerGcmdEditor, nullptr},
    {"accounting", accounting::registerAccounting, accounting::declareAccountingTables},
    // The screens of journal and document types and the posting run, on the chart's look-ups.
    {"typescreens", typescreens::registerTypeScreens, nullptr},
    {"partners", partners::registerPartners, partners::declarePartnerTables},
    // The D394 classification, on the partners' tables and the shell's number ranges.
    {"d394", d394::registerD394, nullptr},
    {"userfiles", userfiles::registerUserFiles, userfiles::declareUserFileTables},
    {"goods", goods::registerGoods, goods::declareGoodsTables},
    {"receipts", receipts::registerReceipts, receipts::declareReceiptTables},
    {"invoices", invoices::registerInvoices, invoices::declareInvoiceTables},
    {"payments", payments::registerPayments, payments::declarePaymentTables},
    {"ledgers", ledgers::registerLedgers, ledgers::declareLedgerTables},
};

}  // namespace

void registerAll(xb::Runtime& rt) {
  // The platform under every subsystem.
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  con::registerGets(rt);
  services::registerServices(rt);
  for (const Subsystem& s : kSubsystems)
    if (s.registerRoutines) s.registerRoutines(rt);
}

void declareAllTables(frame::Schema& s) {
  for (const Subsystem& sub : kSubsystems)
    if (sub.declareTables) sub.declareTables(s);
}

Screen::Screen(xb::Runtime& rt) : rt_(rt) {
  if (!::isatty(0) || !::isatty(1)) return;
  try {
    frame::installTerminal(rt_);
    open_ = true;
    // Outside programs (an editor, Z_DOS) get the terminal while they run.
    services::ExternalScreen hooks;
    hooks.suspend = [&rt] {
      if (frame::consoleInstalled(rt)) frame::console(rt).suspend();
    };
    hooks.resume = [&rt] {
      if (frame::consoleInstalled(rt)) frame::console(rt).resume();
    };
    services::setExternalScreen(rt_, std::move(hooks));
  } catch (std::exception& e) {
    frame::consoleLine(rt_, std::string("Terminalul nu poate fi folosit: ") + e.what());
  }
}

Screen::~Screen() { close(); }

void Screen::close() {
  if (!open_) return;
  open_ = false;
  frame::closeConsole(rt_);
}

}  // namespace app
