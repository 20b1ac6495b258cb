// The stock cards' listings over the window's rows: the cards (TITLU on each
// card) and the movements and stocks, each with or without the month
// breakdown.
#include <memory>

#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "ledgers/lotf/lotf.h"
#include "ledgers/lotf/lotfparts.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "partners/csch.h"
#include "partners/partref.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

using frame::num;
using frame::str;
using frame::Fields;

dbf::Table* cardTable(Runtime& rt, const char* alias) { return frame::tableOf(rt, alias); }

// False when the order is missing, the key not found or its record deleted. It moves the table and
// does not put it back: Lookup does that.
bool seekIn(dbf::Table& t, const std::string& key, size_t order) {
  if (t.indexCount() < order) return false;
  t.setOrder(order);
  return t.seek(key) && !t.deleted();
}

// Copies the current row. Past the last row, or without the table, it gives empty texts and zeros,
// so callers need no test of their own.
CardRow cardRow(Runtime& rt) {
  CardRow r;
  dbf::Table* t = cardTable(rt, "lotf");
  if (!t || t->eof()) return r;
  Fields f{*t};
  r.receipt = f.str("NRTRAN");
  r.group = f.str("GRUPA");
  r.article = f.str("CODMAT");
  r.place = f.str("GEST");
  r.journal = f.str("NRJUR");
  r.type = f.str("CODDOC");
  r.number = f.str("NRDOC");
  r.date = f.date("DATADOC");
  r.in = f.num("CANTI");
  r.out = f.num("CANTE");
  r.price = f.num("PUSTOC");
  return r;
}

// The price enters with two decimals, so prices of 12.5 and 12.50 make one key. When the grouping
// leaves out the lot or the location, those parts are blank and the rows of several lots at one
// price fall on the same card.
std::string cardKey(const CardRow& r) { return r.article + r.place + r.receipt + xb::formatNumber(r.price, 15, 2); }

// Order and record are noted before the seek moves the table. With no such table t_ stays null and
// found_ false, and the readers below give empty values.
Lookup::Lookup(Runtime& rt, const char* alias, const std::string& key, size_t order) {
  t_ = cardTable(rt, alias);
  if (!t_) return;
  order_ = t_->order();
  rec_ = t_->recno();
  found_ = seekIn(*t_, key, order);
}
// Runs whether or not the key was found, since a failed seek moves the table too. Look-ups nested
// on one table, like the two on `nomm` in a card's title, unwind to where the first one began.
Lookup::~Lookup() {
  if (!t_) return;
  t_->setOrder(order_);
  t_->goTo(rec_);
}
std::string Lookup::str(const char* field) const { return found_ ? Fields{*t_}.str(field) : std::string(); }
std::string Lookup::trimmed(const char* field) const { return found_ ? Fields{*t_}.trimmed(field) : std::string(); }
double Lookup::num(const char* field) const { return found_ ? Fields{*t_}.num(field) : 0; }

std::string articleName(Runtime& rt, const std::string& code, bool* found) {
  Lookup a(rt, "nomm", code);
  if (found) *found = a.found();
  return a.found() ? a.trimmed("DENUM") : "???";
}

// Only a window of kind 'f' has these filters; for others, or with no window, the text is empty.
// lotfPrint takes an empty text as no selection.
std::string selectionText(Runtime& rt) {
  frame::Window w(rt.getVarOr("X_WFILE"));
  if (!w.valid() || w.kind() != 'f') return "";
  std::string text;
  const auto& cols = frame::itemsOf(w.items());
  for (size_t i = 3; i < cols.size(); ++i) {
    const std::string filter(xb::alltrim(xb::make::textOf(frame::element(cols[i], frame::fileWinCol::Filter))));
    if (filter.empty()) continue;
    const std::string heading(xb::alltrim(xb::make::textOf(frame::element(cols[i], frame::fileWinCol::Heading))));
    // A filter that begins with its own operator is joined as it stands, others get "=": heading
    // "Pret" with ">100" gives "Pret>100", with "100" it gives "Pret=100".
    const bool operatorFirst = std::string("<>=#").find(filter[0]) != std::string::npos;
    if (!text.empty()) text += " si ";
    text += heading + (operatorFirst ? "" : "=") + filter;
  }
  return text;
}

namespace {

// The width a picture's template prints.
int templateWidth(const std::string& picture) {
  // What stands before the first blank of an "@" picture is functions and takes no room: "@E
  // 999.99" is 6 wide, "@!" is 0, and "9999999999.99" is 13.
  std::string t = picture;
  if (!t.empty() && t[0] == '@') {
    const size_t blank = t.find(' ');
    t = blank == std::string::npos ? std::string() : t.substr(blank + 1);
  }
  return int(t.size());
}

// Each heading line widened to the value's width and one blank before it,
// which parts the columns: on the right for numbers, on the left for texts.
Value widened(const Value& heading, int width, bool right) {
  // The longer of heading and value sets the width, so no heading is cut. "Tip doc." with width 0
  // becomes 9 characters, the parting blank included.
  auto widen = [&](const std::string& h) {
    const int w = std::max(width, int(h.size()));
    return " " + (right ? frame::alignedRight(h, w) : frame::padded(h, w));
  };
  if (!heading.isArray()) return str(widen(xb::make::textOf(heading)));
  Value out = Value::newArray();
  for (const Value& l : frame::itemsOf(heading)) out.arrayPtr()->items.push_back(str(widen(xb::make::textOf(l))));
  return out;
}

}  // namespace

// The blank before a picture's template.
std::string shifted(const std::string& picture) {
  // The blank goes into the template, after any functions: "999.99" becomes " 999.99" and "@E
  // 999.99" becomes "@E  999.99". This matches the blank that widened puts before the heading.
  const size_t blank = picture[0] == '@' ? picture.find(' ') : std::string::npos;
  return blank == std::string::npos ? " " + picture : picture.substr(0, blank + 1) + " " + picture.substr(blank + 1);
}

Value printPair(Runtime& rt, const Value& heading, std::function<Value(Runtime&)> above, const std::string& abovePicture,
                std::function<Value(Runtime&)> below, const std::string& belowPicture) {
  // Both sub-lines share one column, so the wider picture sets the width of the heading. Values
  // and pictures are passed as two arrays in the same order, the upper one first.
  const int w = std::max(templateWidth(abovePicture), templateWidth(belowPicture));
  Value actions = frame::arrayOf({frame::nativeBlock(rt, [above](Runtime& rt) { return above(rt); }),
                                  frame::nativeBlock(rt, [below](Runtime& rt) { return below(rt); })});
  return output::newColumn(widened(heading, w, true), actions,
                           frame::arrayOf({str(shifted(abovePicture)), str(shifted(belowPicture))}));
}

Value printColumn(Runtime& rt, const Value& heading, std::function<Value(Runtime&)> value, const std::string& picture,
                  int width) {
  // width counts only without a picture. The date column passes 10, as a full date is longer than
  // its heading of 9 characters.
  const int w = picture.empty() ? width : templateWidth(picture);
  if (!picture.empty())
    return output::newColumn(widened(heading, w, true), frame::nativeBlock(rt, [value](Runtime& rt) { return value(rt); }),
                             str(shifted(picture)));
  // With no picture to carry the parting blank, it is put before the value itself. Dates are
  // turned into text for this; values of other types go through unchanged.
  return output::newColumn(widened(heading, w, false), frame::nativeBlock(rt, [value](Runtime& rt) {
                             const Value v = value(rt);
                             if (v.isDate()) return str(" " + xb::dtoc(v.asDate(), rt.settings));
                             return v.isString() ? str(" " + v.asString()) : v;
                           }),
                           Value());
}

// Elements not named in summed are left empty, which marks their columns as having no total. With
// 9 columns and {4, 5, 7, 8}, columns 1 to 3, 6 and 9 stay empty.
Value zeroTotals(size_t columns, const std::vector<size_t>& summed, int decimals) {
  Value t = Value::newArray(columns);
  for (size_t i : summed) frame::setElement(t, i, Value::number(0, 0, decimals));
  return t;
}

// X_OPRINT is private to this call, so it must be declared after the frame is opened and before
// xList reads it back.
void runListing(Runtime& rt, const output::NewPrintArgs& a) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), rt.getVarOr("X_WFILE"), false);
}

namespace {

// TITLU: the lines that head every page of a card.
std::vector<std::string> cardTitle(Runtime& rt, const std::string& selection, int width) {
  // The whole title is drawn from the current row. The look-ups below put their tables back, so
  // building it does not move the listing.
  const CardRow r = cardRow(rt);
  std::vector<std::string> lines;
  std::string first = "FISA DE MAGAZIE";
  if (!selection.empty()) first += " (Selectie dupa: " + selection + ")";
  lines.push_back(first);
  {
    Lookup a(rt, "nomm", r.article);
    std::string l = "COD: " + r.article + " -> " + (a.found() ? a.trimmed("DENUM") : std::string("???"));
    if (a.found() && !a.trimmed("DESCR").empty()) l += " (" + a.trimmed("DESCR") + ")";
    lines.push_back(l);
  }
  // Either is blank when the grouping left it out. For "articol+pret" both are, and the title goes
  // from the article straight to the unit line.
  const bool place = !xb::alltrim(r.place).empty(), receipt = !xb::alltrim(r.receipt).empty();
  if (place || receipt) lines.push_back("");
  if (place) {
    Lookup g(rt, "gest", r.place);
    lines.push_back("GESTIUNEA: " + r.place + " -> " + (g.found() ? g.trimmed("DENUM") : std::string("???")));
  }
  std::string unit, factorText, lotNotes, lotType, lotAccount, lotCurrencyPrice;
  bool packaged = false;
  // A lot is known only by receipt, article and location together. When one of the first or last
  // is blank, the lot's texts stay empty and their parts of the title are left out or blank.
  if (place && receipt) {
    Lookup lot(rt, "lotm", r.receipt + r.article + r.place);
    if (lot.found()) {
      // The packing unit is shown only with a factor other than zero; otherwise the line falls
      // back on the article's own unit.
      packaged = !lot.trimmed("UMAMB").empty() && lot.num("FCTCV") != 0;
      unit = packaged ? lot.str("UMAMB") : std::string();
      factorText = xb::formatNumber(lot.num("FCTCV"), 10, 3);
      lotNotes = lot.trimmed("OBS");
      lotType = lot.str("TIP");
      lotAccount = lot.str("CONT");
      // PACHDOL need not exist in `lotm`. Without it the text stays empty, and the price line then
      // shows no currency part. The field's own length and decimals format the number.
      if (dbf::Table* l = cardTable(rt, "lotm"); l && l->fieldIndex("PACHDOL") >= 0) {
        const auto& fd = l->field(size_t(l->fieldIndex("PACHDOL")));
        lotCurrencyPrice = xb::formatNumber(lot.num("PACHDOL"), fd.length, fd.decimals);
      }
    } else {
      lotNotes = "???";
      lotType = "???";
      lotAccount = "???";
    }
  }
  std::string currency;
  double rate = 0;
  if (receipt) {
    Lookup tr(rt, "tran", r.receipt);
    std::string supplier = "???";
    if (tr.found()) {
      partners::PartnerData p;
      if (partners::vfPart(rt, tr.str("TIPFURN") + "-" + tr.str("FURNIZOR"), &p)) supplier = xb::trimmed(p.name);
      currency = tr.trimmed("MONEDA");
      rate = partners::cschCalcul(tr.num("VALDOL"), tr.num("VAL"));
    }
    lines.push_back("NR.RECEPTIE: " + r.receipt + "/" + supplier);
    lines.push_back("PROVENIENTA: " + (lotType == "???" ? lotType : receipts::tranProv(lotType)));
  }
  Lookup art(rt, "nomm", r.article);
  // packaged is true only for a lot that was found, so factorText is filled here and substr(1) has
  // a character to drop.
  std::string unitLine = packaged ? "AMBALAT in : " + unit + " de " + factorText.substr(1) + " "
                                  : std::string("UNITATE DE MASURA : ");
  const std::string articleUnit = art.found() ? art.str("UM") : std::string("???");
  {
    Lookup um(rt, "um", articleUnit);
    unitLine += articleUnit + " (" + (um.found() ? um.trimmed("DENUM") : std::string("???")) + ")";
  }
  {
    const std::string group = art.found() ? art.str("GRUPA") : std::string("???");
    Lookup g(rt, "grm", group);
    unitLine += "  GRUPA: " + group + " " + (g.found() ? g.trimmed("DENUM") : std::string());
  }
  if (!lotNotes.empty()) unitLine += "  OBS.:" + lotNotes;
  lines.push_back(unitLine);
  std::string price = "PRET UNITAR:";
  if (!currency.empty() && !lotCurrencyPrice.empty())
    price += " " + xb::trimmed(lotCurrencyPrice) + " " + currency + " x" + xb::formatNumber(rate, 9, 3) +
             " =";
  price += xb::formatNumber(r.price, 15, 2) + " Lei";
  if (place && receipt) {
    // Fills the price up to 98 characters so that the account begins at the same place on each
    // card; a longer price line is not cut, and the account follows it directly.
    if (price.size() < 98) price.resize(98, ' ');
    price += "CONT: " + lotAccount;
  }
  lines.push_back(price);
  // The first line centred on the print width; the others as they stand.
  if (int(lines[0].size()) < width) lines[0] = std::string(size_t(width - int(lines[0].size())) / 2, ' ') + lines[0];
  // Lines are filled with blanks up to the print width, and longer ones stay whole. At a width of
  // 132 the bare "FISA DE MAGAZIE" (15) gets 58 blanks before it, (132 - 15) / 2, and 59 after it
  // here.
  for (std::string& l : lines)
    if (int(l.size()) < width) l.resize(size_t(width), ' ');
  return lines;
}

// The running figures of a listing, reset at each card.
struct Running {
  // Shared by the column and group blocks of one listing. shown goes off when a selection is in
  // force: with rows filtered out, a running sum is not the card's stock, so the two columns print
  // blanks of the same width.
  double stock = 0, balance = 0;
  bool shown = true;
};

}  // namespace

// No title past the last row, where cardRow would give an empty card.
std::vector<std::string> titlu(Runtime& rt, const std::string& selection, int width) {
  if (cardsEof(rt)) return {};
  return cardTitle(rt, selection, width);
}

namespace {

// Before every page: the page header is the list's own lines followed by the
// title of the card being printed. The card is the one of the cards group's
// key, which a card's totals still hold while the record is already the next
// card's.
Value cardPageStart(Runtime& rt, const std::string& selection) {
  // Held by a shared pointer, so that it lasts from one page to the next: the header without any
  // title, and the key of the card last put in it.
  struct State {
    Value base;
    bool based = false;
    Value key;
  };
  auto st = std::make_shared<State>();
  return frame::nativeBlock(rt, [st, selection](Runtime& rt, xb::Args& a) {
    // Called on every page, before any of the early returns below.
    output::printMonit(rt, a[0]);
    output::PrintObject o(a[0]);
    // The cards group is the second one lotfPrint adds, after the whole list's total. The order of
    // the groups there must stay so.
    if (!o.valid() || o.groupCount() < 2) return Value();
    if (!st->based) {
      // Taken once, on the first page, before a title is added. Taken later it would already hold
      // a card's title, and the titles would pile up.
      st->base = o.at(output::PO_HEADER);
      st->based = true;
    }
    const Value key = output::ListGroup(o.group(1)).currentKey();
    // A page that continues the same card keeps the header already set.
    if (st->key.isString() && key.isString() && st->key.asString() == key.asString()) return Value();
    st->key = key;
    // A new array is filled with the base's lines, so that the title's lines are not added to the
    // base itself.
    Value lines = Value::newArray();
    auto& items = lines.arrayPtr()->items;
    if (st->base.isArray())
      items = st->base.arrayPtr()->items;
    else
      items.push_back(st->base.isNil() ? str("") : st->base);
    for (const std::string& l : titlu(rt, selection, o.width())) items.push_back(str(l));
    o.set(output::PO_HEADER, lines);
    return Value();
  });
}

}  // namespace

// Builds the list over `lotf` and runs it; n 6 adds the month groups, any other value gives the
// plain cards. The blocks below share one Running: the card group sets it to zero, the stock and
// balance columns move it on, and the month heading reads it.
void lotfPrint(Runtime& rt, int n) {
  const std::string selection = selectionText(rt);
  auto run = std::make_shared<Running>();
  run->shown = selection.empty();
  const std::string qty = "9999999999.999", val = "9999999999.99";
  Value cols = frame::arrayOf(
      {printColumn(rt, str("Tip doc."), [](Runtime& rt) { return str(cardRow(rt).type); }, ""),
       printColumn(rt, str("Nr. doc."), [](Runtime& rt) { return str(cardRow(rt).number); }, ""),
       printColumn(rt, str("Data doc."), [](Runtime& rt) { return Value::date(cardRow(rt).date); }, "", 10),
       printColumn(rt, str("Cant. intrata"), [](Runtime& rt) { return Value::number(cardRow(rt).in, 0, 3); }, qty),
       printColumn(rt, str(" Cant. iesita"), [](Runtime& rt) { return Value::number(cardRow(rt).out, 0, 3); }, qty),
       printColumn(rt, str("     Stoc     "),
                   [run](Runtime& rt) {
                     const CardRow r = cardRow(rt);
                     // This block changes the running stock, so it must run once per printed row,
                     // also when the figure is not shown. An entry of 10 and then an output of 4
                     // print 10.000 and 6.000. Rounding at each step keeps small errors from
                     // adding up.
                     run->stock = xb::roundHalfAway(run->stock + r.in - r.out, 3);
                     return str(run->shown ? xb::formatNumber(run->stock, 14, 3) : std::string(14, ' '));
                   },
                   ""),
       printColumn(rt, str(" Val. intrata"), [](Runtime& rt) { return Value::number(lotfValI(rt), 0, 2); }, val),
       printColumn(rt, str(" Val. iesita "), [](Runtime& rt) { return Value::number(lotfValE(rt), 0, 2); }, val),
       printColumn(rt, str("    Sold     "),
                   [run](Runtime& rt) {
                     // Adds values already rounded to two decimals, so the balance agrees with the
                     // value columns: 10 pieces in at 2.5 and 4 out give 25.00, then 15.00.
                     run->balance = xb::roundHalfAway(run->balance + lotfValI(rt) - lotfValE(rt), 2);
                     return str(run->shown ? xb::formatNumber(run->balance, 13, 2) : std::string(13, ' '));
                   },
                   "")});
  // Column numbers from 1: the two quantities and the two values. Columns 6 and 9 already hold
  // running figures, which must not be summed.
  const std::vector<size_t> summed = {4, 5, 7, 8};
  Value groups = Value::newArray();
  auto& g = groups.arrayPtr()->items;
  Value totalTitle = frame::nativeBlock(rt, [](Runtime&) { return str("TOTAL:"); });
  // The key is the constant 1, so this group does not break before the end and holds the total of
  // the whole list.
  g.push_back(output::newGroup(Value(), totalTitle, frame::block(rt, "{|| 1}"), Value(), zeroTotals(9, summed, 3)));
  // The card: a new page, the running figures from zero. Its title heads
  // every page above the columns' headings (the page header, below).
  Value cardStart = frame::nativeBlock(rt, [run](Runtime&, xb::Args& a) {
    // True only at the first start of a card. When the heading comes again on a following page the
    // figures are kept, so the card goes on from where it was.
    if (a[0].isLogical() && a[0].asBool()) {
      run->stock = 0;
      run->balance = 0;
    }
    return Value();
  });
  // A change of cardKey closes the card and opens the next. Rows of one card must therefore follow
  // one another; if they were scattered, they would print as several cards, each counted from
  // zero.
  g.push_back(output::newGroup(cardStart, totalTitle,
                               frame::nativeBlock(rt, [](Runtime& rt) { return str(cardKey(cardRow(rt))); }),
                               Value::logical(true), zeroTotals(9, summed, 3), num(1)));
  if (n == 6) {
    Value month = frame::nativeBlock(rt, [run](Runtime& rt, xb::Args& a) {
      // The text is year, month, day: "20240315" gives "03" and "2024".
      const std::string d = xb::dtos(cardRow(rt).date);
      const bool first = a[0].isLogical() && a[0].asBool();
      // The opening figures of the month: the running ones before its first row.
      return str("Luna: " + d.substr(4, 2) + " - " + d.substr(0, 4) + std::string(29, ' ') + " Stoc initial: " +
                 xb::formatNumber(run->stock, 14, 3) + std::string(14, ' ') + " Sold initial: " +
                 xb::formatNumber(run->balance, 13, 2) + (first ? "" : " (continuare)"));
    });
    // The key holds the year too, so March 2023 and March 2024 of one card stay apart. The group
    // comes last, inside the card, so the card's start has set the figures to zero before the
    // first month reads them.
    g.push_back(output::newGroup(month, totalTitle,
                                 frame::nativeBlock(rt, [](Runtime& rt) { return str(xb::dtos(cardRow(rt).date).substr(0, 6)); }),
                                 Value(), zeroTotals(9, summed, 3)));
  }
  output::NewPrintArgs a{};
  a.name = str("FISEM");
  a.title = str("Fise de magazie");
  a.columns = cols;
  a.groups = groups;
  a.pageLen = num(0);
  a.titles = Value::newArray();
  // The title goes in through the page header and not the card group's heading, so it stands above
  // the column headings on each page.
  a.pageStart = cardPageStart(rt, selection);
  runListing(rt, a);
}

}  // namespace ledgers
