/*
 * Exports receipts to a package and imports them back, leaving the package handling to the shell
 * routines. An import hands the shell three callbacks of one Importer: one compares the journal,
 * one checks and writes a document's header, one adds a lot line to it. They read the package
 * through its field variables and build the receipt in the header buffer, which must be set up
 * before the import starts. A refusal leaves its text in PAC_ERRMSG and returns false. Header
 * comes before lines, because a line relies on the record the header wrote.
 */
#include "receipts/tranpac.h"

#include <optional>
#include <vector>

#include "frame/catalogue.h"
#include "frame/document.h"
#include "frame/entity.h"
#include "frame/journal.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/partref.h"
#include "receipts/lotmlib.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "receipts/tran/tranrec.h"
#include "scripts/tdoclib.h"
#include "shell/pacexp.h"
#include "shell/params.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

using xb::Value;
using xb::make::str;
using xb::make::textOf;
using namespace headerbuf;

namespace {

// Read through tranImportRunning, so that other code can tell an import from a user at the form.
struct ImportState {
  bool running = false;
};

const std::vector<std::string> kExportTables = {"tran", "lotm", "nomm", "tjur", "tdoc", "csch", "cf", "funi",
                                                "icm",  "firm", "loc",  "tari", "jud",  "per",  "gest"};
const std::vector<std::string> kImportTables = {"tran", "lotm", "nomm", "inc", "tjur", "tdoc", "csch", "cf",
                                                "funi", "icm",  "firm", "gest", "loc", "tari", "jud",  "per"};
// The header fields every line of a document repeats under VERIF_ANTETD.
const std::vector<std::string> kHeaderFields = {"JRN_COD", "JRN_NR",   "JRNDATA",  "DOC_TIP",   "DOC_NR",
                                                "DOC_MODEL", "DOC_DATA", "DOC_DSCAD", "PART_TIP", "PART_COD",
                                                "DOC_NRCMD", "DOC_VAL", "DOC_VALTVA"};

// Keeps the order of the list and drops the tables that have no slot in this installation, so they
// are not asked for later.
std::vector<std::string> installed(Runtime& rt, const std::vector<std::string>& aliases) {
  std::vector<std::string> out;
  for (const std::string& a : aliases)
    if (frame::slotOf(rt, a) > 0) out.push_back(a);
  return out;
}

using frame::tableOf;

Value field(Runtime& rt, const std::string& name) { return shell::pacReadFld(rt, name); }
std::string text(Runtime& rt, const std::string& name) { return textOf(field(rt, name)); }
// Blank text, an empty date and nil count as not given; a number counts as given even when it is
// 0.
bool given(Runtime& rt, const std::string& name) {
  const Value v = field(rt, name);
  if (v.isNil()) return false;
  if (v.isString()) return !xb::alltrim(v.asString()).empty();
  if (v.isDate()) return v.asDate() != 0;
  return true;
}
int64_t dateOf(const Value& v) { return v.isDate() ? v.asDate() : 0; }

// Always false, so that a check can store its message and leave in one statement.
bool refuse(Runtime& rt, const std::string& message) {
  shell::pacWriteFld(rt, "PAC_ERRMSG", str(message));
  return false;
}

// Turns "20240315" into "2024.03.15". The date must not be blank, which the callers check first.
std::string dotted(int64_t date) {
  const std::string s = xb::dtos(date);
  return s.substr(0, 4) + "." + s.substr(4, 2) + "." + s.substr(6, 2);
}

// The import of one package: the checks of its headers and lines.
class Importer {
 public:
  Importer(Runtime& rt, std::string journal, bool verify) : rt_(rt), journal_(std::move(journal)), verify_(verify) {}

  // True when the package's journal does not begin with the requested one: for "MR", "MR1" gives
  // false and "AB" gives true. Without a requested journal it is false for every line.
  bool pass() {
    if (journal_.empty()) return false;
    return frame::padded(text(rt_, "JRN_COD"), 5).compare(0, journal_.size(), journal_) != 0;
  }

  // The order of the steps matters: journal and type are settled first, since they shape the
  // buffer, then number, dates and partner go in, then the VAT operation that depends on them. The
  // tran record is added only after every check has passed.
  bool header() {
    const std::string journal = frame::padded(text(rt_, "JRN_COD"), 5);
    std::string name;
    const std::string code(xb::rtrim(journal));
    // tjurExact reads the record on which vfTjur left tjur, so it has to come second.
    if (code.empty() || !scripts::vfTjur(rt_, journal, &name) || !tjurExact(journal))
      return refuse(rt_, "Tip jurnal inexistent: " + code + " !");
    // An import limited to one journal keeps the caller's X_JUR; otherwise the variables follow
    // the journal of each document.
    if (journal_.empty()) {
      if (rt_.isVariable("X_JUR")) rt_.setVar("X_JUR", str(journal));
      if (rt_.isVariable("X_JURDENUM")) rt_.setVar("X_JURDENUM", str(name));
    }
    if (!scripts::tjurUnivel(rt_, code)) return refuse(rt_, code + " nu este de ultimul nivel !");
    const std::string type = frame::padded(text(rt_, "DOC_TIP"), 5), model = frame::padded(text(rt_, "DOC_MODEL"), 1);
    // The key is 5 characters of journal, 5 of type and 1 of model, so each part must be padded.
    if (!scripts::vfTdoc(rt_, journal + type + model))
      return refuse(rt_, "Tip document INEXISTENT: " + journal + type + model);
    // The buffer is made from the type on which tdoc stands, so the search just above must come
    // first.
    if (!tranInitOfType(rt_, journal)) return refuse(rt_, "Tip document INEXISTENT: " + journal + type + model);
    if (tranBuf(rt_).trimmed("NRTRAN").empty())
      return refuse(rt_, "Numar receptie vid (ultimul numar nu s-a putut incrementa) !");
    // A number in the package replaces the one the new buffer got, and is checked at once, before
    // the rest is filled in.
    if (given(rt_, "JRN_NR")) {
      tranBuf(rt_).put("NRTRAN", str(frame::padded(text(rt_, "JRN_NR"), 6)));
      if (taken()) return refuse(rt_, "Receptie existenta: " + tranBuf(rt_).trimmed("NRTRAN") + " !");
    }
    // Only a date replaces the work date: a text would leave the receipt undated.
    if (dateOf(field(rt_, "JRNDATA"))) tranBuf(rt_).put("DATAINT", Value::date(dateOf(field(rt_, "JRNDATA"))));
    const int64_t date = tranBuf(rt_).date("DATAINT");
    const std::string document = frame::padded(text(rt_, "DOC_NR"), 20);
    // DOC_NR joins the kind letter and the number: "F123" gives FDOC "F" and NRDOC "123", padded
    // to the remaining 19 characters.
    tranBuf(rt_).put("FDOC", str(document.substr(0, 1)));
    tranBuf(rt_).put("NRDOC", str(document.substr(1)));
    tranBuf(rt_).put("DATADOC", Value::date(dateOf(field(rt_, "DOC_DATA"))));
    int64_t due = dateOf(field(rt_, "DOC_DSCAD"));
    // A missing due date, or one earlier than the receipt's date, is replaced by a computed one; a
    // due date equal to the receipt's date is kept.
    if (!due || due < date) due = supplierDueDate(rt_, date);
    tranBuf(rt_).put("FDSCAD", Value::date(due));

    const std::string partType = given(rt_, "PART_TIP") ? frame::padded(text(rt_, "PART_TIP"), 1) : "F";
    const std::string partner = frame::padded(text(rt_, "PART_COD"), 7);
    if (!partners::vfPart(rt_, partType + "-" + partner, nullptr))
      return refuse(rt_, "Furnizor INEXISTENT: " + partType + "-" + std::string(xb::rtrim(partner)));
    tranBuf(rt_).put("TIPFURN", str(partType));
    tranBuf(rt_).put("FURNIZOR", str(partner));
    std::string op = tranBuf(rt_).trimmed("OPTVA");
    // tranLoptva reads the partner and both dates from the buffer, so it comes after they are put
    // there. When it fails, the operation the buffer already had stays.
    if (tranLoptva(rt_, true, op)) tranBuf(rt_).put("OPTVA", str(frame::padded(op, 5)));

    if (given(rt_, "DOC_NRCMD")) tranBuf(rt_).put("NRCMD", field(rt_, "DOC_NRCMD"));
    tranBuf(rt_).put("VAL", Value::number(shell::pacNumber(rt_, "DOC_VAL"), 12, 2));
    // An absent VAT value leaves the buffer's own TVA, whereas VAL is written in any case.
    if (!field(rt_, "DOC_VALTVA").isNil())
      tranBuf(rt_).put("TVA", Value::number(shell::pacNumber(rt_, "DOC_VALTVA"), 12, 2));

    // Checks the number again just before the record is added. For a document without JRN_NR this
    // is the first check its number gets.
    if (taken()) return refuse(rt_, "Receptie existenta: " + tranBuf(rt_).trimmed("NRTRAN") + " !");
    const frame::Entity& e = tranEntity(rt_);
    dbf::Table& t = frame::entityTable(rt_, e);
    if (!frame::addRecJournaled(rt_, "tran"))
      return refuse(rt_, "Receptie nesalvata: " + tranBuf(rt_).trimmed("NRTRAN") + " !");
    frame::entityWrite(rt_, e);
    t.commit();
    // The lines that follow belong to this record; line() goes back to it each time.
    receipt_ = t.recno();
    frame::bottomMessage(rt_, frame::kInfo, "Import receptie: " + tranBuf(rt_).trimmed("NRTRAN"), std::nullopt);
    if (verify_) {
      // Taken from the package's fields, not from the buffer, so that the lines are compared with
      // what the header row really said.
      remembered_.clear();
      for (const std::string& f : kHeaderFields) remembered_.push_back(field(rt_, f));
    }
    return true;
  }

  // Checks one lot line and leaves its writing to lotmCrrind. Before that call nomm must stand on
  // the article and tran on the receipt, which is what the seek and the goTo below arrange.
  bool line() {
    if (verify_)
      for (size_t i = 0; i < kHeaderFields.size(); ++i)
        if (!shell::pacSameValue(field(rt_, kHeaderFields[i]), remembered_[i]))
          return refuse(rt_, "Antet diferit in cadrul documentului " + description() + " !");
    dbf::Table* goodsT = tableOf(rt_, "nomm");
    dbf::Table* tranT = tableOf(rt_, "tran");
    const std::string article = text(rt_, "CODMAT");
    if (!goodsT || !tranT) return refuse(rt_, "Loturi: fisiere neatasate !");
    if (goodsT->indexCount() >= 1) goodsT->setOrder(1);
    if (xb::alltrim(article).empty() || !goodsT->seek(frame::padded(article, 15), false))
      return refuse(rt_, "Articolul " + std::string(xb::rtrim(article)) + " nu exista in nomenclator !");
    tranT->goTo(receipt_);
    const std::string error = lotmCrrind(rt_);
    if (!error.empty()) return refuse(rt_, error);
    return true;
  }

 private:
  // vfTjur finds a prefix; the journal of a receipt is the code itself.
  bool tjurExact(const std::string& journal) {
    dbf::Table* t = tableOf(rt_, "tjur");
    return t && !t->eof() && frame::Fields{*t}.str("NRJUR") == journal;
  }
  bool taken() {
    // vfTran may move tran while searching, so the record is put back whatever the answer.
    dbf::Table* t = tableOf(rt_, "tran");
    const uint32_t rec = t ? t->recno() : 0;
    const bool found = vfTran(rt_, tranBuf(rt_).trimmed("NRTRAN"), 1, nullptr, nullptr);
    if (t) t->goTo(rec);
    return found;
  }
  // journal number/date document/date, each part only when present.
  std::string description() {
    auto at = [&](const char* f) {
      for (size_t i = 0; i < kHeaderFields.size(); ++i)
        if (kHeaderFields[i] == f) return remembered_[i];
      return Value();
    };
    auto txt = [&](const char* f) { return xb::trimmed(at(f)); };
    // A full header reads like "MR1 000012/2024.03.15 F77/2024.03.10 "; an absent date drops out
    // together with its blank.
    std::string d;
    if (!txt("JRN_COD").empty()) d += txt("JRN_COD") + " ";
    if (!txt("JRN_NR").empty()) d += txt("JRN_NR") + "/";
    if (dateOf(at("JRNDATA"))) d += dotted(dateOf(at("JRNDATA"))) + " ";
    if (!txt("DOC_NR").empty()) d += txt("DOC_NR") + "/";
    if (dateOf(at("DOC_DATA"))) d += dotted(dateOf(at("DOC_DATA"))) + " ";
    // Each part keeps the blank after it, the last one too.
    return d;
  }

  Runtime& rt_;
  std::string journal_;
  bool verify_;
  uint32_t receipt_ = 0;
  std::vector<Value> remembered_;
};

// Marks the package and gives the false that the caller returns.
bool failed(Runtime& rt) {
  shell::markPackageFailed(rt);
  return false;
}

}  // namespace

bool tranImportRunning(Runtime& rt) { return rt.state<ImportState>().running; }

// Opens the installed tables, limits tran to one journal when one is named, and makes tran the
// current area before the export starts. If the tables cannot be opened, the package is marked as
// failed.
bool tranExport(Runtime& rt, const std::string& code, const std::string& journalIn) {
  frame::OpenTables tables(rt);
  Value aliases = Value::newArray();
  for (const std::string& a : installed(rt, kExportTables)) aliases.arrayPtr()->items.push_back(str(a));
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = tables.use(aliases, "S") ? frame::areaOf(rt, "tran") : nullptr;
  if (!a) return failed(rt);
  const std::string journal(xb::rtrim(journalIn));
  if (!journal.empty()) frame::documentJournalFilter(rt, *a, journal);
  areas.selectArea(a->number);
  return shell::pacExport(rt, code);
}

bool tranJImport(Runtime& rt, const std::string& code, const std::string& journalIn) {
  const std::string journal(xb::rtrim(journalIn));
  const Value verifyParam = shell::xparamV(rt, "IMPORT", "VERIF_ANTETD", str("DA"));
  // The header check is on unless the parameter says something other than "DA", in upper or lower
  // case.
  const bool verify = xb::upper(xb::trimmed(verifyParam)) == "DA";
  Runtime::PrivateFrame privates(rt);
  // The form's variables besides the buffer: the documents' kind letters, the template, the rate.
  for (const char* v : {"TRAN_FDOC", "TRAN_FVAMA", "TRAN_FCHEL", "TRAN_FL", "TRAN_CURS"})
    rt.declarePrivate(v, str(""));
  frame::OpenTables tables(rt);
  if (!tables.use("tran", "S")) return failed(rt);
  // The buffer must exist before any callback runs, since header() fills it; it lives until the
  // import returns.
  frame::EntityBuffer buffer(rt, tranEntity(rt), 'O');
  Importer importer(rt, journal, verify);
  shell::PackageImport p;
  p.code = code;
  p.journal = journal;
  p.names = {"PAC_COD",  "PAC_OBS",  "PAC_VALIDARE", "PAC_JURNALIZARE", "PAC_STARE", "PAC_ERRMSG", "PAC_SFR",
             "DOC_SFR",  "JRN_COD",  "JRN_NR",       "JRNDATA",         "DOC_TIP",   "DOC_MODEL",  "DOC_NR",
             "DOC_DATA", "DOC_DSCAD", "PART_TIP",    "PART_COD",        "DOC_NRCMD", "DOC_VAL",    "DOC_VALTVA",
             "GEST",     "CODMAT",   "CANT",         "PUACH",           "PULIV",     "PUVIN",      "CODPREL",
             "REZOLVAT"};
  p.tables = installed(rt, kImportTables);
  p.target = "tran";
  p.locked = installed(rt, {"lotm", "inc"});
  p.headerNumbers = {"DOC_VAL", "DOC_VALTVA"};
  p.lineNumbers = {"CANT", "PUACH", "PULIV", "PUVIN"};
  // The callbacks hold the importer by reference, which works because it outlives the pacImport
  // call at the end.
  p.pass = [&](Runtime&) { return importer.pass(); };
  p.header = [&](Runtime&) { return importer.header(); };
  p.line = [&](Runtime&) { return importer.line(); };
  ImportState& state = rt.state<ImportState>();
  const bool wasRunning = state.running;
  state.running = true;
  struct Reset {
    ImportState& s;
    bool was;
    // Puts back the earlier value, not plain false, so an import started inside another does not
    // switch off the outer one's flag.
    ~Reset() { s.running = was; }
  } reset{state, wasRunning};
  return shell::pacImport(rt, p);
}

// With no journal requested, every document brings its own. The two variables are declared here
// because header() sets them only when they exist.
bool tranImport(Runtime& rt, const std::string& code) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_JUR", str(""));
  rt.declarePrivate("X_JURDENUM", str(""));
  return tranJImport(rt, code, "");
}

void registerTranPackages(Runtime& rt) {
  rt.registerFunction("TRAN_EXPORT", [](Runtime& rt, xb::Args& a) {
    // A second argument that is not text counts as no journal, so receipts of all journals are
    // exported.
    return Value::logical(tranExport(rt, a.str(0), a[1].isString() ? a.str(1) : std::string()));
  });
  // A package broken off has shown its message and is marked failed for the
  // batch run's level: the routines themselves return true.
  rt.registerFunction("TRAN_IMPORT", [](Runtime& rt, xb::Args& a) {
    tranImport(rt, a.str(0));
    return Value::logical(true);
  });
  rt.registerFunction("TRAN_JIMPORT", [](Runtime& rt, xb::Args& a) {
    tranJImport(rt, a.str(0), a[1].isString() ? a.str(1) : std::string());
    return Value::logical(true);
  });
}

}  // namespace receipts
