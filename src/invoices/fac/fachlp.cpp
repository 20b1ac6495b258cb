// The output-document pick lists (documents, electronic transport, VAT on
// collection) and the list of a partner's unpaid invoices.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "invoices/fac/fac.h"
#include "invoices/fac/facrec.h"
#include "frame/fields.h"
#include "services/numbers.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

using xb::make::num;
using xb::make::str;
using xb::make::textOf;

namespace {

// The list calls these blocks with the cell's value and the column's filter text. The filter "#0"
// is a special case that keeps rows whose value is not zero; other text goes to Z_FNUM as a
// numeric filter.
const char* kNonZero = "{|v, f| IF(f == '#0', v # 0, Z_FNUM(v, f))}";
// Only the cell's value is raised to upper case, so a preset filter has to be in capitals already.
// The filter's own length sets how much is compared: "F-12" keeps both "F-12" and "F-1200".
const char* kBegins = "{|v, f| LEFT(UPPER(v), LEN(f)) == f}";
// This is a plain substring test, with neither side changed in case, so a filter such as "Iz"
// depends on its exact capitals.
const char* kContains = "{|v, f| f $ v}";
// The parts run from year to day, so a typed beginning narrows step by step: 15 March 2024 shows
// as "2024.03.15", "2024" keeps the year and "2024.03" the month.
const char* kDateKey = "LEFT(DTOS(DATAFAC),4)+'.'+SUBSTR(DTOS(DATAFAC),5,2)+'.'+RIGHT(DTOS(DATAFAC),2)";
// The first character of each text is the state code itself, which facStateList cuts off and
// types. Changing a text's start therefore changes what is filtered, and a new entry also needs
// the upper bound of the clamp there raised.
const char* kStateList[] = {"V - validat final  ", "P - validat proform", "  - anulat         ", "X - incomplet      "};

// Holds the setup the three document lists share. It declares a private variable, so each caller
// opens its own PrivateFrame first; the variable then lives as long as the list and goes when the
// caller returns.
frame::PickList base(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
                     bool alwaysView) {
  frame::PickList p;
  p.alias = "fac";
  p.codeField = "NRFAC";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  // The caller's flag alone is not enough: the confirm setting has to be on as well, and a value
  // that is not logical counts as false.
  p.enter = enterMode.isLogical() && enterMode.asBool() && rt.settings.confirm;
  // The operation menu opens documents through the screen's routine.
  rt.declarePrivate("X_OPBLOCK", frame::block(rt, "{|m| OP_FAC(m)}"));
  // The view key and mode "S" come together, either because the caller insists or because "facr"
  // has a slot at the time the list is built.
  if (alwaysView || frame::slotOf(rt, "facr") > 0) {
    p.mode = "S";
    p.keys.push_back({con::key::alt_char('V'), "Alt V      - Vizualizare factura",
                      [](Runtime& rt, const Value&) { facView(rt); }});
  }
  return p;
}

}  // namespace

// Returns nothing: the choice reaches the list below as keystrokes, the state's letter followed by
// Enter, as if the user had typed it.
void facStateList(Runtime& rt) {
  Value commands = Value::newArray();
  for (const char* s : kStateList)
    commands.arrayPtr()->items.push_back(frame::newPullCommand(str(s), Value(), Value(), Value()));
  frame::Window p = frame::newPulldownMenu(rt, str("O"), Value(), Value(), Value(), Value(), str(""), str("HELP"),
                                           commands, frame::arrayOf({num(1)}));
  // Enter's block yields true, and only a true result types anything; leaving the menu with
  // another result keeps the filter as it was.
  frame::setKey(p.exitKeys(), frame::newKey(con::key::Enter, "Enter      - Selectare optiune", frame::block(rt, "{|| .T.}")));
  const Value r = frame::pulldownWindow(rt, p);
  if (r.isLogical() && r.asBool()) {
    // The menu counts from 1 and the array from 0; the clamp keeps the index inside the four
    // texts. Row 2 gives index 1, "P - validat proform", and so "P". Row 3 begins with a blank,
    // which the trim removes, so Enter alone is typed.
    const int at = std::clamp(p.current(), 1, 4) - 1;
    frame::typeAhead(rt, std::string(xb::rtrim(std::string(kStateList[at]).substr(0, 1))), {con::key::Enter});
  }
}

namespace {

// The list's help on this column is facStateList, so the values it types must suit the kBegins
// test used here.
frame::PickColumn stateColumn(const std::string& filter) {
  frame::PickColumn c{"St.", "STARE", "", kBegins};
  c.filter = filter;
  c.f1 = facStateList;
  return c;
}

// The record the list opens on, sought on the order; false when absent.
bool seekOn(dbf::Table& t, int order, const std::string& key) {
  // With too few indexes on the table, neither the order nor the record is touched, so the list
  // opens wherever the table stood.
  if (t.indexCount() < size_t(order)) return false;
  t.setOrder(size_t(order));
  return t.seek(key, true) && !t.eof();
}

// Finds the last key with a given beginning by seeking just past it. For "MV" the key sought is
// "MV" plus 0x7F, which sorts after "MV1" and its like, so the record before the landing place is
// the last of the family. Running off the end means the family closes the index, hence goBottom.
// When no key has the prefix, the record before the gap is taken.
void lastOf(dbf::Table& t, int order, const std::string& prefix) {
  if (t.indexCount() < size_t(order)) return;
  t.setOrder(size_t(order));
  t.seek(prefix + "\x7f", true);
  if (t.eof())
    t.goBottom();
  else
    t.skip(-1);
}

}  // namespace

// Blank arguments set no limit. The opening record comes from the journal and number, else the
// journal alone, else the type; with none of these no position is set. Currency, partner and
// journal also become column filters, while a given number relaxes the filters on amount and
// state, so that a settled document can still be shown.
bool hlpFac(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
            const std::string& journalIn, const std::string& type, const std::string& number,
            const std::string& currency, const std::string& partner, bool wide) {
  Runtime::PrivateFrame privates(rt);
  frame::PickList p = base(rt, top, left, bottom, enterMode, false);
  const std::string journal = xb::trimmed(journalIn), nr = xb::trimmed(number), cur = xb::trimmed(currency),
                    part = xb::trimmed(partner);
  const bool withCurrency = !cur.empty();
  int start = 3;
  if (!journal.empty() && !nr.empty()) {
    // Column 5 is used only when both a journal and a currency are given; a currency without a
    // journal still starts on column 3.
    start = withCurrency ? 5 : 3;
    p.position = [journal, nr](dbf::Table& t) {
      // Keys of order 5 are fixed width, five characters of journal and six of number, so "MV1"
      // and "123" are sought as "MV1  123   ". Unpadded parts would run together and miss.
      seekOn(t, 5, frame::padded(journal, 5) + frame::padded(nr, 6));
      // Order 5 serves the search only. Going back to order 1 keeps the record found but lets the
      // list run by type and number.
      t.setOrder(1);
    };
  } else if (!journal.empty()) {
    start = withCurrency ? 5 : 3;
    p.position = [journal, withCurrency](dbf::Table& t) {
      // With a currency the search starts from the end of order 2, the order hlpFacEt seeks by
      // date, and the wrapper further down walks back to a row the filters keep. Without one, a
      // journal of three or more characters is padded, so "MV1" does not take in "MV12", while
      // shorter ones stay open as prefixes.
      if (withCurrency) {
        if (t.indexCount() >= 2) {
          t.setOrder(2);
          t.goBottom();
        }
      } else {
        // A family ("MV") ends with its last journal's last document.
        lastOf(t, 5, journal.size() < 3 ? journal : frame::padded(journal, 5));
      }
      t.setOrder(1);
    };
  } else if (!xb::trimmed(type).empty()) {
    // A blank number becomes six spaces, which sort ahead of real numbers, so the list opens at
    // the beginning of the type. Order 1 is the one sought here, so it needs no setting back.
    p.position = [type, nr](dbf::Table& t) { seekOn(t, 1, frame::padded(type, 5) + frame::padded(nr, 6)); };
  }
  const int width = frame::console(rt).maxcol() + 1;
  std::vector<frame::PickColumn> cols;
  // The wide layout has two amount columns and gives up others to fit. At 80 columns both journal
  // and type go; at 88 the journal stays and the type goes. A dropped journal column takes its
  // filter with it.
  if (!(wide && width < 85)) {
    // The closing number agrees with the index orders sought in this code: 5 begins with the
    // journal, 1 with the type and 2 is by date.
    frame::PickColumn j{"Jurn.", "NRJUR", "", kBegins, num(5)};
    j.filter = journal;
    if (!withCurrency) j.kind = "N";
    cols.push_back(j);
  }
  if (!(wide && width < 91)) cols.push_back({" Tip ", "TIP", "", kBegins, num(1)});
  cols.push_back({"Nr.fac", "NRFAC", "", kBegins});
  cols.push_back({"  Regim spec   ", "NRRS", "", kBegins, num(6)});
  cols.push_back({"   Data   ", kDateKey, "", kBegins, num(2)});
  // The partner filter has to have the same shape as this expression: type, dash, code. "F-1200"
  // therefore also keeps "F-12001", since only the beginning is compared.
  frame::PickColumn client{" Client  ", "TIPBENEF+'-'+CODBENEF", "!-!!!!!!!", kBegins, num(3)};
  client.filter = part;
  cols.push_back(client);
  frame::PickColumn mon{"Mon", "MONEDA", "", kBegins};
  mon.filter = cur;
  if (wide) {
    cols.push_back({" De inc.mon ", "ROUND(DOLINC-DOLPLA,2)", "999999999.99", kNonZero});
    cols.push_back(mon);
    frame::PickColumn lei{" De inc.lei ", "ROUND(VALINC+VALREV-VALPLA,2)", "999999999.99", kNonZero};
    // Settled documents are hidden only when no number was asked for. With VALINC 100, VALREV 5
    // and VALPLA 105 the rest is 0, and the row shows only if a number was given.
    if (nr.empty()) lei.filter = "#0";
    cols.push_back(lei);
  } else {
    frame::PickColumn rest{" De incasat ", withCurrency ? "ROUND(DOLINC-DOLPLA,2)" : "ROUND(VALINC+VALREV-VALPLA,2)",
                           "999999999.99", kNonZero};
    // Without a currency the narrow list presets no amount filter, so paid documents appear in it
    // too.
    if (withCurrency && nr.empty()) rest.filter = "#0";
    cols.push_back(rest);
    mon.kind = "N";
    cols.push_back(mon);
  }
  if (withCurrency) {
    frame::PickColumn list{"Cod lista ", "CODL", "", kContains};
    list.filter = "F";
    list.kind = "N";
    cols.push_back(list);
  }
  cols.push_back(stateColumn(withCurrency && nr.empty() ? "V" : ""));
  p.columns = cols;
  p.startColumn = start;
  // A document of a currency opens on the nearest one up that the list's filters keep.
  if (!journal.empty() && withCurrency && part.empty()) {
    // A journal is given here, so one of the first two branches has set p.position. It is copied
    // because the new function replaces it, and everything is captured by value because the list
    // calls it later. The kept test knows nothing of partners, which is why a partner filter rules
    // this step out.
    const auto opened = p.position;
    p.position = [opened, journal, cur, nr](dbf::Table& t) {
      opened(t);
      // Repeats the journal, currency, list code and state filters preset on the columns, so a
      // change to those belongs here as well. The rest is judged in whole cents: 0.004 rounds to 0
      // and counts as paid. A given number waives the amount and state tests, as it does for the
      // columns.
      auto kept = [&] {
        frame::Fields f{t};
        const std::string state = f.trimmed("STARE");
        const double rest = f.num("DOLINC") - f.num("DOLPLA");
        return !t.deleted() && f.str("NRJUR").compare(0, journal.size(), journal) == 0 &&
               f.trimmed("MONEDA") == cur && f.str("CODL").find('F') != std::string::npos &&
               (!nr.empty() || (std::round(rest * 100) != 0 && state.rfind('V', 0) == 0));
      };
      while (!t.eof() && !t.bof() && !kept()) t.skip(-1);
      // The walk goes backwards in order 1, which both openings leave active. Reaching the
      // beginning means no row qualified on the way, and the list then opens at the top.
      if (t.bof()) t.goTop();
    };
  }
  return frame::pickFrom(rt, p);
}

// Unlike the other two lists it stays in date order and offers the view key whatever slotOf says
// about "facr". It opens at the current date, or at the next later document when that day has
// none.
bool hlpFacEt(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  Runtime::PrivateFrame privates(rt);
  frame::PickList p = base(rt, top, left, bottom, enterMode, true);
  // The number alone is typed.
  p.enter = false;
  // The caller's flag is read directly here, without the confirm setting that base() combines it
  // with.
  p.typeChoice = enterMode.isLogical() && enterMode.asBool();
  const int64_t at = shell::dataCurenta(rt);
  p.position = [at](dbf::Table& t) { seekOn(t, 2, dateKey(at)); };
  p.order = 2;
  // Builds an expression text that the list evaluates for each row, passing the document's type
  // and number and a quoted field name, such as FAC_C5(TIP+NRFAC, 'SC5B22'). A field name
  // containing an apostrophe would break it.
  auto c5 = [](const char* heading, const char* field) {
    return frame::PickColumn{heading, std::string("FAC_C5(TIP+NRFAC, '") + field + "')", "", kBegins};
  };
  p.columns = {{" Tip ", "TIP", "", kBegins},
               {"Nr.fac", "NRFAC", "", kBegins},
               {"   Data   ", kDateKey, "", kBegins},
               {" Client  ", "TIPBENEF+'-'+CODBENEF", "!-!!!!!!!", kBegins},
               {"MasaB BRF", "ETMASA", "999999.99", "{|v, f| Z_FNUM(v, f)}"},
               {"Valoare BRFR", "ETVLIV", "999999999.99", "{|v, f| Z_FNUM(v, f)}"},
               {"Tip", "ET_TIP", "", kBegins},
               c5("Faza", "SC5B22"),
               c5("EtSt", "SC5B23"),
               {"FacSt", "STARE", "", kBegins}};
  p.startColumn = 3;
  return frame::pickFrom(rt, p);
}

bool hlpFacTvai(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
                const std::string& number) {
  Runtime::PrivateFrame privates(rt);
  frame::PickList p = base(rt, top, left, bottom, enterMode, false);
  const std::string nr = xb::trimmed(number);
  p.position = [nr](dbf::Table& t) {
    // A number that is blank or not found falls back to the journal's last document. kInvoice goes
    // into the key as it stands, so it must already fill the five characters of the journal part.
    if (nr.empty() || !seekOn(t, 5, std::string(kInvoice) + frame::padded(nr, 6))) lastOf(t, 5, kInvoice);
    t.setOrder(1);
  };
  frame::PickColumn j{"Jurn.", "NRJUR", "", kBegins, num(5)};
  j.filter = kInvoice;
  j.kind = "N";
  frame::PickColumn op{"OpTva", "OPTVA", "", kContains};
  op.filter = "Iz";
  // The amount counts only when OPTVA holds a small "z"; otherwise it is 0 and the "#0" filter
  // hides the row. VALICM 190 with TVAI 90 shows 100.00, and with TVAI 190 the document drops out.
  frame::PickColumn due{" TVA neexig ", "IF('z' $ OPTVA, ROUND(VALICM-TVAI,2), 0)", "999999999.99", kNonZero};
  due.filter = "#0";
  p.columns = {j,
               {" Tip ", "TIP", "", kBegins, num(1)},
               {"Nr.fac", "NRFAC", "", kBegins},
               {"  Regim spec   ", "NRRS", "", kBegins, num(6)},
               {"   Data   ", kDateKey, "", kBegins, num(2)},
               {" Client  ", "TIPBENEF+'-'+CODBENEF", "!-!!!!!!!", kBegins, num(3)},
               op,
               due,
               stateColumn(nr.empty() ? "V" : "")};
  p.startColumn = 3;
  return frame::pickFrom(rt, p);
}

// Shows a fixed list, computed once before the window opens. Returns true on Enter and false on
// Esc, and also false without any window when "fac" cannot be had.
bool hlpFacNein(Runtime& rt, const std::string& typeIn, const std::string& codeIn) {
  const std::string type = xb::trimmed(typeIn), code = xb::trimmed(codeIn);
  frame::OpenTables tables(rt);
  // Tables the caller already has open are used as they are; only missing ones are opened, and
  // those belong to the OpenTables object for the length of this call.
  for (const char* alias : {"fac", "cf", "funi"})
    if (!frame::areaOf(rt, alias)) tables.tryUse(alias, "S");
  xdb::Area* a = frame::areaOf(rt, "fac");
  if (!a) return false;
  dbf::Table& t = *a->table;
  // The presence of the INCCURS field decides the layout: heading, total line and rows must all
  // follow this one flag to stay in step.
  const bool collecting = t.fieldIndex("INCCURS") >= 0;
  std::string firmType;
  if (type == "F") {
    // The kind of the firm, as its record has it.
    if (xdb::Area* f = frame::areaOf(rt, "firm")) {
      dbf::Table& ft = *f->table;
      // The firm table may be in use by the caller, so its record and order are noted and put back
      // after the search. If it is not open, the title merely lacks the firm's kind.
      const uint32_t rec = ft.recno();
      const size_t order = ft.order();
      if (ft.indexCount() >= 1) ft.setOrder(1);
      if (ft.seek(frame::padded(code, 7), false) && !ft.deleted()) firmType = xb::trimmed(ft.getString(size_t(ft.fieldIndex("TIP"))));
      ft.setOrder(order);
      ft.goTo(rec);
    }
  }
  const std::vector<UnpaidInvoice> rows = unpaidInvoices(rt, t, type, code, unpaidLimit(rt));
  const int64_t today = shell::dataCurenta(rt);
  auto amount = [&rt](double v) { return services::commaTransform(rt, Value::number(v, 12, 2), "9.999.999.999,99"); };
  double total = 0, inCourse = 0;
  for (const UnpaidInvoice& r : rows) {
    total += r.amount;
    inCourse += r.collecting;
  }
  Value lines = Value::newArray();
  std::string head = std::string("TOTAL NEINCASAT") + (collecting ? "/INC.CURS:  " : ":           ") + amount(total);
  if (collecting) head += std::string(11, ' ') + amount(inCourse);
  // The totals are the first element, so the list's row 2 is the first document. With no unpaid
  // invoices the list still has this one row.
  lines.arrayPtr()->items.push_back(str(head));
  for (const UnpaidInvoice& r : rows) {
    std::string l = " " + frame::padded(r.type, 5) + " " + frame::padded(r.number, 6) + "  " + dateKey(r.date) + "  " +
                    amount(r.amount) + " ";
    char days[24] = "";
    // Days late appear only once the due date has passed: due on the 10th, the 13th shows 3 and
    // the 10th itself nothing. The ten blanks otherwise keep the next column in place.
    if (r.due && today > r.due) std::snprintf(days, sizeof days, "%10lld", static_cast<long long>(today - r.due));
    l += days[0] ? std::string(days) : std::string(10, ' ');
    if (collecting) l += " " + amount(r.collecting);
    lines.arrayPtr()->items.push_back(str(l));
  }
  Runtime::PrivateFrame privates(rt);
  // The column's block finds FAC_NEIN by name when it runs, so the variable must exist until the
  // window closes; the PrivateFrame above holds it that long.
  rt.declarePrivate("FAC_NEIN", lines);
  Value cols = Value::newArray();
  cols.arrayPtr()->items.push_back(frame::newLColumn(
      rt,
      str(std::string("  Tip  Nr.fac     Data        De incasat    Zi intirz. ") +
          (collecting ? "Incasari in curs " : "")),
      frame::block(rt, "{|n| FAC_NEIN[n]}"), Value()));
  const int n = int(frame::itemsOf(lines).size());
  con::Console& c = frame::console(rt);
  // The window grows with the rows but stops two lines above the screen's last. From a maxrow of
  // 24, 4 lines end it at row 14, while 20 lines would need row 30 and are held at 22.
  const int bottom = std::min(c.maxrow() - 2, 5 + n + 5);
  std::string title = "Fact. neincasate: " + type + "-" + code;
  if (!firmType.empty()) title += "/ Tip: " + firmType;
  frame::Window w = frame::newListWindow(rt, str(""), num(5), num(2), num(bottom), str(title), str("MENU"), cols,
                                         frame::arrayOf({num(1), num(1), num(n)}));
  frame::setKey(w.exitKeys(), frame::newKey(con::key::Enter, "Enter      - Revenire", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(), frame::newKey(con::key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  const Value r = frame::popupWindow(rt, w);
  return r.isLogical() && r.asBool();
}

// Binds the lists to the names scripts call them by, with arguments counted from 0. HLP_FAC drops
// the list's result and returns an empty value, while the others return a logical. HLP_FACNEIN
// reads only arguments 3 and 4, the partner's type and code.
void registerFacPicks(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("HLP_FAC", [](Runtime& rt, xb::Args& a) {
    hlpFac(rt, a[0], a[1], a[2], a[3], a.str(4), a.str(5), a.str(6), a.str(7), a.str(8),
           a[9].isLogical() && a[9].asBool());
    return Value();
  });
  reg("HLP_FACET", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpFacEt(rt, a[0], a[1], a[2], a[3])); });
  reg("HLP_FACTVAI",
      [](Runtime& rt, xb::Args& a) { return Value::logical(hlpFacTvai(rt, a[0], a[1], a[2], a[3], a.str(4))); });
  reg("HLP_FACNEIN", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpFacNein(rt, a.str(3), a.str(4))); });
}

}  // namespace invoices
