// The receipt pick lists, the unpaid documents of a supplier (F2 of the
// browse) and the template function that sums them.
#include <cmath>
#include <cstdio>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "partners/partref.h"
#include "receipts/lotmall.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "services/numbers.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

using xb::make::num;
using xb::make::str;
using xb::make::textOf;

namespace {

// The filter text picks the test: '#0' keeps amounts other than zero, '>0' keeps positive ones,
// and any other text goes to Z_FNUM. An amount of -5 therefore passes '#0' and fails '>0'.
const char* kNonZero = "{|v, f| IF(f == '#0', v # 0, IF(f == '>0', v > 0, Z_FNUM(v, f)))}";
// Only the value is uppercased, so a preset filter has to be written in capitals to match. An
// empty filter compares two empty strings and keeps every row.
const char* kBegins = "{|v, f| LEFT(UPPER(v), LEN(f)) == f}";
const char* kContains = "{|v, f| f $ UPPER(v)}";
// The xBase twin of dateKey() for the DATAINT field. Both must give the same text, because the
// pick lists show this form while the code seeks with the other.
const char* kDateKey = "LEFT(DTOS(DATAINT),4)+'.'+SUBSTR(DTOS(DATAINT),5,2)+'.'+RIGHT(DTOS(DATAINT),2)";

// Turns a date into the text that order 2 is searched by: 20240315 becomes "2024.03.15". With year
// first and fixed widths, text order is also date order. The cuts rely on dtos giving eight
// characters.
std::string dateKey(int64_t d) {
  const std::string s = xb::dtos(d);
  return s.substr(0, 4) + "." + s.substr(4, 2) + "." + s.substr(6, 2);
}

// Common start of the four receipt lists: table, code field, window corners and key handling.
// Callers add columns and positioning before they hand the result to pickFrom.
frame::PickList base(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  frame::PickList p;
  p.alias = "tran";
  p.codeField = "NRTRAN";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  // The caller must pass a logical true and the confirm setting must be off. A missing or
  // non-logical argument counts as false.
  p.enter = enterMode.isLogical() && enterMode.asBool() && !rt.settings.confirm;
  // Viewing a receipt is offered only when lotm has a slot and an open area, so the list still
  // works without the key when lotm is not there.
  if (frame::slotOf(rt, "lotm") > 0 && frame::areaOf(rt, "lotm")) {
    p.mode = "S";
    p.keys.push_back({con::key::alt_char('V'), "Alt V      - Vizualizare receptie",
                      [](Runtime& rt, const Value&) { tranView(rt); }});
  }
  return p;
}

// Matches by prefix, so the filter "V" keeps validated receipts and "" keeps all states. F1 on the
// column offers the state values.
frame::PickColumn stateColumn(const std::string& filter) {
  frame::PickColumn c{"St.", "STARE", "", kBegins};
  c.filter = filter;
  c.f1 = stateValueList;
  return c;
}

// Opened on the receipt of the calling field, else (with a part) on the newest.
bool positionFrom(Runtime& rt, frame::PickList& p, bool newest) {
  const std::string from(xb::alltrim(frame::callerText(rt)));
  bool found = false;
  // The lookup result goes back to the caller, which drops its balance and state filters when the
  // field already names a receipt. Otherwise a paid or cancelled receipt would be missing from its
  // own list.
  if (!from.empty()) found = vfTran(rt, from, 1, nullptr, nullptr);
  // The lambda is stored in the pick list and outlives this call, so it captures the text and the
  // flag by value.
  p.position = [from, newest](dbf::Table& t) {
    if (!from.empty() && t.indexCount() >= 1) {
      t.setOrder(1);
      if (t.seek(from, true)) return;
    }
    // Reached when the field is empty or its receipt was not found. Order 2 runs by date, so its
    // last entry is the newest receipt; order 1 is then put back for the list.
    if (newest && t.indexCount() >= 2) {
      t.setOrder(2);
      t.goBottom();
      t.setOrder(1);
    }
  };
  return found;
}

}  // namespace

// Builds one of two lists. With no part and no toPay it is the general receipt list; otherwise it
// is the list of unpaid documents, where "F" or toPay gives the supplier columns, "V" the customs
// ones, and any other part the expenses ones.
bool hlpTran(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const std::string& part, const std::string& currency, const std::string& partner, bool toPay) {
  frame::PickList p = base(rt, top, left, bottom, enterMode);
  const std::string pt(xb::alltrim(part));
  const bool found = positionFrom(rt, p, !pt.empty());
  const std::string pref(xb::alltrim(partner));
  if (pt.empty() && !toPay) {
    frame::PickColumn furn{"Furnizor ", "TIPFURN+'-'+FURNIZOR", "!-!!!!!!!", kBegins};
    furn.filter = pref;
    p.columns = {{"Gest", "GEST", "", kBegins},
                 {"T.doc", "TIPDCM", "", kBegins},
                 {"Nr.rec", "NRTRAN", "", kBegins, num(1)},
                 {" Data rec ", kDateKey, "", kBegins, num(2)},
                 furn,
                 {"Valoare lei ", "ROUND(VAL+VALREV,2)", "999999999.99", kNonZero},
                 stateColumn("")};
    p.startColumn = 3;
    return frame::pickFrom(rt, p);
  }
  // The preset "F" is a substring test, so a CODL with an F in any position passes.
  frame::PickColumn list{"Cod lista ", "CODL", "", kContains};
  list.filter = "F";
  list.kind = "N";
  p.columns = {list, {"Nr.rec", "NRTRAN", "", kBegins, num(1)}, {" Data rec ", kDateKey, "", kBegins, num(2)}};
  // When the calling field names an existing receipt the amount is not filtered, so that receipt
  // shows even if nothing is owed. Otherwise "V" and "C" want a positive balance, while the rest
  // take any non-zero one, negative balances included.
  const std::string amountFilter = found ? "" : (pt == "V" || pt == "C") ? ">0" : "#0";
  if (pt == "F" || toPay) {
    frame::PickColumn furn{"Furnizor ", "TIPFURN+'-'+FURNIZOR", "!-!!!!!!!", kBegins};
    furn.filter = pref;
    p.columns.push_back(furn);
    p.columns.push_back({"Document furnizor", "SUBSTR(NRDOC,2)", "", kContains});
    // The date column is dropped to make room for the two balance columns when the screen is 88
    // columns wide or less. With maxcol 79 the width is 80 and the column goes; with maxcol 99 it
    // stays.
    if (!(toPay && frame::console(rt).maxcol() + 1 <= 88))
      p.columns.push_back({"Data fur", "DTOC(DATADOC)", "", kBegins});
    frame::PickColumn mon{"Mon", "MONEDA", "", kBegins};
    mon.filter = currency;
    if (toPay) {
      p.columns.push_back({"De plata mon", "ROUND(VALDOL-PLADOL,2)", "999999999.99", kNonZero});
      p.columns.push_back(mon);
      frame::PickColumn lei{"De plata lei", "ROUND(VAL+VALREV-PLA,2)", "999999999.99", kNonZero};
      // Only the lei balance gets the preset amount filter; the currency balance beside it starts
      // unfiltered.
      lei.filter = amountFilter;
      p.columns.push_back(lei);
    } else {
      frame::PickColumn rest{"  De plata  ",
                             xb::alltrim(currency).empty() ? "ROUND(VAL+VALREV-PLA,2)" : "ROUND(VALDOL-PLADOL,2)",
                             "999999999.99", kNonZero};
      rest.filter = amountFilter;
      p.columns.push_back(rest);
      mon.kind = "N";
      p.columns.push_back(mon);
    }
  } else {
    const bool customs = pt == "V";
    const std::string firm = customs ? "FURVAMA" : "FURCHEL";
    frame::PickColumn f{customs ? "F.vama " : "F.chelt", firm, "", kBegins};
    // Only a firm can be the customs or expenses supplier; a blank firm never matches.
    if (pref.rfind("F-", 0) == 0) f.filter = pref.substr(2);
    p.columns.push_back(f);
    p.columns.push_back({customs ? "   Document vama  " : "Document cheltuiel", customs ? "NRVAMA" : "NRCHEL", "",
                         kContains});
    p.columns.push_back({customs ? "Data vam" : "Data che", customs ? "DTOC(DATAVAMA)" : "DTOC(DATACHEL)", "", kBegins});
    frame::PickColumn rest{"  De plata  ",
                           customs ? "TRAN_REST(VALVAMA,PLAVAMA,'V')" : "TRAN_REST(VALCHEL,PLACHEL,'C')",
                           "999999999.99", kNonZero};
    rest.filter = amountFilter;
    p.columns.push_back(rest);
  }
  // The preset "V" limits the list to validated receipts, unless the calling field already names a
  // receipt.
  p.columns.push_back(stateColumn(found ? "" : "V"));
  p.startColumn = 2;
  // Without a partner the list opens on the nearest receipt back that its filters keep.
  if (pref.empty()) {
    // A copy is taken because p.position is about to be replaced. The new function runs this one
    // first and then walks back from where it stopped.
    const auto opened = p.position;
    const std::string cur(xb::alltrim(currency));
    p.position = [opened, cur, found, pt, toPay](dbf::Table& t) {
      opened(t);
      // Tests the record in C++ against the conditions the columns preset above as xBase blocks.
      // The two are separate code, so a change to a preset filter needs the matching change here,
      // or the list may open on a row it hides.
      auto kept = [&] {
        frame::Fields f{t};
        if (t.deleted() || f.str("CODL").find('F') == std::string::npos) return false;
        // A prefix comparison, like the column's own. With no currency given the length is zero
        // and every receipt passes.
        if ((pt == "F" || toPay) && f.str("MONEDA").compare(0, cur.size(), cur) != 0) return false;
        // For a known receipt the amount and state filters were left empty, so neither is tested
        // here.
        if (found) return true;
        double rest = 0;
        // Rounding to two decimals removes floating point residue: 0.10 + 0.20 - 0.30 leaves about
        // 5.6e-17, which would count as owed if compared with zero directly.
        if (toPay || (pt == "F" && cur.empty()))
          rest = std::round((f.num("VAL") + f.num("VALREV") - f.num("PLA")) * 100) / 100;
        else if (pt == "F")
          rest = std::round((f.num("VALDOL") - f.num("PLADOL")) * 100) / 100;
        else if (pt == "V")
          rest = tranRest(t, f.num("VALVAMA"), f.num("PLAVAMA"), "V");
        else
          rest = tranRest(t, f.num("VALCHEL"), f.num("PLACHEL"), "C");
        const bool owed = (pt == "V" || pt == "C") && !toPay ? rest > 0 : rest != 0;
        return owed && xb::upper(f.str("STARE")).rfind('V', 0) == 0;
      };
      while (!t.eof() && !t.bof() && !kept()) t.skip(-1);
      if (t.bof()) t.goTop();
    };
  }
  return frame::pickFrom(rt, p);
}

// Receipt list narrowed by currency, amount, date and supplier, each of which may be left out:
// blank text, or zero for the amount and the date, leaves that column unfiltered.
bool hlpTranEf(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
               const std::string& currency, double value, int64_t date, const std::string& supplier) {
  frame::PickList p = base(rt, top, left, bottom, enterMode);
  // A zero date means none was given. The list then opens around the current date, and the date
  // column gets no filter.
  const int64_t at = date ? date : shell::dataCurenta(rt);
  p.position = [at](dbf::Table& t) {
    if (t.indexCount() >= 2) {
      t.setOrder(2);
      // The key holds only the date, so this is a partial seek into order 2. Its result is ignored
      // because it merely chooses the opening row.
      t.seek(dateKey(at), true);
    }
  };
  p.order = 2;
  frame::PickColumn jur{"Jurn.", "NRJUR", "", kBegins, num(5)};
  jur.filter = "MR";
  frame::PickColumn fdate{"Data fur", "DTOC(DATADOC)", "", kBegins};
  if (date) fdate.filter = xb::dtoc(date, rt.settings);
  frame::PickColumn furn{"Furnizor ", "TIPFURN+'-'+FURNIZOR", "!-!!!!!!!", kBegins};
  // The column joins type and code as "F-code", so the bare supplier code needs the prefix to
  // match from the left.
  if (!xb::alltrim(supplier).empty()) furn.filter = "F-" + xb::trimmed(supplier);
  p.columns = {jur, {" Tip ", "TIPDCM", "", kBegins}, {"Nr.rec", "NRTRAN", "", kBegins, num(1)},
               {"Document furnizor", "SUBSTR(NRDOC,2)", "", kContains}, fdate, furn};
  std::string amount;
  if (value != 0) {
    char b[32];
    // Right-aligned to 12 characters with two decimals, so 1234.5 becomes five blanks and
    // "1234.50". A zero value skips this and leaves the amount unfiltered.
    std::snprintf(b, sizeof b, "%12.2f", value);
    amount = b;
  }
  if (xb::alltrim(currency).empty()) {
    // The amount is compared with the lei value here, and with VALDOL in the other branch, where
    // the currency column is filtered too.
    frame::PickColumn v{"Valoare lei ", "VAL+VALREV", "999999999.99", "{|v, f| Z_FNUM(v, f)}"};
    v.filter = amount;
    p.columns.push_back(v);
  } else {
    frame::PickColumn mon{"Mon", "MONEDA", "", kBegins};
    mon.filter = currency;
    p.columns.push_back(mon);
    frame::PickColumn v{"Valoare lei ", "VALDOL", "999999999.99", "{|v, f| Z_FNUM(v, f)}"};
    v.filter = amount;
    p.columns.push_back(v);
  }
  if (date) {
    // With a date given, only receipts with an empty ID_INC are kept. The block ignores its filter
    // argument, so the blank set below is not compared with anything.
    frame::PickColumn id{"Id Incarc.", "ID_INC", "", "{|v, f| EMPTY(v)}"};
    id.kind = "N";
    id.filter = " ";
    p.columns.push_back(id);
  } else {
    // Without a date nothing is excluded by ID_INC. The column just marks the receipts that have
    // one with 'E', and the user can filter on that.
    frame::PickColumn linked{"e-F", "IF(EMPTY(ID_INC), ' ', 'E')", "", kBegins};
    linked.f1 = [](Runtime& rt) { valueList(rt, {"E - receptionat pe baza e-Factura", "  - altfel"}, 1); };
    p.columns.push_back(linked);
  }
  p.columns.push_back(stateColumn(""));
  p.startColumn = 5;
  return frame::pickFrom(rt, p);
}

// Opens around the current date in date order, with no preset column filters.
bool hlpTranEt(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  frame::PickList p = base(rt, top, left, bottom, enterMode);
  const int64_t at = shell::dataCurenta(rt);
  p.position = [at](dbf::Table& t) {
    if (t.indexCount() >= 2) {
      t.setOrder(2);
      t.seek(dateKey(at), true);
    }
  };
  p.order = 2;
  // The Faza and EtSt columns call TRAN_F5 with document type plus receipt number as key. Their
  // values come from the f5 table through f5Field(), which gives two blanks where no record
  // exists.
  p.columns = {{" Tip ", "TIPDCM", "", kBegins},
               {"Nr.rec", "NRTRAN", "", kBegins, num(1)},
               {"   Data   ", "DTOC(DATAINT)", "", kBegins},
               {"Furnizor ", "TIPFURN+'-'+FURNIZOR", "!-!!!!!!!", kBegins},
               {"MasaB BRF", "ETMASA", "999999.99", "{|v, f| Z_FNUM(v, f)}"},
               {"Valoare BRFR", "ETVLIV", "999999999.99", "{|v, f| Z_FNUM(v, f)}"},
               {"Tip", "ET_TIP", "", kBegins},
               {"Faza", "TRAN_F5(TIPDCM+NRTRAN, 'SF5B22')", "", kBegins},
               {"EtSt", "TRAN_F5(TIPDCM+NRTRAN, 'SF5B23')", "", kBegins},
               {"RecSt", "STARE", "", kBegins}};
  p.startColumn = 3;
  return frame::pickFrom(rt, p);
}

bool hlpTranTvap(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  frame::PickList p = base(rt, top, left, bottom, enterMode);
  // With false the list does not jump to the newest receipt when the calling field is empty or
  // unknown.
  const bool found = positionFrom(rt, p, false);
  frame::PickColumn op{"OpTva", "OPTVA", "", kContains};
  // kContains uppercases the field first, so both "IZ" and "Iz" pass this filter. The next column
  // tests for a lowercase 'z' in the raw field.
  op.filter = "IZ";
  // What is left of the VAT after TVANED and TVAP: 190 - 40 - 100 shows 50.00. Without a lowercase
  // 'z' in OPTVA the value is 0, which the '#0' filter hides.
  frame::PickColumn due{" TVA neexig.", "IF('z' $ OPTVA, ROUND(TVA-TVANED-TVAP,2), 0)", "99999999.99", kNonZero};
  due.filter = "#0";
  p.columns = {{"Nr.rec", "NRTRAN", "", kBegins, num(1)},
               {" Data rec ", kDateKey, "", kBegins, num(2)},
               {"Furnizor ", "TIPFURN+'-'+FURNIZOR", "!-!!!!!!!", kBegins},
               {"Document furnizor", "SUBSTR(NRDOC,2)", "", kContains},
               {"Data fur", "DTOC(DATADOC)", "", kBegins},
               op,
               due,
               stateColumn(found ? "" : "V")};
  return frame::pickFrom(rt, p);
}

void stateValueList(Runtime& rt) { valueList(rt, {"V - validat", "  - anulat", "X - incomplet"}, 1); }

// Looks up a key in f5, opening the table if needed, and leaves the current work area, the table's
// order and its record as they were. An empty field name only tests that the key exists. False
// covers a table that can't be opened, an unknown field, and an absent or deleted record.
bool f5Record(Runtime& rt, const std::string& key, const std::string& field, std::string* value) {
  frame::OpenTables tables(rt);
  const int caller = xdb::workAreas(rt).currentArea();
  xdb::Area* a = frame::areaOf(rt, "f5");
  if (!a && frame::slotOf(rt, "f5") > 0 && tables.tryUse("f5", "S")) a = frame::areaOf(rt, "f5");
  // Opening a table can change the selected work area, so the caller's is selected again before
  // any return.
  xdb::workAreas(rt).selectArea(caller);
  if (!a) return false;
  dbf::Table& t = *a->table;
  const int f = field.empty() ? -1 : t.fieldIndex(field);
  if (!field.empty() && f < 0) return false;
  // Position and order are saved because f5 may already be in use by other code. All returns after
  // this point must come after the restore below.
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  if (t.indexCount() >= 1) t.setOrder(1);
  const bool found = t.seek(key, false) && !t.deleted();
  // The value has to be copied before the table goes back to its earlier record.
  if (found && value && f >= 0) *value = t.getString(size_t(f));
  t.setOrder(order);
  t.goTo(rec);
  return found;
}

// The fallback is used only when the lookup fails; a record found with a blank field gives that
// blank value.
std::string f5Field(Runtime& rt, const std::string& key, const std::string& field, const std::string& absent) {
  std::string v;
  return f5Record(rt, key, field, &v) ? v : absent;
}

// The partner whose unpaid documents F2 shows: the view's part.
void hlpTranNein(Runtime& rt) {
  xdb::Area* a = frame::areaOf(rt, "tran");
  if (!a || a->table->eof()) return frame::beepKey(rt);
  dbf::Table& t = *a->table;
  auto text = [&t](const char* f) {
    const int i = t.fieldIndex(f);
    return i >= 0 ? xb::trimmed(t.getString(size_t(i))) : std::string();
  };
  const int view = frame::documentBrowseState(rt).view;
  std::string type = text("TIPFURN"), code = text("FURNIZOR");
  // The customs firm in the customs view, the expenses firm in the expenses view.
  if (view == 9) type = "F", code = text("FURVAMA");
  if (view == 10) type = "F", code = text("FURCHEL");
  // A receipt without a partner for this view has nothing to list, so the key just beeps.
  if (code.empty()) return frame::beepKey(rt);
  const std::vector<UnpaidPart> parts = unpaidParts(rt, t, type, code, unpaidLimit(rt));
  const int64_t today = shell::dataCurenta(rt);
  Value lines = Value::newArray();
  double total = 0;
  for (const UnpaidPart& p : parts) total += p.amount;
  // The total is the first row, so the list is never empty. The 46 characters match the text
  // before the amount in the rows below: 40 for the fixed columns and separators, plus a
  // six-character receipt number.
  lines.arrayPtr()->items.push_back(
      str(frame::padded("TOTAL NEPLATIT:", 46) + services::commaTransform(rt, Value::number(total, 12, 2), "9.999.999.999,99")));
  for (const UnpaidPart& p : parts) {
    // A missing date is replaced by ten blanks, the width of "2024.03.15", so that the amounts
    // stay in line.
    std::string l = " " + frame::padded(p.docType, 5) + " " + p.number + " " + frame::padded(p.document, 20) + " " +
                    (p.date ? dateKey(p.date) : std::string(10, ' ')) + " " +
                    services::commaTransform(rt, Value::number(p.amount, 12, 2), "9.999.999.999,99");
    // Days late are shown only from the day after the due date: due today adds nothing, due five
    // days ago adds 5.
    if (p.due && today > p.due) l += " " + services::commaTransform(rt, num(double(today - p.due)), "@Z 9999999999");
    lines.arrayPtr()->items.push_back(str(l));
  }
  Runtime::PrivateFrame privates(rt);
  // The column block reads the rows by the name TRAN_NEIN, so the private must exist before the
  // window opens and last until it closes. The frame declared above keeps it within this function.
  rt.declarePrivate("TRAN_NEIN", lines);
  Value cols = Value::newArray();
  cols.arrayPtr()->items.push_back(frame::newLColumn(
      rt, str("  Tip  Nr.rec       Nr.fac.           Data        De platit    Zi intirz. "),
      frame::block(rt, "{|n| TRAN_NEIN[n]}"), Value()));
  const int n = int(frame::itemsOf(lines).size());
  std::string title = "Fact. neplatite: " + type + "-" + code;
  if (type == "F") {
    partners::PartnerData firm;
    // The kind is "F" followed by the firm's own type.
    if (partners::vfPart(rt, "F-" + code, &firm, 11) && firm.kind.size() > 1 && !xb::alltrim(firm.kind.substr(1)).empty())
      title += "/ Tip: " + xb::trimmed(firm.kind.substr(1));
  }
  con::Console& c = frame::console(rt);
  // Frame, title, heading and their lines around the rows.
  const int bottom = std::min(c.maxrow() - 2, 5 + n + 5);
  frame::Window w = frame::newListWindow(rt, str(""), num(5), num(2), num(bottom),
                                         str(title), str("MENU"), cols,
                                         frame::arrayOf({num(1), num(1), num(n)}));
  frame::setKey(w.exitKeys(), frame::newKey(con::key::Enter, "Enter      - Revenire", frame::block(rt, "{|| .F.}")));
  frame::setKey(w.exitKeys(), frame::newKey(con::key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  frame::popupWindow(rt, w);
}

// Makes the lists and lookups callable by name from xBase code. The column expressions above rely
// on it too, as TRAN_F5 is registered here.
void registerTranPicks(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("HLP_TRAN", [](Runtime& rt, xb::Args& a) {
    return Value::logical(
        hlpTran(rt, a[0], a[1], a[2], a[3], a.str(4), a.str(5), a.str(6), a[7].isLogical() && a[7].asBool()));
  });
  // Arguments count from zero and number 6 is not read: the date is 7 and the supplier 8. An
  // amount or date of the wrong type becomes 0, which hlpTranEf() takes as not given.
  reg("HLP_TRANEF", [](Runtime& rt, xb::Args& a) {
    return Value::logical(hlpTranEf(rt, a[0], a[1], a[2], a[3], a.str(4), a[5].isNumber() ? a[5].asNumber() : 0,
                                    a[7].isDate() ? a[7].asDate() : 0, a.str(8)));
  });
  reg("HLP_TRANET", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpTranEt(rt, a[0], a[1], a[2], a[3])); });
  reg("HLP_TRANTVAP",
      [](Runtime& rt, xb::Args& a) { return Value::logical(hlpTranTvap(rt, a[0], a[1], a[2], a[3])); });
  reg("HLP_TRANNEIN", [](Runtime& rt, xb::Args&) {
    hlpTranNein(rt);
    return Value::logical(true);
  });
  reg("TRAN_F5", [](Runtime& rt, xb::Args& a) { return str(f5Field(rt, a.str(0), a.str(1), "  ")); });
  // Sums what is unpaid to a partner, named by the first argument or else taken from the current
  // receipt. Arguments 1 and 2, when passed by reference, receive the overdue amount and the days.
  reg("XR_SUMNEPLA", [](Runtime& rt, xb::Args& a) {
    xdb::Area* ar = frame::areaOf(rt, "tran");
    if (!ar) return Value::number(0, 12, 2);
    dbf::Table& t = *ar->table;
    std::string type, code;
    int64_t reference = shell::dataCurenta(rt);
    uint32_t from = 0;
    if (a[0].isString() && !xb::alltrim(a.str(0)).empty()) {
      std::string ref(xb::alltrim(a.str(0)));
      type = ref.substr(0, 1);
      // The dash is optional: "F-123" and "F123" both give type "F" and code "123". A lone "F"
      // gives an empty code.
      code = ref.substr(ref.size() > 1 && ref[1] == '-' ? 2 : 1);
    } else if (!t.eof()) {
      type = xb::alltrim(t.getString(size_t(t.fieldIndex("TIPFURN"))));
      code = xb::alltrim(t.getString(size_t(t.fieldIndex("FURNIZOR"))));
      // Without a partner argument the sum is taken as of the current receipt's date instead of
      // the current date.
      reference = xb::dateFromDtos(t.getDate(size_t(t.fieldIndex("DATAINT"))));
      // The last receipt dated on or before it.
      const uint32_t rec = t.recno();
      const size_t order = t.order();
      if (t.indexCount() >= 2) {
        t.setOrder(2);
        // The added character sorts after ordinary key text, so the seek lands beyond all receipts
        // of that day. For 2024.03.15 that is the first one of a later date, and one step back
        // gives the last on or before the 15th.
        t.seek(dateKey(reference) + "\x7f", true);
        t.skip(-1);
        from = t.bof() ? 0 : t.recno();
      }
      // Order and record are restored before the early return below, so the caller's table does
      // not move even when the answer is zero.
      t.setOrder(order);
      t.goTo(rec);
      // Still zero when no receipt was found on or before the date, or when the table has no
      // second index. Zero is also what the partner argument route passes on, so it must not reach
      // the sum from here.
      if (!from) return Value::number(0, 12, 2);
    }
    const UnpaidSum s = sumUnpaid(unpaidParts(rt, t, type, code, unpaidLimit(rt), from), shell::dataCurenta(rt),
                                  reference);
    if (a.isRef(1)) a.set(1, Value::number(s.overdue, 12, 2));
    if (a.isRef(2)) a.set(2, num(s.days));
    return Value::number(s.total, 12, 2);
  });
  reg("X_POPUPWINDOW", [](Runtime& rt, xb::Args& a) {
    frame::Window w(a[0]);
    // Back from the current record to the last one the column filters keep.
    if (a[1].isLogical() && a[1].asBool() && !frame::fwFilter(rt, w, false)) frame::fwSkip(rt, w, -1, false);
    return frame::popupWindow(rt, w);
  });
}

}  // namespace receipts
