// The add command: an opening balance, or a receipt or payment whose
// amount may be spread over the partner's open documents as records
// numbered base + "/NN". The states run apart from the screens (AddUi).
#include <cctype>
#include <cstdio>

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "payments/inc.h"
#include "scripts/tdoclib.h"
#include "typescreens/screens.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

// Adds receipts, payments and opening balances through the buffer incBuf, reaching the screens
// only through the AddUi callbacks. incAddCommand sets the browse's filter aside, has a document
// type chosen and calls incAddRun. That loop has three states: 'A' for the record as typed, 'g'
// for a part set against an open document, 'X' for a rest set against none. A pass fills the
// buffer, shows the form, asks what to do and may save through appendRecord; then the rest is
// reduced and nextOpenDocument looks for the next document. Amounts are rounded to two decimals at
// each step, so that a used-up rest compares equal to zero.
double r2(double x) { return xb::roundHalfAway(x, 2); }

// Copies the rest into the buffer; the loop in incAddRun keeps its own restLei and restVal and
// does not read these back.
void setRest(Runtime& rt, double lei, double val) {
  incBuf(rt).put("SUMAR", Value::number(lei, 12, 2));
  incBuf(rt).put("SUMARV", Value::number(val, 12, 2));
}

// Saves the buffer as a new record: false with the refusal shown.
bool appendRecord(Runtime& rt) {
  // A copy, so that the saveCheck set below applies to this save alone and not to the shared
  // entity.
  frame::Entity e = incEntity(rt);
  const std::string journal = incBuf(rt).str("NRJUR"), sheet = incBuf(rt).str("NRFILA");
  const bool balance = incBuf(rt).str("TIPIP") == "S";
  // Runs at save time on the buffer as it then stands; a non-empty text refuses the record.
  // Receipts in journals starting with "MIC" must pass incUnrDoc with type (5) and number (20) as
  // one key, and a sheet for which incExSold is true takes no more records. An opening balance
  // skips both checks.
  e.saveCheck = [balance](Runtime& rt) -> std::string {
    if (!balance && incBuf(rt).str("NRJUR").compare(0, 3, "MIC") == 0 && incBuf(rt).str("TIPIP") == "I" &&
        !incUnrDoc(rt, true, frame::padded(incBuf(rt).str("TIPDOC"), 5) + frame::padded(incBuf(rt).str("NRDOC"), 20)))
      return "Numar document existent. ADAUGARE ABANDONATA !";
    if (!balance && incExSold(rt, incBuf(rt).str("NRJUR"), incBuf(rt).str("NRFILA"))) return frame::kAddAbandoned;
    return "";
  };
  if (balance) {
    incBuf(rt).put("DATADOC", Value::date(incBuf(rt).date("DATA")));
    incBuf(rt).put("STARE", str("   "));
  }
  if (!frame::entitySaveAdd(rt, e)) return false;
  // Reached only after a successful save, so a refused record leaves X_MONEDA as it was.
  rt.setVar("X_MONEDA", str(frame::padded(incBuf(rt).str("MONEDA"), 3)));
  return true;
}

// The number of a spread record: the number typed, as typed, + "/" + the counter.
std::string withSuffix(const std::string& typed, int counter) {
  // Number "INC12" with counter 3 gives "INC12/03", padded to 20. The caller keeps the counter at
  // 99 or below and the typed number at 17 characters or fewer, so nothing is cut off.
  char buf[8];
  std::snprintf(buf, sizeof buf, "/%02d", counter);
  return frame::padded(std::string(xb::rtrim(typed)) + buf, 20);
}

}  // namespace

// On entry number and part name the document just used; on success they are overwritten with the
// next one, and on false they are unchanged. Both pointers must be valid. Kind 'I' searches the
// invoices, any other kind the goods receipts.
bool nextOpenDocument(Runtime& rt, char kind, const std::string& partnerType, const std::string& partner,
                      const std::string& currency, const std::string& flags, std::string* number, std::string* part) {
  const std::string cur(xb::alltrim(currency));
  if (kind == 'I') {
    dbf::Table* fac = frame::tableOf(rt, "fac");
    if (!fac) return false;
    KeepPlace keep(*fac);
    // Has the same shape as TIPBENEF + "-" + CODBENEF in the loop below: type "C" and partner
    // "123" give "C-123" and four blanks. A different padding would end the loop at once.
    const std::string key = frame::padded(partnerType, 1) + "-" + frame::padded(partner, 7);
    fac->setOrder(3);
    Fields d{*fac};
    // From the current invoice on, when it is the partner's.
    uint32_t from = 0;
    if (seekInvoice(rt, *number)) from = fac->recno();
    // Set again because seekInvoice may have left another order; the skip after goTo must follow
    // the order that keeps a partner's invoices together.
    fac->setOrder(3);
    if (from) {
      fac->goTo(from);
      fac->skip(1);
    } else {
      fac->seek(key, true);
    }
    // Ends at the first record of another partner, so it relies on order 3. An invoice counts only
    // if it is not deleted, has V or P in STARE and F in CODL, and is in the wanted currency.
    for (; !fac->eof() && d.str("TIPBENEF") + "-" + d.str("CODBENEF") == key; fac->skip(1)) {
      if (fac->deleted() || d.str("STARE").find_first_of("VP") == std::string::npos || !hasFlag(d.str("CODL"), 'F'))
        continue;
      if (d.trimmed("MONEDA") != cur) continue;
      // The amount still due: 100 + 5 revalued - 60 paid leaves 45. dip judges it together with
      // the flags.
      if (!dip(d.num("VALINC") + d.num("VALREV") - d.num("VALPLA"), flags)) continue;
      *number = d.str("NRFAC");
      *part = " ";
      return true;
    }
    return false;
  }
  dbf::Table* tran = frame::tableOf(rt, "tran");
  if (!tran) return false;
  KeepPlace keep(*tran);
  Fields d{*tran};
  // The order in which the parts of a receipt are tried. V and C are considered only for a blank
  // currency, which stands for lei; in another currency only F can be open.
  const std::string parts = cur.empty() ? "FVC" : "F";
  // Tests one part of the current receipt. Each part has its own partner field and its own
  // amounts, so one receipt can be open towards three partners. V and C also require partner type
  // "F".
  auto open = [&](char p) {
    if (p == 'F')
      return d.str("TIPFURN") == frame::padded(partnerType, 1) && d.str("FURNIZOR") == frame::padded(partner, 7) &&
             d.trimmed("MONEDA") == cur && dip(d.num("VAL") + d.num("VALREV") - d.num("PLA"), flags);
    if (xb::alltrim(partnerType) != "F") return false;
    if (p == 'V') return d.str("FURVAMA") == frame::padded(partner, 7) && dip(d.num("VALVAMA") - d.num("PLAVAMA"), flags);
    return d.str("FURCHEL") == frame::padded(partner, 7) && dip(d.num("VALCHEL") - d.num("PLACHEL"), flags);
  };
  auto payable = [&] { return !tran->deleted() && hasFlag(d.str("STARE"), 'V') && hasFlag(d.str("CODL"), 'F'); };
  size_t after = 0;
  if (seekGoodsReceipt(rt, *number)) {
    const std::string p(xb::alltrim(*part));
    // Index of the first part still to try. "F" gives 1, leaving V and C; "C" gives 3, leaving
    // none. An unknown part makes find return npos, which wraps to 0 with the + 1, and like an
    // empty part it is then treated as F.
    after = p.empty() ? 0 : parts.find(p[0]) + 1;
    if (after == 0) after = 1;
    // The other parts of the same receipt come before the next receipt; number stays as it is and
    // only part changes.
    if (payable())
      for (size_t i = after; i < parts.size(); ++i)
        if (open(parts[i])) {
          *part = std::string(1, parts[i]);
          return true;
        }
    tran->setOrder(2);
    const uint32_t at = tran->recno();
    // Puts the table back on the same record under the new order, so that the skip leads to its
    // successor in that order.
    tran->goTo(at);
    tran->skip(1);
  } else {
    tran->setOrder(2);
    tran->goTop();
  }
  // Unlike the invoices, receipts are not grouped by partner here: the scan runs to the end of the
  // table and open() picks out the partner's.
  for (; !tran->eof(); tran->skip(1)) {
    if (!payable()) continue;
    for (char p : parts)
      if (open(p)) {
        *number = d.str("NRTRAN");
        *part = std::string(1, p);
        return true;
      }
  }
  return false;
}

void incAddRun(Runtime& rt, const std::string& type, uint32_t browseRec, const AddUi& ui,
               const std::string& model) {
  frame::Entity e = incEntity(rt);
  dbf::Table& t = frame::entityTable(rt, e);
  const std::string journal = frame::padded(rt.getVarOr("X_JUR").isString() ? rt.getVar("X_JUR").asString() : "", 5);
  bool has = false;
  journalCurrency(rt, journal, &has);
  // Without a currency found for the journal, one record of kind "S" is offered and the run ends,
  // whether it was saved or not.
  if (!has) {
    incInit(rt, "S");
    if (ui.form(rt, false)) appendRecord(rt);
    return;
  }
  incInit(rt, "", type, browseRec, model);
  incInitializare(rt);
  // Decides for the whole run which amount leads: SUMA in lei, or SUMAVAL with SUMA derived from
  // it by the rate.
  const bool lei = incBuf(rt).trimmed("MONEDA").empty();
  const std::string kindText = incBuf(rt).str("TIPIP");
  char state = 'A';
  bool spreading = false;
  int counter = 0;
  double restLei = 0, restVal = 0;
  std::string typedNumber;
  for (;;) {
    const bool spreadRecord = state == 'g' || state == 'X';
    if (spreadRecord) {
      // counter holds the records already written, so this one would be counter + 1; the suffix
      // has room for two digits.
      if (counter + 1 > 99) {
        frame::showError(rt, "Numar ordine document generat > 99 !");
        break;
      }
      // Always built from the number first typed, so "12/01" is followed by "12/02" and not
      // "12/01/02". A record left unwritten does not advance the counter, and its number is used
      // again.
      incBuf(rt).put("NRDOC", str(withSuffix(typedNumber, counter + 1)));
      const double rate = incBuf(rt).num("CURS");
      if (state == 'g') {
        // Has to come before the lines below, which read NRFAC, DE and DEVAL for the document now
        // in the buffer.
        incSettle(rt, true, true);
        const std::string inv = incBuf(rt).str("NRFAC");
        if (kindText == "I" && seekInvoice(rt, inv)) {
          Fields d{*frame::tableOf(rt, "fac")};
          incBuf(rt).put("OBS1FAC",
                         str(frame::padded(d.trimmed("NRFAC") + "-" + incDateText(rt, d.date("DATAFAC")), 40)));
        }
        if (lei) {
          // Takes the smaller of rest and due: with 250 left and 180 due the record gets 180, and
          // 70 goes on to the next document.
          incBuf(rt).put("SUMA", Value::number(std::min(restLei, incBuf(rt).num("DE")), 12, 2));
        } else {
          const double val = std::min(restVal, incBuf(rt).num("DEVAL"));
          incBuf(rt).put("SUMAVAL", Value::number(val, 12, 2));
          incBuf(rt).put("SUMA", Value::number(r2(val * rate), 12, 2));
          // Worked out afresh from the currency rest at this record's rate, so that rounding does
          // not build up over the records: 10 left at 4.97 is 49.70 lei.
          restLei = r2(restVal * rate);
        }
      } else {
        // No open document is left: the record names none, its due amounts are zero and it
        // proposes the whole rest.
        incBuf(rt).put("NRFAC", str(std::string(6, ' ')));
        incBuf(rt).put("TIPFACT", str(kindText == "I" ? " " : "F"));
        incBuf(rt).put("OBS1FAC", str(std::string(40, ' ')));
        incBuf(rt).put("SUMA", Value::number(lei ? restLei : r2(restVal * rate), 12, 2));
        incBuf(rt).put("SUMAVAL", Value::number(lei ? 0 : restVal, 12, 2));
        for (const char* v : {"DEVAL", "DE", "FTVANEEX"}) incBuf(rt).put(v, Value::number(0, 12, 2));
      }
      setRest(rt, restLei, restVal);
    }
    if (!ui.form(rt, spreadRecord)) break;
    if (state == 'A') {
      const double amount = lei ? incBuf(rt).num("SUMA") : incBuf(rt).num("SUMAVAL");
      const bool paid = !incBuf(rt).trimmed("NRFAC").empty() && !incBuf(rt).trimmed("PARTENER").empty();
      if (paid && (kindText == "I" || kindText == "P") && amount > 0) {
        const double due = lei ? incBuf(rt).num("DE") : incBuf(rt).num("DEVAL");
        // Only an excess counts: 250 against 180 due leaves 70, while 100 against 180 gives 0 and
        // no offer is made.
        const double left = std::max(0.0, r2(amount - due));
        if (left != 0) {
          const int choice = ui.spreadOffer(rt, amount, due, left);
          // 0 abandons the add and 1 spreads; 2 falls through to the ordinary save with the full
          // amount on the one document.
          if (choice == 0) break;
          if (choice == 1) {
            // "/NN" takes three of the 20 characters of NRDOC, so the typed number may use at most
            // 17.
            if (std::string(xb::rtrim(incBuf(rt).str("NRDOC"))).size() + 3 > 20) {
              frame::showError(rt, "Numar document prea lung. Modificati numar document si reluati");
              break;
            }
            spreading = true;
            typedNumber = incBuf(rt).str("NRDOC");
            // The rest starts as the whole amount, not the excess. The typed record is not saved
            // itself: the 'g' pass begins with the same document, which becomes "/01" and takes
            // its due first.
            restLei = incBuf(rt).num("SUMA");
            restVal = incBuf(rt).num("SUMAVAL");
            incBuf(rt).put("SUMA", Value::number(0, 12, 2));
            incBuf(rt).put("SUMAVAL", Value::number(0, 12, 2));
            state = 'g';
            continue;
          }
        }
      }
    }
    const std::string choice = ui.offer(rt, spreadRecord);
    if (choice == "V" || choice == "C" || state == 'A') {
      if (choice == "A" && state != 'A') break;
      if (!appendRecord(rt)) {
        if (!spreadRecord) break;
        // A refused spread record is filled and shown again in the same state, with the same
        // number; a refused single record ends the run.
        continue;
      }
      if (choice == "V") {
        Runtime::PrivateFrame keepBuffer(rt);
        incValid(rt, kValidate);
      }
      frame::entityTable(rt, e);
      if (spreadRecord) {
        ++counter;
        // Subtracts what was saved, not what was proposed: if 180 is lowered to 100 in the form,
        // 250 leaves 150 to spread.
        restLei = r2(restLei - incBuf(rt).num("SUMA"));
        restVal = r2(restVal - incBuf(rt).num("SUMAVAL"));
      }
    } else if (choice == "A") {
      break;
    }
    // "I": nothing written, the rest and the counter kept.
    if (state == 'A' || state == 'X') break;
    if ((lei ? restLei : restVal) <= 0) break;
    std::string number = incBuf(rt).str("NRFAC"), part = incBuf(rt).str("TIPFACT");
    const bool more = nextOpenDocument(rt, kindText[0], incBuf(rt).str("TIPPART"), incBuf(rt).str("PARTENER"),
                                       incBuf(rt).str("MONEDA"), incBuf(rt).str("FL"), &number, &part);
    frame::entityTable(rt, e);
    if (more) {
      incBuf(rt).put("NRFAC", str(frame::padded(number, 6)));
      incBuf(rt).put("TIPFACT", str(frame::padded(part == "F" && kindText == "P" ? "F" : part, 1)));
      state = 'g';
    } else {
      state = 'X';
    }
    // A new record of the same document, the version of a new one.
    incBuf(rt).put("NB_UPD", num(0));
    incBuf(rt).put("STARE", str("   "));
  }
  // A rest is left when spreading was broken off, when the number limit was reached or when the
  // last record was not written or was lowered; the user is told how much.
  if (spreading && (lei ? restLei : restVal) > 0) ui.unspread(rt, lei ? restLei : restVal);
  (void)t;
}

AddUi screenAddUi() {
  AddUi ui;
  ui.form = [](Runtime& rt, bool spreadRecord) {
    IncFormState& s = incFormState(rt);
    // The form state is shared between passes, so both flags are set before each showing.
    s.closed = false;
    s.spread = spreadRecord;
    return incGets(rt, 'A');
  };
  ui.spreadOffer = [](Runtime& rt, double amount, double due, double diff) {
    const bool receipt = incBuf(rt).str("TIPIP") == "I";
    const std::string unit = incBuf(rt).trimmed("MONEDA").empty() ? " lei" : " " + incBuf(rt).str("MONEDA");
    const std::string partner = incBuf(rt).str("TIPPART") + "-" + incBuf(rt).str("PARTENER");
    std::vector<std::string> lines = {
        std::string("Suma ") + (receipt ? "incasata:   " : "platita:    ") + xb::formatNumber(amount, 12, 2) + unit,
        std::string("Suma de ") + (receipt ? "incasat: " : "platit:  ") + xb::formatNumber(due, 12, 2) + unit,
        std::string(34, '-'),
        "Diferenta:       " + xb::formatNumber(diff, 12, 2) + unit,
        "",
        std::string("Repartizati diferenta pe facturile ") +
            (receipt ? "neincasate ale clientului: " : "neplatite ale furnizorului: "),
        partner + " - " + std::string(xb::rtrim(incBuf(rt).str("OBSPART"))) + " ?"};
    const int k = frame::askOptions(rt, "", "", lines, {" Repartizare ", " Acceptare suma ", " Esc - Abandon "}, 1,
                                    str("WARNING"));
    // Everything but the first two options, Esc included, counts as abandoning.
    return k == 1 ? 1 : k == 2 ? 2 : 0;
  };
  ui.offer = [](Runtime& rt, bool spreadMode) {
    // An opening balance is saved without a question and, as the answer is not "V", without
    // validation.
    if (incBuf(rt).str("TIPIP") == "S") return std::string("C");
    return valAdd(rt, spreadMode);
  };
  ui.unspread = [](Runtime& rt, double rest) {
    const std::string unit = incBuf(rt).trimmed("MONEDA").empty() ? "lei" : incBuf(rt).str("MONEDA");
    frame::askOptions(rt, "", "Atentie !", {"Suma de: " + xb::trimmed(xb::formatNumber(rest, 12, 2)) + " " +
                                                unit + " nu a fost repartizata !"},
                      {" Terminare "}, 1, str("WARNING"));
  };
  return ui;
}

void incAddCommand(Runtime& rt) {
  const frame::Entity& e = incEntity(rt);
  dbf::Table& t = frame::entityTable(rt, e);
  // 0 marks a table standing at its end; the position is then not restored after the run.
  const uint32_t rec = t.eof() ? 0 : t.recno();
  xdb::WorkAreas& areas = xdb::workAreas(rt);
  xdb::Area* area = frame::areaOf(rt, "inc");
  // Block and text are copied before clearFilter; both ways out below put them back, and a new
  // early return would have to do the same.
  const Value filter = area->filterBlock;
  const std::string filterText = area->filterText;
  areas.clearFilter(*area);
  const std::string journal = frame::padded(rt.getVarOr("X_JUR").isString() ? rt.getVar("X_JUR").asString() : "", 5);
  bool has = false;
  journalCurrency(rt, journal, &has);
  std::string type, model = "A";
  if (has) {
    // The types open for adding in the journal.
    // Only the types of the journal's branch: another journal's type is refused at validation.
    const bool chosen = typescreens::hlpTdocAdd(rt, Value(), Value(), Value(), journal, Value::logical(false));
    dbf::Table* td = frame::tableOf(rt, "tdoc");
    // Nothing chosen means nothing added. After a choice, tdoc stands on the chosen type, and its
    // code and model are read from there.
    if (!chosen || !td || td->eof()) {
      if (!filterText.empty()) areas.setFilter(*area, filter, filterText);
      return;
    }
    type = Fields{*td}.str("COD");
    model = Fields{*td}.str("MODEL");
  }
  incAddRun(rt, type, rec, screenAddUi(), model);
  if (!filterText.empty()) areas.setFilter(*area, filter, filterText);
  if (rec) frame::entityTable(rt, e).goTo(rec);
  // The forms are closed: the browse shows the records added (an empty one stays on the last).
  if (const frame::Window w = frame::browseWindow(rt, e); w.valid())
    frame::fwRefreshPos(rt, w, frame::entityTable(rt, e).recno(), false);
}

}  // namespace payments
