// LOTM_ALL: the lots of all receipts, as entry lots or as stock lots, in
// their views, with the lot's, article's and receipt's views, the lot's
// edit and transfer, the selective recalculations and the listings.
#include "receipts/lotmall.h"

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "goods/nomm/nomm.h"
#include "output/userlists.h"
#include "partners/partref.h"
#include "receipts/listrows.h"
#include "receipts/lotmfil.h"
#include "receipts/lotmpick.h"
#include "receipts/lotmrec.h"
#include "receipts/lotmtransf.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "shell/access.h"
#include "shell/mainproc.h"
#include "shell/operations/operations.h"
#include "typescreens/common.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

namespace key = con::key;
using frame::EntityColumn;
using frame::EntityCommand;
using frame::Match;
using frame::str;
using frame::tableOf;

// Two one-entry caches shared by the browse columns: the last receipt asked, keyed by its number,
// and the last article asked, keyed by its code. Several columns of a row want the same receipt,
// so repeated questions cost one seek in tran. The have flags mean "asked", not "found", so a
// missing record is remembered too.
struct Lookups {
  std::string number;
  LotReceipt receipt;
  bool have = false;
  bool haveLocality = false;  // the supplier's locality, looked up only when a view shows it
  std::string article, name, unit;
  bool haveArticle = false;
};

dbf::Table* lots(Runtime& rt) { return tableOf(rt, "lotm"); }
// At end of file, or without lotm, the result is an empty string, which the look-ups then search
// for like any other key.
std::string lotText(Runtime& rt, const char* f) {
  dbf::Table* t = lots(rt);
  return t && !t->eof() ? frame::Fields{*t}.str(f) : std::string();
}
// The reference points into the shared cache, so it describes this lot only until another receipt
// number is looked up.
const LotReceipt& rowReceipt(Runtime& rt) { return lotReceipt(rt, lotText(rt, "NRTRAN")); }

std::string accountPicture(Runtime& rt) {
  Value p = rt.getVarOr("X_CONTPICTURE");
  return p.isString() && !p.asString().empty() ? p.asString() : std::string(11, '!');
}

// The field expression stays empty and the value comes from fn. It receives only the runtime, so
// it must find its row through the current position of lotm.
EntityColumn computed(const std::string& heading, std::function<Value(Runtime&)> fn, Match m = Match::Begins,
                      const std::string& picture = "") {
  EntityColumn c{heading, "", picture, "", m};
  c.compute = std::move(fn);
  return c;
}

// Every column a view may show, by a short name.
EntityColumn col(Runtime& rt, const std::string& n) {
  if (n == "ST") {
    EntityColumn c = computed("St", [](Runtime& rt) { return str(frame::padded(rowReceipt(rt).state, 2)); },
                              Match::Contains);
    c.kind = "N";
    c.filter = "V";
    return c;
  }
  if (n == "JUR") return computed("Jurn.", [](Runtime& rt) { return str(frame::padded(rowReceipt(rt).journal, 5)); });
  if (n == "GEST") return {"Gest", "GEST", "", "", Match::Begins, 2};
  if (n == "GRUPA") return {"Grupa ", "GRUPA", "", "", Match::Begins};
  if (n == "TDOC") return computed("T.doc", [](Runtime& rt) { return str(frame::padded(rowReceipt(rt).docType, 5)); });
  if (n == "NR") return {"Nr.rec", "NRTRAN", "", "", Match::Begins, 1};
  if (n == "DATA")
    return computed("Data rec", [](Runtime& rt) { return str(yearDayText(rowReceipt(rt).date)); }, Match::Dot);
  if (n == "COD") return {"  Cod articol  ", "CODMAT", "", "", Match::Begins, 3};
  if (n == "DEN")
    return computed("       Denumire articol       ",
                    [](Runtime& rt) { return str(frame::padded(lotArticleName(rt, lotText(rt, "CODMAT")), 30)); },
                    Match::Contains);
  if (n == "FURN")
    return computed("Furnizor ", [](Runtime& rt) {
      // A missing receipt gives nine blanks, the width of type, dash and supplier (1 + 1 + 7), so
      // the column keeps its layout.
      const LotReceipt& r = rowReceipt(rt);
      return str(r.found ? frame::padded(r.supplierType, 1) + "-" + frame::padded(r.supplier, 7) : std::string(9, ' '));
    });
  if (n == "LOC")
    return computed("     Localitate    ",
                    [](Runtime& rt) { return str(frame::padded(lotReceiptLocality(rt, lotText(rt, "NRTRAN")), 19)); }, Match::Contains);
  if (n == "CMD")
    return computed(" Nr.comanda ", [](Runtime& rt) { return str(frame::padded(rowReceipt(rt).order, 12)); },
                    Match::Contains);
  if (n == "CENT") return {"  Centru   ", "CENTLOT", "", "", Match::Begins};
  if (n == "PACH") return {"Pret cumpar.", "PACH", "999999999.99", "", Match::Number};
  if (n == "PCONT") return {"Pret contab.", "PCONT", "999999999.99", "", Match::Number};
  if (n == "PLIV") return {"Pret livrare", "PLIV", "999999999.99", "", Match::Number};
  if (n == "INTRAT") return {"   Intrat   ", "STOCI", "99999999.999", "", Match::Number};
  // Computed from two fields and rounded to the three decimals of the picture: STOCI 10.5 with
  // IESIRI 4.25 shows 6.250.
  if (n == "STOC") return {"     Stoc   ", "ROUND(STOCI-IESIRI,3)", "99999999.999", "", Match::Number};
  if (n == "DEXP")
    return computed("Data exp", [](Runtime& rt) {
      dbf::Table* t = lots(rt);
      return str(yearDayText(t && !t->eof() ? frame::Fields{*t}.date("DATAEXP") : 0));
    }, Match::Dot);
  if (n == "OBS") return {"  Observatii   ", "LEFT(OBS,15)", "", "", Match::Contains};
  if (n == "PRV") {
    EntityColumn c{"Prv", "TIP", "", "", Match::Begins};
    c.f1 = [](Runtime& rt) {
      // The code is the first character of an item, hence the width 1 below: choosing "P - din
      // productie proprie" types P.
      valueList(rt,
                {"I - din import", "C - din comert/de la producator/de la executant intern",
                 "P - din productie proprie", "S - servicii, lucrari proprii"},
                1);
    };
    return c;
  }
  if (n == "TIP") {
    EntityColumn c{"Tip", "TIPGEST", "", "", Match::Begins};
    c.f1 = [](Runtime& rt) { typescreens::dictionaryList(rt, "Tip articol "); };
    return c;
  }
  if (n == "METS") {
    EntityColumn c{"MetS", "METSTOC", "", "", Match::Begins};
    // Four characters are taken. The second item gives CMPL; the first gives four blanks, which
    // valueList trims to nothing, so only Enter is typed.
    c.f1 = [](Runtime& rt) { valueList(rt, {"     - pret fix", "CMPL - cost mediu ponderat lunar"}, 4); };
    return c;
  }
  if (n == "CONT") return {" Cont stoc ", "CONT", accountPicture(rt), "", Match::Begins};
  // A name without a branch above becomes both heading and expression, so a view can name a plain
  // field directly, but a misspelt short name is passed on in the same way.
  return {n, n};
}

struct ViewDef {
  const char* name;
  std::vector<const char*> columns;
  int start;
  // One number for each entry of columns, in the same order. A non-empty list also makes the view
  // conditional: lotmAll offers it only when the entity has supplementary fields.
  std::vector<int> priorities;  // a view with the supplementary fields
};

// Views with priorities must stay last. lotmAll leaves them out of the menu names when there are
// no supplementary fields, yet uses the view number as an index into this list: without the eighth
// entry view, numbers 1 to 7 still match, while a gap in the middle would shift those after it.
const std::vector<ViewDef>& viewsOf(bool stock) {
  static const std::vector<ViewDef> entry = {
      {"1. Loturi de intrare", {"ST", "JUR", "GEST", "COD", "TDOC", "NR", "DATA", "PCONT", "INTRAT"}, 4, {}},
      {"2. Loturi-denumiri", {"ST", "GEST", "DEN", "PCONT", "INTRAT", "OBS"}, 3, {}},
      {"3. Loturi-furnizori", {"ST", "JUR", "GEST", "COD", "NR", "DATA", "FURN", "PACH", "INTRAT"}, 2, {}},
      {"4. Loturi-furnizori-localitate", {"ST", "COD", "NR", "FURN", "LOC", "PACH", "INTRAT"}, 2, {}},
      {"5. Loturi-conturi", {"GEST", "COD", "GRUPA", "CONT", "TDOC", "NR", "DATA", "PCONT"}, 2, {}},
      {"6. Loturi-comenzi", {"ST", "GEST", "COD", "CMD", "NR", "DATA", "PACH", "INTRAT"}, 3, {}},
      {"7. Loturi-centre", {"ST", "GEST", "COD", "CENT", "NR", "DATA", "PACH", "INTRAT"}, 3, {}},
      {"8. Campuri suplimentare", {"JUR", "TDOC", "NR", "DATA", "GEST", "COD", "DEN", "OBS"}, 3,
       {4, 5, 0, 1, 0, 0, 3, 2}}};
  static const std::vector<ViewDef> stocks = {
      {"1. Loturi de stoc ", {"ST", "GEST", "COD", "NR", "PCONT", "STOC", "DEXP", "OBS"}, 3, {}},
      {"2. Loturi-denumiri", {"ST", "GEST", "DEN", "PCONT", "STOC", "OBS"}, 3, {}},
      {"3. Loturi-livrare ", {"ST", "GEST", "COD", "NR", "PLIV", "STOC", "DEXP", "OBS"}, 3, {}},
      {"4. Contabilitate  ", {"ST", "GEST", "COD", "GRUPA", "PRV", "METS", "TIP", "CONT", "PCONT", "STOC"}, 3, {}},
      {"5. Centre         ", {"ST", "GEST", "COD", "NR", "PLIV", "STOC", "DEXP", "CENT"}, 3, {}},
      {"6. Campuri suplimentare", {"JUR", "TDOC", "NR", "DATA", "GEST", "COD", "DEN", "OBS", "STOC"}, 3,
       {3, 2, 0, 5, 0, 0, 1, 4, 6}}};
  return stock ? stocks : entry;
}

struct BrowseState {
  frame::Entity e;
  bool described = false;
  // The last view used, numbered from 1: entry lots at index 0, stock lots at index 1. It is kept
  // in the runtime's state, so a reopened browse starts where that kind was left.
  int view[2] = {1, 1};
};

frame::Entity& browseEntity(Runtime& rt) {
  BrowseState& s = rt.state<BrowseState>();
  // The part common to all views is filled in once. lotmAll works on copies of it, so one view's
  // columns, caption and commands do not carry over to another.
  if (!s.described) {
    s.described = true;
    frame::Entity& e = s.e;
    e.alias = "lotm";
    e.prefix = "LOTM";
    e.name = "Lot";
    e.caption = "Loturi";
    e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  }
  return s.e;
}

bool isStock(Runtime& rt) {
  const Value k = rt.getVarOr("X_INTSTOC");
  // Only the first letter counts, in either case. Any other text, or a value that is not a string,
  // means entry lots.
  return k.isString() && xb::upper(k.asString()).rfind('S', 0) == 0;
}

// The lot's receipt made current in tran, as the lot's operations expect.
void toReceipt(Runtime& rt) {
  dbf::Table* tran = tableOf(rt, "tran");
  dbf::Table* l = lots(rt);
  if (!tran || !l || l->eof()) return;
  // The order of tran is put back afterwards but its position is not, since moving tran to the
  // lot's receipt is the point. The seek needs order 1, which is keyed by the receipt number.
  const size_t order = tran->order();
  if (tran->indexCount() >= 1) tran->setOrder(1);
  tran->seek(frame::Fields{*l}.str("NRTRAN"));
  tran->setOrder(order);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "lotm"));
}

void viewLot(Runtime& rt) {
  toReceipt(rt);
  lotmView(rt);
}

void viewArticle(Runtime& rt) {
  const std::string code = lotText(rt, "CODMAT");
  // The null outputs make this a plain existence test, so opNomm is not started for a code the
  // check rejects.
  if (!goods::vfNomm(rt, code, nullptr, nullptr)) return frame::beepKey(rt);
  goods::opNomm(rt, "V", "");
}

void viewReceipt(Runtime& rt) {
  // The cached look-up decides first, so for a missing receipt neither the position of tran nor
  // the selected area changes.
  if (!rowReceipt(rt).found) return frame::beepKey(rt);
  toReceipt(rt);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "tran"));
  opTran(rt, "V");
}

void editLot(Runtime& rt) {
  toReceipt(rt);
  lotmEdit(rt, true);
  // The caches compare keys only and would not notice changed contents under the same number or
  // code, so they are dropped after an edit.
  forgetLotLookups(rt);
}

void equivalents(Runtime& rt) {
  dbf::Table* l = lots(rt);
  if (!l || l->eof()) return frame::beepKey(rt);
  frame::Fields f{*l};
  // The list stops two rows above the last one: a maxrow of 24 gives 22.
  const int bottom = frame::console(rt).maxrow() - 2;
  hlpLotme(rt, frame::num(6), frame::num(10), frame::num(bottom), f.str("CODMAT"), f.str("GEST") + f.str("CODMAT"), false,
           false, nullptr);
}

// onRecord stays true for commands that act on the current lot; the listings and the selective
// changes pass false.
EntityCommand cmd(const std::string& text, std::function<void(Runtime&)> fn, bool onRecord = true) {
  EntityCommand c{text, std::move(fn)};
  c.onRecord = onRecord;
  return c;
}
EntityCommand line(size_t width) {
  // Character C4 is the horizontal line of the DOS code pages, so this entry draws a separator. It
  // is still a menu entry, hence the beep if it is chosen.
  EntityCommand c{std::string(width, '\xc4'), [](Runtime& rt) { frame::beepKey(rt); }};
  c.onRecord = false;
  return c;
}

// Builds the command bar for one pass of lotmAll. The views command gets the address in chosen, so
// the variable behind it must outlive the browse; lotmAll reads it once the browse has ended.
std::vector<EntityCommand> commands(Runtime& rt, bool stock, const std::vector<std::string>& names, int view,
                                    int* chosen) {
  std::vector<EntityCommand> bar;
  EntityCommand views = frame::viewsCommand(stock ? "Fereastra" : " Fereastra ", names, view, chosen);
  bar.push_back(views);
  EntityCommand look{" Vizualizare "};
  look.items = {cmd(stock ? "Lot de stoc" : "Lot de intrare", viewLot), cmd("Vizualizare articol", viewArticle),
                cmd("Receptie/document intrare", viewReceipt)};
  bar.push_back(look);
  auto user = cmd("Liste utilizator", [](Runtime& rt) { lotmRepo(rt); }, false);
  auto excel = cmd("Export in Excel  ", [](Runtime& rt) { shell::ops::xXls(rt); }, false);
  // The entry bar returns early from this branch, so editing, transfer and the selective changes
  // below exist for stock lots only.
  if (!stock) {
    EntityCommand lists{" Listare selectiva "};
    lists.onRecord = false;
    lists.items = {cmd("Loturi de intrare", [](Runtime& rt) { lotmPrint(rt); }, false), user, excel};
    bar.push_back(lists);
    EntityCommand leave = frame::leaveCommand();
    leave.text = " ESC-revenire ";
    bar.push_back(leave);
    return bar;
  }
  bar.push_back(cmd("Modificare", editLot));
  bar.push_back(cmd("Transfer", [](Runtime& rt) {
    toReceipt(rt);
    lotmTransf(rt);
    forgetLotLookups(rt);
    // The source's stock changed and the target lot may be new: the window reads its rows again.
    frame::Window w(rt.getVarOr("X_WFILE"));
    dbf::Table* l = lots(rt);
    if (!l || !w.valid() || w.kind() != 'f') return;
    xdb::workAreas(rt).selectArea(frame::slotOf(rt, "lotm"));
    // A record number of 0 stands for no current lot. lotm is selected just before, because the
    // transfer may have left another area selected.
    frame::fwRefreshPos(rt, w, l->eof() ? 0 : l->recno(), false);
  }));
  EntityCommand changes{"Modificari sel"};
  changes.onRecord = false;
  changes.items = {cmd("Recalculare selectiva preturi", [](Runtime& rt) { lotmModPvin(rt); }, false),
                   cmd("Modificare grupe+conturi de stoc", [](Runtime& rt) { lotmCont(rt); }, false)};
  bar.push_back(changes);
  EntityCommand lists{"Listare sel"};
  lists.onRecord = false;
  // The labels are padded to sixteen characters, the width given to the separators.
  lists.items = {cmd("Catalog preturi ", [](Runtime& rt) { lotmPrCat(rt); }, false),
                 cmd("Stocuri         ", [](Runtime& rt) { lotmPrStoc(rt); }, false),
                 line(16),
                 cmd("Valori stocuri/1", [](Runtime& rt) { lotm1PrvStoc(rt); }, false),
                 cmd("Valori stocuri/2", [](Runtime& rt) { lotm2PrvStoc(rt); }, false),
                 line(16),
                 cmd("Loturi de stoc  ", [](Runtime& rt) { lotmPrint(rt); }, false),
                 user,
                 excel};
  bar.push_back(lists);
  EntityCommand leave = frame::leaveCommand();
  leave.text = "Revenire";
  bar.push_back(leave);
  return bar;
}

}  // namespace

// Shows the items as a pull-down and returns the choice through the keyboard: the code is queued
// as typed keys followed by Enter, so the field being filled in must be the one that reads them
// next.
void valueList(Runtime& rt, const std::vector<std::string>& items, size_t codeWidth) {
  Value commands = Value::newArray();
  for (const std::string& s : items)
    commands.arrayPtr()->items.push_back(frame::newPullCommand(str(s), Value(), Value(), Value()));
  frame::Window p = frame::newPulldownMenu(rt, str("O"), Value(), Value(), Value(), Value(), str(""), str("HELP"),
                                           commands, frame::arrayOf({frame::num(1)}));
  // The two blocks give the window its result: Enter ends with true and Esc with false, which is
  // how a choice is told from a cancel below.
  frame::setKey(p.exitKeys(), frame::newKey(key::Enter, "Enter      - Selectare optiune", frame::block(rt, "{|| .T.}")));
  frame::setKey(p.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  const Value r = frame::pulldownWindow(rt, p);
  // current() counts from 1, so it is checked against both ends before 1 is subtracted to index
  // items.
  if (!(r.isLogical() && r.asBool()) || p.current() < 1 || size_t(p.current()) > items.size()) return;
  frame::typeAhead(rt, std::string(xb::rtrim(items[size_t(p.current() - 1)].substr(0, codeWidth))), {key::Enter});
}

// Answers from the cache when the number is the last one asked, otherwise reads tran and puts its
// order, record and the selected area back, so drawing a column does not move the current receipt.
// The returned reference is overwritten by the next different number.
const LotReceipt& lotReceipt(Runtime& rt, const std::string& number) {
  Lookups& c = rt.state<Lookups>();
  if (c.have && c.number == number) return c.receipt;
  // Set before the search, so a number that is not found, or a tran that is not open, is also
  // answered from the cache until forgetLotLookups.
  c.have = true;
  c.haveLocality = false;
  c.number = number;
  // Starts from blanks, otherwise a missing receipt would show the fields of the previous one.
  c.receipt = LotReceipt();
  dbf::Table* t = tableOf(rt, "tran");
  if (!t) return c.receipt;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  const uint32_t rec = t->recno();
  const size_t order = t->order();
  if (t->indexCount() >= 1) t->setOrder(1);
  // A deleted receipt counts as missing: found stays false and the texts stay empty.
  if (t->seek(number) && !t->deleted()) {
    frame::Fields f{*t};
    LotReceipt& r = c.receipt;
    r.found = true;
    r.state = f.str("STARE");
    r.journal = f.str("NRJUR");
    r.docType = f.str("TIPDCM");
    r.supplierType = f.str("TIPFURN");
    r.supplier = f.str("FURNIZOR");
    r.order = f.str("NRCMD");
    r.date = f.date("DATAINT");
  }
  // The order is restored before the record, so tran ends on the caller's record under the
  // caller's order.
  t->setOrder(order);
  t->goTo(rec);
  areas.selectArea(caller);
  return c.receipt;
}

std::string lotReceiptLocality(Runtime& rt, const std::string& number) {
  // Brings this number into the cache first; when it differs from the last one, that also clears
  // haveLocality, so the flag tested below belongs to this receipt.
  lotReceipt(rt, number);
  Lookups& c = rt.state<Lookups>();
  if (c.haveLocality) return c.receipt.locality;
  // Marked before the partner is searched, so a receipt without a supplier, or with an unknown
  // one, is not searched again for each redraw.
  c.haveLocality = true;
  const LotReceipt& r = c.receipt;
  if (!r.found || xb::trimmed(r.supplier).empty()) return "";
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  partners::PartnerData d;
  // The partner key is type, dash and code without padding: type "F" and supplier "120    " give
  // "F-120".
  if (partners::vfPart(rt, xb::trimmed(r.supplierType) + "-" + xb::trimmed(r.supplier), &d))
    c.receipt.locality = d.locality;
  areas.selectArea(caller);
  return c.receipt.locality;
}

std::string lotArticleName(Runtime& rt, const std::string& code, std::string* unit) {
  Lookups& c = rt.state<Lookups>();
  if (!c.haveArticle || c.article != code) {
    c.haveArticle = true;
    c.article = code;
    // These stand for an article that is missing or deleted, and for a nomm that is not open; the
    // unit is three blanks.
    c.name = "???";
    c.unit = "   ";
    if (dbf::Table* t = tableOf(rt, "nomm")) {
      const uint32_t rec = t->recno();
      const size_t order = t->order();
      if (t->indexCount() >= 1) t->setOrder(1);
      // The code is padded to 15 characters before the seek, so a short code is searched as a
      // whole key and not as the beginning of a longer one.
      if (t->seek(frame::padded(code, 15)) && !t->deleted()) {
        c.name = frame::Fields{*t}.str("DENUM");
        c.unit = frame::Fields{*t}.str("UM");
      }
      t->setOrder(order);
      t->goTo(rec);
    }
  }
  if (unit) *unit = c.unit;
  return c.name;
}

// haveLocality needs no reset here: the next lotReceipt misses the cache and clears it.
void forgetLotLookups(Runtime& rt) {
  Lookups& c = rt.state<Lookups>();
  c.have = false;
  c.haveArticle = false;
}

// Runs the browse until the user leaves it, one pass for each view chosen. The second argument is
// not used: the kind of lots comes from X_INTSTOC, so a caller must set that first.
bool lotmAll(Runtime& rt, const std::string&) {
  dbf::Table* t = lots(rt);
  if (!t) return true;
  BrowseState& s = rt.state<BrowseState>();
  const bool stock = isStock(rt);
  Runtime::PrivateFrame privates(rt);
  // Private to this call: operations started from the browse see these values, and the caller's
  // own X_OPER and X_WFILE return when the frame ends.
  rt.declarePrivate("X_OPER", str("O"));
  rt.declarePrivate("X_WFILE", Value());
  frame::Entity base = browseEntity(rt);
  const bool extra = frame::entityHasSupplementary(rt, base);
  const std::vector<ViewDef>& defs = viewsOf(stock);
  std::vector<std::string> names;
  for (const ViewDef& v : defs)
    if (v.priorities.empty() || extra) names.push_back(v.name);
  // A reference into the kept state, so the assignment in the loop also remembers the view for the
  // next opening.
  int& view = s.view[stock ? 1 : 0];
  // The remembered view can be the supplementary one at a time when it is not offered; the browse
  // then falls back to the first.
  if (view < 1 || size_t(view) > names.size()) view = 1;
  // Opened on the first lot in article order, then run in receipt order.
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "lotm"));
  if (t->indexCount() >= 3) t->setOrder(3);
  t->goTop();
  // The record number carries the position over the change of order. 0 marks an empty table, where
  // there is nothing to go to.
  const uint32_t first = t->eof() ? 0 : t->recno();
  if (t->indexCount() >= 1) t->setOrder(1);
  if (first) t->goTo(first);
  for (;;) {
    forgetLotLookups(rt);
    const ViewDef& v = defs[size_t(view - 1)];
    // A fresh copy for each pass, so nothing set for the previous view remains.
    frame::Entity e = base;
    std::vector<EntityColumn> columns;
    for (const char* n : v.columns) columns.push_back(col(rt, n));
    if (!v.priorities.empty()) columns = frame::supplementaryView(rt, base, columns, v.priorities);
    e.columns = columns;
    e.startColumn = v.start;
    e.startRow = [](Runtime&) { return 1; };
    e.caption = std::string(stock ? "Loturi de stoc [" : "Loturi de intrare [") + std::string(xb::rtrim(v.name)) + "]";
    // Stays 0 unless a view is picked. It is declared inside the loop, so an earlier choice cannot
    // start another pass.
    int chosen = 0;
    e.commands = commands(rt, stock, names, view, &chosen);
    e.browseKeys = {{key::F3, "F3         - Articole echivalente", equivalents}};
    frame::entityBrowse(rt, e);
    if (chosen && chosen != view) {
      view = chosen;
      continue;
    }
    break;
  }
  return true;
}

void registerLotBrowse(Runtime& rt) {
  // Makes the browse and two recalculations callable by name. Only LOTM_ALL passes its argument
  // on; the other two run with their C++ defaults, which ask the user.
  rt.registerFunction("LOTM_ALL", [](Runtime& rt, xb::Args& a) { return Value::logical(lotmAll(rt, a.str(0))); });
  rt.registerFunction("LOTM_CONT", [](Runtime& rt, xb::Args&) { return Value::logical(lotmCont(rt)); });
  rt.registerFunction("LOTM_MODPVIN", [](Runtime& rt, xb::Args&) { return Value::logical(lotmModPvin(rt)); });
}

}  // namespace receipts
