// The listings of the lots browse over the lots its window selects, in its
// order: the lots themselves, the entries of the month by article, the
// price catalogue, the stocks, the stock values, and the user lists.
#include <memory>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "output/userlists.h"
#include "receipts/lotmall.h"
#include "receipts/lstcols.h"
#include "receipts/worktable.h"
#include "receipts/xr.h"
#include "services/dates.h"
#include "shell/access.h"
#include "shell/company.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

using frame::num;
using frame::str;
using frame::tableOf;

// Builds the columns, groups and totals of the lot listings and hands them to the report printer.
// Most listings print straight from the lots table, and their blocks read whatever lot is current
// when they are evaluated. The entries of a month are first copied into a work table, which is
// then printed in its place. Totals are matched to columns by position, so adding or moving a
// column means changing the summed indexes with it. Each listing starts by asking printAllowed,
// and the registration at the end makes them callable by name.
const char* const kPrice = "999999999.99";
const char* const kQty = "99999999.999";
const char* const kValue = "9999999999.99";

using lstcols::computedColumn;
using lstcols::exprColumn;
using lstcols::padHeading;
using lstcols::pictureWidth;
using lstcols::listShaped;
Value lines(std::initializer_list<const char*> l) { return lstcols::headingLines(l); }

// A column of several sub-lines, one expression and picture each.
Value multi(Runtime& rt, const Value& heading, const std::vector<std::string>& exprs, const std::string& picture) {
  // The two arrays run in step: sub-line n prints expression n with picture n, so both get one
  // item per expression.
  Value values = Value::newArray(), pictures = Value::newArray();
  for (const std::string& e : exprs) {
    values.arrayPtr()->items.push_back(frame::block(rt, "{|| " + e + "}"));
    pictures.arrayPtr()->items.push_back(str(picture));
  }
  return output::newColumn(padHeading(heading, pictureWidth(picture)), values, pictures);
}

// Uses the lots table without testing for it; the listings can rely on this because printAllowed
// has already checked that it is open.
frame::Fields lot(Runtime& rt) { return frame::Fields{*tableOf(rt, "lotm")}; }

std::string unitOf(Runtime& rt) {
  frame::Fields f = lot(rt);
  std::string unit;
  lotArticleName(rt, f.str("CODMAT"), &unit);
  // With a conversion factor the package is spelled out: UMAMB "BAX", factor 12 and unit "BUC"
  // give "BAX = 12.000 BUC". A factor of 0 leaves the plain unit.
  if (f.num("FCTCV") != 0)
    return f.str("UMAMB") + " = " + xb::trimmed(xb::formatNumber(f.num("FCTCV"), 10, 3)) + " " + unit;
  return unit;
}

// The name and the trimmed description of the lot's article.
std::string nameAndDescription(Runtime& rt) {
  // The description is read from the nomm record itself, and only when its COD equals the lot's
  // code padded to 15. A record standing on another article therefore cannot lend its text to this
  // lot.
  const std::string code = lot(rt).str("CODMAT");
  std::string name = std::string(xb::rtrim(lotArticleName(rt, code)));
  if (dbf::Table* n = tableOf(rt, "nomm"))
    if (!n->eof() && frame::Fields{*n}.str("COD") == frame::padded(code, 15))
      if (const std::string d(xb::alltrim(frame::Fields{*n}.str("DESCR"))); !d.empty()) name += " " + d;
  return name;
}
Value nameColumn(Runtime& rt, const Value& heading) {
  return output::newColumn(padHeading(heading, 30), frame::nativeBlock(rt, [](Runtime& rt) { return str(nameAndDescription(rt)); }),
                           str(std::string(30, 'X')), str(" ,;:-"));
}

// The name (DENUM) of a code in an open table of codes, "" when missing.
std::string nameIn(Runtime& rt, const char* alias, const std::string& code) {
  dbf::Table* t = tableOf(rt, alias);
  if (!t) return "";
  // The position is kept and put back, so a name looked up in the middle of a print does not move
  // the table for others. A deleted record counts as missing.
  const uint32_t rec = t->recno();
  std::string name;
  if (t->indexCount() >= 1 && t->seek(code) && !t->deleted()) name = frame::Fields{*t}.str("DENUM");
  t->goTo(rec);
  return std::string(xb::rtrim(name));
}
std::string locationName(Runtime& rt, const std::string& code) { return nameIn(rt, "gest", code); }
std::string groupName(Runtime& rt, const std::string& code) { return nameIn(rt, "grm", code); }


bool stockKind(Runtime& rt) {
  // Only the first letter matters, in either case; a variable that is missing or no string gives
  // false.
  const Value k = rt.getVarOr("X_INTSTOC");
  return k.isString() && xb::upper(k.asString()).rfind('S', 0) == 0;
}

// Totals cells: 0 for the columns (0-based) summed, with the sub-lines of the multi-line ones.
Value totals(const Value& cols, const std::vector<size_t>& summed) {
  // Columns that are not summed keep an empty cell. A summed column with three sub-lines gets an
  // array of three zeros, a plain one a single 0. The indexes count from 0 while frame::element
  // counts from 1, hence the i + 1.
  Value t = Value::newArray(frame::itemsOf(cols).size());
  for (size_t i : summed) {
    const Value c = frame::element(cols, i + 1);
    const Value v = frame::element(c, output::PC_VALUE);
    if (v.isArray()) {
      Value cells = Value::newArray();
      for (size_t n = 0; n < frame::itemsOf(v).size(); ++n) cells.arrayPtr()->items.push_back(Value::number(0, 0, 3));
      t.arrayPtr()->items[i] = cells;
    } else {
      t.arrayPtr()->items[i] = Value::number(0, 0, 2);
    }
  }
  return t;
}

// Lots counted per group: a group's title starts its count, every printed lot adds one.
struct Counts {
  // The index is the group's level as passed to starts and several; levels 1 and 2 are in use. A
  // new level above 3 needs a longer vector.
  std::vector<int> n = std::vector<int>(4, 0);
};

// A negative margins value and an empty header leave those settings of the print arguments
// untouched. The lines come from lotm through the browse window in X_WFILE.
void run(Runtime& rt, const std::string& name, const std::string& title, const Value& cols, const Value& groups,
         int margins = -1, const Value& header = {}) {
  output::NewPrintArgs a{};
  a.name = str(name);
  a.title = str(title);
  a.columns = cols;
  a.groups = groups;
  a.titles = frame::arrayOf({str(""), str(title), Value(), str("")});
  a.pageLen = num(0);
  if (margins >= 0) {
    a.leftOdd = num(margins);
    a.leftEven = num(margins);
  }
  if (!header.isNil()) a.header = header;
  listShaped(rt, a, "lotm", rt.getVarOr("X_WFILE"));
}

// When this is false the listings return true without printing, so their result does not tell
// whether anything was printed.
bool printAllowed(Runtime& rt) {
  return tableOf(rt, "lotm") && shell::accessTest(rt, str("P"), Value());
}

// A group keyed by an expression, its title and total title texts computed.
Value group(Runtime& rt, const std::string& key, std::function<std::string(Runtime&)> titleFn,
            std::function<std::string(Runtime&)> totalFn, const Value& cells, bool pageBreak = false) {
  Value title = titleFn ? frame::nativeBlock(rt, [titleFn](Runtime& rt) { return str(titleFn(rt)); }) : Value();
  // One line a sub-line of the totals; none at all when the text is empty.
  Value total = Value::newArray();
  // Three lines because the multi-line columns of the lot list have three sub-lines to total; the
  // text stands on the first and the others are blank. totalFn is evaluated again for each line,
  // so it must not change any state.
  for (int line = 0; line < 3; ++line)
    total.arrayPtr()->items.push_back(frame::nativeBlock(rt, [totalFn, line](Runtime& rt) {
      const std::string t = totalFn(rt);
      return t.empty() ? Value() : str(line == 0 ? t : std::string());
    }));
  return output::newGroup(title, total, frame::block(rt, "{|| " + key + "}"), Value::logical(pageBreak), cells);
}

// The lots priced at sale and delivery: TVA % from their difference.
double vatPercent(Runtime& rt) {
  // PLIV 100 and PVIN 119 give 19. The result is rounded to a whole percent, and a delivery price
  // of 0 gives 0 instead of a division by zero.
  frame::Fields f = lot(rt);
  const double pliv = f.num("PLIV");
  return pliv == 0 ? 0 : xb::roundHalfAway((f.num("PVIN") - pliv) / pliv * 100, 0);
}

// Groups of five rows parted by a line, after a total count of the rows.
Value countedGroups(Runtime& rt, const Value& cols) {
  // One counter is shared by the total, the line and the key, so the three must be built together
  // for each print.
  std::shared_ptr<int> count;
  Value total = output::countedTotal(rt, cols, &count);
  Value line = frame::nativeBlock(rt, [count](Runtime& rt) {
    // No line is drawn before the first row, when nothing has been counted yet.
    if (*count == 0) return Value();
    const int width = output::PrintObject(rt.getVarOr("X_OPRINT")).width();
    return str(" " + std::string(size_t(std::max(0, width - 1)), '-'));
  });
  // The key is read before the row counts itself: five rows a group.
  Value every = frame::nativeBlock(rt, [count](Runtime&) { return num(*count / 5); });
  return frame::arrayOf({total, output::newGroup(line, Value(), every)});
}


}  // namespace

bool lotmPrint(Runtime& rt) {
  if (!printAllowed(rt)) return true;
  // 1 receipt, 2 location, 3 article.
  const int order = frame::browseOrder(rt, "lotm");
  // The order decides the groups, and each order leaves out the columns its group titles already
  // show: the receipt number by receipt, the location and article by location or by article.
  const bool byReceipt = order == 1, byLocation = order == 2, byArticle = order == 3;
  auto counts = std::make_shared<Counts>();
  Value cols = Value::newArray();
  auto& it = cols.arrayPtr()->items;
  if (order == 0 || byReceipt) it.push_back(exprColumn(rt, str("Gest"), "GEST"));
  if (!byReceipt) it.push_back(exprColumn(rt, str("Nr.rec"), "NRTRAN"));
  if (!byLocation && !byArticle)
    it.push_back(output::newColumn(
        padHeading(str("Specificare articol"), 30),
        frame::arrayOf({frame::block(rt, "{|| CODMAT}"),
                        frame::nativeBlock(rt, [](Runtime& rt) {
                          return str(frame::padded(lotArticleName(rt, lot(rt).str("CODMAT")), 30));
                        }),
                        frame::nativeBlock(rt, [](Runtime& rt) { return str(unitOf(rt)); })}),
        frame::arrayOf({str(std::string(30, 'X')), str(std::string(30, 'X')), str(std::string(30, 'X'))})));
  it.push_back(multi(rt, lines({"PU-cumparare", "   -inregist.", "   -vinzare"}), {"PACH", "PINR", "PVIN"}, kPrice));
  // Read just before the column is added, because its place depends on which columns came before.
  // By receipt the quantities are column 3, by location column 2.
  const size_t quantities = it.size();
  it.push_back(multi(rt, lines({"Cant.-intrari", "     -iesiri", "     -stoc"}), {"STOCI", "IESIRI", "STOCI-IESIRI"},
                     kQty));
  const size_t values = it.size();
  it.push_back(multi(rt, lines({"Val. -intrari", "inr. -iesiri", "     -stoc"}),
                     {"ROUND(STOCI*PINR,2)", "ROUND(IESIRI*PINR,2)", "ROUND((STOCI-IESIRI)*PINR,2)"}, kValue));
  const size_t gain = it.size();
  it.push_back(exprColumn(rt, lines({"Cistig", "realizat"}), "CIST", kPrice));
  it.push_back(output::newColumn(padHeading(lines({"Data de expirare", "Observatii"}), 20),
                                 frame::arrayOf({frame::block(rt, "{|| IIF(EMPTY(DATAEXP), SPACE(10), DTOC(DATAEXP))}"),
                                                 frame::block(rt, "{|| OBS}")}),
                                 frame::arrayOf({str(""), str("")})));
  // The first column counts the lot in every group open.
  Value first = frame::element(cols, 1);
  // Wrapping works because the first column is a single expression in every order, GEST or NRTRAN.
  // A multi-line column put first would hold an array here, which cannot be evaluated as one
  // block.
  const Value v0 = frame::element(first, output::PC_VALUE);
  frame::setElement(first, output::PC_VALUE, frame::nativeBlock(rt, [counts, v0](Runtime& rt) {
                      for (int& n : counts->n) ++n;
                      return rt.evalBlock(v0);
                    }));
  const std::vector<size_t> summed = {quantities, values, gain};
  auto cells = [&] { return totals(cols, summed); };
  // Wraps a title so that printing it sets the count of its level back to 0. A group that uses
  // several must therefore have its title wrapped with the same level.
  auto starts = [counts](int level, std::function<std::string(Runtime&)> fn) {
    return [counts, level, fn](Runtime& rt) {
      counts->n[size_t(level)] = 0;
      return fn(rt);
    };
  };
  // Gives the total text only after more than one lot. A group of one lot gets an empty text,
  // which group turns into no total lines, since they would only repeat the row.
  auto several = [counts](int level, const std::string& text) {
    return [counts, level, text](Runtime&) { return counts->n[size_t(level)] > 1 ? text : std::string(); };
  };
  auto articleTitle = [](Runtime& rt) {
    const std::string code = lot(rt).str("CODMAT");
    return std::string(xb::rtrim(code)) + " - " + xb::upper(std::string(xb::rtrim(lotArticleName(rt, code)))) + " " +
           unitOf(rt);
  };
  Value groups = Value::newArray();
  auto& g = groups.arrayPtr()->items;
  // The key is a constant, so this group never changes and its total closes the whole listing.
  g.push_back(group(rt, "1", {}, [](Runtime&) { return std::string("TOTAL:"); }, cells()));
  if (byReceipt) {
    g.push_back(group(rt, "NRTRAN", starts(1, [](Runtime& rt) { return "RECEPTIE - " + lot(rt).str("NRTRAN"); }),
                      [](Runtime&) { return std::string("TOTAL RECEPTIE: "); }, cells()));
  } else if (byLocation) {
    g.push_back(group(rt, "GEST", starts(1, [](Runtime& rt) {
                        const std::string code = lot(rt).str("GEST");
                        return "GESTIUNEA: " + code + " - " + xb::upper(locationName(rt, code));
                      }),
                      [](Runtime&) { return std::string("TOTAL GESTIUNE:"); }, cells(), true));
    // The location is part of the key: if one location ends with an article and the next begins
    // with the same one, CODMAT alone would not change and the two would be counted together.
    g.push_back(group(rt, "GEST+CODMAT", starts(2, articleTitle), several(2, "TOTAL ARTICOL:"), cells()));
  } else if (byArticle) {
    g.push_back(group(rt, "CODMAT", starts(1, articleTitle), [](Runtime&) { return std::string("TOTAL ARTICOL:"); },
                      cells()));
    // As with the locations above, the outer field leads the key, so the same location under the
    // next article starts a new group.
    g.push_back(group(rt, "CODMAT+GEST", starts(2, [](Runtime& rt) {
                        const std::string code = lot(rt).str("GEST");
                        return "Gestiunea: " + code + " - " + locationName(rt, code);
                      }),
                      several(2, "Total gestiune:"), cells()));
  }
  run(rt, "", stockKind(rt) ? "Loturi de stoc" : "Loturi de intrare", cols, groups);
  return true;
}

bool lotmIntr(Runtime& rt) {
  if (!printAllowed(rt)) return true;
  int y = 0, m = 0;
  // When no month is obtained the listing ends here, before any work table is created.
  if (!lstcols::listingMonth(rt, &y, &m)) return true;
  // The month's lots of validated receipts, by group, article and accounting price.
  using namespace dbf;
  // STR gives the price a fixed width in the index key, so prices sort as numbers: 9.50, padded
  // with blanks, comes before 10.00.
  WorkTable work(rt, "INTART",
                 {charField("GRUPA", 6), charField("CODMAT", 15), charField("GEST", 4), charField("NRTRAN", 6),
                  numField("CANT", 12, 3), numField("PINR", 12, 2), numField("PCONT", 12, 2)},
                 "intart", {{"INTART", "GRUPA+CODMAT+STR(PCONT,12,2)"}});
  if (!work.ok()) {
    frame::showError(rt, "Crearea/deschidere fisier manevra nereusita: Intrari pe articole");
    return true;
  }
  dbf::Table& lots = *tableOf(rt, "lotm");
  // The copying below moves the lots table; this record is where it and the browse window are
  // brought back to.
  const uint32_t rec = lots.recno();
  dbf::Table& w = work.table();
  frame::Fields out{w};
  frame::bottomLine(rt, "Asteptati !", frame::paletteItem::Help);
  // The lots the browse's window shows, else the whole table.
  auto take = [&] {
    frame::Fields f{lots};
    const LotReceipt& r = lotReceipt(rt, f.str("NRTRAN"));
    // A lot is taken only if its receipt has a 'V' in its state and a date; the year and month are
    // then compared below.
    if (r.state.find('V') == std::string::npos || !r.date) return;
    int ry = 0, rm = 0, rd = 0;
    xb::ymdFromJulian(r.date, ry, rm, rd);
    if (ry != y || rm != m) return;
    w.appendBlank();
    out.put("GRUPA", f.str("GRUPA"));
    out.put("CODMAT", f.str("CODMAT"));
    out.put("GEST", f.str("GEST"));
    out.put("NRTRAN", f.str("NRTRAN"));
    // The quantity is the whole entry, STOCI, without taking off IESIRI: lots already issued still
    // count as entries of the month.
    out.put("CANT", f.num("STOCI"));
    out.put("PINR", f.num("PINR"));
    out.put("PCONT", f.num("PCONT"));
  };
  frame::Window win(rt.getVarOr("X_WFILE"));
  auto& areas0 = xdb::workAreas(rt);
  areas0.selectArea(frame::slotOf(rt, "lotm"));
  // With a browse window of kind 'f' the walk goes through the window, so its selection decides
  // which lots are taken. A skip that does not move by exactly one row ends it. Without such a
  // window the whole table is read and deleted lots are passed over.
  if (win.valid() && win.kind() == 'f') {
    if (frame::fwGoTop(rt, win, false)) do {
        if (lots.eof()) break;
        take();
      } while (frame::fwSkip(rt, win, 1, false) == 1);
  } else {
    for (lots.goTop(); !lots.eof(); lots.skip(1))
      if (!lots.deleted()) take();
  }
  w.commit();
  if (rec) lots.goTo(rec);
  // The window is told of the record after the table is back on it, so that browse and table agree
  // again.
  if (win.valid() && win.kind() == 'f') frame::fwRefreshPos(rt, win, rec, false);
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  // The column expressions name fields such as CANT and PCONT that are read from the current area,
  // so the work table must stay selected until the print is over.
  areas.selectArea(work.area());
  w.goTop();
  // This block and those below hold w by reference. They are used by the print inside this
  // function, while the work table still exists; they must not be kept beyond it.
  auto name = [&w](Runtime& rt) {
    std::string n = std::string(xb::rtrim(lotArticleName(rt, frame::Fields{w}.str("CODMAT"))));
    return str(n);
  };
  // The difference is taken between the two rounded values, so it agrees with the printed columns.
  // With CANT 0.333, PCONT 1.04 and PINR 1.03 the values are 0.35 and 0.34 and the difference
  // 0.01, where rounding the raw difference would give 0.00.
  Value cols = frame::arrayOf(
      {exprColumn(rt, lines({"Cod articol    "}), "CODMAT"),
       output::newColumn(padHeading(lines({"Denumire/descriere articol"}), 30), frame::nativeBlock(rt, name),
                         str(std::string(30, 'X')), str(" ,;:-")),
       computedColumn(rt, lines({"Unitate", "de masura"}), [&w](Runtime& rt) {
         std::string unit;
         lotArticleName(rt, frame::Fields{w}.str("CODMAT"), &unit);
         return str(unit);
       }),
       exprColumn(rt, str("Cantitate"), "CANT", kQty), exprColumn(rt, lines({"Pret", "inregistrare"}), "PINR", kPrice),
       exprColumn(rt, lines({"Valoare", "inregistrare"}), "ROUND(CANT*PINR,2)", kValue),
       exprColumn(rt, lines({"Pret", "contabil"}), "PCONT", kPrice),
       exprColumn(rt, lines({"Valoare", "contabila"}), "ROUND(CANT*PCONT,2)", kValue),
       exprColumn(rt, lines({"Diferenta", "valoare"}), "ROUND(CANT*PCONT,2)-ROUND(CANT*PINR,2)", kValue)});
  // The outer group has a constant key and closes the listing with the total line and two
  // signature lines. Its totals here are only a placeholder, replaced by the loop below.
  Value groups = frame::arrayOf(
      {output::newGroup(
           Value(),
           frame::arrayOf(
               {frame::block(rt, "{|| ' TOTAL:'}"),
                frame::nativeBlock(rt, [](Runtime& rt) { return str(shell::semnatura(rt, "123", 120, 1)); }),
                frame::nativeBlock(rt, [](Runtime& rt) { return str(shell::semnatura(rt, "123", 120, 2)); })}),
           frame::block(rt, "{|| 1}"), Value(), totals(frame::arrayOf({}), {})),
       output::newGroup(frame::nativeBlock(rt,
                                           [&w](Runtime& rt) {
                                             const std::string g = frame::Fields{w}.str("GRUPA");
                                             return str(" Grupa:" + g + " - " + groupName(rt, g));
                                           }),
                        frame::nativeBlock(rt, [](Runtime&, xb::Args& a) { return str(" Total grupa:" + a.str(1)); }),
                        frame::block(rt, "{|| GRUPA}"))});
  // Both groups total the three values.
  for (size_t i = 1; i <= 2; ++i) {
    Value cells = Value::newArray(frame::itemsOf(cols).size());
    // Counted from 0, these are the value at the registration price, the value at the accounting
    // price and their difference. Quantities and unit prices are left out of the totals.
    for (size_t c : {5u, 7u, 8u}) cells.arrayPtr()->items[c] = Value::number(0, 0, 2);
    frame::setElement(frame::element(groups, i), output::PG_TOTALS, cells);
  }
  output::NewPrintArgs a{};
  a.name = str("INTART");
  a.title = str("Intrari pe articole-luna: " + services::monthName(m) + " " + std::to_string(y));
  a.titles = frame::arrayOf({str(""), a.title, Value(), str("")});
  a.columns = cols;
  a.groups = groups;
  a.pageLen = num(0);
  listShaped(rt, a, "", Value());
  areas.selectArea(caller);
  return true;
}

bool lotmPrCat(Runtime& rt) {
  if (!printAllowed(rt)) return true;
  // The VAT percentage is worked out from each lot's own two prices, so it follows what is stored
  // in the lot and not the article's rate.
  Value cols = frame::arrayOf(
      {exprColumn(rt, str("Gest"), "GEST"), exprColumn(rt, str("Cod articol    "), "CODMAT"),
       nameColumn(rt, lines({"Denumire/descriere articol"})),
       computedColumn(rt, lines({"Unitate", "de masura"}), [](Runtime& rt) { return str(frame::padded(unitOf(rt), 18)); }, "", 18),
       exprColumn(rt, lines({"PU livrare", "(lei)"}), "PLIV", kPrice),
       computedColumn(rt, str("TVA %"), [](Runtime& rt) { return Value::number(vatPercent(rt), 5, 0); }, "99999"),
       exprColumn(rt, lines({"PU vinzare", "(lei)"}), "PVIN", kPrice)});
  run(rt, "CATALG", "Catalog de preturi", cols, countedGroups(rt, cols));
  return true;
}

bool lotmPrStoc(Runtime& rt) {
  if (!printAllowed(rt)) return true;
  Value cols = frame::arrayOf(
      {exprColumn(rt, str("Gest"), "GEST"), exprColumn(rt, str("Cod articol    "), "CODMAT"),
       nameColumn(rt, lines({"Denumire/descriere"})),
       computedColumn(
           rt, lines({"Unitate", "de masura"}), [](Runtime& rt) { return str(frame::padded(unitOf(rt), 18)); }, "", 18),
       exprColumn(rt, str("Stoc"), "ROUND(STOCI-IESIRI,3)", kQty),
       exprColumn(rt, lines({"Data", "expirare"}), "IIF(EMPTY(DATAEXP), SPACE(10), DTOC(DATAEXP))", "", 10),
       exprColumn(rt, lines({"PU ridicata", "(lei)"}), "PINI", kPrice),
       computedColumn(
           rt, str("AdC %"),
           [](Runtime& rt) {
             // The mark-up of the delivery price over PINI: PINI 80 and PLIV 100 give 25.00. A
             // PINI of 0 gives 0 instead of a division by zero.
             frame::Fields f = lot(rt);
             const double pini = f.num("PINI");
             return Value::number(pini == 0 ? 0 : xb::roundHalfAway((f.num("PLIV") - pini) * 100 / pini, 2), 7, 2);
           },
           "9999.99"),
       exprColumn(rt, lines({"PU livrare", "(lei)"}), "PLIV", kPrice),
       computedColumn(
           rt, str("TVA %"), [](Runtime& rt) { return Value::number(vatPercent(rt), 5, 0); }, "99999"),
       exprColumn(rt, lines({"PU vinzare", "(lei)"}), "PVIN", kPrice)});
  // The 6 sets both the odd and the even left margin.
  run(rt, "STOC", "Stocuri", cols, countedGroups(rt, cols), 6);
  return true;
}

namespace {

// The stock values at the prices given: "PU ..." and "Val. ..." as sub-lines.
void stockValues(Runtime& rt, const std::string& name, const std::string& title,
                 const std::vector<std::pair<std::string, std::string>>& prices) {
  // Each pair is a heading and a field name. The field becomes a price sub-line and, multiplied by
  // the remaining stock and rounded to 2 decimals, a value sub-line; PCONT gives
  // ROUND(PCONT*(STOCI-IESIRI),2).
  std::vector<std::string> p, v;
  Value ph = Value::newArray(), vh = Value::newArray();
  for (auto& [heading, field] : prices) {
    p.push_back(field);
    v.push_back("ROUND(" + field + "*(STOCI-IESIRI),2)");
    ph.arrayPtr()->items.push_back(str("PU " + heading));
    vh.arrayPtr()->items.push_back(str("Val." + heading));
  }
  Value cols = frame::arrayOf(
      {exprColumn(rt, str("Gest"), "GEST"), exprColumn(rt, str("Cod articol    "), "CODMAT"),
       nameColumn(rt, lines({"Denumire/descriere"})),
       computedColumn(rt, lines({"Unitate", "de masura"}), [](Runtime& rt) { return str(frame::padded(unitOf(rt), 18)); }, "", 18),
       exprColumn(rt, str("Stoc"), "ROUND(STOCI-IESIRI,3)", kQty), multi(rt, ph, p, kPrice), multi(rt, vh, v, kValue),
       exprColumn(rt, lines({"Data", "expirare"}), "IIF(EMPTY(DATAEXP), SPACE(10), DTOC(DATAEXP))", "", 10)});
  Value titles = Value::newArray();
  // One total line a price, the value's sub-line beside it.
  std::vector<std::string> texts;
  // The texts depend only on how many prices there are, so callers must pass either two or four,
  // in the order of these lines; another count or order would put a wrong text beside a value.
  if (prices.size() == 2)
    texts = {" TOTAL valoare contabila:   ", "       valoare livrare:     "};
  else
    texts = {" TOTAL valoare cumparare:   ", "       valoare inregistrare:", "       valoare livrare:     ",
             "       valoare vinzare:     "};
  // Each text is placed between single quotes in an expression, so it must not contain an
  // apostrophe.
  for (const std::string& t : texts) titles.arrayPtr()->items.push_back(frame::block(rt, "{|| '" + t + "'}"));
  Value cells = Value::newArray(frame::itemsOf(cols).size());
  Value sub = Value::newArray();
  for (size_t i = 0; i < prices.size(); ++i) sub.arrayPtr()->items.push_back(Value::number(0, 0, 2));
  // Column 6, counted from 0, is the value column, and it gets one zero for each price. A column
  // inserted before it shifts this index.
  cells.arrayPtr()->items[6] = sub;
  run(rt, name, title, cols, frame::arrayOf({output::newGroup(Value(), titles, frame::block(rt, "{|| 1}"), Value(), cells)}));
}

}  // namespace

bool lotm1PrvStoc(Runtime& rt) {
  if (!printAllowed(rt)) return true;
  stockValues(rt, "VSTOC1", "Valori stocuri/1", {{"contabil", "PCONT"}, {"livrare", "PLIV"}});
  return true;
}

bool lotm2PrvStoc(Runtime& rt) {
  if (!printAllowed(rt)) return true;
  // The order matches the four total texts in stockValues: purchase, registration, delivery, sale.
  stockValues(rt, "VSTOC2", "Valori stocuri/2",
              {{"cumpar.", "PACH"}, {"inreg.", "PINR"}, {"livrare", "PLIV"}, {"vinzare", "PVIN"}});
  return true;
}

bool lotmRepo(Runtime& rt) {
  if (!printAllowed(rt)) return true;
  // Report forms read the receipt's template variables.
  Runtime::PrivateFrame privates(rt);
  // Declared inside the private frame opened above, so the template variables belong to this call
  // and do not outlast it.
  declareXr(rt);
  output::xRepo(rt, "lotm", "LOTMU", "Loturi (utilizator)");
  return true;
}

void registerLotListings(Runtime& rt) {
  // Arguments passed by the caller are ignored, and the listing's bool comes back as a logical.
  auto reg = [&](const char* name, bool (*fn)(Runtime&)) {
    rt.registerFunction(name, [fn](Runtime& rt, xb::Args&) { return Value::logical(fn(rt)); });
  };
  reg("LOTM_PRINT", lotmPrint);
  reg("LOTM_INTR", lotmIntr);
  reg("LOTM_PRCAT", lotmPrCat);
  reg("LOTM_PRSTOC", lotmPrStoc);
  reg("LOTM_1PRVSTOC", lotm1PrvStoc);
  reg("LOTM_2PRVSTOC", lotm2PrvStoc);
  reg("LOTM_REPO", lotmRepo);
}

}  // namespace receipts
