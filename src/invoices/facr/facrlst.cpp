// The listings of the output-lot window: its lines grouped by the window's
// order (FACR_PRINT), the user lists (FACR_REPO) and the month's final
// outputs by cost centre and group (FACR_IES).
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "goods/icm/optva.h"
#include "invoices/facr/facrall.h"
#include "invoices/valid/xf.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "output/userlists.h"
#include "receipts/listrows.h"
#include "receipts/lstcols.h"
#include "receipts/worktable.h"
#include "services/dates.h"
#include "shell/access.h"
#include "shell/company.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::num;
using frame::str;
using frame::tableOf;
using frame::Fields;

// The money pictures carry two decimals, matching the ROUND(...,2) of the value columns, and the
// quantity picture three.
const char* const kPrice = "999999999.99";
const char* const kQty = "99999999.999";
const char* const kValue = "9999999999.99";

using receipts::lstcols::computedColumn;
using receipts::lstcols::exprColumn;
using receipts::lstcols::padHeading;
using receipts::lstcols::pictureWidth;
using receipts::lstcols::listShaped;
Value heads(std::initializer_list<const char*> l) { return receipts::lstcols::headingLines(l); }

// A catalogue's name of a code (the table left where it was).
std::string nameIn(Runtime& rt, const char* alias, const std::string& key, const char* field = "DENUM") {
  // An unopened catalogue, an unknown code and a deleted record all give the same empty name.
  dbf::Table* t = tableOf(rt, alias);
  if (!t) return "";
  const uint32_t rec = t->recno();
  const size_t order = t->order();
  if (t->indexCount() >= 1) t->setOrder(1);
  std::string name;
  if (t->seek(key) && !t->deleted()) name = Fields{*t}.str(field);
  t->setOrder(order);
  t->goTo(rec);
  return std::string(xb::rtrim(name));
}

std::string articleName(Runtime& rt, const std::string& code, std::string* unit = nullptr) {
  if (unit) *unit = nameIn(rt, "nomm", frame::padded(code, 15), "UM");
  const std::string n = nameIn(rt, "nomm", frame::padded(code, 15));
  return n.empty() ? "???" : n;
}

// Needs facr open, as it dereferences the table unchecked; facrPrint tests that before it builds a
// column. The fields follow the table, so each call reads the line the print stands on.
Fields line(Runtime& rt) { return Fields{*tableOf(rt, "facr")}; }

// The header is looked up by type and number joined, the same key that ties the lines to their
// document.
const OutputDocument& rowDocument(Runtime& rt) {
  Fields f = line(rt);
  return outputDocument(rt, f.str("TIP") + f.str("NRFAC"));
}

// Totals cells: a number for the columns (1-based) summed.
Value cells(const Value& cols, const std::vector<size_t>& summed) {
  // The array is as long as the columns, and the positions not summed stay empty. With nine
  // columns and {9}, the first eight are empty and the last starts from zero. Each position must
  // exist in cols, so this is called after the last column is added.
  Value t = Value::newArray(frame::itemsOf(cols).size());
  for (size_t i : summed) t.arrayPtr()->items[i - 1] = Value::number(0, 0, 2);
  return t;
}

// Wraps a function as a block; it is evaluated during the print, for the row current at that
// moment, not when the column is built.
Value text(Runtime& rt, std::function<std::string(Runtime&)> fn) {
  return frame::nativeBlock(rt, [fn](Runtime& rt) { return str(fn(rt)); });
}

}  // namespace

// Columns and groups are put together from small builders according to the window's order, then
// totals are attached and the whole goes to listShaped. The result is true also when the table is
// not open or access is refused.
bool facrPrint(Runtime& rt) {
  if (!tableOf(rt, "facr") || !shell::accessTest(rt, str("P"), Value())) return true;
  const int order = frame::browseOrder(rt, "facr");
  Value cols = Value::newArray();
  auto& it = cols.arrayPtr()->items;
  // Returns the column's 1-based position, which prices() notes in summed; the totals therefore
  // find their columns whatever was added before them.
  auto add = [&](Value c) {
    it.push_back(c);
    return it.size();
  };
  auto articleCols = [&] {
    add(exprColumn(rt, str("Cod articol    "), "CODMAT"));
    add(output::newColumn(padHeading(str("Denumire articol"), 30), text(rt, [](Runtime& rt) { return articleName(rt, line(rt).str("CODMAT")); }),
                          str(std::string(30, 'X')), str(" ,;:-")));
  };
  // Date and partner are not fields of the line, so they come from its document through
  // rowDocument. The client column is optional.
  auto docCols = [&](bool client) {
    add(exprColumn(rt, str("Nr.fac"), "NRFAC"));
    add(computedColumn(rt, str("  Data  "),
                       [](Runtime& rt) { return str(receipts::yearDayText(rowDocument(rt).date)); }));
    if (client) add(computedColumn(rt, str(" Client  "), [](Runtime& rt) { return str(frame::padded(rowDocument(rt).partner, 9)); }));
  };
  // Calls articleName for its unit alone and pads the result to the width of the heading.
  auto unit = [&] {
    add(computedColumn(rt, str("UM "), [](Runtime& rt) {
      std::string u;
      articleName(rt, line(rt).str("CODMAT"), &u);
      return str(frame::padded(u, 3));
    }));
  };
  std::vector<size_t> summed;
  // Adds price and value pairs and marks the values for totalling. In order 2 seven columns come
  // first, so the accounting value is the 9th and the delivery value the 11th, and summed becomes
  // {9, 11}. Without accounting, as in order 5, just the delivery pair is added.
  auto prices = [&](bool accounting) {
    if (accounting) {
      add(exprColumn(rt, heads({"PU contabil"}), "PUCONT", kPrice));
      summed.push_back(add(exprColumn(rt, heads({"Val.contabila"}), "ROUND(PUCONT*CANT,2)", kValue)));
    }
    add(exprColumn(rt, heads({"PU livrare"}), "PULIV", kPrice));
    summed.push_back(add(exprColumn(rt, heads({"Val.livrare"}), "ROUND(PULIV*CANT,2)", kValue)));
  };
  Value groups = Value::newArray();
  auto& g = groups.arrayPtr()->items;
  // The key is an xBase expression compiled into the block that breaks the group. The total's text
  // is pasted between apostrophes and so must not contain one.
  auto group = [&](const std::string& key, std::function<std::string(Runtime&)> title, const std::string& total) {
    g.push_back(output::newGroup(text(rt, title), frame::block(rt, "{|| '" + total + "'}"),
                                 frame::block(rt, "{|| " + key + "}")));
  };
  // A constant key never changes, so this group spans the whole listing and gives the general
  // total. It stands first because the groups go from the outermost inwards.
  g.push_back(output::newGroup(Value(), frame::block(rt, "{|| ' TOTAL:'}"), frame::block(rt, "{|| 1}")));
  // Each layout relies on the window's order having already sorted the lines by its group key; the
  // print itself does not sort. The group's own field is left out of the columns, as it is in the
  // group's title.
  if (order == 2) {
    add(exprColumn(rt, str("Gest"), "GEST"));
    add(exprColumn(rt, str("Nr.rec"), "NRTRAN"));
    docCols(true);
    add(exprColumn(rt, str("Cantitate   "), "CANT", kQty));
    unit();
    prices(true);
    group("CODMAT", [](Runtime& rt) {
      const std::string c = line(rt).str("CODMAT");
      return "ARTICOL:" + c + " --> " + articleName(rt, c);
    }, "TOTAL ARTICOL:");
  } else if (order == 5) {
    articleCols();
    add(exprColumn(rt, str("Gest"), "GEST"));
    docCols(true);
    add(exprColumn(rt, str("Cantitate   "), "CANT", kQty));
    unit();
    prices(false);
    group("GRUPA", [](Runtime& rt) {
      const std::string c = line(rt).str("GRUPA");
      return "GRUPA:" + c + " --> " + nameIn(rt, "grm", c);
    }, "TOTAL GRUPA:");
  } else if (order == 3) {
    add(exprColumn(rt, str("Nr.rec"), "NRTRAN"));
    docCols(false);
    add(exprColumn(rt, str("Cantitate   "), "CANT", kQty));
    unit();
    prices(true);
    group("GEST", [](Runtime& rt) { return " GESTIUNEA:" + line(rt).str("GEST"); }, " TOTAL GESTIUNE:");
    // The store is part of the inner key: when one store ends with the same article the next one
    // begins with, CODMAT alone would not change and the two would run together.
    group("GEST+CODMAT", [](Runtime& rt) {
      const std::string c = line(rt).str("CODMAT");
      return std::string(xb::rtrim(c)) + " " + articleName(rt, c);
    }, "TOTAL articol:");
  } else {
    // Any other order prints without inner groups, with the general total alone.
    articleCols();
    add(exprColumn(rt, str("Gest"), "GEST"));
    add(exprColumn(rt, str("Nr.rec"), "NRTRAN"));
    docCols(false);
    add(exprColumn(rt, str("Cantitate   "), "CANT", kQty));
    unit();
    prices(true);
  }
  // Done once the columns are complete, with a fresh array for each group so that their sums stay
  // apart.
  for (Value& gr : g) frame::setElement(gr, output::PG_TOTALS, cells(cols, summed));
  output::NewPrintArgs a{};
  a.name = str("FACR");
  a.title = str("Loturi de iesire");
  a.titles = frame::arrayOf({str(""), a.title, Value(), str("")});
  a.columns = cols;
  a.groups = groups;
  a.pageLen = num(0);
  a.leftOdd = num(5);
  a.leftEven = num(5);
  listShaped(rt, a, "facr", rt.getVarOr("X_WFILE"));
  return true;
}

// Runs the user-defined lists over facr. The receipts and the csch table are opened if possible,
// and their absence does not stop the list.
bool facrRepo(Runtime& rt) {
  if (!tableOf(rt, "facr") || !shell::accessTest(rt, str("P"), Value())) return true;
  frame::OpenTables tables(rt);
  tables.tryUse("tran", "S");
  tables.tryUse("csch", "S");
  // Report forms read the document context.
  Runtime::PrivateFrame privates(rt);
  // Declared inside the private frame, so the document variables last until the list is finished
  // and then disappear.
  declareXf(rt);
  // Selected after the other tables are opened, so that the list starts with the lines as the
  // current area.
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "facr"));
  output::xRepo(rt, "facr", "FACRU", "Loturi iesire (uti.)");
  return true;
}

// Works in two passes: the month's qualifying lines are copied with their document's partner and
// unit into a work table, then that table is printed in its index order. Kind 1 puts the article
// group outside and the cost centre inside; another kind reverses them. Each exit returns true,
// also when no month is chosen.
bool facrIes(Runtime& rt, int kind) {
  dbf::Table* lines = tableOf(rt, "facr");
  if (!lines || !shell::accessTest(rt, str("P"), Value())) return true;
  int y = 0, m = 0;
  if (!receipts::lstcols::listingMonth(rt, &y, &m)) return true;
  frame::bottomLine(rt, "Asteptati !", frame::paletteItem::Help);
  // The month's final outputs, in a work table of the station: the groups
  // print whole whichever of the two is outside.
  using namespace dbf;
  // The index must begin with the keys the groups break on. For kind 1 these are GRUPA and
  // GRUPA+CENT, both prefixes of GRUPA+CENT+CODMAT; with another order the same centre would come
  // up in several pieces, each with its own total.
  receipts::WorkTable work(
      rt, "MAN",
      {charField("CENT", 4), charField("GRUPA", 6), charField("CODMAT", 15), charField("CLIENT", 9),
       charField("GEST", 4), charField("NRTRAN", 6), charField("UM", 30), numField("CANT", 12, 3),
       numField("PUCONT", 12, 2)},
      "man", {{"MAN", kind == 1 ? "GRUPA+CENT+CODMAT" : "CENT+GRUPA+CODMAT"}});
  if (!work.ok()) {
    frame::showError(rt, "Crearea/deschidere fisier manevra nereusita: Iesiri pe centre");
    return true;
  }
  dbf::Table& w = work.table();
  Fields out{w};
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  const int area = frame::slotOf(rt, "facr");
  areas.selectArea(area);
  // Zero stands for a table at its end, where there is no record to come back to.
  const uint32_t rec = lines->eof() ? 0 : lines->recno();
  // Copies the line facr stands on, if its document belongs in the listing; otherwise it returns
  // without adding a row.
  auto take = [&] {
    Fields f{*lines};
    const OutputDocument& doc = outputDocument(rt, f.str("TIP") + f.str("NRFAC"));
    // Selected again after the document lookup, so the walk over the lines goes on in their own
    // area.
    areas.selectArea(area);
    // The document must exist, have exactly the state "V" and carry a date; a zero date is turned
    // away before it is split into year, month and day.
    if (!doc.found || xb::trimmed(doc.state) != "V" || !doc.date) return;
    int dy = 0, dm = 0, dd = 0;
    xb::ymdFromJulian(doc.date, dy, dm, dd);
    // Year and month must both match, or the same month of another year would be counted too.
    if (dy != y || dm != m) return;
    std::string unit;
    articleName(rt, f.str("CODMAT"), &unit);
    // A lot with a packaging factor shows its packaging unit.
    if (dbf::Table* lots = tableOf(rt, "lotm")) {
      const uint32_t lr = lots->recno();
      const size_t lo = lots->order();
      if (lots->indexCount() >= 1) lots->setOrder(1);
      // A lot is identified by receipt, article and store together. Its table is shared, so order
      // and record are put back below whether or not the lot is found.
      if (lots->seek(f.str("NRTRAN") + f.str("CODMAT") + f.str("GEST")) && !lots->deleted()) {
        Fields l{*lots};
        // Zero means no factor, and the plain unit stays. With a factor of 12 and the unit BUC,
        // the text becomes the packaging unit followed by "=12.000 BUC".
        if (l.num("FCTCV") != 0)
          unit = l.str("UMAMB") + "=" + xb::trimmed(xb::formatNumber(l.num("FCTCV"), 10, 3)) + " " + unit;
      }
      lots->setOrder(lo);
      lots->goTo(lr);
    }
    w.appendBlank();
    out.put("CENT", f.str("CENT"));
    out.put("GRUPA", f.str("GRUPA"));
    out.put("CODMAT", f.str("CODMAT"));
    out.put("CLIENT", doc.partner);
    out.put("GEST", f.str("GEST"));
    out.put("NRTRAN", f.str("NRTRAN"));
    out.put("UM", unit);
    out.put("CANT", f.num("CANT"));
    out.put("PUCONT", f.num("PUCONT"));
  };
  frame::Window win(rt.getVarOr("X_WFILE"));
  // In a file window the rows are walked by the window's own moves, and a skip that does not
  // advance by exactly one row ends the loop. Without such a window the table is read from the top
  // in its current order, passing over deleted records.
  if (win.valid() && win.kind() == 'f') {
    if (frame::fwGoTop(rt, win, false)) do {
        if (lines->eof()) break;
        take();
      } while (frame::fwSkip(rt, win, 1, false) == 1);
  } else {
    for (lines->goTop(); !lines->eof(); lines->skip(1))
      if (!lines->deleted()) take();
  }
  areas.selectArea(area);
  // The walk moved the lines' table, so the record is restored first and the window then brought
  // back to it.
  if (rec) lines->goTo(rec);
  if (win.valid() && win.kind() == 'f') frame::fwRefreshPos(rt, win, rec, false);
  w.commit();
  // The columns and group keys name bare fields such as CENT and GRUPA, so the work table must be
  // the current area while it prints, starting from its first row.
  areas.selectArea(work.area());
  w.goTop();
  // Reads from the work table, not from facr. It refers to the table itself, so the blocks built
  // on it must not be used after this function ends.
  auto field = [&w](const char* f) { return Fields{w}.str(f); };
  Value cols = frame::arrayOf(
      {exprColumn(rt, str("Cod articol    "), "CODMAT"),
       output::newColumn(padHeading(heads({"Denumire/descriere articol"}), 30),
                         text(rt, [field](Runtime& rt) { return articleName(rt, field("CODMAT")); }),
                         str(std::string(30, 'X')), str(" ,;:-")),
       exprColumn(rt, str("Partener "), "CLIENT"), exprColumn(rt, str("Gest"), "GEST"), exprColumn(rt, str("Nr.rec"), "NRTRAN"),
       exprColumn(rt, heads({"Unitate", "de masura"}), "LEFT(UM,18)", "", 18), exprColumn(rt, str("Cantitate   "), "CANT", kQty),
       exprColumn(rt, heads({"Pret", "contabil"}), "PUCONT", kPrice),
       exprColumn(rt, heads({"Valoare", "contabila"}), "ROUND(CANT*PUCONT,2)", kValue)});
  // A group's title repeated on the next page says so.
  auto centre = [field](Runtime& rt, xb::Args& a) {
    // The centre's name is a dictionary term under a rubric padded to 12 characters; when the term
    // is unknown the name stays empty and the title shows the code alone.
    const std::string c = field("CENT");
    std::string name;
    goods::termOf(rt, frame::padded("Centru chelt", 12), std::string(xb::rtrim(c)), &name);
    name = std::string(xb::rtrim(name));
    // The first argument is false when the title is repeated; if it is missing, the title counts
    // as the first one.
    return str(" Centru:" + c + " - " + name + (a.logical(0, true) ? "" : " (continuare)"));
  };
  auto group = [field](Runtime& rt, xb::Args& a) {
    const std::string g = field("GRUPA");
    return str(" Grupa:" + g + " - " + nameIn(rt, "grm", g) + (a.logical(0, true) ? "" : " (continuare)"));
  };
  // The total's text takes the group's key as its second argument. For kind 1 the key is
  // GRUPA+CENT, 6 and 4 characters, so the first 6 are cut: "GR0001C001" prints as "C001". The min
  // keeps substr from throwing on a shorter key.
  Value centreGroup = output::newGroup(frame::nativeBlock(rt, frame::NativeAction(centre)),
                                       frame::nativeBlock(rt, [kind](Runtime&, xb::Args& a) {
                                         const std::string k = a.str(1);
                                         return str(" Total centru:" + (kind == 1 ? k.substr(std::min<size_t>(6, k.size())) : k));
                                       }),
                                       frame::block(rt, kind == 1 ? "{|| GRUPA+CENT}" : "{|| CENT}"));
  // The mirror of the centre's group: with the centre outside, the key is CENT+GRUPA and its first
  // 4 characters are cut.
  Value groupGroup = output::newGroup(frame::nativeBlock(rt, frame::NativeAction(group)),
                                      frame::nativeBlock(rt, [kind](Runtime&, xb::Args& a) {
                                        const std::string k = a.str(1);
                                        return str(" Total grupa:" + (kind == 1 ? k : k.substr(std::min<size_t>(4, k.size()))));
                                      }),
                                      frame::block(rt, kind == 1 ? "{|| GRUPA}" : "{|| CENT+GRUPA}"));
  // The general total closes with three lines: the total itself and two signature lines from
  // shell::semnatura.
  Value total = output::newGroup(
      Value(),
      frame::arrayOf({frame::block(rt, "{|| ' TOTAL:'}"),
                      frame::nativeBlock(rt, [](Runtime& rt) { return str(shell::semnatura(rt, "123", 100, 1)); }),
                      frame::nativeBlock(rt, [](Runtime& rt) { return str(shell::semnatura(rt, "123", 100, 2)); })}),
      frame::block(rt, "{|| 1}"));
  // Listed from the outermost inwards, in the same sequence as the fields of the work table's
  // index for this kind.
  Value groups = kind == 1 ? frame::arrayOf({total, groupGroup, centreGroup}) : frame::arrayOf({total, centreGroup, groupGroup});
  // The 9th and last column is the accounting value, the one that is summed; changing the columns
  // means changing this number.
  for (Value& g : groups.arrayPtr()->items) frame::setElement(g, output::PG_TOTALS, cells(cols, {9}));
  output::NewPrintArgs a{};
  a.name = str("IESCEN");
  a.title = str("Iesiri pe centre");
  a.titles = frame::arrayOf(
      {str(""), str("Iesiri pe centre de cheltuieli-luna: " + services::monthName(m) + " " + std::to_string(y)), Value(),
       str("")});
  a.columns = cols;
  a.groups = groups;
  a.pageLen = num(0);
  a.leftOdd = num(10);
  a.leftEven = num(10);
  // No alias or window is passed here, unlike in facrPrint, because the rows come from the work
  // table in the current area.
  listShaped(rt, a, "", Value());
  areas.selectArea(caller);
  return true;
}

}  // namespace invoices
