// Output documents travelling as packages: the export over the documents
// table, and the import that turns each group of package records into a
// document numbered as the form numbers it, its lines drawn from lots.
#include <optional>

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/journal.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "invoices/fac/fac.h"
#include "invoices/fac/facrec.h"
#include "invoices/facr/facrcrr.h"
#include "invoices/parts.h"
#include "invoices/valid/xf.h"
#include "partners/partref.h"
#include "frame/fields.h"
#include "scripts/tdoclib.h"
#include "shell/docs/docs.h"
#include "shell/pacexp.h"
#include "shell/params.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

using xb::make::str;
using xb::make::textOf;
using namespace facbuf;
using shell::pacGiven;
using shell::pacRefuse;
using shell::pacText;

namespace {

// The export opens the whole set, and the import takes the same one with "inc" added, so a table
// put in here affects both.
const std::vector<std::string> kExportTables = {"fac",  "facr", "tran", "lotm", "tjur", "tdoc", "grm",
                                                "nomm", "csch", "cf",   "funi", "icm",  "firm", "per",
                                                "gest", "sect", "loc",  "jud",  "tari"};
// The header fields every line of a document repeats under VERIF_ANTETD.
const std::vector<std::string> kHeaderFields = {"JRN_COD",   "JRN_NR",    "JRN_DATA",   "DOC_TIP",  "DOC_NR",
                                                "DOC_NRRS",  "DOC_MODEL", "DOC_DATA",   "DOC_DSCAD", "PART_TIP",
                                                "PART_COD",  "DOC_NRCMD", "DOC_MONEDA", "DOC_CURSSCH", "DOC_VAL",
                                                "DOC_VALTVA", "DOC_VALV"};

Value field(Runtime& rt, const std::string& name) { return shell::pacReadFld(rt, name); }
// Anything that is not a date becomes 0, which the callers read as "not given".
int64_t dateOf(const Value& v) { return v.isDate() ? v.asDate() : 0; }

// Turns the eight digits into dotted form, 20240315 into "2024.03.15", for use in messages.
std::string dotted(int64_t date) {
  const std::string s = xb::dtos(date);
  return s.substr(0, 4) + "." + s.substr(4, 2) + "." + s.substr(6, 2);
}

// Marks the package and returns false in one step, so that a caller can leave with "return
// failed(rt)".
bool failed(Runtime& rt) {
  shell::markPackageFailed(rt);
  return false;
}

// The checks and writes of one package's documents.
class Importer {
 public:
  // One object serves the whole package: header() runs for each document, line() for its records,
  // and what header() remembers is what line() compares with.
  Importer(Runtime& rt, bool verify) : rt_(rt), verify_(verify) {}
  // An import broken off in mid-document still has its lot filter on; the destructor takes it off.
  ~Importer() { dropLotFilter(); }

  // Fills the entity buffer from the package and writes the record only after every check has
  // passed, so a refused header adds no document. The type comes first, because it sets up the
  // buffer that the package's own values then overwrite.
  bool header() {
    dropLotFilter();
    const std::string journal = frame::padded(xb::upper(pacText(rt_, "JRN_COD")), 5);
    const std::string code(xb::rtrim(journal));
    // The order matters: exactJournal looks at the record on which vfTjur left the table.
    if (code.empty() || !scripts::vfTjur(rt_, journal, nullptr) || !exactJournal(journal))
      return pacRefuse(rt_, "Tip jurnal inexistent: " + code + " !");
    const std::string type = frame::padded(xb::upper(pacText(rt_, "DOC_TIP")), 5);
    const std::string model = frame::padded(pacGiven(rt_, "DOC_MODEL") ? pacText(rt_, "DOC_MODEL") : "A", 1);
    const std::string kind = journal + type + model;
    // The key is 11 characters: five of journal, five of type and one of model, which is "A" when
    // the package gives none.
    if (!scripts::srTdoc(rt_, kind) || !facInitOfType(rt_, false))
      return pacRefuse(rt_, "Tip document INEXISTENT: " + kind);
    facLotmFilt(rt_);
    // Set at once, ahead of the checks that follow, so that a refusal further down still gets the
    // filter removed.
    filtered_ = true;
    // This tests the number the form's own numbering produced, before any DOC_NR is looked at, so
    // a failed increment stops the document even when the package brings a number.
    if (facBuf(rt_).trimmed("NRFAC").empty())
      return pacRefuse(rt_, "Numar doc.iesire vid (ultimul numar nu s-a putut incrementa) !");

    if (pacGiven(rt_, "DOC_NR")) facBuf(rt_).put("NRFAC", str(frame::padded(pacText(rt_, "DOC_NR"), 6)));
    // The 15 characters are split into 3 for INTRS and 12 for NRRS. "ABC000123" gives "ABC" and
    // "000123"; the padding guarantees that both cuts find enough text.
    if (pacGiven(rt_, "DOC_NRRS")) {
      const std::string rs = frame::padded(pacText(rt_, "DOC_NRRS"), 15);
      facBuf(rt_).put("INTRS", str(rs.substr(0, 3)));
      facBuf(rt_).put("NRRS", str(rs.substr(3, 12)));
    }
    // Without a date in the package the buffer keeps the one it already has, and it is that final
    // date the due date is measured against.
    if (dateOf(field(rt_, "DOC_DATA"))) facBuf(rt_).put("DATAFAC", Value::date(dateOf(field(rt_, "DOC_DATA"))));
    const int64_t date = facBuf(rt_).date("DATAFAC");
    int64_t due = dateOf(field(rt_, "DOC_DSCAD"));
    // A missing due date, or one before the document's date, is replaced by the default. A due
    // date equal to the document's date is accepted.
    if (!due || due < date) due = shell::docs::defaultDueDate(rt_, "F", date);
    facBuf(rt_).put("DSCAD", Value::date(due));
    // Without a partner type "F" is assumed. The partner is looked up as type, dash and
    // seven-character code, for instance "F-1200   ".
    const std::string partType = pacGiven(rt_, "PART_TIP") ? frame::padded(pacText(rt_, "PART_TIP"), 1) : "F";
    const std::string partner = frame::padded(pacText(rt_, "PART_COD"), 7);
    if (!partners::vfPart(rt_, partType + "-" + partner, nullptr))
      return pacRefuse(rt_, "Client INEXISTENT: " + partType + "-" + std::string(xb::rtrim(partner)));
    facBuf(rt_).put("TIPBENEF", str(partType));
    facBuf(rt_).put("CODBENEF", str(partner));
    // Comes after both partner fields are in the buffer, as the call is handed no partner of its
    // own.
    readPartner(rt_);
    if (pacGiven(rt_, "DOC_NRCMD")) facBuf(rt_).put("NRCMD", field(rt_, "DOC_NRCMD"));
    facBuf(rt_).put("MONEDA", str(frame::padded(pacText(rt_, "DOC_MONEDA"), 3)));
    facBuf(rt_).put("CURS", Value::number(shell::pacNumber(rt_, "DOC_CURSSCH"), 12, 6));
    facBuf(rt_).put("VALINC", Value::number(shell::pacNumber(rt_, "DOC_VAL"), 12, 2));
    facBuf(rt_).put("VALICM", Value::number(shell::pacNumber(rt_, "DOC_VALTVA"), 12, 2));
    frame::entityTable(rt_, facEntity(rt_));
    facLoptva(rt_, true);

    // Read back from the buffer, since the number may be the form's or the package's.
    const std::string number = frame::padded(facBuf(rt_).trimmed("NRFAC"), 6);
    if (vfFac(rt_, type + number, 1, nullptr, nullptr))
      return pacRefuse(rt_, "Document EXISTENT: " + xb::trimmed(type) + " " + xb::trimmed(number));
    // For these two journals the number must be free across the whole journal, not only within the
    // type: order 5 is sought by journal and number, order 1 above by type and number.
    if ((journal == kInvoice || journal == kReturn) && vfFac(rt_, journal + number, 5, nullptr, nullptr))
      return pacRefuse(rt_, "Document EXISTENT: " + code + " " + xb::trimmed(number));
    dbf::Table& t = frame::entityTable(rt_, facEntity(rt_));
    // Moves past the last record, so that no stored document is the current one while the special
    // number is checked.
    t.goTo(t.lastRec() + 1);
    if (!facUniqueness(rt_).empty())
      return pacRefuse(rt_, "Numar regim special existent: " + xb::trimmed(facBuf(rt_).value("INTRS")) + " " +
                                xb::trimmed(facBuf(rt_).value("NRRS")));

    // The record is added, filled from the buffer and committed in that order; only then is its
    // number kept in last_, so last() never names a record that failed to be added.
    if (!frame::addRecJournaled(rt_, "fac")) return pacRefuse(rt_, "Document nesalvat: " + xb::trimmed(number) + " !");
    frame::entityWrite(rt_, facEntity(rt_));
    t.commit();
    last_ = t.recno();
    frame::bottomMessage(rt_, frame::kInfo, "Import document: " + xb::trimmed(type) + " " + xb::trimmed(number),
                         std::nullopt);
    // The values are stored in the order of kHeaderFields, one for each name, because line() and
    // description() reach them by position.
    remembered_.clear();
    if (verify_)
      for (const std::string& f : kHeaderFields) remembered_.push_back(field(rt_, f));
    return true;
  }

  // The last document written, 0 before the first.
  uint32_t last() const { return last_; }

  // The type's condition on the lots holds for its own document only.
  void dropLotFilter() {
    // The flag makes repeated calls harmless: the next header, the end of a document and the
    // destructor may each ask, and facTerminare runs once for each filter set.
    if (!filtered_) return;
    filtered_ = false;
    facTerminare(rt_);
  }

  // Handles one record of the current document and relies on header() having succeeded, since
  // remembered_ is filled only at its end. The first problem refuses the record with its message.
  bool line() {
    if (verify_)
      for (size_t i = 0; i < kHeaderFields.size(); ++i)
        if (!shell::pacSameValue(field(rt_, kHeaderFields[i]), remembered_[i]))
          return pacRefuse(rt_, "Antet diferit in cadrul documentului " + description() + " !");
    dbf::Table* goods = frame::tableOf(rt_, "nomm");
    const std::string article = pacText(rt_, "CODMAT");
    if (!goods) return pacRefuse(rt_, "Loturi: fisiere neatasate !");
    if (goods->indexCount() >= 1) goods->setOrder(1);
    // The code is sought exactly, padded to 15 characters, and a deleted article counts as
    // missing. The goods table is left standing on the article when facrCrrind runs.
    if (xb::trimmed(article).empty() || !goods->seek(frame::padded(article, 15), false) || goods->deleted())
      return pacRefuse(rt_, "Articolul " + std::string(xb::rtrim(article)) + " nu exista in nomenclator !");
    // An empty text means success; anything else is the message to refuse with.
    const std::string error = facrCrrind(rt_);
    if (!error.empty()) return pacRefuse(rt_, error);
    return true;
  }

 private:
  // vfTjur finds a prefix; the document's journal is the code itself.
  bool exactJournal(const std::string& journal) {
    dbf::Table* t = frame::tableOf(rt_, "tjur");
    return t && !t->eof() && frame::Fields{*t}.str("NRJUR") == journal;
  }
  // The document's number and date, each when the record gives it.
  std::string description() {
    std::string d;
    // Positions 4 and 7 are DOC_NR and DOC_DATA in kHeaderFields, so reordering that list breaks
    // this message. Number 123 of 15 March 2024 reads "123/2024.03.15"; a missing part is left
    // out.
    const Value number = remembered_[4], date = remembered_[7];
    if (number.isString() && !xb::trimmed(number.asString()).empty()) d += xb::trimmed(number.asString()) + "/";
    if (dateOf(date)) d += dotted(dateOf(date));
    return d;
  }

  Runtime& rt_;
  bool verify_;
  // True from the moment header() sets the lot filter until dropLotFilter() removes it.
  bool filtered_ = false;
  uint32_t last_ = 0;
  // Stays empty when verification is off; otherwise holds the current document's header values.
  std::vector<Value> remembered_;
};

// The caller's documents table (and its window, when one shows it) on the
// last document the import wrote, unless a rollback took it away.
void standOn(Runtime& rt, uint32_t recno) {
  dbf::Table* t = frame::tableOf(rt, "fac");
  // Zero means nothing was written. A number beyond the table's end belongs to a record that is no
  // longer there.
  if (!recno || !t || recno > t->lastRec()) return;
  const uint32_t before = t->recno();
  t->goTo(recno);
  // A deleted record is no place to stand, so the table returns to where it was and the window is
  // not refreshed.
  if (t->deleted()) return t->goTo(before);
  if (frame::Window w = frame::browseWindow(rt, facEntity(rt)); w.valid()) frame::fwRefreshPos(rt, w, recno, false);
}

}  // namespace

bool facExport(Runtime& rt, const std::string& code) {
  frame::OpenTables tables(rt);
  Value aliases = Value::newArray();
  for (const std::string& a : shell::catalogued(rt, kExportTables)) aliases.arrayPtr()->items.push_back(str(a));
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = tables.use(aliases, "S") ? frame::areaOf(rt, "fac") : nullptr;
  if (!a) return failed(rt);
  // "fac" is made the selected area right before pacExport, which receives nothing but the
  // package's code.
  areas.selectArea(a->number);
  return shell::pacExport(rt, code);
}

namespace {

bool importPackage(Runtime& rt, const std::string& code, uint32_t& last) {
  // Header checking is on by default: only a setting other than "DA", compared without regard to
  // case or surrounding blanks, turns it off.
  const Value verifyParam = shell::xparamV(rt, "IMPORT", "VERIF_ANTETD", str("DA"));
  const bool verify = xb::upper(xb::trimmed(verifyParam)) == "DA";
  Runtime::PrivateFrame privates(rt);
  // Declared afresh so that values set during the import stay inside it and hide any variables of
  // the same names the caller has.
  for (const char* v : {"FAC_FL", "FAC_INTRS", "FAC_NRRS", "FAC_MODRS", "FAC_X2KIND", "FAC_X2RS", "FAC_ADDRIND",
                        "FAC_REF", "FAC_VALRAB", "XF_LOPTVA", "XF_LOPTVA0", "XF_FILTLOT", "PART_INITIALE",
                        "PART_LOC", "PART_CODFIS", "PART_NB_UPD", "FIRM_BANCA", "FIRM_CONT"})
    rt.declarePrivate(v);
  frame::OpenTables tables(rt);
  if (!tables.use("fac", "S")) return failed(rt);
  frame::EntityBuffer buffer(rt, facEntity(rt), 'A');
  // Lot drawing is reset both before and after the import, so nothing carries over from earlier
  // work or into later work.
  resetLotDrawing(rt);
  std::vector<std::string> all = kExportTables;
  all.push_back("inc");
  shell::PackageImport p;
  p.code = code;
  // Every field that header() and line() read, including all of kHeaderFields, is named here; a
  // newly read field belongs in this list too.
  p.names = {"PAC_COD",   "PAC_OBS",   "PAC_VALIDARE", "PAC_JURNALIZARE", "PAC_STARE",   "PAC_ERRMSG", "PAC_SFR",
             "DOC_SFR",   "JRN_COD",   "JRN_NR",       "JRN_DATA",        "DOC_TIP",     "DOC_NR",     "DOC_NRRS",
             "DOC_MODEL", "DOC_DATA",  "DOC_DSCAD",    "PART_TIP",        "PART_COD",    "DOC_NRCMD",  "DOC_MONEDA",
             "DOC_CURSSCH", "DOC_VAL", "DOC_VALTVA",   "DOC_VALV",        "GEST",        "CODMAT",     "DESCR",
             "CANT",      "PULIV",     "PUVIN",        "PUVINV",          "CENT",        "CODPREL",    "REZOLVAT"};
  p.tables = shell::catalogued(rt, all);
  p.target = "fac";
  p.locked = shell::catalogued(rt, {"facr", "lotm", "inc"});
  p.headerNumbers = {"DOC_CURSSCH", "DOC_VAL", "DOC_VALTVA", "DOC_VALV"};
  p.lineNumbers = {"CANT", "PULIV", "PUVIN", "PUVINV"};
  // Held in an optional so that it can be destroyed at a chosen point. The callbacks below refer
  // to it, so it has to exist until pacImport returns.
  std::optional<Importer> importer;
  importer.emplace(rt, verify);
  p.header = [&](Runtime&) { return importer->header(); };
  p.line = [&](Runtime&) { return importer->line(); };
  p.documentOver = [&](Runtime&) { importer->dropLotFilter(); };
  const bool ok = shell::pacImport(rt, p);
  // Taken before the reset destroys the importer, and also when the import failed, since documents
  // may have been written by then.
  last = importer->last();
  importer.reset();
  resetLotDrawing(rt);
  return ok;
}

}  // namespace

bool facImport(Runtime& rt, const std::string& code) {
  // Stays 0 when the import stops before writing a document, and standOn then leaves the caller's
  // table alone.
  uint32_t last = 0;
  const bool ok = importPackage(rt, code, last);
  // Placed once the import's tables are closed: closing brings the caller's back to where they stood.
  standOn(rt, last);
  return ok;
}

void registerFacPackages(Runtime& rt) {
  rt.registerFunction("FAC_EXPORT", [](Runtime& rt, xb::Args& a) { return Value::logical(facExport(rt, a.str(0))); });
  // A package broken off has shown its message and is marked failed for the
  // batch run's level: the routine itself returns true.
  rt.registerFunction("FAC_IMPORT", [](Runtime& rt, xb::Args& a) {
    facImport(rt, a.str(0));
    return Value::logical(true);
  });
  // Gives scripts the same line routine the importer uses, with its error text as the result,
  // empty on success.
  rt.registerFunction("FACR_CRRIND", [](Runtime& rt, xb::Args&) { return str(facrCrrind(rt)); });
}

}  // namespace invoices
