// The transfer form and its save: the receipt and the whole lot table
// locked, both lots' versions checked, every write inside one journal
// transaction so that a crash leaves all of the transfer or none of it.
#include "receipts/lotmtransf.h"

#include "frame/catalogue.h"
#include "frame/docupdate.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/filterlift.h"
#include "frame/journal.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "goods/nomm/nomm.h"
#include "partners/stockplaces.h"
#include "receipts/lotmrec.h"
#include "scripts/cnts.h"
#include "shell/access.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

using frame::num;
using frame::str;

// Rounds to the three decimals that STOCI and IESIRI hold, so that sums and comparisons work on
// values as the table would store them; 0.1 + 0.2 then equals 0.3.
double r3(double x) { return xb::roundHalfAway(x, 3); }

using frame::tableOf;

// Declared private as numeric zeros by lotmTransf, which then gives LOTM_2GEST and GEST_2DENUM
// their text values. A 1 after the underscore marks the source as read, a 2 the target.
// LOTM_2RECNO stays 0 while the target has no such lot, and the save then creates it.
const char* const kWorkVars[] = {"LOTM_1VEC",   "LOTM_1RECNO", "LOTM_2GEST", "GEST_2DENUM",  "GEST_2NB_UPD",
                                 "LOTM_2STI",   "LOTM_2VEC",   "LOTM_2IES",  "LOTM_2STF",    "LOTM_2RECNO",
                                 "LOTM_2NB_UPD", "LOTM_CANT"};

// The target remembered on entering its field.
struct TransferState {
  // Compared by vTransf when the field is left: the same target keeps the typed quantity, another
  // one loads its lot and clears the quantity.
  std::string enteredTarget;
};

// The source's entered quantity as the transfer would leave it: a
// production lot (entered 0) stays at 0.
double sourceEntered(Runtime& rt) {
  // LOTM_1VEC holds the entered quantity as read and does not change while the form is open: 10
  // read and 4 transferred show 6. Without the test for zero, a production lot would be shown as
  // negative.
  const double read = frame::varNumber(rt, "LOTM_1VEC");
  return read == 0 ? 0 : r3(read - frame::varNumber(rt, "LOTM_CANT"));
}
// LOTM_2VEC is 0 for a target lot still to be created, so the result is then just the transferred
// quantity.
double targetEntered(Runtime& rt) { return r3(frame::varNumber(rt, "LOTM_2VEC") + frame::varNumber(rt, "LOTM_CANT")); }
Value quantity(double q) { return str(xb::formatNumber(q, 12, 3)); }

// Keeps LOTM_2STI and LOTM_2STF in step with the transferred quantity.
void refreshTarget(Runtime& rt) {
  // With 5 entered and 2 issued in the target and 4 moved, LOTM_2STI becomes 9 and LOTM_2STF 7.
  // Call this after a change of LOTM_2VEC, LOTM_2IES or LOTM_CANT; the form's T_ fields compute
  // their own figures and do not read these two.
  rt.setVar("LOTM_2STI", num(targetEntered(rt)));
  rt.setVar("LOTM_2STF", num(r3(targetEntered(rt) - frame::varNumber(rt, "LOTM_2IES"))));
}

// Prefers the group on the article's own record, read where vfNomm leaves the nomm table, and
// falls back on the one in the lot buffer when the article is not found or nomm is not open.
std::string articleGroup(Runtime& rt) {
  const std::string code = frame::varText(rt, "LOTM_CODMAT");
  if (goods::vfNomm(rt, code, nullptr, nullptr))
    if (dbf::Table* n = tableOf(rt, "nomm"); n && !n->eof()) return frame::Fields{*n}.str("GRUPA");
  return frame::varText(rt, "LOTM_GRUPA");
}

// A field with no variable behind it: its text comes from fn. The id is what the dependents lists
// refer to it by.
frame::EntityField shownAt(int row, int col, const char* label, int labelCol, std::function<Value(Runtime&)> fn,
                           const char* id) {
  frame::EntityField f{"", row, col, label, labelCol};
  f.shown = std::move(fn);
  f.id = id;
  return f;
}

// The variable's name doubles as the id, so a dependents list can name LOTM_CANT or GEST_2DENUM
// directly.
frame::EntityField varField(const char* var, int row, int col, const char* label, int labelCol, const char* picture,
                            const char* statuses) {
  frame::EntityField f{"", row, col, label, labelCol, picture, statuses};
  f.var = var;
  f.id = var;
  return f;
}

// Lays out the article and receipt, then the source with its quantities, the target with its own,
// and the quantity to move. Only the target and that quantity take input; their valid functions
// fill the work variables from which the computed fields draw.
void describeTransfer(Runtime&, frame::Entity& e) {
  e.alias = "lotm";
  e.prefix = "LOTM";
  e.name = "Lot";
  e.title = "TRANSFER LOT";
  e.formTop = 4;
  e.formHeight = 16;
  e.formWidth = 75;
  std::vector<frame::EntityField>& f = e.fields;
  using frame::kDisplayField;
  f.push_back(varField("LOTM_CODMAT", 0, 10, "Articol:", 1, "", kDisplayField));
  f.push_back(shownAt(0, 31, " --> ", 26, [](Runtime& rt) { return str(frame::varText(rt, "NOMM_DENUM")); }, "T_DENUM"));
  f.push_back(varField("LOTM_UM", 0, 68, "UM:", 64, "", kDisplayField));
  f.push_back(varField("LOTM_NRTRAN", 1, 12, "Nr.recep.:", 1, "", kDisplayField));
  f.push_back(varField("LOTM_DATAINT", 1, 24, "din", 20, "", kDisplayField));

  f.push_back(varField("LOTM_GEST", 3, 18, "DE LA Gestiunea:", 1, "", kDisplayField));
  f.push_back(varField("GEST_DENUM", 3, 24, "", 1, "", kDisplayField));
  f.push_back(shownAt(4, 16, "      Intrari:", 1, [](Runtime& rt) { return quantity(sourceEntered(rt)); }, "T_1STI"));
  f.push_back(shownAt(4, 37, "Iesiri:", 29, [](Runtime& rt) { return quantity(frame::varNumber(rt, "LOTM_IESIRI")); }, "T_1IES"));
  f.push_back(shownAt(4, 57, "Stoc:", 51, [](Runtime& rt) {
    return quantity(r3(sourceEntered(rt) - frame::varNumber(rt, "LOTM_IESIRI")));
  }, "T_1STF"));

  frame::EntityField target = varField("LOTM_2GEST", 6, 18, "LA    Gestiunea:", 1, "@!", frame::kNewField);
  target.f1 = [](Runtime& rt) { partners::hlpGest(rt, Value(), Value(), Value(), Value::logical(true), false); };
  // Only notes the target as it stands on entry, for the comparison on leaving; it never bars the
  // field.
  target.when = [](Runtime& rt) { return vTransf(rt, true); };
  target.valid = [](Runtime& rt, const Value& v) {
    const std::string code = xb::upper(v.isString() ? v.asString() : std::string());
    std::string name;
    int version = 0;
    if (xb::alltrim(code).empty() || !partners::vfGest(rt, code, &name, &version))
      return frame::refuseField(rt, "Gestiune INEXISTENTA !");
    if (code == frame::varText(rt, "LOTM_GEST")) return frame::refuseField(rt, "Aceeasi gestiune !");
    // vContTransf and vTransf read the target from the variable, not from the value being checked,
    // so it must be set before either is called.
    rt.setVar("LOTM_2GEST", str(code));
    if (!vContTransf(rt)) return frame::refuseField(rt, "Conturile ar fi diferite in cele doua gestiuni !");
    rt.setVar("GEST_2DENUM", str(name));
    rt.setVar("GEST_2NB_UPD", num(version));
    return vTransf(rt, false);
  };
  // The source's figures are listed too, because a new target sets the quantity back to 0 and so
  // changes them.
  target.dependents = {"GEST_2DENUM", "T_2STI", "T_2IES", "T_2STF", "LOTM_CANT", "T_1STI", "T_1STF"};
  f.push_back(target);
  f.push_back(varField("GEST_2DENUM", 6, 24, "", 1, "", kDisplayField));
  f.push_back(shownAt(7, 16, "      Intrari:", 1, [](Runtime& rt) { return quantity(targetEntered(rt)); }, "T_2STI"));
  f.push_back(shownAt(7, 37, "Iesiri:", 29, [](Runtime& rt) { return quantity(frame::varNumber(rt, "LOTM_2IES")); }, "T_2IES"));
  f.push_back(shownAt(7, 57, "Stoc:", 51, [](Runtime& rt) {
    return quantity(r3(targetEntered(rt) - frame::varNumber(rt, "LOTM_2IES")));
  }, "T_2STF"));

  frame::EntityField qty = varField("LOTM_CANT", 9, 16, "SE TRANSFERA :", 1, "99999999.999", "4334");
  qty.valid = [](Runtime& rt, const Value& v) {
    // A value that is not a number counts as 0. With 10 entered and 7 issued at most 3 may go,
    // which keeps the source's outputs covered; a lot read with 0 entered has no upper limit here.
    const double q = r3(v.isNumber() ? v.asNumber() : 0);
    if (q < 0) return frame::refuseField(rt, "Cantitate eronata !");
    const double read = frame::varNumber(rt, "LOTM_1VEC");
    if (read != 0 && q > r3(read - frame::varNumber(rt, "LOTM_IESIRI"))) return frame::refuseField(rt, "Cantitate prea mare !");
    // Set before refreshTarget, which computes from LOTM_CANT and not from the value being
    // checked.
    rt.setVar("LOTM_CANT", num(q));
    refreshTarget(rt);
    return true;
  };
  qty.dependents = {"T_1STI", "T_1STF", "T_2STI", "T_2STF"};
  f.push_back(qty);
  // The form is accepted only with a target checked by its field.
  e.accept = [](Runtime& rt) {
    // GEST_2DENUM starts empty and is filled only after the target field's checks have passed, so
    // an empty name means that no target was accepted there.
    const std::string target = frame::varText(rt, "LOTM_2GEST");
    if (xb::alltrim(target).empty() || target == frame::varText(rt, "LOTM_GEST") || xb::alltrim(frame::varText(rt, "GEST_2DENUM")).empty()) {
      frame::showError(rt, "Gestiune INEXISTENTA !");
      frame::resumeAt(rt, "LOTM_2GEST");
      return false;
    }
    return true;
  };
}

const frame::Entity& transferEntity(Runtime& rt) { return frame::describedOnce<describeTransfer>(rt); }

// The lot of the receipt and article in a location; its record number or 0.
uint32_t lotIn(dbf::Table& lots, const std::string& number, const std::string& code, const std::string& location) {
  // Order 1 is NRTRAN+CODMAT+GEST, so the three parts must come at full field width, 6, 15 and 4
  // characters, for the key to match. The order is put back but the record position is not:
  // callers must go to the record they need afterwards.
  const size_t order = lots.order();
  if (lots.indexCount() >= 1) lots.setOrder(1);
  const bool found = lots.seek(number + code + location) && !lots.deleted();
  const uint32_t rec = found ? lots.recno() : 0;
  lots.setOrder(order);
  return rec;
}

const char* kChanged = "Modificari de alt utilizator. TRANSFER ABANDONAT !";

// The save of a transfer accepted on the form; false with nothing written.
bool saveTransfer(Runtime& rt) {
  dbf::Table* tranT = tableOf(rt, "tran");
  dbf::Table* lotsT = tableOf(rt, "lotm");
  if (!tranT || !lotsT) return false;
  dbf::Table& tran = *tranT;
  dbf::Table& lots = *lotsT;
  const std::string number = frame::varText(rt, "LOTM_NRTRAN"), code = frame::varText(rt, "LOTM_CODMAT");
  const std::string source = frame::varText(rt, "LOTM_GEST"), target = frame::varText(rt, "LOTM_2GEST");
  const double moved = r3(frame::varNumber(rt, "LOTM_CANT"));
  // The record numbers come from the form's work variables, not from the table's present position,
  // and are checked again below once the locks are held.
  const uint32_t srcRec = uint32_t(frame::varNumber(rt, "LOTM_1RECNO"));
  uint32_t tgtRec = uint32_t(frame::varNumber(rt, "LOTM_2RECNO"));

  const size_t tranOrder = tran.order();
  // Order 1 of tran is the receipt number. The former order returns before the result is looked
  // at, so neither outcome leaves it changed.
  if (tran.indexCount() >= 1) tran.setOrder(1);
  const bool receiptFound = tran.seek(number) && !tran.deleted();
  tran.setOrder(tranOrder);
  if (!receiptFound) {
    frame::showError(rt, number + " -receptie inexistenta !");
    return false;
  }
  const uint32_t tranRec = tran.recno();
  // Declared before the first lock is taken, so every return from here on frees both tables, also
  // when the receipt could be locked and the lot table could not.
  struct Release {
    dbf::Table& a;
    dbf::Table& b;
    ~Release() {
      a.unlockAll();
      b.unlockAll();
    }
  } release{tran, lots};
  frame::selectAlias(rt, "tran");
  if (!frame::recLock(rt, Value())) return false;
  frame::selectAlias(rt, "lotm");
  // The whole table and not two records: a target lot that does not exist yet has no record to
  // lock, and nobody may add it between the check below and the append.
  if (!frame::filLock(rt, Value())) return false;

  // Both lots as they were read; a target that was absent is absent still.
  frame::Fields lf{lots};
  // Goes to the record and leaves the table there. It compares the key as well as the version, so
  // that a record now holding another lot is not taken for the one read.
  auto unchanged = [&](uint32_t rec, const char* versionVar, const std::string& location) {
    lots.goTo(rec);
    return !lots.eof() && !lots.deleted() && int(lf.num("NB_UPD")) == int(frame::varNumber(rt, versionVar)) &&
           lf.str("NRTRAN") == number && lf.str("CODMAT") == code && lf.str("GEST") == location;
  };
  // The source is checked first because the next test reads its quantities from the record this
  // leaves current. With 10 entered, 4 to move and 7 issued by now, 6 would not cover 7 and the
  // transfer stops.
  bool same = srcRec && unchanged(srcRec, "LOTM_NB_UPD", source);
  // Outputs recorded since the form was read must still be covered.
  if (same && frame::varNumber(rt, "LOTM_1VEC") != 0 && r3(lf.num("STOCI") - moved) < r3(lf.num("IESIRI"))) same = false;
  if (same) same = tgtRec ? unchanged(tgtRec, "LOTM_2NB_UPD", target) : lotIn(lots, number, code, target) == 0;
  if (!same) {
    lots.goTo(srcRec);
    frame::showError(rt, kChanged);
    return false;
  }

  Runtime::PrivateFrame privates(rt);
  // The update runs as an edit when the target lot exists and as an addition when it has to be
  // created; the private frame drops the value on return.
  rt.declarePrivate("X_OPER", str(tgtRec ? "E" : "A"));
  frame::DocumentUpdate u;
  u.busyText = "ABANDONARE transfer";
  u.body = [&](Runtime& rt, std::string&) {
    tran.goTo(tranRec);
    frame::Fields tf{tran};
    if (!tf.trimmed("GEST").empty()) {
      // The lots now lie in several locations. The version moves on so that
      // a receipt form open elsewhere cannot put the location back unseen.
      frame::writeTransaction(rt, "tran", tranRec, "E");
      // Four blanks fill the width of GEST. A receipt whose location is already blank is not
      // touched, version included.
      tf.put("GEST", std::string(4, ' '));
      tf.put("NB_UPD", double(frame::nextNbUpd(tf.num("NB_UPD"))));
      tran.commit();
      frame::crashpoint::pass();
    }
    // Journals the source before it changes: writeHeader alters this record and relies on this
    // entry, journaling only the target itself.
    frame::writeTransaction(rt, "lotm", srcRec, "E");
    lots.goTo(srcRec);
    frame::selectAlias(rt, "lotm");
    return true;
  };
  u.logText = [](Runtime&) { return std::string("Transfer intre gestiuni"); };
  u.writeHeader = [&](Runtime& rt) {
    lots.goTo(srcRec);
    // Copied before STOCI and NB_UPD change, so a created target starts from the source as it was,
    // including the version it then had.
    std::vector<std::string> image;
    for (size_t i = 0; i < lots.fieldCount(); ++i) image.emplace_back(lots.raw(i));
    const double entered = lf.num("STOCI");
    // 10 entered with 4 moved leaves 6. IESIRI is not touched, so what was already issued stays
    // with the source.
    lf.put("STOCI", entered == 0 ? 0.0 : r3(entered - moved));
    lf.put("NB_UPD", double(frame::nextNbUpd(lf.num("NB_UPD"))));
    lots.commit();
    frame::crashpoint::pass();
    if (!tgtRec) {
      frame::selectAlias(rt, "lotm");
      if (!frame::addRecJournaled(rt, "lotm"))
        throw dbf::Error(dbf::ErrorCode::AppendLock, lots.path(), "cannot lock the table for appending");
      tgtRec = lots.recno();
      // Memo fields are skipped because their raw bytes in a DBF record point into the memo file,
      // and two records must not share one block.
      for (size_t i = 0; i < lots.fieldCount(); ++i)
        if (lots.field(i).type != dbf::FieldType::Memo) lots.putRaw(i, image[i]);
      // The location is what makes the copy's key differ from the source's. Its entered quantity
      // is just the part moved, and its outputs and CIST start from 0 instead of the source's
      // figures.
      lf.put("GEST", target);
      lf.put("STOCI", moved);
      lf.put("IESIRI", 0.0);
      lf.put("CIST", 0.0);
    } else {
      frame::writeTransaction(rt, "lotm", tgtRec, "E");
      lots.goTo(tgtRec);
      // An existing target gains the quantity, 5 and 4 giving 9, and keeps its own outputs, prices
      // and other fields; nothing is copied over it from the source.
      lf.put("STOCI", r3(lf.num("STOCI") + moved));
      lf.put("NB_UPD", double(frame::nextNbUpd(lf.num("NB_UPD"))));
    }
    lots.commit();
    frame::crashpoint::pass();
    lots.goTo(srcRec);
  };
  std::string error;
  const frame::UpdateOutcome outcome = frame::runDocumentUpdate(rt, u, true, &error);
  // Makes the source current again whatever the outcome, since the update may stop while the table
  // stands on the target.
  lots.goTo(srcRec);
  if (outcome != frame::UpdateOutcome::Done) {
    if (!error.empty()) frame::showError(rt, error);
    return false;
  }
  // A receipt screen holding the header follows the record.
  tran.goTo(tranRec);
  if (rt.isVariable("TRAN_GEST")) rt.setVar("TRAN_GEST", str(frame::Fields{tran}.str("GEST")));
  if (rt.isVariable("TRAN_NB_UPD")) rt.setVar("TRAN_NB_UPD", num(frame::Fields{tran}.num("NB_UPD")));
  return true;
}

}  // namespace

bool vContTransf(Runtime& rt) {
  // Looks up the account of both locations for the same article group and accepts only two equal
  // ones. A failed lookup, a blank account or one containing '?' counts as a refusal. The cnts
  // table is opened here when the caller has not done so.
  frame::OpenTables tables(rt);
  if (!tableOf(rt, "cnts")) tables.tryUse("cnts", "S");
  const std::string group = articleGroup(rt);
  scripts::AccountSet from, to;
  if (!scripts::cntsGetCont(rt, frame::varText(rt, "LOTM_GEST"), group, &from) ||
      !scripts::cntsGetCont(rt, frame::varText(rt, "LOTM_2GEST"), group, &to))
    return false;
  const std::string a = from.values[1], b = to.values[1];
  return !xb::alltrim(a).empty() && a.find('?') == std::string::npos && a == b;
}

bool vTransf(Runtime& rt, bool entering) {
  // Called twice for each visit to the target field. On leaving with a new target it looks up that
  // location's lot and stores its quantities, record number and version, which saveTransfer later
  // compares with the table. No lot found gives zeros throughout and is no error.
  TransferState& s = rt.state<TransferState>();
  const std::string target = frame::varText(rt, "LOTM_2GEST");
  if (entering) {
    s.enteredTarget = target;
    return true;
  }
  if (target == s.enteredTarget) return true;
  s.enteredTarget = target;
  dbf::Table* lots = tableOf(rt, "lotm");
  if (!lots) return false;
  // lotIn moves the table, while the rest of the form counts on the source lot being current; the
  // position is put back before returning.
  const uint32_t keep = lots->recno();
  const uint32_t rec = lotIn(*lots, frame::varText(rt, "LOTM_NRTRAN"), frame::varText(rt, "LOTM_CODMAT"), target);
  frame::Fields f{*lots};
  if (rec) lots->goTo(rec);
  rt.setVar("LOTM_2VEC", num(rec ? f.num("STOCI") : 0));
  rt.setVar("LOTM_2IES", num(rec ? f.num("IESIRI") : 0));
  rt.setVar("LOTM_2RECNO", num(rec));
  rt.setVar("LOTM_2NB_UPD", num(rec ? f.num("NB_UPD") : 0));
  // The quantity is asked for again with each new target, and refreshTarget below then works from
  // 0.
  rt.setVar("LOTM_CANT", num(0));
  lots->goTo(keep);
  refreshTarget(rt);
  return true;
}

Value lotmGetTransf(Runtime& rt) {
  // The form opens in mode 'A', although the lot buffer beneath it is held in mode 'E' by
  // lotmTransf.
  frame::Window w = frame::entityForm(rt, transferEntity(rt), 'A');
  w.set(frame::winItem::Title, str(transferEntity(rt).title));
  return w.value();
}

bool lotmTransf(Runtime& rt) {
  // Returns true on every path, also when access is refused, the form is abandoned or the save
  // fails, so a caller cannot learn from the result whether anything moved.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("A"));
  if (!shell::accessTest(rt, str("A"), Value())) return true;
  frame::OpenTables tables(rt);
  // Only lotm and tran are indispensable; the tables after them are opened where possible, and the
  // functions that read them cope with a missing one or try again.
  if (!tables.use("lotm", "S") || !tables.use("tran", "S")) return true;
  for (const char* a : {"nomm", "gest", "cnts", "um", "grm", "dict", "csch", "icm"}) tables.tryUse(a, "S");
  xdb::Area& area = *frame::areaOf(rt, "lotm");
  dbf::Table& lots = *area.table;
  if (lots.eof() || lots.deleted()) return true;
  // The browse's filter would hide the target lot.
  frame::FilterLifted lifted(rt, area);
  const uint32_t rec = lots.recno();
  tables.leaveOn("lotm", rec);
  if (dbf::Table* tran = tableOf(rt, "tran")) {
    // Makes the lot's receipt header current for the form. The result of the search is not tested
    // here, because saveTransfer searches again and reports a missing receipt.
    const size_t order = tran->order();
    if (tran->indexCount() >= 1) tran->setOrder(1);
    tran->seek(frame::Fields{lots}.str("NRTRAN"));
    tran->setOrder(order);
  }
  // The buffer takes the entity of this lot's type, and lotmRead fills the LOTM_ variables that
  // the form shows and the save uses as the source's key and version.
  frame::EntityBuffer buffer(rt, lotEntity(rt, lotTypeFor(rt, 'E')), 'E');
  lotmRead(rt);
  lots.goTo(rec);
  for (const char* v : kWorkVars) rt.declarePrivate(v, num(0));
  rt.setVar("LOTM_2GEST", str(std::string(4, ' ')));
  rt.setVar("GEST_2DENUM", str(""));
  rt.setVar("LOTM_1VEC", num(frame::varNumber(rt, "LOTM_STOCI")));
  rt.setVar("LOTM_1RECNO", num(rec));
  // The state belongs to the runtime and not to this call, so a target from an earlier transfer is
  // cleared to the same blank as LOTM_2GEST.
  rt.state<TransferState>().enteredTarget = frame::varText(rt, "LOTM_2GEST");
  refreshTarget(rt);

  Runtime::PrivateFrame form(rt);
  rt.declarePrivate("Z_DOCOPEL", str("wget"));
  const Value r = frame::popupWindow(rt, frame::Window(lotmGetTransf(rt)));
  // Anything but a logical true from the window abandons the transfer; so does an answer other
  // than D to the question that follows.
  if (!(r.isLogical() && r.asBool())) return true;
  std::string answer = "D";
  if (!frame::askQuestion(rt, "Salvati ? [D/N] : ", "DN", answer) || xb::upper(answer) != "D") return true;
  saveTransfer(rt);
  return true;
}

void registerLotTransfer(Runtime& rt) {
  rt.registerFunction("LOTM_TRANSF", [](Runtime& rt, xb::Args&) { return Value::logical(lotmTransf(rt)); });
  rt.registerFunction("LOTM_GETRANSF", [](Runtime& rt, xb::Args&) { return lotmGetTransf(rt); });
  rt.registerFunction("V_CONTTRANSF", [](Runtime& rt, xb::Args&) { return Value::logical(vContTransf(rt)); });
  rt.registerFunction("V_TRANSF", [](Runtime& rt, xb::Args& a) { return Value::logical(vTransf(rt, a.logical(0))); });
}

}  // namespace receipts
