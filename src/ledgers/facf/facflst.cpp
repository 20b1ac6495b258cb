// The partner sheets' listings over the rows of the current extraction: the
// plain list of documents and movements, the sheets with their running
// balances, and what every listing shares (the walkers with their row
// sequence check, the preparation of the window's filters, the headings).
#include "ledgers/facf/facflst.h"

#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/window.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "ledgers/lotf/lotfparts.h"
#include "output/report.h"
#include "output/userlists.h"
#include "frame/fields.h"
#include "services/dates.h"
#include "shell/access.h"
#include "shell/params.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

using frame::num;
using frame::str;

namespace {

// Holds the running listing for the whole runtime. ListingScope sets it and puts the former one
// back, so one listing may start inside another.
struct ListingState {
  std::shared_ptr<SheetListing> current;
};

dbf::Table* table(Runtime& rt, Side side) { return frame::tableOf(rt, sheetAlias(side)); }

// Drops the blank levels, so that each letter left is one level and the last letter is the
// innermost one: " D F" becomes "DF".
std::string compact(const std::string& grouping) {
  std::string g;
  for (char c : grouping)
    if (c != ' ') g += c;
  return g;
}

int windowView(Runtime& rt) {
  const Value v = rt.getVarOr("X_FLGECRAN");
  return v.isNumber() ? int(v.asInt()) : 1;
}

}  // namespace

namespace {

// The fields a sheet row is read from, their positions found once per table.
constexpr const char* kTexts[] = {"TIPINR", "TIPPART", "PARTENER", "DENUMIRE", "CONT", "MONEDA", "NRCMD",
                                  "JUR",    "NR",      "TIPFACT",  "TIPDOC",   "NRDOC", "JURIP",  "NRFILA"};
// Runs parallel to kTexts: the name and the member at the same index belong together, so an
// addition must go to the same place in both. The date and number tables below follow the same
// rule.
constexpr std::string SheetLine::*kTextMembers[] = {
    &SheetLine::kind, &SheetLine::tippart, &SheetLine::partner, &SheetLine::name,   &SheetLine::account,
    &SheetLine::currency, &SheetLine::order, &SheetLine::jur,   &SheetLine::nr,     &SheetLine::tipfact,
    &SheetLine::tipdoc, &SheetLine::nrdoc,  &SheetLine::jurip,  &SheetLine::nrfila};
constexpr const char* kDates[] = {"DATA", "DATADOC", "DATASCAD"};
constexpr int64_t SheetLine::*kDateMembers[] = {&SheetLine::date, &SheetLine::datadoc, &SheetLine::due};
// The empty name holds the place of the field that depends on the side. positions() looks up
// INCTVA for clients and PLATVA for suppliers there, and the value lands in vatdue.
constexpr const char* kNumbers[] = {"CURS", "VALFAC", "DOLFAC", "VALPLA", "DOLPLA", "VALTVA", "",
                                    "DIFCURS", "DIFFAV", "DIFNEF"};
constexpr double SheetLine::*kNumberMembers[] = {&SheetLine::curs,   &SheetLine::valfac, &SheetLine::dolfac,
                                                 &SheetLine::valpla, &SheetLine::dolpla, &SheetLine::valtva,
                                                 &SheetLine::vatdue, &SheetLine::difcurs, &SheetLine::fav,
                                                 &SheetLine::nef};

struct FieldPositions {
  const dbf::Table* table = nullptr;
  Side side = Side::Clients;
  std::vector<int> texts, dates, numbers;
};

// Looks the field names up again only when the table object or the side differs from the last
// call. A negative position marks a field the table does not have.
const FieldPositions& positions(Runtime& rt, const dbf::Table& t, Side side) {
  FieldPositions& p = rt.state<FieldPositions>();
  if (p.table == &t && p.side == side) return p;
  p = FieldPositions{&t, side, {}, {}, {}};
  for (const char* f : kTexts) p.texts.push_back(t.fieldIndex(f));
  for (const char* f : kDates) p.dates.push_back(t.fieldIndex(f));
  for (const char* f : kNumbers)
    p.numbers.push_back(t.fieldIndex(*f ? f : side == Side::Clients ? "INCTVA" : "PLATVA"));
  return p;
}

}  // namespace

// Returns a reference to storage that a later call overwrites once the table has moved. A caller
// that needs a row after a skip must copy it.
const SheetLine& sheetLine(Runtime& rt, Side side) {
  // Every column of a listing reads the row: it is read once per record while a listing runs.
  SheetListing* listing = currentListing(rt);
  const bool cached = listing && listing->side == side;
  SheetLine& l = cached ? listing->cached : rt.state<SheetLine>();
  dbf::Table* t = table(rt, side);
  // Past the end the line is emptied and the remembered record reset, so that no values of the
  // last row linger and the next real row is read afresh.
  if (!t || t->eof()) {
    l = SheetLine{};
    if (cached) listing->cachedRec = 0;
    return l;
  }
  // The record number alone decides whether the row is read again, so a change written to the same
  // record while the listing stands on it is not seen.
  if (cached && listing->cachedRec == t->recno()) return l;
  l = SheetLine{};
  const FieldPositions& p = positions(rt, *t, side);
  // A field the table lacks leaves its member at the default, here and in the two loops below.
  for (size_t i = 0; i < p.texts.size(); ++i)
    if (p.texts[i] >= 0) l.*kTextMembers[i] = t->getString(size_t(p.texts[i]));
  for (size_t i = 0; i < p.dates.size(); ++i)
    if (p.dates[i] >= 0) l.*kDateMembers[i] = xb::dateFromDtos(t->getDate(size_t(p.dates[i])));
  for (size_t i = 0; i < p.numbers.size(); ++i)
    if (p.numbers[i] >= 0) l.*kNumberMembers[i] = t->getNumber(size_t(p.numbers[i]));
  if (cached) listing->cachedRec = t->recno();
  return l;
}

std::string SheetListing::key(const SheetLine& l) const { return groupKey(grouping, l.keys()); }
// Builds the key from the outer levels only: with the grouping "DF", one level gives just the
// partner's part. Asking for more levels than there are gives the full key.
std::string SheetListing::levelKey(const SheetLine& l, size_t levels) const {
  return groupKey(grouping.substr(0, std::min(levels, grouping.size())), l.keys());
}

// Takes the VAT contained in the closing balance in proportion to the invoiced amounts. With
// nothing opened, 1190 invoiced, 190 of VAT and 595 left, the share is 190 / 1190 * 595 = 95.
double GroupBalance::vatShare() const {
  const double base = openLei + invLei;
  // The base is rounded before the test, so that a remainder such as 0.004 counts as zero and is
  // not divided by.
  if (xb::roundHalfAway(base, 2) == 0) return 0;
  return xb::roundHalfAway((openVat + periodVat) / base * closeLei, 2);
}

// Sums without rounding. Calling vatShare on the sum takes the proportion of the totals, which can
// differ from the sum of the separate shares.
void GroupBalance::add(const GroupBalance& b) {
  openLei += b.openLei, invLei += b.invLei, paidLei += b.paidLei, closeLei += b.closeLei;
  overdueLei += b.overdueLei, overdueVat += b.overdueVat;
  openCur += b.openCur, invCur += b.invCur, paidCur += b.paidCur, closeCur += b.closeCur;
  fav += b.fav, nef += b.nef;
  openVat += b.openVat, periodVat += b.periodVat, periodVatDue += b.periodVatDue, closeVat += b.closeVat;
}

// Returns null while no listing runs. The pointer is only borrowed and must not outlive the scope
// that set the listing.
SheetListing* currentListing(Runtime& rt) { return rt.state<ListingState>().current.get(); }

// The running balances as the listing's formulas read them: X_SLD, X_SLDTVA
// and X_DOLSLD one cell per level (the whole list, the group), X_CURS.
static void publishBalances(Runtime& rt, const SheetListing& l) {
  // The formulas' arrays count from 1 and the members have three cells, so index i means the same
  // level in both and cell 0 stays unused. A variable that is not an array of at least two
  // elements is left alone.
  auto cells = [&rt](const char* name, const double (&v)[3]) {
    const Value a = rt.getVarOr(name);
    if (!a.isArray() || frame::itemsOf(a).size() < 2) return;
    for (size_t i = 1; i <= 2; ++i) frame::setElement(a, i, amount2(v[i]));
  };
  cells("X_SLD", l.sld);
  cells("X_SLDTVA", l.sldTva);
  cells("X_DOLSLD", l.dolSld);
  if (rt.getVarOr("X_CURS").isNumber()) rt.setVar("X_CURS", Value::number(l.curs, 0, 6));
}

// The walk goes through the work area as the listing engine filtered it.
bool sheetsEof(Runtime& rt) {
  xb::Values none;
  const Value e = rt.callFunction(*rt.findFunction("EOF"), none);
  return e.isLogical() && e.asBool();
}
void sheetsSkip(Runtime& rt) {
  xb::Values one{num(1)};
  rt.callFunction(*rt.findFunction("DBSKIP"), one);
}
uint32_t sheetsRecno(Runtime& rt) { return uint32_t(rt.evalText("RECNO()").asInt()); }
void sheetsGoTo(Runtime& rt, uint32_t rec) { rt.evalText("DBGOTO(" + std::to_string(rec) + ")"); }

// Ends the walk after a damaged sequence: the flag makes totalLabel print the error instead of a
// total, and the move past the last row stops the loops that test for the end.
void skipErr(Runtime& rt) {
  if (SheetListing* l = currentListing(rt)) l->structureError = true;
  frame::showError(rt, "Eroare structura fisier fise. Reluati extragerea !");
  rt.evalText("DBGOBOTTOM()");
  // With no row in the selection, going to the bottom already leaves the area at its end, and
  // there is nothing more to skip.
  if (!sheetsEof(rt)) sheetsSkip(rt);
}

std::string totalLabel(Runtime& rt) {
  SheetListing* l = currentListing(rt);
  // Records that a total line was asked for, so that the closing block of listingArgs does not
  // print the same error a second time.
  if (l) l->totalled = true;
  return l && l->structureError ? "Eroare de structura fisier fise !" : " TOTAL:";
}

// Moves to the next row to print, passing over closing rows. The first call only checks the row
// the area stands on; later calls skip one row before looking.
void ffpSkip(Runtime& rt, bool first) {
  SheetListing* l = currentListing(rt);
  if (!l) return;
  if (!first) sheetsSkip(rt);
  bool stepped = false;
  while (!sheetsEof(rt)) {
    if (!sheetLine(rt, l->side).closing()) return;
    // One closing row ends each group; a second one, or one first, is out of place.
    if (first || stepped) {
      skipErr(rt);
      return;
    }
    stepped = true;
    sheetsSkip(rt);
  }
}

// Walks the sheets and checks that each group is an opening row, its movements and one closing
// row, all with one key. The kind and key of the last accepted row are kept in the listing between
// calls.
void fpSkp(Runtime& rt, bool first) {
  SheetListing* l = currentListing(rt);
  if (!l) return;
  if (!first) sheetsSkip(rt);
  for (;;) {
    if (sheetsEof(rt)) {
      // The rows may end only after a closing row; an end anywhere else means a cut group. A
      // selection with no rows at all is no error, as nothing was started.
      if (l->started && !(l->prevKind == "D2 ")) skipErr(rt);
      return;
    }
    // A copy, because sheetLine hands out storage that the next record overwrites.
    const SheetLine r = sheetLine(rt, l->side);
    const std::string key = l->key(r);
    // After a closing row only an opening row with a new key fits; otherwise the row must not be
    // an opening one and must keep the key. Two groups in a row with the same key are thus
    // refused, as is a movement of another partner inside a group.
    const bool inSequence = l->prevKind == "D2 " ? r.opening() && (!l->started || key != l->prevKey)
                                                 : !r.opening() && key == l->prevKey;
    if (!inSequence) {
      skipErr(rt);
      return;
    }
    // The row is remembered before the cases below may skip it, so the following row is still
    // checked against it.
    l->started = true;
    l->prevKind = r.kind;
    l->prevKey = key;
    if (r.closing()) {
      // A closing row is not printed, but its rate is kept for the group's footer, which reads it
      // from the listing and not from the table.
      l->curs = r.curs;
      publishBalances(rt, *l);
      sheetsSkip(rt);
      continue;
    }
    // An invoice with nothing before the period starts with its first movement.
    if (r.opening() && l->last == 'F' && r.valfac == 0 && r.valpla == 0 && r.dolfac == 0 && r.dolpla == 0) {
      sheetsSkip(rt);
      continue;
    }
    return;
  }
}

void calcSld(Runtime& rt) {
  SheetListing* l = currentListing(rt);
  if (!l) return;
  const SheetLine& r = sheetLine(rt, l->side);
  // Cell 1 runs over the whole list and cell 2 over the group, whose header sets it back to zero.
  // An invoice of 100 and a receipt of 40 leave 60. This must run once per printed row, or the row
  // counts twice.
  for (int i = 1; i <= 2; ++i) {
    l->sld[i] = xb::roundHalfAway(l->sld[i] + r.valfac - r.valpla, 2);
    l->sldTva[i] = xb::roundHalfAway(l->sldTva[i] + r.valtva - r.vatdue, 2);
    l->dolSld[i] = xb::roundHalfAway(l->dolSld[i] + r.dolfac - r.dolpla, 2);
  }
  publishBalances(rt, *l);
}

// Changes the heading lines in place: the first character of each line that is not empty is
// overwritten, not pushed aside. The last column also gets the mark at the end of its lines, which
// closes the table on the right.
void sfCapTabel(Value& columns) {
  const auto& cols = frame::itemsOf(columns);
  for (size_t i = 0; i < cols.size(); ++i) {
    const Value& h = frame::element(cols[i], 1);
    if (!h.isArray()) continue;
    for (Value& line : h.arrayPtr()->items) {
      std::string s = line.isString() ? line.asString() : std::string();
      if (!s.empty()) s[0] = '\xb3';
      if (i + 1 == cols.size()) s += '\xb3';
      line = str(s);
    }
  }
}

Value sheetHeading(const std::vector<std::string>& lines) {
  Value h = Value::newArray();
  // Every heading gets three lines, so that all columns have the same height: missing lines are
  // filled with empty ones and a fourth would be dropped.
  for (size_t i = 0; i < 3; ++i) h.arrayPtr()->items.push_back(str(i < lines.size() ? lines[i] : std::string()));
  return h;
}

Value textColumn(Runtime& rt, const std::vector<std::string>& heading, int width,
                 std::function<std::string(Runtime&)> value) {
  // Pads each value to the width of the column, so blank and short values keep the line aligned.
  return printColumn(
      rt, sheetHeading(heading), [value, width](Runtime& rt) { return str(frame::padded(value(rt), size_t(width))); }, "",
      width);
}

Value amountColumn(Runtime& rt, const std::vector<std::string>& heading, const std::string& picture,
                   std::function<Value(Runtime&)> value) {
  return printColumn(rt, sheetHeading(heading), std::move(value), picture);
}

Value amount2(double v) { return Value::number(xb::roundHalfAway(v, 2), 0, 2); }

// ---------------------------------------------------------------- preparation

ListingScope::ListingScope(Runtime& rt, Side side, bool vat) : rt_(rt) {
  const bool clients = side == Side::Clients;
  dbf::Table* t = table(rt, side);
  // This and the other early returns leave ok_ false, so a caller must test ok() before it uses
  // the listing.
  if (!t) return;
  // The frame is opened before the variables are declared, so that they belong to it and go away
  // with the scope.
  privates_ = std::make_unique<Runtime::PrivateFrame>(rt);
  rt.declarePrivate("X_OPER", str("P"));
  for (const char* name : {"X_SLD", "X_SLDTVA", "X_DOLSLD"}) rt.declarePrivate(name, frame::arrayOf({num(0), num(0)}));
  rt.declarePrivate("X_CURS", num(0));
  if (!shell::accessTest(rt, str("P"), Value())) return;
  Value pairs = Value::newArray();
  if (!shell::xparamSct(rt, "S_PARAM", clients ? "FISE_CLIENTI" : "FISE_FURNIZORI", pairs)) return;
  Value width;
  // A4 is the default: it holds when the parameter is missing or is not text, and otherwise when
  // the text starts with D in either case.
  const bool a4 = !shell::xparamGv(pairs, "LATIME_A4", &width) || !width.isString() ||
                  xb::upper(xb::trimmed(width.asString())).rfind("D", 0) == 0;
  if (t->lastRec() == 0) return;
  l_ = std::make_shared<SheetListing>();
  l_->side = side;
  l_->a4 = a4;
  l_->vat = vat;
  l_->view = windowView(rt);
  l_->method2 = reevTip(rt, side) == "2";
  {
    // The criteria of the extraction, as its first row holds them.
    const uint32_t rec = t->recno();
    t->goTo(1);
    frame::Fields f{*t};
    const SheetCriteria c = SheetCriteria::of(f.str("FILTRU"), f.str("GRUPARE"));
    // Back to the row where the user stood, since reading the criteria needed the first one.
    t->goTo(rec);
    l_->grouping = compact(c.grouping);
    l_->last = l_->grouping.empty() ? ' ' : l_->grouping.back();
    l_->from = c.from;
    l_->to = c.to;
  }
  // Noted before the filters change, so that the destructor can return to this row.
  rec_ = t->recno();
  // A listing selects whole groups: only the filters that keep a group whole stay.
  frame::Window w(rt.getVarOr("X_WFILE"));
  if (w.valid() && w.kind() == 'f') {
    // A variable that is not a number gives 0, which matches no column because columns are counted
    // from 1.
    auto colVar = [&](const char* name) {
      const Value v = rt.getVarOr(name);
      return v.isNumber() ? int(v.asInt()) : 0;
    };
    const int part = colVar("NCOLPART"), nr = colVar("NCOLNR"), rs = colVar("NCOLRS");
    const bool byPartner = l_->grouping.find_first_of("DE") != std::string::npos;
    const bool byInvoice = l_->grouping.find('F') != std::string::npos;
    const auto& cols = frame::itemsOf(w.items());
    std::vector<std::pair<int, std::string>> cleared;
    for (size_t i = 0; i < cols.size(); ++i) {
      const int n = int(i + 1);
      const std::string filter = xb::make::textOf(frame::element(cols[i], frame::fileWinCol::Filter));
      // Each column's filter is saved, also the empty and the kept ones, so the destructor can set
      // the whole list back in one call.
      saved_.push_back({n, filter});
      // With the grouping "DF" the filters on partner and number both stay. With "D" alone the
      // number filter is cleared, since it could take rows out of the middle of a partner's group
      // and break the sequence the walkers check.
      const bool keep = (n == nr && byInvoice) || (n == part && byPartner) || n == rs;
      if (!keep && !filter.empty()) cleared.push_back({n, ""});
    }
    if (!cleared.empty()) frame::fwSetFilters(rt, w, cleared);
    restore_ = true;
  }
  outer_ = rt.state<ListingState>().current;
  rt.state<ListingState>().current = l_;
  ok_ = true;
}

ListingScope::~ListingScope() {
  // A destructor must not let an exception out, so whatever fails while restoring is dropped. The
  // private variables still exist here, because members are destroyed only after this body.
  try {
    if (ok_) rt_.state<ListingState>().current = outer_;
    if (restore_) {
      frame::Window w(rt_.getVarOr("X_WFILE"));
      if (w.valid()) {
        frame::fwSetFilters(rt_, w, saved_);
        if (rec_ > 0) frame::fwStartAt(w, rec_);
      }
    }
    if (ok_ && l_) {
      // The row number is compared with the table's size first, as the table may hold fewer rows
      // than when the listing began.
      if (dbf::Table* t = table(rt_, l_->side); t && rec_ > 0 && rec_ <= t->lastRec()) t->goTo(rec_);
    }
  } catch (...) {
  }
}

namespace {

Value block(Runtime& rt, std::function<Value(Runtime&)> f) { return frame::nativeBlock(rt, std::move(f)); }

// A zero date gives ten blanks, the width of a printed date, so that columns which join a date to
// other text stay aligned.
std::string dmy(int64_t d) { return d ? services::formatDate(d, "zz/ll/aaaa") : std::string(10, ' '); }

// A receipt's row: it shows the journal and sheet of the receipt, the others the invoice's.
bool receiptRow(const SheetLine& r) { return r.kind == "C1-" || r.kind == "C1r"; }

}  // namespace

void listingArgs(output::NewPrintArgs& a, Runtime& rt, Side side, const char* name, const std::string& title,
                 const std::string& heading, Value cols, Value groups, int margin) {
  // Must come before the columns are handed over below, so that the engine gets the marked
  // headings.
  sfCapTabel(cols);
  a.name = str(name);
  a.title = str(title);
  // Under the page header: the listing's heading, then the criteria of the extraction.
  a.titles = frame::arrayOf({str(heading), str(sheetSelection(rt, side))});
  a.columns = cols;
  a.groups = groups;
  a.pageLen = num(0);
  a.leftOdd = num(margin);
  a.leftEven = num(margin);
  // A first group already damaged leaves the engine nothing to walk: the error total is printed alone.
  a.after = frame::nativeBlock(rt, [](Runtime& rt) {
    SheetListing* l = currentListing(rt);
    // Prints only when the walk failed and no total line was asked for; in the other cases there
    // is no error, or totalLabel has already shown it.
    if (!l || l->totalled || !l->structureError) return Value();
    const Value o = rt.getVarOr("X_OPRINT");
    output::newPg(rt, o, 2);
    output::PrintChannel& ch = output::channel(rt);
    ch.devPos(ch.row() + 2, output::pgOffset(output::PrintObject(o)));
    output::pDevOut(rt, str("Eroare de structura fisier fise !"));
    return Value();
  });
}

// ---------------------------------------------------------------- the plain list

void sheetsPrint(Runtime& rt, Side side) {
  // The scope has to live until runListing returns: the walkers and the total's text find the
  // listing through it, and its end restores the window's filters.
  ListingScope scope(rt, side, false);
  if (!scope.ok()) return;
  SheetListing& l = scope.listing();
  const bool clients = side == Side::Clients, v3 = l.view == 3, a4 = l.a4;
  const std::string money = "999999999.99", rate = "@Z 9999.999999";
  auto row = [side](Runtime& rt) -> const SheetLine& { return sheetLine(rt, side); };
  Value cols = Value::newArray();
  auto& c = cols.arrayPtr()->items;
  std::vector<size_t> summed;
  c.push_back(textColumn(rt, {"Tip", "doc."}, 5, [row](Runtime& rt) { return row(rt).tipdoc; }));
  c.push_back(textColumn(rt, {"Numar", clients ? "factura" : "receptie", "-tip"}, 8,
                         [row](Runtime& rt) { const SheetLine& r = row(rt); return r.nr + "-" + r.tipfact; }));
  c.push_back(textColumn(rt, {"Cod", "partener"}, 9,
                         [row](Runtime& rt) { const SheetLine& r = row(rt); return r.tippart + "-" + r.partner; }));
  c.push_back(textColumn(rt, {"Jurnal", "Jurn. Data"}, 16, [row](Runtime& rt) {
    const SheetLine& r = row(rt);
    return (receiptRow(r) ? r.jurip : r.jur) + " " + dmy(r.date);
  }));
  c.push_back(textColumn(rt, {"Document", "Numar                Data"}, 31, [row](Runtime& rt) {
    const SheetLine& r = row(rt);
    return frame::padded(r.nrdoc, 20) + " " + dmy(r.datadoc);
  }));
  c.push_back(textColumn(rt, {"Numar", "comanda"}, 12, [row](Runtime& rt) { return row(rt).order; }));
  c.push_back(textColumn(rt, {"Cont"}, 11, [row](Runtime& rt) { return row(rt).account; }));
  auto amountOf = [&](const std::vector<std::string>& h, const std::string& pic, double SheetLine::*f, bool total) {
    c.push_back(amountColumn(rt, h, pic, [row, f](Runtime& rt) { return amount2(row(rt).*f); }));
    // Taken after the column is added, the size is the column's position counted from 1. In the
    // lei layout seven text columns come first, so the invoice value is noted as 8.
    if (total) summed.push_back(c.size());
  };
  if (v3) {
    c.push_back(textColumn(rt, {"Mon", "eda"}, 3, [row](Runtime& rt) { return row(rt).currency; }));
    c.push_back(amountColumn(rt, {"Curs"}, rate, [row](Runtime& rt) { return Value::number(row(rt).curs, 0, 6); }));
    amountOf({"Val.facturi", "(Valuta)"}, money, &SheetLine::dolfac, true);
    amountOf({clients ? "Val.incasari" : "Val.plati", "(Valuta)"}, money, &SheetLine::dolpla, true);
  }
  // The currency list on A4 has no room for the lei amounts and leaves them out. The wide one
  // shows them without the VAT column, and adds the payment rate and the differences below.
  if (!(v3 && a4)) {
    amountOf({"Valoare", "facturi"}, money, &SheetLine::valfac, true);
    if (!v3) amountOf({"din care", "TVA"}, money, &SheetLine::valtva, true);
    amountOf({"Valoare", clients ? "incasari" : "plati"}, money, &SheetLine::valpla, true);
  }
  if (v3 && !a4) {
    c.push_back(amountColumn(rt, {"Curs", clients ? "incasare" : "plata"}, rate,
                             [row](Runtime& rt) { return Value::number(row(rt).difcurs, 0, 6); }));
    amountOf({"Diferenta", "favorabila"}, money, &SheetLine::fav, true);
    amountOf({"Diferenta", "nefavorabila"}, money, &SheetLine::nef, true);
  }
  Value groups = Value::newArray();
  // The constant key puts all rows in one group, so its footer is the total of the whole list.
  groups.arrayPtr()->items.push_back(output::newGroup(Value(), block(rt, [](Runtime& rt) { return str(totalLabel(rt)); }),
                                                      frame::block(rt, "{|| 1}"), Value(),
                                                      zeroTotals(c.size(), summed, 2)));
  output::NewPrintArgs a{};
  listingArgs(a, rt, side, clients ? "FACF" : "FURF", clients ? "Facturi clienti/Incasari" : "Facturi furnizori/plati",
              clients ? "Facturi clienti/Incasari" : "Lista facturi furnizori/plati", cols, groups, v3 && !a4 ? 6 : 10);
  // The first call does not skip, otherwise the first document would be lost; the block for each
  // line then moves on by one row.
  a.before = block(rt, [](Runtime& rt) {
    ffpSkip(rt, true);
    return Value();
  });
  a.perLine = block(rt, [](Runtime& rt) {
    ffpSkip(rt, false);
    return Value();
  });
  runListing(rt, a);
}

// ---------------------------------------------------------------- the sheets

void sheetsFisa(Runtime& rt, Side side, bool vat) {
  ListingScope scope(rt, side, vat);
  if (!scope.ok()) return;
  SheetListing& l = scope.listing();
  // The blocks below keep this plain pointer, which holds only as long as the scope above.
  SheetListing* lp = &l;
  const bool clients = side == Side::Clients, v3 = l.view == 3, a4 = l.a4;
  const std::string money = "999999999.99", rate = "@Z 9999.999999";
  auto row = [side](Runtime& rt) -> const SheetLine& { return sheetLine(rt, side); };
  Value cols = Value::newArray();
  auto& c = cols.arrayPtr()->items;
  std::vector<size_t> summed;
  // The first column adds the row to the running balances and prints a blank.
  c.push_back(printColumn(
      rt, sheetHeading({}),
      [](Runtime& rt) {
        // Has to stand before the balance columns, because they read the cells that this call has
        // just updated.
        calcSld(rt);
        return str("");
      },
      "", 0));
  c.push_back(textColumn(rt, {"Tip", "doc."}, 5, [row](Runtime& rt) { return row(rt).tipdoc; }));
  c.push_back(textColumn(rt, {"Numar", clients ? "factura" : "receptie", "-tip"}, 8,
                         [row](Runtime& rt) { const SheetLine& r = row(rt); return r.nr + "-" + r.tipfact; }));
  if (!v3) {
    c.push_back(textColumn(rt, {"Jurn."}, 5, [row](Runtime& rt) {
      const SheetLine& r = row(rt);
      return receiptRow(r) ? r.jurip : r.jur;
    }));
    c.push_back(textColumn(rt, {"Jurnal", clients ? "Fac/fila" : "Rec/fila"}, 8, [row](Runtime& rt) {
      const SheetLine& r = row(rt);
      return receiptRow(r) ? r.nrfila : r.nr + r.tipfact;
    }));
    c.push_back(textColumn(rt, {"Data"}, 10, [row](Runtime& rt) { return dmy(row(rt).date); }));
  } else {
    c.push_back(textColumn(rt, {"Jurnal", "Jurn. Data"}, 16, [row](Runtime& rt) {
      const SheetLine& r = row(rt);
      return (receiptRow(r) ? r.jurip : r.jur) + " " + dmy(r.date);
    }));
  }
  if (!(v3 && a4)) {
    c.push_back(textColumn(rt, {"Document", "Numar                Data"}, 31, [row](Runtime& rt) {
      const SheetLine& r = row(rt);
      return frame::padded(r.nrdoc, 20) + " " + dmy(r.datadoc);
    }));
    c.push_back(textColumn(rt, {"Data scad."}, 10, [row](Runtime& rt) {
      const SheetLine& r = row(rt);
      // The due date belongs to the invoice, so only opening rows and rows of kind "C1+" show it;
      // movements leave it blank.
      return r.opening() || r.kind == "C1+" ? dmy(r.due) : std::string();
    }));
  } else {
    c.push_back(textColumn(rt, {"Document", "Numar"}, 20, [row](Runtime& rt) { return row(rt).nrdoc; }));
  }
  // Positions count from 1, so 0 means that the layout has no such column and the footers pass
  // over it.
  size_t cursCol = 0, curBal = 0, leiBal = 0, vatBal = 0;
  auto amountOf = [&](const std::vector<std::string>& h, std::function<double(const SheetLine&)> f) {
    c.push_back(amountColumn(rt, h, money, [row, f](Runtime& rt) { return amount2(f(row(rt))); }));
    summed.push_back(c.size());
  };
  // Reads the group's cell, not the row, when the line is printed. The column is listed among the
  // summed ones only to get a place in the totals, where balances() replaces the sum.
  auto balanceOf = [&](const std::vector<std::string>& h, double* cells) {
    c.push_back(amountColumn(rt, h, money, [cells](Runtime&) { return amount2(cells[2]); }));
    summed.push_back(c.size());
    return c.size();
  };
  if (v3) {
    c.push_back(amountColumn(rt, {"Curs"}, rate, [row](Runtime& rt) { return Value::number(row(rt).curs, 0, 6); }));
    cursCol = c.size();
    // A sum of rates would mean nothing: the footer of a group replaces it with the closing row's
    // rate, and that of the whole list empties it.
    summed.push_back(cursCol);
    amountOf({"Valoare", "facturi", "(Valuta)"}, [](const SheetLine& r) { return r.dolfac; });
    amountOf({"Valoare", clients ? "incasari" : "plati", "(Valuta)"},
             [](const SheetLine& r) { return r.opening() ? 0 : r.dolpla; });
    curBal = balanceOf({"Sold", "(Valuta)"}, l.dolSld);
  }
  amountOf({"Valoare", "facturi"}, [](const SheetLine& r) { return r.valfac; });
  // Payments made before the period are hidden in the opening row but still counted by calcSld. An
  // opening row with 1000 invoiced and 300 paid shows 1000, 0 and a balance of 700.
  amountOf({"Valoare", clients ? "incasari" : "plati"}, [](const SheetLine& r) { return r.opening() ? 0 : r.valpla; });
  leiBal = balanceOf({"Sold"}, l.sld);
  if (vat) {
    amountOf({"Valoare", "TVA", "neexigibil"}, [](const SheetLine& r) { return r.valtva; });
    amountOf({"Valoare", "TVA", "exigibil"}, [](const SheetLine& r) { return r.vatdue; });
    vatBal = balanceOf({"Sold", "TVA", "neexigibil"}, l.sldTva);
  }
  if (v3 && !a4) {
    c.push_back(amountColumn(rt, {"Curs", clients ? "incasare" : "plata"}, rate,
                             [row](Runtime& rt) { return Value::number(row(rt).difcurs, 0, 6); }));
    amountOf({"Diferenta", "favorabila"}, [](const SheetLine& r) { return r.fav; });
    amountOf({"Diferenta", "nefavorabila"}, [](const SheetLine& r) { return r.nef; });
  }
  // The footers show the running balances of their level in the balance columns.
  const Value totals1 = zeroTotals(c.size(), summed, 2), totals2 = zeroTotals(c.size(), summed, 2);
  // Runs from the footers' text blocks and writes the level's balances over the sums in the totals
  // array of that same group: level 1 for the whole list, level 2 for the group.
  auto balances = [lp, curBal, leiBal, vatBal, cursCol](const Value& totals, int level) {
    if (curBal) frame::setElement(totals, curBal, amount2(lp->dolSld[level]));
    if (leiBal) frame::setElement(totals, leiBal, amount2(lp->sld[level]));
    if (vatBal) frame::setElement(totals, vatBal, amount2(lp->sldTva[level]));
    if (cursCol) frame::setElement(totals, cursCol, level == 2 ? Value::number(lp->curs, 0, 6) : Value());
  };
  std::vector<std::vector<std::string>> fields;
  const std::string title = groupTitle(side, l.grouping, false, &fields);
  // Shared by the header and the footer: the text is taken while the table stands on the group's
  // first row, because by the time of the footer the walker may already be in the next group.
  auto keyText = std::make_shared<std::string>();
  Value groups = Value::newArray();
  auto& g = groups.arrayPtr()->items;
  g.push_back(output::newGroup(Value(), block(rt, [balances, totals1](Runtime& rt) {
                                 balances(totals1, 1);
                                 return str(totalLabel(rt));
                               }),
                               frame::block(rt, "{|| 1}"), Value(), totals1));
  g.push_back(output::newGroup(
      frame::nativeBlock(rt,
                         [lp, side, fields, title, keyText](Runtime& rt, xb::Args& a) {
                           // True when a group begins. When the heading is repeated for the same
                           // group, the balances and the text must stay, and only the note of
                           // continuation is added.
                           const bool first = a[0].isLogical() && a[0].asBool();
                           if (first) {
                             // Only the group's cells go back to zero; the cells of the whole list
                             // run on across the groups.
                             lp->sld[2] = lp->sldTva[2] = lp->dolSld[2] = 0;
                             publishBalances(rt, *lp);
                             *keyText = groupText(rt, side, fields);
                           }
                           return str(" " + title + ": " + *keyText + (first ? "" : " (continuare)"));
                         }),
      block(rt,
            [balances, totals2, keyText](Runtime&) {
              balances(totals2, 2);
              return str(" Total: " + *keyText);
            }),
      block(rt, [lp](Runtime& rt) { return str(lp->key(sheetLine(rt, lp->side))); }), Value(), totals2));
  output::NewPrintArgs a{};
  listingArgs(a, rt, side, clients ? "FISEC" : "FISEF", clients ? "Fise clienti" : "Fise furnizor",
              clients ? "Fise clienti" : "Fise furnizori", cols, groups, v3 ? (a4 ? 9 : 5) : 10);
  // Same arrangement as in the plain list, but with the stricter walker, since running balances
  // are right only over whole groups in order.
  a.before = block(rt, [](Runtime& rt) {
    fpSkp(rt, true);
    return Value();
  });
  a.perLine = block(rt, [](Runtime& rt) {
    fpSkp(rt, false);
    return Value();
  });
  runListing(rt, a);
}

// Opens no ListingScope, so these listings get none of the filter changes, running balances or
// sequence checks of the two above.
void sheetsRepo(Runtime& rt, Side side) {
  if (side == Side::Clients)
    output::xRepo(rt, "facf", "FACFU", "Fise clienti (utilizator)");
  else
    output::xRepo(rt, "furf", "FURFU", "Fise furnizor (utilizator)");
}

}  // namespace ledgers
