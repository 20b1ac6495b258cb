// The rates window, its entity description, the pick list, the bank web
// pages and the names scripts call.
#include <cmath>
#include <cstdio>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/screen_glue.h"
#include "frame/menus.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "output/calendar.h"
#include "partners/bnr.h"
#include "partners/csch.h"
#include "partners/dict.h"
#include "shell/access.h"
#include "shell/params.h"
#include "shell/period.h"
#include "shell/www.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// Supplies the rates table's entry forms, browse window, pick list, bank-page menu and script
// functions. One state object holds the three form descriptions, built on first use and then
// shared by the forms, the browse and the script calls. Typed values travel through the CSCH_
// program variables: a field's check stores its value there, and the duplicate check, the rate
// comparison and the table key read them back. X_OPER tells those shared pieces whether a row is
// being added or deleted. Script calls mostly enter through opCsch, which opens the tables before
// it runs a command, or through CSCH_ names that work on tables already open.
struct CschState {
  frame::Entity operation, revaluation, removal;
  bool built = false;
};

// Answers 0 when the variable is missing or not a date, which rowExists and rateCheck both take as
// "no date yet".
int64_t bufferDay(Runtime& rt) {
  Value v = rt.getVarOr("CSCH_DATAC");
  return v.isDate() ? v.asDate() : 0;
}

// Upper case without trailing blanks, so that a padded or lower-case entry gives the same key as
// the stored currency.
std::string bufferCurrency(Runtime& rt) {
  Value v = rt.getVarOr("CSCH_MONEDA");
  return v.isString() ? std::string(xb::rtrim(xb::upper(v.asString()))) : "";
}

bool adding(Runtime& rt) {
  Value op = rt.getVarOr("X_OPER");
  return op.isString() && op.asString() == "A";
}

// A live row (currency, date) exists; the table keeps its record and order.
bool rowExists(Runtime& rt, const std::string& currency, int64_t day) {
  const int slot = frame::slotOf(rt, "csch");
  xdb::Area* a = slot > 0 ? xdb::workAreas(rt).area(slot) : nullptr;
  // With the currency or the date still blank there is no key to look for, so the answer is no.
  // This lets the first of the two fields pass, and the one filled second makes the real check.
  if (!a || currency.empty() || day <= 0) return false;
  dbf::Table& t = *a->table;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  t.setOrder(1);
  // The walk below is needed because a deleted row can come first under the same key as a live
  // one; it stops at the first live row or when the key changes.
  const std::string key = cschKey(currency, day);
  bool found = false;
  if (t.seek(key, false))
    for (; !t.eof() && t.currentKey() == key; t.skip(1))
      if (!t.deleted()) {
        found = true;
        break;
      }
  // The caller may be in the middle of editing a row, so the order goes back first and the record
  // after it, whether or not a row was found.
  t.setOrder(order);
  t.goTo(rec);
  return found;
}

// Date and currency must not name a row that exists, checked from either field.
bool freeRow(Runtime& rt) {
  // Outside an add the row being worked on exists under this very key, so the test would refuse
  // it.
  if (!adding(rt)) return true;
  return !rowExists(rt, bufferCurrency(rt), bufferDay(rt)) || frame::refuseField(rt, "Curs de schimb EXISTENT !");
}

// Refused once per visit when 10 % or more away from the rate of the day before.
bool rateCheck(Runtime& rt, const Value& v, bool revaluation) {
  // A value that is not a number counts as 0, and 0 is accepted further down without any
  // comparison.
  const double rate = v.isNumber() ? v.asNumber() : 0;
  // Stands before the visit counter, so a negative rate is refused at every attempt, not just the
  // first.
  if (rate < 0) return frame::refuseField(rt, "Curs negativ !");
  Value i = rt.getVarOr("CSCH_I");
  const double visits = i.isNumber() ? i.asNumber() : 1;
  if (visits > 1) return true;
  // CSCH_I is set to 1 when the field is entered. The first check raises it to 2 before comparing,
  // so confirming the same rate again passes at the test above: the 10 % rule is a warning the
  // user can override.
  rt.setVar("CSCH_I", num(visits + 1));
  if (rate == 0) return true;
  // The lookup moves the table: the record being edited is put back.
  const int slot = frame::slotOf(rt, "csch");
  xdb::Area* a = slot > 0 ? xdb::workAreas(rt).area(slot) : nullptr;
  const uint32_t rec = a ? a->table->recno() : 0;
  int64_t prevDate = 0;
  const int64_t day = bufferDay(rt);
  // Asks for the rate in force on the day before, which may come from a much older row. Without a
  // date, or without an earlier rate, prev is 0 and nothing is compared.
  const double prev = day > 0 ? (revaluation ? vfCschRev(rt, bufferCurrency(rt), day - 1, &prevDate)
                                             : vfCschD(rt, bufferCurrency(rt), day - 1, &prevDate))
                              : 0;
  if (a) a->table->goTo(rec);
  // The earlier rate and its date are left in program variables, also when the check passes.
  rt.setVar("CSCH_Z", num(prev));
  rt.setVar("CSCH_DATAP", Value::date(prevDate));
  // The difference is measured against the new rate, not the old one: from 4.50 to 5.00 is 0.50 /
  // 5.00 = 10 % and is refused, while 4.50 to 4.95 is about 9.1 % and passes. The division is
  // sound because a rate of 0 has already returned.
  if (prev != 0 && std::fabs(prev - rate) / rate * 100 >= 10)
    return frame::refuseField(rt, "Curs actual difera semnificativ de cursul precedent");
  return true;
}

// The currencies of the dictionary, the one chosen typed with an Enter.
void currencyList(Runtime& rt) {
  helpDict(rt, frame::arrayOf({num(6), Value(), num(frame::console(rt).maxrow() - 4),
                               frame::block(rt, "{|t| TRIM(t) + CHR(13)}"), str(kCurrencyRubric), str(""),
                               Value::logical(true)}));
}

// Fills one description for either kind of rate. The flag changes the title, the rate field with
// the lookup its check uses, and the advice line; everything else is common, so both forms work on
// the same table and the same variables.
void buildEntity(Runtime& rt, frame::Entity& e, bool revaluation) {
  e.alias = "csch";
  e.prefix = "CSCH";
  e.name = "Curs de schimb";
  e.caption = "Cursuri de schimb";
  e.tables = {"dict"};
  e.keyField = "MONEDA";
  e.logText = "Cursuri de schimb";
  e.askSave = false;
  // Working variables the form needs besides its fields, among them the visit counter and the
  // earlier rate that rateCheck keeps.
  e.extraVars = {"CSCH_I", "CSCH_J", "CSCH_Z", "CSCH_DATAP", "GETN_MONEDA", "GETN_DATAC"};
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.bufferKey = [](Runtime& rt) { return cschKey(bufferCurrency(rt), bufferDay(rt)); };
  // The flag is captured by value because the description outlives this call. A delete gets the
  // plain title, since its form shows both rates.
  e.titleOf = [revaluation](Runtime& rt) {
    if (revaluation) return std::string("CURS DE SCHIMB REEVALUARE");
    Value op = rt.getVarOr("X_OPER");
    return std::string(op.isString() && op.asString() == "D" ? "CURS DE SCHIMB" : "CURS DE SCHIMB OPERATIE");
  };
  e.formWidth = 65;
  e.formHeight = 9;
  frame::EntityField date{"DATAC", 1, 10, "Data:", 1, "@D", frame::kKeyField};
  date.valid = [](Runtime& rt, const Value& v) {
    if (!v.isDate() || v.asDate() == 0) return frame::refuseField(rt, "Data incorecta !");
    // Stored before the duplicate check, because freeRow reads the variables and not the value
    // passed in. The currency field does the same.
    rt.setVar("CSCH_DATAC", v);
    return freeRow(rt);
  };
  date.f1 = [](Runtime& rt) { output::zHCalendar(rt, Value(), Value(), rt.getVarOr("CSCH_DATAC"), ""); };
  frame::EntityField cur{"MONEDA", 1, 25, "1", 23, "@!", frame::kKeyField};
  cur.valid = [](Runtime& rt, const Value& v) {
    const std::string code = xb::trimmed(v);
    if (code.empty()) return frame::refuseField(rt, "Moneda vida !");
    // The trimmed code is looked up, but the value is stored below as it was typed; bufferCurrency
    // trims it again when it is read.
    if (!currencyTerm(rt, code, nullptr)) return frame::refuseField(rt, "Moneda INEXISTENTA in DICTIONAR !");
    rt.setVar("CSCH_MONEDA", v);
    return freeRow(rt);
  };
  cur.f1 = currencyList;
  frame::EntityField rate{revaluation ? "CURSREV" : "CURS", 1, 31, "=", 29, "99.999999", "4314"};
  rate.valid = [revaluation](Runtime& rt, const Value& v) { return rateCheck(rt, v, revaluation); };
  // Entering the field starts a new visit, so the comparison with the earlier rate is made again.
  rate.when = [](Runtime& rt) {
    rt.setVar("CSCH_I", num(1));
    return true;
  };
  e.fields = {date, cur, rate, {"", 1, 0, "LEI", 41}};
  // The advice must stay the last field: built() removes the last one to make the delete form.
  e.fields.push_back({"", 3, 0,
                      revaluation ? "Se inscrie cursul de schimb din ziua bancara respectiva"
                                  : "Se inscrie cursul de schimb din ziua bancara precedenta",
                      1});
  // Proposes the current date. The operation description serves for the revaluation form too,
  // because both share the CSCH prefix and so the same variable.
  e.init = [](Runtime& rt, bool) {
    frame::Buffer(rt, rt.state<CschState>().operation).put("DATAC", Value::date(shell::dataCurenta(rt)));
  };
  e.afterRead = [](Runtime& rt) { rt.setVar("CSCH_I", num(1)); };
  // The write takes the currency's order in the dictionary.
  e.accept = [](Runtime& rt) {
    // The order is looked up again here, as the check of the currency field passes no place to
    // receive it.
    std::string ord;
    currencyTerm(rt, bufferCurrency(rt), &ord);
    rt.setVar("CSCH_ORD", str(frame::padded(ord, 3)));
    rt.setVar("CSCH_J", num(1));
    return true;
  };
  using frame::EntityColumn;
  using frame::Match;
  EntityColumn dateCol{"   Data   ", "", "", "", Match::Contains, 2};
  dateCol.compute = [](Runtime& rt) {
    const int slot = frame::slotOf(rt, "csch");
    xdb::Area* a = slot > 0 ? xdb::workAreas(rt).area(slot) : nullptr;
    // Past the last row the cell is ten blanks, the width of a written date.
    if (!a || a->table->eof()) return str(std::string(10, ' '));
    // The field is read as year, month and day without separators, so "20240315" is shown as
    // "2024.03.15". The calendar format of the F1 key below must keep the same layout.
    const std::string d = a->table->getString(size_t(a->table->fieldIndex("DATAC")));
    return str(d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2));
  };
  // The day is typed as the column writes dates, so that its filter finds it.
  dateCol.f1 = [](Runtime& rt) { output::zHCalendar(rt, Value(), Value(), Value(), "aaaa.ll.zz"); };
  EntityColumn curCol{"Moneda", "MONEDA", "", "", Match::Begins, 1};
  curCol.f1 = currencyList;
  e.columns = {dateCol,
               curCol,
               {"Curs operatie", "CURS", "9999.999999", "", Match::Number},
               {"Curs reevaluare", "CURSREV", "@Z 99999.999999", "", Match::Number}};
  e.startColumn = 1;
  e.startItem = 2;
}

// Returns the one shared state, building the descriptions at the first call. The order matters:
// the delete form starts as a copy of the finished operation form, so a change to that form
// reaches it as well.
CschState& built(Runtime& rt) {
  CschState& s = rt.state<CschState>();
  if (!s.built) {
    s.built = true;
    buildEntity(rt, s.operation, false);
    buildEntity(rt, s.revaluation, true);
    // The delete form shows both rates and no advice line.
    s.removal = s.operation;
    s.removal.fields.pop_back();
    // The added fields continue row 1 after the "LEI" at column 41: a slash at 45, the revaluation
    // rate from 47 to 55, nine characters wide, and its "LEI" at 57.
    s.removal.fields.push_back({"", 1, 0, "/", 45});
    s.removal.fields.push_back({"CURSREV", 1, 47, "", 1, "99.999999", frame::kDisplayField});
    s.removal.fields.push_back({"", 1, 0, "LEI", 57});
    // Two rows less than the entry form, as row 3 no longer holds the advice.
    s.removal.formHeight = 7;
  }
  return s;
}

// The bar of the window: the bank pages first when there are any.
std::vector<frame::EntityCommand> barCommands(Runtime& rt) {
  int width = 0;
  // Parameters are read each time the bar is built. Taking the items without a test is possible
  // because cschGetBanci answers an array even when nothing is configured.
  const bool pages = !cschGetBanci(rt, &width).arrayPtr()->items.empty();
  // Without the bank-page entry the bar is shorter, and each remaining text that takes this prefix
  // is one blank wider.
  const std::string lead = pages ? "" : " ";
  std::vector<frame::EntityCommand> c;
  if (pages) c.push_back({"Vizualizare ", [](Runtime& rt) { cschBankPages(rt); }, {}, false});
  c.push_back({lead + "Modificare ",
               {},
               {{"Modificare curs operatie", [](Runtime& rt) { cschEdit(rt, false); }},
                {"Modificare curs reevaluare", [](Runtime& rt) { cschEdit(rt, true); }}}});
  frame::EntityCommand add{lead + "Adaugare ",
                           {},
                           {{"Adaugare curs operatie", [](Runtime& rt) { cschAdd(rt, false); }, {}, false},
                            {"Preluare curs operatie de la BNR", [](Runtime& rt) { cschBnrOpe(rt); }, {}, false},
                            {"Preluare curs reevaluare de la BNR", [](Runtime& rt) { cschBnrRev(rt); }, {}, false}}};
  // The entries for adding, listing and the bank pages switch onRecord off; those that change or
  // delete rows keep its default.
  add.onRecord = false;
  c.push_back(add);
  c.push_back(
      {lead + "Stergere ", {}, {{"individuala", [](Runtime& rt) { cschDelete(rt); }}, {"selectiva", [](Runtime& rt) {
                                                                                         cschDeleteSelected(rt);
                                                                                       }}}});
  frame::EntityCommand list{lead + "Listare selectiva ",
                            {},
                            {{"Cursuri de operatie", [](Runtime& rt) { cschList(rt, false); }, {}, false},
                             {"Cursuri de reevaluare", [](Runtime& rt) { cschList(rt, true); }, {}, false}}};
  list.onRecord = false;
  c.push_back(list);
  frame::EntityCommand leave = frame::leaveCommand();
  leave.text = lead + "ESC-revenire ";
  c.push_back(leave);
  return c;
}

}  // namespace

// The reference leads into the shared state. A caller that wants a variation must copy the
// description first, as cschAll does.
const frame::Entity& cschEntity(Runtime& rt, bool revaluation) {
  CschState& s = built(rt);
  return revaluation ? s.revaluation : s.operation;
}

const frame::Entity& cschDeleteEntity(Runtime& rt) { return built(rt).removal; }

void cschAll(Runtime& rt) {
  const frame::Entity& e = cschEntity(rt);
  // A copy, so that the bar and the start row set here do not reach the forms that use the shared
  // description.
  frame::Entity browse = e;
  browse.commands = barCommands(rt);
  // Worked out when called, from the screen in use: with a last row of 24 the window starts at row
  // 11.
  browse.startRow = [](Runtime& rt) { return frame::console(rt).maxrow() - 13; };
  // In date order, on the latest row.
  dbf::Table& t = frame::entityTable(rt, e);
  // The order has to be set before goBottom, which goes to the last row of the order in force.
  t.setOrder(2);
  t.goBottom();
  frame::entityBrowse(rt, browse);
}

// Turns the configured list into menu commands, skipping entries of the wrong shape. The result is
// always an array, empty when the parameter is missing or not a list, and width may be null.
Value cschGetBanci(Runtime& rt, int* width) {
  Value out = Value::newArray();
  if (width) *width = 0;
  Value list = shell::xparamV(rt, "CURS_SCHIMB", "BANCA", Value());
  if (!list.isArray()) return out;
  for (const Value& item : list.arrayPtr()->items) {
    // An item is {name, address}, or a pair whose value is one.
    const Value* page = &item;
    // Both shapes can have two items, so the type of the second decides: in {"1", {"Bank",
    // "page"}} it is an array and becomes the page, while in {"Bank", "page"} it is text and the
    // item itself is the page.
    if (item.isArray() && item.arrayPtr()->items.size() == 2 && item.arrayPtr()->items[1].isArray())
      page = &item.arrayPtr()->items[1];
    if (!page->isArray() || page->arrayPtr()->items.size() < 2) continue;
    const Value& name = page->arrayPtr()->items[0];
    const Value& address = page->arrayPtr()->items[1];
    if (!name.isString() || !address.isString()) continue;
    const std::string text(xb::alltrim(name.asString()));
    const std::string where = address.asString();
    // The address is captured by value, since the command runs after the parameter list has gone.
    out.arrayPtr()->items.push_back(frame::newPullCommand(
        str(text), frame::nativeBlock(rt, [where](Runtime& rt) { return Value::logical(shell::wwwRund(rt, where)); }),
        Value(), Value()));
    if (width && int(text.size()) > *width) *width = int(text.size());
  }
  return out;
}

void cschBankPages(Runtime& rt) {
  int width = 0;
  Value cmds = cschGetBanci(rt, &width);
  if (cmds.arrayPtr()->items.empty()) {
    frame::showWarning(rt, "Nu exista pagini definite in parametrii pentru cursuri de schimb !", 0);
    return;
  }
  const int n = int(cmds.arrayPtr()->items.size());
  // The right edge stays at column 72 and the left one follows the longest name: a width of 20
  // gives column 51. Three pages give rows 4 to 8, two more than the entries need, for the frame.
  frame::Window w = frame::newPulldownMenu(rt, str("O"), num(4), num(72 - width - 1), num(4 + n + 1), num(72),
                                           str("Vizualizare cursuri de schimb"), Value(), cmds, Value());
  frame::setKey(w.exitKeys(),
                frame::newKey(con::key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  // The menu runs to its end first, and its result then decides which command is carried out.
  frame::runChosenCommand(rt, w, frame::runPulldownMenu(rt, w));
}

bool opCsch(Runtime& rt, const std::string& modeIn, const Value& arg) {
  const std::string mode = xb::upper(modeIn);
  if (mode == "H") {
    // The argument "r", in either case, adds the revaluation column to the list; anything else
    // leaves it out.
    const bool rev = arg.isString() && xb::lower(arg.asString()) == "r";
    // F5 over a cash journal's row in a currency: that currency's rates, on the row's date.
    std::string currency, start;
    const frame::Window w = frame::activeWindow(rt);
    auto& areas = xdb::workAreas(rt);
    const int inc = frame::slotOf(rt, "inc");
    // All of this must hold before the journal is read: a window is active, F5 was the last key,
    // and the journal is open, selected and on a row. Otherwise the list opens without a currency.
    if (w.valid() && w.lastKey() == key::F5 && inc > 0 && areas.currentArea() == inc && areas.area(inc) &&
        !areas.area(inc)->table->eof()) {
      dbf::Table& t = *areas.area(inc)->table;
      const int m = t.fieldIndex("MONEDA"), d = t.fieldIndex("DATA");
      if (m >= 0) currency = xb::alltrim(t.getString(size_t(m)));
      // Without a date field the start key stays empty, and hlpCsch then opens on the currency
      // alone.
      if (!currency.empty() && d >= 0) start = cschKey(currency, xb::dateFromDtos(t.getDate(size_t(d))));
    }
    // The last argument keeps hlpCsch from taking the text under the cursor as a start key, which
    // in a journal could be any column.
    return hlpCsch(rt, Value(), Value(), Value(), Value::logical(true), currency.empty() ? Value() : str(currency),
                   start.empty() ? Value() : str(start), rev, false);
  }
  const frame::Entity& e = cschEntity(rt);
  // All modes but "H" run inside entityOpen, whose result is the answer. The pick list above
  // returns its own result and does not pass through here.
  return frame::entityOpen(rt, e, [&](Runtime& rt) {
    if (mode == "A") {
      cschAdd(rt, false);
      return frame::entityKeepRecord(rt, e);
    }
    if (mode == "V") return cschBankPages(rt);
    if (mode == "E") return cschEdit(rt, false);
    if (mode == "D") return cschDelete(rt);
    cschAll(rt);
  });
}

bool hlpCsch(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const Value& currency, const Value& startKey, bool revaluation, bool fromField) {
  frame::PickList p;
  p.alias = "csch";
  p.title = "Cursuri de schimb";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  // Brought to upper case and trimmed, as it serves both as the column's filter and as the start
  // key of last resort.
  const std::string cur = currency.isString() ? std::string(xb::rtrim(xb::upper(currency.asString()))) : "";
  // Given a currency, the list shows only its rates and opens on their dates.
  // F1 on the filters: the currencies of the dictionary, the calendar.
  p.columns = {{"Mon", "MONEDA", "", frame::kPrefixMatch, num(1), cur, "C", currencyList},
               {"   Data   ", "LEFT(DTOS(DATAC), 4) + '.' + SUBSTR(DTOS(DATAC), 5, 2) + '.' + RIGHT(DTOS(DATAC), 2)",
                "", "", Value(), "", "C", [](Runtime& rt) { output::zHCalendar(rt, Value(), Value(), Value(), "aaaa.ll.zz"); }},
               {"Curs oper", "CURS", "99.999999"}};
  if (revaluation) p.columns.push_back({"Curs reev", "CURSREV", "@Z 99.999999"});
  p.startColumn = cur.empty() ? 1 : 2;
  p.codeField = "MONEDA";
  const bool isBlock = enterMode.isBlock();
  // The enter mode has three forms: nil only shows the rates, a logical value lets a row be chosen
  // and says whether an Enter follows the typed text, and a block supplies the text itself.
  p.enter = isBlock || (enterMode.isLogical() && enterMode.asBool());
  // Without an enter mode the list only shows the rates.
  p.enterChooses = !enterMode.isNil();
  // The start key, else the value of the field the list was called from
  // (a currency, or a currency and a descending date), else the currency.
  std::string start = startKey.isString() ? startKey.asString() : "";
  if (start.empty() && fromField) {
    // Only the currency is upper case: the date part's bytes are DESCEND's.
    const std::string v(xb::rtrim(frame::callerText(rt)));
    start = xb::upper(v.substr(0, 3)) + (v.size() > 3 ? v.substr(3) : "");
  }
  // A key of blanks counts as none. If the currency is empty too, only the order is set and no
  // seek is made.
  if (xb::alltrim(start).empty()) start = cur;
  p.position = [start](dbf::Table& t) {
    t.setOrder(1);
    // The soft seek relies on the descending dates: with rates of 1, 10 and 20 March, a key for 15
    // March lands on the row of 10 March, the one in force that day.
    if (!start.empty()) t.seek(start, true);
  };
  // Alt V the bank pages; with an enter mode Alt A adds a rate; F10 offers both.
  p.keys.push_back({key::alt_char('V'), "Alt V      - Vizualizare cursuri de schimb",
                    [](Runtime& rt) { cschBankPages(rt); }, true, false});
  if (isBlock || !enterMode.isNil()) {
    p.mode = "S";
    // This adds an operation rate even when the list also shows revaluation rates, because opCsch
    // passes false to cschAdd.
    p.keys.push_back({key::alt_char('A'), "Alt A      - Adaugare curs de schimb",
                      [](Runtime& rt) { opCsch(rt, "A", Value()); }, true, false});
  }
  if (isBlock) {
    Value blk = enterMode;
    // The block is evaluated for the chosen row. A result that is not text becomes empty text.
    p.text = [&rt, blk](dbf::Table&) {
      Value v = rt.evalBlock(blk, {});
      return v.isString() ? v.asString() : std::string();
    };
    // A block provides its own Enter, as cschRateTyper does with its closing carriage return;
    // leaving this on would add a second one.
    p.enter = false;
  }
  return frame::pickFrom(rt, p);
}

Value cschRateTyper(Runtime& rt) {
  // Read from the rates' own area: the caller's table may be the one selected.
  return frame::nativeBlock(rt, [](Runtime& rt) {
    xdb::Area* a = frame::areaOf(rt, "csch");
    // With the table not open or past its last row the block gives empty text, without the Enter.
    if (!a || a->table->eof()) return str("");
    char b[32];
    // The width matches the "99.999999" picture: 4.9771 becomes " 4.977100", nine characters, and
    // the carriage return acts as the Enter key.
    std::snprintf(b, sizeof b, "%9.6f\r", a->table->getNumber(size_t(a->table->fieldIndex("CURS"))));
    return str(b);
  });
}

// Publishes the functions under the names scripts use, turning loosely typed arguments into C++
// ones and writing results back into the caller's arguments where a function has more than one.
void registerRates(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  // A missing or wrongly typed date becomes 0, the "no date" of the lookups.
  auto dateArg = [](const Value& v) { return v.isDate() ? v.asDate() : 0; };
  reg("VF_CSCHD", [dateArg](Runtime& rt, xb::Args& a) {
    int64_t d = 0;
    const double r = vfCschD(rt, a.str(0), dateArg(a[1]), &d);
    // The date of the row that gave the rate goes back through the third argument, so the lookup
    // must run first to fill it.
    a.set(2, Value::date(d));
    return Value::number(r, 0, 6);
  });
  reg("VF_CSCHREV", [dateArg](Runtime& rt, xb::Args& a) {
    int64_t d = 0;
    const double r = vfCschRev(rt, a.str(0), dateArg(a[1]), &d);
    a.set(2, Value::date(d));
    return Value::number(r, 0, 6);
  });
  reg("CSCH_CALCUL", [](Runtime&, xb::Args& a) {
    // The currency amount comes first: 100 and 497.71 give 4.977100. An argument that is not a
    // number counts as 0.
    return Value::number(cschCalcul(a[0].isNumber() ? a[0].asNumber() : 0, a[1].isNumber() ? a[1].asNumber() : 0), 0,
                         6);
  });
  reg("VF_CSCH", [](Runtime& rt, xb::Args& a) {
    // This lookup does not open the table itself; if it is not open the answer is false and the
    // arguments stay untouched.
    if (frame::slotOf(rt, "csch") <= 0 || !frame::areaOf(rt, "csch"))
      return Value::logical(false);
    int version = 0;
    const bool found = frame::entitySeek(rt, cschEntity(rt), a.str(0), nullptr, &version);
    // On both outcomes of the seek the second argument is emptied and the third receives the
    // version.
    a.set(1, str(""));
    a.set(2, num(version));
    return Value::logical(found);
  });
  reg("HLP_CSCH", [](Runtime& rt, xb::Args& a) {
    // Without a logical seventh argument the revaluation column is left out. fromField keeps its
    // default, so a call without a start key opens on the value of the calling field.
    return Value::logical(hlpCsch(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6].isLogical() && a[6].asBool()));
  });
  reg("CSCH_LISTMONEDE", [](Runtime& rt, xb::Args&) {
    Value out = Value::newArray();
    for (auto& c : cschListMonede(rt)) out.arrayPtr()->items.push_back(str(c));
    return out;
  });
  reg("OP_CSCH", [](Runtime& rt, xb::Args& a) { return Value::logical(opCsch(rt, a.str(0), a[1])); });
  reg("CSCH_GETBANCI", [](Runtime& rt, xb::Args& a) {
    int w = 0;
    Value r = cschGetBanci(rt, &w);
    // The width is returned through the first argument, beside the array of commands.
    a.set(0, num(w));
    return r;
  });
  reg("RUND", [](Runtime& rt, xb::Args& a) {
    // The script gets true whatever wwwRund answers, unlike the bank-page commands, which pass its
    // answer on.
    shell::wwwRund(rt, a.str(0));
    return Value::logical(true);
  });
  // The record routines; the window, its forms and its commands for the
  // tables the caller has open.
  frame::registerEntityRoutines(
      rt, "CSCH", [](Runtime& rt) -> const frame::Entity& { return cschEntity(rt); }, false);
  // Reduces X_OPER to its first letter in upper case, with 'V' when it is missing, empty or not
  // text.
  auto op = [](Runtime& rt) {
    Value v = rt.getVarOr("X_OPER");
    return v.isString() && !v.asString().empty() ? char(xb::upper(v.asString())[0]) : 'V';
  };
  reg("CSCH_GETS", [op](Runtime& rt, xb::Args&) {
    const char o = op(rt);
    // A delete has its own form, with both rates; the other operations share the operation form.
    return Value::logical(frame::runEntityForm(rt, o == 'D' ? cschDeleteEntity(rt) : cschEntity(rt), o));
  });
  reg("CSCH_GETSREV",
      [op](Runtime& rt, xb::Args&) { return Value::logical(frame::runEntityForm(rt, cschEntity(rt, true), op(rt))); });
  reg("CSCH_ALL", [](Runtime& rt, xb::Args&) {
    cschAll(rt);
    return Value::logical(true);
  });
  reg("CSCH_VIEW", [](Runtime& rt, xb::Args&) {
    cschBankPages(rt);
    return Value::logical(true);
  });
  reg("CSCH_EDIT", [](Runtime& rt, xb::Args&) {
    cschEdit(rt, false);
    return Value::logical(true);
  });
  reg("CSCH_ADD", [](Runtime& rt, xb::Args&) {
    cschAdd(rt, false);
    return Value::logical(true);
  });
  reg("CSCH_DELETE", [](Runtime& rt, xb::Args&) {
    cschDelete(rt);
    return Value::logical(true);
  });
  // Opens the tables itself through entityOpen and returns its answer, whereas CSCH_ADD works on
  // tables the caller has open and returns true.
  reg("CSCH_ADDREV", [](Runtime& rt, xb::Args&) {
    const frame::Entity& e = cschEntity(rt, true);
    return Value::logical(frame::entityOpen(rt, e, [](Runtime& rt) { cschAdd(rt, true); }));
  });
}

}  // namespace partners
