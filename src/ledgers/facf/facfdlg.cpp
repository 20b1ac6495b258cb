// The criteria form of a sheet extraction ("EXTRAGERE"): the selection,
// the grouping levels with their list, and the checks that send the user
// back before anything is emptied.
#include "accounting/contrec.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "ledgers/facf/facf.h"
#include "ledgers/lotf/lotfparts.h"
#include "partners/dict.h"
#include "partners/firm.h"
#include "partners/persons.h"
#include "partners/stockplaces.h"
#include "frame/fields.h"
#include "shell/formkit.h"
#include "shell/period.h"
#include "typescreens/screens.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

namespace key = con::key;
using frame::num;
using frame::str;
using shell::sayItem;

// Entry 0 is the blank choice and entries 1 to 6 follow the letters A to F, so a letter finds its
// name at letter - 'A' + 1: 'C' gives 3. peHlp types the first character of an entry into the
// field, so the order and the first characters must stay in step with the letters accepted there.
const char* const kLetters[] = {"               ", "A-pe conturi     ", "B-pe moneda      ", "C-pe comenzi     ",
                                "D-pe cod partener", "E-pe denumire    ", "F-pe facturi     "};

// A variable that is missing or holds another type reads as an empty string, so callers need no
// check of their own.
std::string text(Runtime& rt, const char* var) {
  const Value v = rt.getVarOr(var);
  return v.isString() ? v.asString() : std::string();
}
// Empty text reads as a space, the same value as a blank field, so comparisons with ' ' cover
// both.
char letter(Runtime& rt, const char* var) {
  const std::string t = text(rt, var);
  return t.empty() ? ' ' : t[0];
}
// Anything but a date gives 0, which the criteria treat as no date.
int64_t dateOf(Runtime& rt, const char* var) {
  const Value v = rt.getVarOr(var);
  return v.isDate() ? v.asDate() : 0;
}

con::GetPtr field(Runtime& rt, int row, int col, const char* var, const std::string& picture,
                  std::function<bool(Runtime&, const Value&)> valid = {}, std::function<void(Runtime&)> f1 = {}) {
  return criteriaField(rt, row, col, var, picture, std::move(valid), std::move(f1));
}

// Just the first character is tested, and an empty value counts as a space. The allowed set must
// therefore contain a space wherever the field may stay blank: "FVC " accepts an empty answer,
// "FVC" would refuse it.
bool oneOf(Runtime& rt, const Value& v, const std::string& allowed, const std::string& refusal) {
  const std::string t = v.isString() && !v.asString().empty() ? v.asString().substr(0, 1) : " ";
  return allowed.find(t) != std::string::npos || frame::refuseField(rt, refusal);
}

// The list offered depends on the partner type already typed in FE_TIPP; with a blank type there
// is no list to choose from and the user is told so.
void partnerList(Runtime& rt) {
  const Value none;
  const Value enter = Value::logical(true);
  switch (letter(rt, "FE_TIPP")) {
    case 'F': partners::hlpFirm(rt, none, none, none, enter, false, none); break;
    case 'P': partners::hlpPer(rt, none, none, none, enter, false); break;
    case 'G': partners::hlpGest(rt, none, none, none, enter, false); break;
    case 'S': partners::hlpSect(rt, none, none, none, enter, false); break;
    default: frame::showWarning(rt, "Lista de valori numai pentru F,P,G,S in cimpul precedent !", 2);
  }
}

}  // namespace

// The choice is not stored directly: its letter and an Enter are queued as keystrokes, so the
// field takes it as typed text and its own validation runs. Leaving the menu without a choice also
// returns true and queues nothing.
bool peHlp(Runtime& rt) {
  Value cmds = Value::newArray();
  const char hot[] = " abcdef";
  for (int i = 0; i < 7; ++i)
    cmds.arrayPtr()->items.push_back(
        frame::newPullCommand(str(kLetters[i]), Value(), Value(), i ? num(hot[i]) : Value()));
  frame::Window w = frame::newPulldownMenu(rt, str(""), num(8), num(40), Value(), Value(), str("CRITERII DE GRUPARE"),
                                           str("MENU"), cmds, frame::arrayOf({num(1)}));
  // The two blocks give the menu its result: .T. after Enter, .F. after Esc, which is what the
  // test on r below tells apart.
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Selectare optiune", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  const Value r = frame::pulldownWindow(rt, w);
  if (!(r.isLogical() && r.asBool())) return true;
  const int i = w.current();
  // The current option counts from 1 while kLetters counts from 0, so the range is checked before
  // indexing. Option 3 reads kLetters[2] and types 'B'.
  if (i < 1 || i > 7) return true;
  frame::typeAhead(rt, std::string(1, kLetters[i - 1][0]), {key::Enter});
  return true;
}

// Mode 'N' starts from fresh criteria; the other modes reopen those stored in the current sheet
// row, and 'V' merely shows them. The result is false when the table is not open, when there is no
// current row or when the form is given up; otherwise it is true for 'V' and the outcome of
// sheetExtract for the rest.
bool sheetExtrage(Runtime& rt, Side side, char mode, char currencyKind, char typical) {
  const bool clients = side == Side::Clients;
  xdb::Area* a = frame::areaOf(rt, sheetAlias(side));
  if (!a) return false;
  dbf::Table& t = *a->table;
  SheetCriteria c;
  if (mode == 'N') {
    int y, m, d;
    // A new extraction proposes the whole month of the current date: 15 February 2024 gives 1 to
    // 29 February.
    xb::ymdFromJulian(shell::dataCurenta(rt), y, m, d);
    c.from = xb::julianFromYmd(y, m, 1);
    c.to = xb::julianFromYmd(y, m, xb::daysInMonth(y, m));
    c.currencyKind = currencyKind;
    typicalGrouping(typical, currencyKind, &c.grouping, &c.mode);
    // The mode is read by the extraction for clients alone, so suppliers start with it blank.
    if (!clients) c.mode = ' ';
  } else {
    if (t.eof()) {
      frame::beepKey(rt);
      return false;
    }
    frame::Fields r{t};
    // SheetRun::write puts the filter and the grouping on every row, so whichever row is current
    // is enough to rebuild the criteria.
    c = SheetCriteria::of(r.str("FILTRU"), r.str("GRUPARE"));
  }
  Runtime::PrivateFrame privates(rt);
  frame::NativeScope natives(rt);
  rt.declarePrivate("FE_D1", Value::date(c.from));
  rt.declarePrivate("FE_D2", Value::date(c.to));
  rt.declarePrivate("FE_PARTE", str(std::string(1, c.part)));
  rt.declarePrivate("FE_TIPP", str(std::string(1, c.partnerType)));
  // Codes are padded to the full width of their fields. The validator of the partner type blanks
  // FE_PART and FE_TIPF with the same 7 and 10 spaces, so these widths change together.
  rt.declarePrivate("FE_PART", str(frame::padded(c.partnerCode, 7)));
  rt.declarePrivate("FE_TIPF", str(frame::padded(c.firmType, 10)));
  rt.declarePrivate("FE_CONT", str(frame::padded(c.account, 11)));
  rt.declarePrivate("FE_MON", str(std::string(1, c.currencyKind)));
  rt.declarePrivate("FE_JUR", str(frame::padded(c.journal, 5)));
  rt.declarePrivate("FE_TDOC", str(frame::padded(c.docType, 5)));
  const char* levels[] = {"FE_N1", "FE_N2", "FE_N3", "FE_N4"};
  // The four levels are read by position, so the grouping must have at least four characters here,
  // blanks included.
  for (int i = 0; i < 4; ++i) rt.declarePrivate(levels[i], str(std::string(1, c.grouping[size_t(i)])));

  // An empty date counts as 0 and is refused too, so both ends of the period must be filled in.
  auto validDate = [](Runtime& rt, const Value& v) {
    return (v.isDate() && v.asDate() > 0) || frame::refuseField(rt, "Data incorecta !");
  };
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  // The row advances as items are added, and the extra supplier line moves everything below it
  // down by one: the levels stand on rows 8 to 11 for clients and 9 to 12 for suppliers.
  int row = 1;
  it.push_back(sayItem(row, 2, str("CRITERII DE SELECTARE:")));
  ++row;
  it.push_back(sayItem(row, 2, str("Perioada       :")));
  it.push_back(field(rt, row, 19, "FE_D1", "@D", validDate)->self());
  it.push_back(sayItem(row, 30, str("-")));
  it.push_back(field(rt, row, 32, "FE_D2", "@D", validDate)->self());
  ++row;
  if (!clients) {
    it.push_back(sayItem(row, 2, str("Tip furnizor   :")));
    con::GetPtr p = field(rt, row, 19, "FE_PARTE", "!", [](Runtime& rt, const Value& v) {
      return oneOf(rt, v, "FVC ", "Tastati: F,V,C sau spatiu !");
    });
    p->setCargoAt(con::cargoItem::Info, str("F-furnizor, V-vama, C-cheltuieli, ' '-toate"));
    it.push_back(p->self());
    ++row;
  }
  it.push_back(sayItem(row, 2, str(clients ? "Client         :" : "Furnizor       :")));
  // FE_TIPP_OLD remembers the type last accepted, so confirming the same type keeps the code.
  // Going from F to P blanks both the code and the firm type.
  con::GetPtr type = field(rt, row, 19, "FE_TIPP", "!", [](Runtime& rt, const Value& v) {
    if (!oneOf(rt, v, " FPGS", "Tastati: F,P,G,S sau spatiu !")) return false;
    // Another type blanks the code; only firms have a firm type.
    if (letter(rt, "FE_TIPP") != letter(rt, "FE_TIPP_OLD")) rt.setVar("FE_PART", str(std::string(7, ' ')));
    if (letter(rt, "FE_TIPP") != 'F') rt.setVar("FE_TIPF", str(std::string(10, ' ')));
    rt.setVar("FE_TIPP_OLD", rt.getVarOr("FE_TIPP"));
    return true;
  });
  // It starts equal to the current type, so that simply passing through the field does not wipe a
  // code restored from a stored filter. It must exist before the form runs, since the validator
  // above reads it.
  rt.declarePrivate("FE_TIPP_OLD", rt.getVarOr("FE_TIPP"));
  type->setCargoAt(con::cargoItem::Info, str("F-firme, P-Persoane, G-gestiuni, S-sectii"));
  it.push_back(type->self());
  it.push_back(sayItem(row, 20, str("-")));
  con::GetPtr code = field(rt, row, 21, "FE_PART", "@!", {}, partnerList);
  it.push_back(code->self());
  it.push_back(sayItem(row, 30, str("Tip firma :")));
  con::GetPtr firm = field(rt, row, 42, "FE_TIPF", "@!", {}, [](Runtime& rt) {
    // Cleared first: a shorter kind must not keep the tail of the one it replaces.
    partners::helpDict(rt, frame::arrayOf({num(6), Value(), num(frame::console(rt).maxrow() - 4), Value::logical(true),
                                           str("Tip firma   "), str(""), Value::logical(true)}));
  });
  // The firm type can be entered while the partner type is 'F'; the validator blanks it for the
  // other types, so no hidden value filters the documents.
  firm->preBlock = frame::nativeBlock(rt, [](Runtime& rt) { return Value::logical(letter(rt, "FE_TIPP") == 'F'); });
  it.push_back(firm->self());
  const Value dependents = frame::arrayOf({code->self(), firm->self()});
  // The validator of the type may rewrite the variables behind these two fields, so both are named
  // as its dependents.
  type->setCargoAt(con::cargoItem::Dependents, frame::nativeBlock(rt, [dependents](Runtime&) { return dependents; }));
  ++row;
  it.push_back(sayItem(row, 2, str(clients ? "Cont client    :" : "Cont furnizor  :")));
  it.push_back(field(rt, row, 19, "FE_CONT", "@!", {}, [](Runtime& rt) {
                 accounting::hlpCont(rt, Value(), Value(), Value(), Value());
               })->self());
  it.push_back(sayItem(row, 30, str("Tip moneda:")));
  con::GetPtr kind = field(rt, row, 42, "FE_MON", "!", [](Runtime& rt, const Value& v) {
    return oneOf(rt, v, "VL ", "Tastati: L, V sau spatiu !");
  });
  kind->setCargoAt(con::cargoItem::Info, str("L-lei, V-valuta, ' '-toate"));
  it.push_back(kind->self());
  ++row;
  it.push_back(sayItem(row, 2, str(clients ? "Jurnal facturi :" : "Jurnal receptie:")));
  // The list offers the side's own journals: the outputs' or the receipts'.
  it.push_back(field(rt, row, 19, "FE_JUR", "@!", {}, [clients](Runtime& rt) {
                 typescreens::hlpTjur(rt, Value(), Value(), Value(), Value::logical(true),
                                      frame::block(rt, clients ? "{|| IIF(LEFT(NRJUR,3)=='MVF','D','N')}"
                                                               : "{|| IIF(LEFT(NRJUR,2)=='MR','D','N')}"));
               })->self());
  it.push_back(sayItem(row, 30, str("Tip docum.:")));
  it.push_back(field(rt, row, 42, "FE_TDOC", "@!", {}, [clients](Runtime& rt) {
                 typescreens::hlpTdoc(rt, Value(), Value(), Value(), Value(), clients ? "MVF" : "MR", "", false, false);
               })->self());
  row += 2;
  it.push_back(sayItem(row, 2, str("CRITERII DE GRUPARE:")));
  for (int i = 0; i < 4; ++i) {
    ++row;
    it.push_back(sayItem(row, 2, str("Nivelul " + std::to_string(i + 1) + ".:")));
    con::GetPtr g = field(
        rt, row, 14, levels[i], "!",
        [](Runtime& rt, const Value& v) { return oneOf(rt, v, " ABCDEF", "Valoare incorecta !"); },
        [](Runtime& rt) { peHlp(rt); });
    it.push_back(g->self());
    // The block works out the name from the letter each time it is evaluated: 'F' gives place 6. A
    // blank or a character outside A to F falls back to the blank entry, which keeps the index
    // within the list.
    const Value name = frame::arrayOf({num(row), num(17), frame::nativeBlock(rt, [var = std::string(levels[i])](Runtime& rt) {
                                         const char l = letter(rt, var.c_str());
                                         const int n = l == ' ' ? 0 : l - 'A' + 1;
                                         return str(n >= 0 && n <= 6 ? kLetters[n] : kLetters[0]);
                                       }),
                                       Value()});
    it.push_back(name);
    // The criterion's name follows the letter typed.
    g->setCargoAt(con::cargoItem::Dependents,
                  frame::arrayOf({frame::nativeBlock(rt, [name](Runtime&) { return name; })}));
  }
  const int top = 2, left = 12, bottom = 21, right = 67;
  // Viewing returns before the checks and the extraction, so the stored sheets stay as they are.
  if (mode == 'V') {
    frame::Window w = frame::newGetWindow(rt, str(""), num(top), num(left), num(bottom), num(right), str("EXTRAGERE"),
                                          str("*"), items, Value::newArray());
    frame::begWindow(rt, w);
    frame::bottomMessage(rt, frame::kInfo, "Tastati orice pentru continuare", 0.0);
    frame::endWindow(rt, w);
    return true;
  }
  // The checks of the accepted form; a refusal goes back to the field concerned.
  std::string grouping;
  // The result pairs the message with the name of the variable at fault, and an empty message
  // means accepted. The first failing test wins. Since c and grouping are captured by reference,
  // the closure must not outlive this function.
  auto check = [&c, &grouping, levels](Runtime& rt) -> std::pair<std::string, std::string> {
    grouping.clear();
    for (const char* l : levels) grouping += letter(rt, l);
    // The fifth character has no field on the form; it is carried over from the starting criteria,
    // or blank, and counts in the tests below like the other levels.
    grouping += c.grouping.size() > 4 ? c.grouping[4] : ' ';
    // Equal dates pass, so a period of one day is allowed.
    if (dateOf(rt, "FE_D1") > dateOf(rt, "FE_D2")) return {"Data inceput perioada > data sfirsit perioada !", "FE_D1"};
    if (xb::alltrim(grouping).empty()) return {"Nici un criteriu de grupare !", "FE_N1"};
    // The level that repeats an earlier criterion.
    for (size_t i = 0; i < 4; ++i)
      if (!peMultiplu(grouping.substr(0, i + 1))) return {"Criteriu de grupare multiplu !", levels[i]};
    if (letter(rt, "FE_MON") == 'V' && grouping.find_first_of("FB") == std::string::npos)
      return {"Extragere in valuta numai pe facturi sau pe moneda !", "FE_MON"};
    return {};
  };
  frame::Window w = frame::newGetWindow(rt, str(""), num(top), num(left), num(bottom), num(right), str("EXTRAGERE"),
                                        str("*"), items, Value::newArray());
  w.set(frame::winItem::KindExtra, frame::nativeBlock(rt, [check](Runtime& rt, xb::Args& a) {
          const auto [refusal, at] = check(rt);
          if (refusal.empty()) return Value::logical(true);
          frame::showError(rt, refusal);
          frame::Window form(a[0]);
          // The position counts the fields alone, not the texts between them, so n goes up just
          // for items that are fields. On the client form FE_N1 is field 10, on the supplier form
          // 11.
          int n = 0;
          for (const Value& item : frame::itemsOf(form.items()))
            if (con::GetPtr g = con::getOf(item)) {
              ++n;
              if (xb::upperEquals(g->name, at)) form.set(frame::winItem::KindState, frame::arrayOf({num(n)}));
            }
          return Value::logical(false);
        }));
  const Value r = frame::popupWindow(rt, w);
  if (!(r.isLogical() && r.asBool())) return false;
  // Run again for its side effect: it refills grouping from the level variables as the closed form
  // left them. The verdict was already given by the window.
  check(rt);
  c.from = dateOf(rt, "FE_D1");
  c.to = dateOf(rt, "FE_D2");
  // The supplier part has no field on the client form, so it is forced blank there. The mode has
  // no field on either form and passes on unchanged in c.
  c.part = clients ? ' ' : letter(rt, "FE_PARTE");
  c.partnerType = letter(rt, "FE_TIPP");
  c.partnerCode = text(rt, "FE_PART");
  c.firmType = text(rt, "FE_TIPF");
  c.account = text(rt, "FE_CONT");
  c.currencyKind = letter(rt, "FE_MON");
  c.journal = text(rt, "FE_JUR");
  c.docType = text(rt, "FE_TDOC");
  c.grouping = grouping;
  return sheetExtract(rt, side, c);
}

}  // namespace ledgers
