// The spread of an amount received from a client over the client's open
// lei invoices, oldest first, corrected by the user in a list and handed
// back to the calling script (Z_INCMREPS and its list keys).
#include <algorithm>
#include <cmath>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/native.h"
#include "frame/screen_glue.h"
#include "console/console.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "payments/inc.h"
#include "payments/increp.h"
#include "shell/formkit.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;
namespace row = allocRow;

// Rounding after each step keeps comparisons such as "nothing left open" on whole cents and not on
// a binary remainder.
double r2(double x) { return xb::roundHalfAway(x, 2); }

// i is the 1-based script index from allocRow. An element that is not a number counts as 0.
double rowNum(const Value& r, size_t i) {
  const Value& v = frame::element(r, i);
  return v.isNumber() ? v.asNumber() : 0;
}

// The amount allocated in this run is not taken off: with total 100 and collected 30 the result
// stays 70, whatever the row's Allocated holds.
double openOf(const Value& r) { return r2(rowNum(r, row::Total) - rowNum(r, row::Collected)); }

Value amount(double v) { return Value::number(r2(v), 12, 2); }

double numVar(Runtime& rt, const char* name) {
  const Value v = rt.getVarOr(name);
  return v.isNumber() ? v.asNumber() : 0;
}

// By value: the runtime hands variables back as copies (an array copy shares its items).
Value rowsVar(Runtime& rt) {
  // A value that is not an array is turned into NIL here, so callers have one case to handle.
  Value v = rt.getVar("RA_MATRICE");
  return v.isArray() ? v : Value();
}

// incMReps sets LMOBILE for a console of at most 40 columns. Anything but a logical true gives the
// wide layout.
bool narrow(Runtime& rt) {
  const Value v = rt.getVarOr("LMOBILE");
  return v.isLogical() && v.asBool();
}

std::string fixed(double v, int width) { return xb::formatNumber(v, width, 2); }

// The title of the list for the amounts of the allocation state.
std::string listTitle(Runtime& rt) {
  const double total = numVar(rt, "RN_SUMA"), rest = numVar(rt, "RN_SUMANEREP");
  if (narrow(rt)) return "Suma:" + fixed(total, 8) + " Ramas:" + fixed(rest, 8);
  const Value code = rt.getVarOr("RS_CODFIRMA");
  return "Client:" + (code.isString() ? code.asString() : std::string()) + " Suma:" + fixed(total, 15) +
         " Ramas:" + fixed(rest, 15);
}

// The list window the keys act on: the active one, when it is a list.
frame::Window listWindow(Runtime& rt) {
  // The key actions are also registered as functions, so one can be called while another kind of
  // window is active. That window's current position must not be taken for a row number.
  frame::Window w = frame::activeWindow(rt);
  return w.valid() && w.kind() == 'l' ? w : frame::Window();
}

// The current row of the list, NIL on an empty list.
Value currentRow(Runtime& rt, const frame::Window& w) {
  const Value rows = rowsVar(rt);
  // current() counts from 1. An invalid window gives 0 and so falls out at the bounds check, like
  // an empty list.
  const int n = w.valid() ? w.current() : 0;
  if (n < 1 || n > int(frame::itemsOf(rows).size())) return Value();
  // The returned row shares its items with RA_MATRICE, so setElement on it changes the allocation
  // state itself and nothing has to be stored back.
  return frame::itemsOf(rows)[size_t(n - 1)];
}

struct Column {
  const char* heading;
  // The text is compiled into a block {|n| ...} twice: for the list's column, and in modifSuma for
  // the values of the edited row.
  const char* value;  // an expression of the row n
  const char* picture;
};

// The allocated amount must stay the last column in both layouts: modifSuma makes the last field
// the editable one and reads the typed amount back from that position.
std::vector<Column> columnsOf(bool narrowLayout) {
  static const Column mark{" ", "IIF(RA_MATRICE[n][10] > 0, 'X', ' ')", "!"};
  static const Column number{"  Nr  ", "RA_MATRICE[n][6]", "!!!!!!"};
  static const Column date{"   Data   ", "RA_MATRICE[n][7]", "@D"};
  // The same calculation as openOf, written for the script side. The two must agree, or the list
  // would show another open amount than the one that limits the allocation.
  static const char* open = "ROUND(RA_MATRICE[n][8] - RA_MATRICE[n][9], 2)";
  if (narrowLayout)
    return {mark, number, date, {"Neincasat", open, "99999.99"}, {"Repartiz", "RA_MATRICE[n][10]", "99999.99"}};
  return {mark,
          {"  Cod  ", "RA_MATRICE[n][2]", "!!!!!!!"},
          {" Tip ", "RA_MATRICE[n][5]", "!!!!!"},
          number,
          date,
          {"   Neincasat   ", open, "999999999999.99"},
          {"   Repartizat  ", "RA_MATRICE[n][10]", "999999999999.99"}};
}

}  // namespace

bool incMReps(Runtime& rt, const Value& firm, const Value& given, const Value& date, Value& rows, double& rest,
              std::string& message, bool withList) {
  // The outputs are reset before the checks, so a refused call hands back an empty array and a
  // rest of 0 next to its message.
  rows = Value::newArray();
  rest = 0;
  message.clear();
  if (!firm.isString() || !given.isNumber() || given.asNumber() <= 0 || !date.isDate() || date.asDate() == 0) {
    message = "Functia z_IncMRepS - parametri incorecti!";
    return false;
  }
  const double total = r2(given.asNumber());
  const int64_t until = date.asDate();
  const std::string code(xb::alltrim(firm.asString()));
  frame::OpenTables tables(rt);
  if (!tables.tryUse("fac", "S") || !tables.tryUse("firm", "S")) {
    message = "Nu se pot deschide fisierele necesare";
    return false;
  }
  dbf::Table* fac = frame::tableOf(rt, "fac");
  dbf::Table* firms = frame::tableOf(rt, "firm");
  if (!fac || !firms) {
    message = "Nu se pot deschide fisierele necesare";
    return false;
  }
  // The search below moves both tables and changes their orders. The keepers are declared after
  // tables and are therefore destroyed before it.
  KeepPlace keepFac(*fac);
  KeepPlace keepFirm(*firms);
  Fields fd{*fac}, ff{*firms};
  // findFirm seeks the code padded to 7 characters under this order, so it must not change during
  // the loop. A successful seek leaves the firm current, and ff then reads that firm.
  firms->setOrder(1);
  // The client firm's record: false when it is not in the table.
  auto findFirm = [&](const std::string& c) { return firms->seek(frame::padded(c, 7), false) && !firms->deleted(); };
  std::string group;
  if (!code.empty()) {
    if (!findFirm(code)) {
      message = "Firma negasita " + firm.asString() + " in firme";
      return false;
    }
    // Firms sharing this COD1 are treated as one client, so invoices issued to other codes of the
    // same group are gathered too.
    group = ff.str("COD1");
  }
  const bool anyFirm = xb::alltrim(group).empty();
  // A COD1 that begins with "0 " does not gather firms: an invoice then has to carry exactly the
  // given client code.
  const bool onlyGiven = !anyFirm && group.compare(0, 2, "0 ") == 0;
  fac->setOrder(2);
  // The loop stops at the first invoice dated after the limit, which is right because order 2 runs
  // by DATAFAC. The same order puts the rows oldest first for the spread below.
  for (fac->goTop(); !fac->eof() && fd.date("DATAFAC") <= until; fac->skip(1)) {
    // A blank MONEDA marks a lei invoice. Amounts in another currency could not be set against the
    // one lei total.
    if (fac->deleted() || !fd.trimmed("MONEDA").empty() || !hasFlag(fd.str("CODL"), 'F') ||
        fd.str("STARE").find_first_of("VP") == std::string::npos || fd.str("TIPBENEF") != "F")
      continue;
    const double invoiceTotal = r2(fd.num("VALINC") + fd.num("VALREV")), collected = r2(fd.num("VALPLA"));
    // Invoices paid in full or overpaid are left out, so each row starts with an open amount of at
    // least one cent.
    if (r2(invoiceTotal - collected) <= 0) continue;
    const std::string client = fd.str("CODBENEF");
    // This seek moves firms away from the given client's record. That does no harm because group
    // was copied out before the loop.
    const bool known = findFirm(client);
    if (onlyGiven && xb::alltrim(client) != code) continue;
    // An invoice whose client is not in the firm table cannot be matched by COD1 and drops out
    // here. When any firm is accepted it stays, with a blank name and COD1.
    if (!anyFirm && !onlyGiven && (!known || ff.str("COD1") != group)) continue;
    // The elements must follow the positions in allocRow, which the column expressions also use as
    // plain numbers. Allocated starts at 0 and is filled by the spread.
    rows.arrayPtr()->items.push_back(
        frame::arrayOf({str(fd.str("TIPBENEF")), str(client), str(known ? ff.str("INITIALE") : std::string()),
                        str(known ? ff.str("COD1") : std::string()), str(fd.str("TIP")), str(fd.str("NRFAC")),
                        Value::date(fd.date("DATAFAC")), amount(invoiceTotal), amount(collected), amount(0)}));
  }
  // The oldest invoices are paid first.
  rest = total;
  // Each row takes the smaller of its open amount and what is left. With 250 over open amounts of
  // 100, 80 and 120 the rows get 100, 80 and 70 and the rest is 0; with 400 they are all filled
  // and 100 remains.
  for (const Value& r : frame::itemsOf(rows)) {
    const double part = std::max(0.0, std::min(openOf(r), rest));
    frame::setElement(r, row::Allocated, amount(part));
    rest = r2(rest - part);
  }
  if (withList) {
    Runtime::PrivateFrame privates(rt);
    // The private shares its items with rows, so the user's corrections reach the caller's array
    // directly. The rest is a plain number and has to be read back below, while the privates still
    // exist.
    rt.declarePrivate("RA_MATRICE", rows);
    rt.declarePrivate("RN_SUMA", amount(total));
    rt.declarePrivate("RN_SUMANEREP", amount(rest));
    rt.declarePrivate("RS_CODFIRMA", str(firm.asString()));
    rt.declarePrivate("RD_DATA", date);
    // maxcol() is the last column counted from 0, hence the + 1.
    rt.declarePrivate("LMOBILE", Value::logical(frame::console(rt).maxcol() + 1 <= 40));
    allocationList(rt);
    rest = numVar(rt, "RN_SUMANEREP");
  }
  // Finding no open invoice is also a success: rows is empty and rest is the whole amount.
  return true;
}

void allocationList(Runtime& rt) {
  con::Console& c = frame::console(rt);
  const bool small = narrow(rt);
  const int n = int(frame::itemsOf(rowsVar(rt)).size());
  Value cols = Value::newArray();
  for (const Column& col : columnsOf(small))
    cols.arrayPtr()->items.push_back(frame::newLColumn(rt, str(col.heading),
                                                       frame::block(rt, std::string("{|n| ") + col.value + "}"),
                                                       str(col.picture)));
  // The narrow layout takes the screen from the top line down to the one before the last. The wide
  // one is sized by its rows.
  int top = 0, bottom = c.maxrow() - 1;
  if (!small) {
    // With maxrow 24, 3 rows ask for 8 lines and are raised to 15, while 30 rows ask for 35 and
    // are cut to 21.
    const int height = std::max(std::min(c.maxrow() - 3, n + 5), 15);
    top = frame::wTop(rt, height);
    bottom = top + height - 1;
  }
  frame::Window w = frame::newListWindow(rt, str(""), num(top), Value(), num(bottom), str(listTitle(rt)), str("*"),
                                         cols, frame::arrayOf({num(1), num(1), num(n)}));
  // The blocks call the actions by their script names, so registerIncRep must have run before a
  // key is pressed.
  const Value edit = frame::block(rt, "{|| MODIFSUMA()}");
  frame::setKey(w.funcKeys(), frame::newKey(con::key::Enter, "ENTER      - Modificare  ", edit));
  frame::setKey(w.funcKeys(), frame::newKey(con::key::LeftDouble, "DblClick   - Modificare  ", edit));
  frame::setKey(w.funcKeys(),
                frame::newKey(' ', "Space      - Selectare/Deselectare  ", frame::block(rt, "{|| SELDESEL()}")));
  // The other keys write straight into the rows, so leaving the list has nothing to save and does
  // not undo the corrections.
  frame::setKey(w.exitKeys(), frame::newKey(con::key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .T.}")));
  frame::popupWindow(rt, w);
}

// Switches the current row between nothing and as much as it can take. With 70 open and a rest of
// 50 the row gets 50 and the rest becomes 0; a second call clears the row and the rest is 50
// again. With no rest an unallocated row stays at 0.
void selDesel(Runtime& rt) {
  const frame::Window w = listWindow(rt);
  const Value r = currentRow(rt, w);
  if (r.isNil()) return;
  if (rowNum(r, row::Allocated) > 0)
    frame::setElement(r, row::Allocated, amount(0));
  else
    frame::setElement(r, row::Allocated,
                      amount(std::max(0.0, std::min(openOf(r), numVar(rt, "RN_SUMANEREP")))));
  // The rest must be recalculated before the redraw, because the title shows it.
  calcNeRep(rt);
  refrFer(rt);
}

// Edits the allocated amount in place: a form one line high is laid over the current list row,
// with one field per list column.
void modifSuma(Runtime& rt) {
  const frame::Window w = listWindow(rt);
  const Value r = currentRow(rt, w);
  if (r.isNil()) return;
  Runtime::PrivateFrame privates(rt);
  // What the row already holds may be given out again, so it is added to the rest. With 100 open,
  // 30 allocated and a rest of 20 the limit is 50; with 40 open it would be 40.
  rt.declarePrivate("LN_SUMAMAX", amount(std::min(openOf(r), rowNum(r, row::Allocated) +
                                                              r2(numVar(rt, "RN_SUMANEREP")))));
  const bool small = narrow(rt);
  const std::vector<Column> cols = columnsOf(small);
  // The row's values, the form's fields over the list's own columns.
  Value values = Value::newArray();
  // The column blocks take the row number as n, so evaluating them with the current one gives the
  // values the list shows.
  const Value cur = num(w.current());
  for (const Column& col : cols)
    values.arrayPtr()->items.push_back(rt.evalBlock(frame::block(rt, std::string("{|n| ") + col.value + "}"), {cur}));
  rt.declarePrivate("RZ_VALORI", values);
  Value items = Value::newArray();
  const Value listCols = w.items();
  for (size_t i = 0; i < cols.size(); ++i) {
    // Taking the position from the list's own column keeps each field exactly over the cell it
    // replaces.
    const int pos = frame::intOf(frame::element(frame::element(listCols, i + 1), frame::listCol::Position));
    con::GetPtr g = shell::formField(rt, 0, pos, "RZ_VALORI[" + std::to_string(i + 1) + "]", cols[i].picture, false);
    const bool editable = i + 1 == cols.size();
    g->setCargoAt(con::cargoItem::Status, num(editable ? con::kGetValid : con::kGetSkipped));
    if (editable)
      g->postBlock = frame::nativeBlock(rt, [](Runtime& rt, xb::Args& a) {
        const Value v = a[0];
        // A value that is not a number becomes -1 and is refused with the negative ones. The block
        // captures nothing and reads its limit from the private LN_SUMAMAX, which lives as long as
        // this call.
        const double typed = v.isNumber() ? v.asNumber() : -1;
        if (typed >= 0 && r2(typed) <= r2(numVar(rt, "LN_SUMAMAX"))) return Value::logical(true);
        return Value::logical(frame::refuseField(rt, "Suma incorecta!"));
      });
    items.arrayPtr()->items.push_back(g->self());
  }
  // The line of the current row, under the headings.
  const int screenRow = w.originRow() + 2 + frame::intOf(frame::element(w.selection(), frame::listSel::Row)) - 1;
  frame::Window form = frame::newGetWindow(rt, str(""), num(screenRow), num(w.left() + 1), num(screenRow),
                                           num(w.right() - 1), Value(), w.get(frame::winItem::Palette), items,
                                           Value::newArray());
  form.set(frame::winItem::FrameAction, Value());
  const Value res = frame::popupWindow(rt, form);
  // The row changes after an accepted form; otherwise it keeps its earlier amount.
  if (res.isLogical() && res.asBool()) {
    const Value& typed = frame::element(rt.getVar("RZ_VALORI"), cols.size());
    if (typed.isNumber()) frame::setElement(r, row::Allocated, amount(typed.asNumber()));
  }
  calcNeRep(rt);
  refrFer(rt);
}

// The rest is worked out afresh from all rows instead of being adjusted, so it is right after any
// change, however many rows were touched. With 200 received and rows of 100 and 30 it becomes 70.
void calcNeRep(Runtime& rt) {
  double sum = 0;
  const Value rows = rowsVar(rt);
  for (const Value& r : frame::itemsOf(rows)) sum = r2(sum + rowNum(r, row::Allocated));
  rt.setVar("RN_SUMANEREP", amount(numVar(rt, "RN_SUMA") - sum));
}

// Brings the window in line with the allocation state: the stored title, the title line on screen,
// then the rows.
void refrFer(Runtime& rt) {
  const frame::Window w = listWindow(rt);
  if (!w.valid()) return;
  const std::string title = listTitle(rt);
  w.set(frame::winItem::Title, str(title));
  {
    frame::Activation act(rt, w);
    const int width = w.right() - w.left() - 1;
    if (width > 0) {
      // The line is filled with blanks over the whole inner width, so a shorter title leaves
      // nothing of the longer one before it.
      std::string line(size_t(width), ' ');
      const std::string t = title.substr(0, size_t(width));
      // The title was cut to the width, so the difference cannot be negative. A title of 20
      // characters in a width of 38 starts at offset 9.
      line.replace(size_t(width - int(t.size())) / 2, t.size(), t);
      frame::sayAt(rt, w.top() + 1, w.left() + 1, line, frame::paletteItem::Title);
    }
  }
  frame::zlRefreshAll(rt, w);
}

void registerIncRep(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("Z_INCMREPS", [](Runtime& rt, xb::Args& a) {
    Value rows;
    double rest = 0;
    std::string message;
    const bool ok = incMReps(rt, a[0], a[1], a[2], rows, rest, message, true);
    // The results go back through the script's fourth to sixth arguments, on a refusal too, so the
    // script finds the message there when the function returns false.
    a.set(3, rows);
    a.set(4, amount(rest));
    a.set(5, str(message));
    return Value::logical(ok);
  });
  auto action = [&](const char* name, void (*fn)(Runtime&)) {
    // fn is captured by value because the registered function outlives this call.
    reg(name, [fn](Runtime& rt, xb::Args&) {
      fn(rt);
      return Value();
    });
  };
  action("SELDESEL", selDesel);
  action("MODIFSUMA", modifSuma);
  action("CALCNEREP", calcNeRep);
  action("REFRFER", refrFer);
}

}  // namespace payments
