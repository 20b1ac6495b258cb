/*
 * Sends receipts and payments out as packages and takes them in, leaving the loop over the records
 * to the shell's package routines. On import, one callback passes over rows of other journals and
 * the other turns a row into a record of inc. The row is built in the shared entity buffer:
 * defaults first, then the package's own fields, then what the paid document supplies, then the
 * partner and remarks the package gives explicitly. Later values replace earlier ones, so the
 * order of these steps decides the result. The record is added only after the last check has
 * passed, and the buffer must exist before the first row is handled.
 */
#include "payments/incimp.h"

#include <cctype>

#include "accounting/contlib.h"
#include "frame/catalogue.h"
#include "frame/document.h"
#include "frame/entity.h"
#include "frame/journal.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/partref.h"
#include "payments/inc.h"
#include "scripts/tdoclib.h"
#include "shell/pacexp.h"
#include "shell/upcalls.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

using xb::make::str;
using xb::make::textOf;
using shell::pacGiven;
using shell::pacRefuse;
using shell::pacText;

namespace {

// Both directions draw on this list. The export takes inc out of it and opens that table last,
// after the accounts check.
const std::vector<std::string> kTables = {"inc",  "tjur", "tdoc", "dict", "cont", "firm", "loc",
                                          "tari", "per",  "jud",  "fac",  "tran", "csch"};

// True for a number ending in a slash and two digits: "125/03" passes, "125/3" does not. The size
// test comes first because the subscripts count back from the end.
bool splitNumber(const std::string& s) {
  return s.size() >= 3 && s[s.size() - 3] == '/' && std::isdigit((unsigned char)s[s.size() - 2]) &&
         std::isdigit((unsigned char)s[s.size() - 1]);
}

// The accounting product's tables answer as expected (a routine of the scripts layer's link).
bool accountsAnswer(Runtime& rt) {
  // Where the version function is not registered there is nothing to ask, and the check passes.
  return !rt.hasFunction(shell::up::ZCONTVER) || accounting::contVer(rt, "");
}

// Gives back false so that a caller can mark the package and leave in one statement.
bool failed(Runtime& rt) {
  shell::markPackageFailed(rt);
  return false;
}

// The checks and the write of one package row.
class RowImporter {
 public:
  RowImporter(Runtime& rt, std::string journal) : rt_(rt), journal_(std::move(journal)) {}

  // True means the row is to be skipped. Only the length of journal_ is compared, so "MIC" keeps
  // rows of "MIC" and "MIC01" and skips "BAN"; an empty journal_ skips none.
  bool pass() {
    return !journal_.empty() && frame::padded(pacText(rt_, "JRN_COD"), 5).compare(0, journal_.size(), journal_) != 0;
  }

  // Checks, fills the buffer and writes, in that order. Every check that can refuse the row stands
  // before the record is filled, so a refused row leaves no half-written record.
  bool row() {
    const std::string journal = frame::padded(xb::upper(pacText(rt_, "JRN_COD")), 5);
    const std::string code(xb::rtrim(journal));
    std::string name;
    // The order of the tests matters: exactJournal reads the tjur record on which vfTjur has
    // stopped.
    if (code.empty() || !scripts::vfTjur(rt_, journal, &name) || !exactJournal(journal))
      return pacRefuse(rt_, "Tip jurnal inexistent: " + code + " !");
    rt_.setVar("X_JUR", str(journal));
    bool has = false;
    const std::string own = journalCurrency(rt_, journal, &has);
    // A batch may change journal from row to row, so the name and currency follow the row. With a
    // fixed journal they stay as the calling screen had them.
    if (journal_.empty()) {
      rt_.setVar("X_JURDENUM", str(xb::trimmed(name)));
      rt_.setVar("X_MONEDA", str(has && scripts::tjurUnivel(rt_, code) ? own : std::string(3, ' ')));
    }
    const std::string type = frame::padded(xb::upper(pacText(rt_, "DOC_TIP")), 5);
    // A package without a model means model "A".
    const std::string model = frame::padded(pacGiven(rt_, "DOC_MODEL") ? pacText(rt_, "DOC_MODEL") : "A", 1);
    if (!has) return pacRefuse(rt_, "Jurnal vid: " + code);
    // The key is 5 characters of journal, 5 of type and 1 of model, which is why each part was
    // padded above.
    if (!scripts::srTdoc(rt_, journal + type + model))
      return pacRefuse(rt_, "Tip document INEXISTENT: " + journal + type + model);

    // Must come before the first put of the row, so that the package's values have the last word
    // over the defaults.
    incInit(rt_, "", type);
    incBuf(rt_).put("MODEL", str(model));
    // Sheet and date are optional; when the package gives none, the buffer keeps what it already
    // holds.
    if (pacGiven(rt_, "JRN_NR")) incBuf(rt_).put("NRFILA", str(frame::padded(pacText(rt_, "JRN_NR"), 6)));
    if (date("JRNDATA")) incBuf(rt_).put("DATA", Value::date(date("JRNDATA")));
    const std::string number = xb::trimmed(pacText(rt_, "DOC_NR"));
    if (number.empty()) return pacRefuse(rt_, "Nr.document absent !");
    incBuf(rt_).put("NRDOC", str(frame::padded(number, 20)));
    incBuf(rt_).put("DATADOC", Value::date(date("DOC_DATA")));
    const std::string paid = xb::trimmed(pacText(rt_, "NRFAC"));
    incBuf(rt_).put("NRFAC", str(frame::padded(paid, 6)));
    // Has to be in the buffer before paidDocument runs, which reads TIPFACT from there to choose
    // the partner.
    incBuf(rt_).put("TIPFACT", str(frame::padded(pacText(rt_, "TIPFACT"), 1)));
    const std::string currency = frame::padded(pacText(rt_, "DOC_MONEDA"), 3);
    incBuf(rt_).put("MONEDA", str(currency));

    // Comes before the partner fields below, so that a partner named by the package replaces the
    // one taken from the paid document.
    if (!paid.empty() && !paidDocument(paid, currency)) return false;
    if (pacGiven(rt_, "PART_TIP")) incBuf(rt_).put("TIPPART", str(frame::padded(pacText(rt_, "PART_TIP"), 1)));
    if (pacGiven(rt_, "PART_COD")) incBuf(rt_).put("PARTENER", str(frame::padded(pacText(rt_, "PART_COD"), 7)));
    partners::PartnerData partner;
    // Looked up from the buffer and not from the package, so the name fits whichever partner won.
    // An unknown partner does not refuse the row; its name is left blank.
    const bool found = partners::vfPart(rt_, incBuf(rt_).str("TIPPART") + "-" + incBuf(rt_).str("PARTENER"), &partner);
    incBuf(rt_).put("OBSPART", str(frame::padded(found ? partner.name : "", 40)));

    if (taken(journal, type, number)) return pacRefuse(rt_, "Document existent: " + type + number + " !");
    // Put only when given, because paidDocument may already have written a remark here that an
    // empty field would wipe out.
    if (pacGiven(rt_, "DOC_OBS1FAC")) incBuf(rt_).put("OBS1FAC", str(frame::padded(pacText(rt_, "DOC_OBS1FAC"), 40)));
    // The width is taken from the buffer's present value, so the field keeps its length.
    incBuf(rt_).put("OBS2FAC", str(frame::padded(pacText(rt_, "DOC_OBS2FAC"), incBuf(rt_).str("OBS2FAC").size())));
    incBuf(rt_).put("SUMA", Value::number(amount("DOC_VAL"), 12, 2));
    incBuf(rt_).put("SUMAVAL", Value::number(amount("DOC_VALV"), 12, 2));

    // The row is written with the sheet the package names, closed or not;
    // a journal keeps one currency, so a row in another abandons the package.
    if (currency != own) return pacRefuse(rt_, "Moneda jurnalului # moneda inregistrarii !");

    const frame::Entity& e = incEntity(rt_);
    dbf::Table& t = frame::entityTable(rt_, e);
    // The new record must exist before incWrite, which fills it from the buffer; the commit
    // follows once the fields are in.
    if (!frame::addRecJournaled(rt_, "inc")) return pacRefuse(rt_, "Incasari/plati nu poate fi actualizat !");
    incWrite(rt_);
    t.commit();
    frame::bottomMessage(rt_, frame::kInfo, "Import: " + code + " " + type + number, std::nullopt);
    return true;
  }

 private:
  // vfTjur finds a prefix; the row names the journal itself.
  bool exactJournal(const std::string& journal) {
    dbf::Table* t = frame::tableOf(rt_, "tjur");
    return t && !t->eof() && Fields{*t}.str("NRJUR") == journal;
  }
  // Gives 0 for a field that holds no date, which the caller reads as "not given" for the sheet's
  // date.
  int64_t date(const char* name) {
    const Value v = shell::pacReadFld(rt_, name);
    return v.isDate() ? v.asDate() : 0;
  }
  double amount(const char* name) { return shell::pacNumber(rt_, name); }
  // Number and date joined by a dash, brought to the 40 characters of OBS1FAC.
  std::string remark(const std::string& number, int64_t d) {
    return frame::padded(xb::trimmed(number) + "-" + incDateText(rt_, d), 40);
  }

  // The paid document of the row: its remark, partner, account and what is still due.
  bool paidDocument(const std::string& paid, const std::string& currency) {
    // A row with a blank currency skips the comparisons with the paid document's currency.
    const bool inCurrency = !xb::trimmed(currency).empty();
    // A receipt settles an invoice in fac, and the other kind settles a goods receipt in tran.
    // TIPIP must therefore be in the buffer by now.
    if (incBuf(rt_).str("TIPIP") == "I") {
      if (!seekInvoice(rt_, paid)) return pacRefuse(rt_, "Factura inexistenta " + paid + " !");
      // The fields are read from the record on which seekInvoice has left the table, so nothing
      // may move fac in between.
      Fields f{*frame::tableOf(rt_, "fac")};
      if (inCurrency && frame::padded(f.str("MONEDA"), 3) != currency)
        return pacRefuse(rt_, "Moneda facturii # moneda jurnalului !");
      incBuf(rt_).put("OBS1FAC", str(remark(f.str("NRRS"), f.date("DATAFAC"))));
      incBuf(rt_).put("TIPPART", str(frame::padded(f.str("TIPBENEF"), 1)));
      incBuf(rt_).put("PARTENER", str(frame::padded(f.str("CODBENEF"), 7)));
      incBuf(rt_).put("CONTCR", str(frame::padded(f.str("CONT"), 11)));
      // What is still due: with 1000.00 in DOLINC and 400.00 in DOLPLA, DEVAL becomes 600.00.
      incBuf(rt_).put("DEVAL", Value::number(f.num("DOLINC") - f.num("DOLPLA"), 12, 2));
      return true;
    }
    const std::string part = incBuf(rt_).str("TIPFACT");
    if (part != "F" && part != "V" && part != "C" && part != " ")
      return pacRefuse(rt_, "Tip factura diferita de \"F\",\"V\",\"C\" sau \" \" !");
    if (!seekGoodsReceipt(rt_, paid)) return pacRefuse(rt_, "Receptie inexistenta: " + paid + " !");
    Fields f{*frame::tableOf(rt_, "tran")};
    if (inCurrency && frame::padded(f.str("MONEDA"), 3) != currency)
      return pacRefuse(rt_, "Moneda facturii # moneda jurnalului !");
    // A blank is stored as "F", while part itself stays blank and so reaches the last branch
    // below, the same one "F" takes.
    if (part == " ") incBuf(rt_).put("TIPFACT", str("F"));
    // One tran record can name three partners. "C" and "V" each have their own partner, number and
    // date fields and fix the partner type to "F"; the last branch also takes the type from the
    // record.
    if (part == "C") {
      incBuf(rt_).put("TIPPART", str("F"));
      incBuf(rt_).put("PARTENER", str(frame::padded(f.str("FURCHEL"), 7)));
      incBuf(rt_).put("OBS1FAC", str(remark(f.str("NRCHEL"), f.date("DATACHEL"))));
    } else if (part == "V") {
      incBuf(rt_).put("TIPPART", str("F"));
      incBuf(rt_).put("PARTENER", str(frame::padded(f.str("FURVAMA"), 7)));
      incBuf(rt_).put("OBS1FAC", str(remark(f.str("NRVAMA"), f.date("DATAVAMA"))));
    } else {
      incBuf(rt_).put("TIPPART", str(frame::padded(f.str("TIPFURN"), 1)));
      incBuf(rt_).put("PARTENER", str(frame::padded(f.str("FURNIZOR"), 7)));
      incBuf(rt_).put("OBS1FAC", str(remark(f.str("NRDOC"), f.date("DATADOC"))));
    }
    incBuf(rt_).put("CONTCR", str(frame::padded(f.str("CONT"), 11)));
    incBuf(rt_).put("DEVAL", Value::number(f.num("VALDOL") - f.num("PLADOL"), 12, 2));
    incBuf(rt_).put("DEMONEDA", str(frame::padded(f.str("MONEDA"), 3)));
    return true;
  }

  // The number rule: a split number under PAC_INCMULT is taken only by the
  // same type and number; a cash receipt follows the cash-receipt rule.
  bool taken(const std::string& journal, const std::string& type, const std::string& number) {
    // The variable may be missing or hold another type, so its type is tested before its value.
    // With it on, "125/03" is judged here alone and never reaches the cash-receipt rule.
    const Value multi = rt_.getVarOr("PAC_INCMULT");
    if (splitNumber(number) && multi.isLogical() && multi.asBool()) return vfInc(rt_, type + frame::padded(number, 20), 2, nullptr);
    // This rule covers receipts in journals beginning with "MIC". incUnrDoc answers whether the
    // number may be used, hence the negation. Other rows fall through and may repeat a number.
    if (journal.compare(0, 3, "MIC") == 0 && incBuf(rt_).str("TIPIP") == "I")
      return !incUnrDoc(rt_, true, type + number);
    return false;
  }

  Runtime& rt_;
  // Empty for the batch import, otherwise the beginning of the journal codes to take.
  std::string journal_;
};

}  // namespace

bool incExport(Runtime& rt, const std::string& code, const std::string& journalIn) {
  frame::OpenTables tables(rt);
  auto& areas = xdb::workAreas(rt);
  // Remembered so that the caller finds its own work area selected again after the export.
  const int before = areas.currentArea();
  Value aliases = Value::newArray();
  for (const std::string& a : shell::catalogued(rt, kTables))
    if (a != "inc") aliases.arrayPtr()->items.push_back(str(a));
  // Evaluated from left to right: inc is opened only once the other tables are open and the
  // accounts have answered.
  if (!tables.use(aliases, "S") || !accountsAnswer(rt) || !tables.use("inc", "S")) return failed(rt);
  xdb::Area* a = frame::areaOf(rt, "inc");
  if (!a) return failed(rt);
  const std::string journal(xb::alltrim(journalIn));
  // Without a journal no filter is set here, and the export is not narrowed to one journal.
  if (!journal.empty()) frame::documentJournalFilter(rt, *a, journal);
  areas.selectArea(a->number);
  const bool ok = shell::pacExport(rt, code);
  // The earlier area is selected again only if it still exists.
  if (areas.area(before)) areas.selectArea(before);
  return ok;
}

bool incJImport(Runtime& rt, const std::string& code, const std::string& journalIn) {
  const std::string journal(xb::alltrim(journalIn));
  Runtime::PrivateFrame privates(rt);
  // Each row sets the journal variables for its record; the journal screen
  // the package runs from keeps its own.
  for (const char* v : {"X_JUR", "X_JURDENUM", "X_MONEDA"}) {
    // The value is read before the private declaration hides it. A variable that is not a string
    // starts empty.
    const Value was = rt.getVarOr(v);
    rt.declarePrivate(v, was.isString() ? was : str(""));
  }
  frame::OpenTables tables(rt);
  const std::vector<std::string> all = shell::catalogued(rt, kTables);
  Value aliases = Value::newArray();
  for (const std::string& a : all) aliases.arrayPtr()->items.push_back(str(a));
  if (!tables.use(aliases, "S") || !accountsAnswer(rt)) return failed(rt);
  // Must outlive pacImport below, since each row is built in this buffer through incBuf.
  frame::EntityBuffer buffer(rt, incEntity(rt), 'O');
  incBuf(rt).put("NRCMD", str(""));
  RowImporter importer(rt, journal);
  shell::PackageImport p;
  p.code = code;
  p.journal = journal;
  p.rows = true;
  // Every field the row importer asks for by name is listed here, so a new one read there needs
  // its entry too.
  p.names = {"PAC_COD",  "PAC_OBS",     "PAC_VALIDARE", "PAC_JURNALIZARE", "PAC_STARE",  "PAC_SFR",
             "PAC_ERRMSG", "REZOLVAT",  "DOC_SFR",      "JRN_COD",         "JRN_NR",     "JRNDATA",
             "DOC_TIP",  "DOC_MODEL",   "DOC_NR",       "DOC_DATA",        "TIPFACT",    "NRFAC",
             "DOC_OBS1FAC", "DOC_OBS2FAC", "PART_TIP",  "PART_COD",        "DOC_OBSPART", "DOC_VAL",
             "DOC_MONEDA", "DOC_VALV",  "CODPREL"};
  p.tables = all;
  p.target = "inc";
  // These are the two tables from which paidDocument reads the amounts still due.
  p.locked = shell::catalogued(rt, {"fac", "tran"});
  p.headerNumbers = {"DOC_VAL", "DOC_VALV"};
  // Both callbacks hold the local importer by reference, so they may be called only while this
  // function runs.
  p.pass = [&](Runtime&) { return importer.pass(); };
  p.row = [&](Runtime&) { return importer.row(); };
  return shell::pacImport(rt, p);
}

bool incImport(Runtime& rt, const std::string& code) {
  Runtime::PrivateFrame privates(rt);
  // Blanked before the call, because incJImport copies the values it finds and would otherwise
  // pick up those of a calling screen.
  for (const char* v : {"X_JUR", "X_JURDENUM", "X_MONEDA"}) rt.declarePrivate(v, str(""));
  return incJImport(rt, code, "");
}

void registerIncPackages(Runtime& rt) {
  rt.registerFunction("INC_EXPORT", [](Runtime& rt, xb::Args& a) {
    // The journal is an optional second argument; a value that is not a string counts as no
    // journal.
    return Value::logical(incExport(rt, a.str(0), a[1].isString() ? a.str(1) : std::string()));
  });
  rt.registerFunction("INC_IMPORT", [](Runtime& rt, xb::Args& a) { return Value::logical(incImport(rt, a.str(0))); });
  rt.registerFunction("INC_JIMPORT", [](Runtime& rt, xb::Args& a) {
    return Value::logical(incJImport(rt, a.str(0), a[1].isString() ? a.str(1) : std::string()));
  });
}

}  // namespace payments
