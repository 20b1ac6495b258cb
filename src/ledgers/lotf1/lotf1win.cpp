// OP_LOTF1: the window of the keyed stock cards, the extraction's form, the
// view of a row and the routines' registration.
#include <cstdlib>
#include <memory>

#include "accounting/contlib.h"
#include "accounting/contrec.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "goods/units/units.h"
#include "ledgers/lotf/lotf.h"
#include "ledgers/lotf/lotfparts.h"
#include "ledgers/lotf1/lotf1.h"
#include "ledgers/lotf1/lotf1parts.h"
#include "output/userlists.h"
#include "partners/stockplaces.h"
#include "frame/fields.h"
#include "shell/access.h"
#include "shell/formkit.h"
#include "shell/operations/operations.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

using frame::EntityCommand;
using frame::Match;
using frame::num;
using frame::str;
using frame::Fields;
using shell::sayItem;

std::string textVar(Runtime& rt, const char* name) { return xb::make::textOf(rt.getVarOr(name)); }
// An unset variable or one of another type counts as 0, so the amounts can be worked out without
// testing each one.
double numVar(Runtime& rt, const char* name) {
  const Value v = rt.getVarOr(name);
  return v.isNumber() ? v.asNumber() : 0;
}

// The lookup key is the journal filled to 5 characters followed by the document code; without the
// filling a shorter journal would shift the code. A type that is not found gives an empty text.
std::string docTypeName(Runtime& rt) {
  const std::string k = frame::padded(textVar(rt, "LOTF_NRJUR"), 5) + textVar(rt, "LOTF_CODDOC");
  Lookup t(rt, "tdoc", k);
  return t.found() ? t.trimmed("DENUM") : std::string();
}

// The three lines under "Cantitate", "Pret contabil", "Valoare", by the row's kind.
std::string amountsLine(Runtime& rt, int n) {
  const std::string kind = textVar(rt, "LOTF_TIP");
  const double qi = numVar(rt, "LOTF_CANTI"), qe = numVar(rt, "LOTF_CANTE"), vi = numVar(rt, "LOTF_VALI"),
               ve = numVar(rt, "LOTF_VALE"), pu = numVar(rt, "LOTF_PUSTOC");
  // The label takes 8 columns, then come figures of 13, 13 and 15 with a blank between them. The
  // headings are said at column 10 and these lines at column 2, so the 8 of the label bring both
  // to the same edge.
  auto row = [](const std::string& label, const std::string& q, const std::string& p, const std::string& v) {
    return frame::padded(label, 8) + q + " " + p + " " + v;
  };
  // Widths of the headings' line: each figure ends under its heading.
  const std::string blankP(13, ' ');
  auto q = [](double x) { return xb::formatNumber(x, 13, 3); };
  auto v = [](double x) { return xb::formatNumber(x, 15, 2); };
  auto p = [](double x) { return xb::formatNumber(x, 13, 2); };
  if (kind == kTipOpening) return n == 1 ? row("SOLD:", q(qi), p(pu), v(vi)) : std::string();
  if (kind == kTipEntry) return n == 1 ? row("INTRAT:", q(qi), p(pu), v(vi)) : std::string();
  if (kind == kTipOutput) return n == 1 ? row("IESIT:", q(qe), p(pu), v(ve)) : std::string();
  if (n == 1) return row("INTRAT:", q(qi), blankP, v(vi));
  if (n == 2) return row("IESIT:", q(qe), blankP, v(ve));
  // The differences are rounded again so that no binary remainder shows: 12.500 entered and 4.250
  // issued give 8.250. The price appears on this line only, the two totals above having a blank in
  // its place.
  return row("SOLD:", q(xb::roundHalfAway(qi - qe, 3)), p(pu), v(xb::roundHalfAway(vi - ve, 2)));
}

// Sets the parts of the window that do not depend on the rows: tables, form size and form fields.
// The caption, columns and commands do depend on them and are left to prepare.
void describe(Runtime& rt, frame::Entity& e) {
  describeCardRow(e);
  e.tables = {"nomm", "tran", "lotm", "grm", "gest", "tjur", "tdoc", "cont"};
  // Keeps 7 columns free on a narrow console: with 80 columns the form is 73 wide, and from 94
  // columns on it stays at 87.
  e.formWidth = std::min(87, frame::console(rt).maxcol() + 1 - 7);
  e.formHeight = 21;
  // Makes a display field without a column name, whose text is worked out by a function. The
  // function is captured by copy because it is called long after this local one has gone.
  auto shown = [](int row, int col, std::function<std::string(Runtime&)> f) {
    frame::EntityField x{"", row, col, "", 1, "", frame::kDisplayField};
    x.shown = [f](Runtime& rt) { return str(f(rt)); };
    return x;
  };
  e.fields = {
      shown(1, 2, [](Runtime& rt) {
        // The stamp is cut by position: "20240315" at the front is shown as 2024/03/15, the next
        // eight characters follow as they are, and the last two are the work station on the line
        // below. Padding to 18 keeps the cuts valid for an empty stamp.
        const std::string s = frame::padded(textVar(rt, "LOTF_EXTRASLA"), 18);
        return "Extras la: " + s.substr(0, 4) + "/" + s.substr(4, 2) + "/" + s.substr(6, 2) + " " + s.substr(8, 8);
      }),
      shown(2, 2, [](Runtime& rt) { return "Statia de lucru: " + frame::padded(textVar(rt, "LOTF_EXTRASLA"), 18).substr(16, 2); }),
      {"NRTRAN", 4, 18, "Numar receptie:", 2, "", frame::kDisplayField},
      {"CODMAT", 5, 18, "Cod articol:", 2, "", frame::kDisplayField},
      shown(5, 35, [](Runtime& rt) { return frame::padded("--> " + articleName(rt, textVar(rt, "LOTF_CODMAT")), 40); }),
      {"CONT", 6, 18, "Cont :", 2, "", frame::kDisplayField},
      {"GEST", 7, 18, "Gestiune :", 2, "", frame::kDisplayField},
      {"GRUPA", 8, 18, "Grupa :", 2, "", frame::kDisplayField},
      shown(10, 2, [](Runtime&) { return std::string("DOCUMENT:"); }),
      {"CODDOC", 10, 18, "Tip:", 12, "", frame::kDisplayField},
      shown(10, 25, [](Runtime& rt) {
        // The arrow is shown only when a name was found; otherwise the place is filled with
        // blanks.
        const std::string n = docTypeName(rt);
        return frame::padded(n.empty() ? "" : "--> " + n, 40);
      }),
      {"NRDOC", 11, 18, "Numar:", 12, "", frame::kDisplayField},
      {"DATADOC", 11, 40, "Data:", 34, "", frame::kDisplayField},
      shown(13, 10, [](Runtime&) { return std::string("    Cantitate Pret contabil         Valoare"); }),
      shown(14, 2, [](Runtime& rt) { return frame::padded(amountsLine(rt, 1), 60); }),
      shown(15, 2, [](Runtime& rt) { return frame::padded(amountsLine(rt, 2), 60); }),
      shown(16, 2, [](Runtime& rt) { return frame::padded(amountsLine(rt, 3), 60); }),
  };
  // The functions above read these as variables, but none of them has a named field in the form.
  e.extraVars = {"LOTF_EXTRASLA", "LOTF_TIP", "LOTF_VALI", "LOTF_VALE", "LOTF_NRJUR"};
}

// Declared ahead because cards passes it on, while its body needs commands that lead back to
// cards.
void prepare(Runtime& rt, frame::Entity& e);
// The one way to this window: running it, viewing a row and the LOTF_READ and LOTF_GETS routines
// come through here and so share one description.
CardWindow& cards(Runtime& rt) { return cardWindow(rt, 'K', describe, prepare); }
frame::Entity& keyedEntity(Runtime& rt) { return cards(rt).entity(rt); }

EntityCommand item(const std::string& text, std::function<void(Runtime&)> action) {
  return cardCommand(text, std::move(action));
}

// The command is offered only if the environment variable CMPL holds DA, in either case and with
// blanks around it allowed. Unset means no.
bool averageOffered() {
  const char* v = std::getenv("CMPL");
  return v && xb::upper(xb::trimmed(v)) == "DA";
}

// The choice counts from 1, and 0 means that nothing was picked, in which case nothing is typed.
void transferList(Runtime& rt) {
  const int i = pulldownChoice(rt, 8, 40, "Transfer ?", {"D - Da", "N - Nu"});
  // Typed into the table window's filter: an Enter after it would run the bar.
  if (i) frame::typeAhead(rt, i == 2 ? "N" : "D", {});
}

// Works from the rows now in the table, since an extraction may change both the period and the
// grouping. It assigns the caption, columns and commands anew instead of adding to them, so
// running it again does not double anything.
void prepare(Runtime& rt, frame::Entity& e) {
  const CardsPeriod p = cardsPeriod(rt);
  e.caption = "Fise de magazie: " + (p.empty ? std::string() : lotfPer(p.from, p.to));
  std::vector<frame::EntityColumn> cols;
  bool ordered = false;
  // Gives order 1 to the first grouping column that is present, and to no other. With flags N, D,
  // D that is "Gest"; with all three at N no column gets it.
  auto first = [&](frame::EntityColumn c) {
    if (!ordered) c.order = 1;
    ordered = true;
    cols.push_back(std::move(c));
  };
  // Account, place and group get a column only if the cards are kept apart by them.
  if (p.flags.account == 'D')
    first({"    Cont   ", "CONT", "", "", Match::Begins, -1,
           [](Runtime& rt) { accounting::hlpCont(rt, Value(), Value(), Value(), Value()); }});
  if (p.flags.place == 'D')
    first({"Gest", "GEST", "", "", Match::Begins, -1,
           [](Runtime& rt) { partners::hlpGest(rt, Value(), Value(), Value(), Value::logical(false), false); }});
  if (p.flags.group == 'D')
    first({"Grupa ", "GRUPA", "", "", Match::Begins, -1,
           [](Runtime& rt) { goods::pickGroup(rt, Value(), Value(), Value(), Value::logical(false)); }});
  cols.push_back({"  Cod articol  ", "CODMAT", "", "", Match::Begins});
  cols.push_back({"T.doc", "CODDOC", "", "", Match::Begins});
  // A row without a mark (opening, closing) passes either filter.
  frame::EntityColumn transfer{"Tr"};
  // The value is TRSF and a blank, as wide as the heading. The filter compares as many characters
  // as were typed, so "D" keeps the rows marked D. The list called from the column types its
  // letter into that filter.
  transfer.built = frame::newFColumn(rt, str("Tr"), frame::block(rt, "{|| TRSF+' '}"), str(""), str(""),
                                     frame::block(rt, "{|v, f| EMPTY(v) .OR. LEFT(UPPER(v), LEN(f)) == f}"), str(""),
                                     Value(), frame::nativeBlock(rt, [](Runtime& rt) {
                                       transferList(rt);
                                       return Value();
                                     }),
                                     Value());
  cols.push_back(transfer);
  cols.push_back({"Nr.doc", "NRDOC", "", "", Match::Begins});
  cols.push_back({"Data doc", kCardDate, "", "", Match::Dot});
  // One signed figure for both directions: an entry of 5 shows 5.000 and an output of 3 shows
  // -3.000. On a closing row it is the balance.
  cols.push_back({"Cant.Int/Ies", "ROUND(CANTI-CANTE,3)", "99999999.999", "", Match::Number});
  cols.push_back({"Pret contab.", "PUSTOC", "999999999.99", "", Match::Number});
  int width = 0;
  // Each column costs its heading and one separator. With all three grouping columns the sum is
  // 91, too much for 80 columns, so the price goes and 78 remain; without the account it is 79 and
  // the price stays. The price must therefore remain the last column added.
  for (auto& c : cols) width += int(c.heading.size()) + 1;
  if (width > frame::console(rt).maxcol() + 1) cols.pop_back();
  e.columns = cols;

  EntityCommand view = cardCommand(" Vizualizare ", lotf1View, true);
  EntityCommand extract{" Extragere "};
  // An extraction needs no current row: lotf1Inc falls back to the work month when the table is
  // empty.
  extract.onRecord = false;
  extract.items = {item("Luna curenta", [](Runtime& rt) { lotf1Inc(rt, 1); }),
                   item("Perioada    ", [](Runtime& rt) { lotf1Inc(rt, 2); })};
  EntityCommand lists{" Listare "};
  lists.onRecord = false;
  // The printing entries go through printAllowed, while the user lists and the Excel export are
  // called directly. The two analytic balances are one routine, told apart by its A4 argument.
  lists.items = {item("Balanta sintetica    ", [](Runtime& rt) { printAllowed(rt, lotfPrsBal); }),
                 item("Balanta analitica    ", [](Runtime& rt) { printAllowed(rt, [](Runtime& rt) { lotf1PrBal(rt, false); }); }),
                 item("Balanta analitica/A4 ", [](Runtime& rt) { printAllowed(rt, [](Runtime& rt) { lotf1PrBal(rt, true); }); }),
                 item("Lista de inventariere", [](Runtime& rt) { printAllowed(rt, lotf1PrInv); }),
                 cardSeparator(21),
                 item("Liste utilizator     ", lotfRepo),
                 item("Export in Excel      ", [](Runtime& rt) { shell::ops::xXls(rt); })};
  EntityCommand leave = frame::leaveCommand();
  leave.text = " Esc-revenire ";
  e.commands = {view, extract};
  // Added here so that it stands between the extraction and the lists.
  if (averageOffered()) {
    EntityCommand average{" Calcul iesiri "};
    average.onRecord = false;
    average.items = {item("C.M.P. lunar", [](Runtime& rt) { lotfCmpl(rt); })};
    e.commands.push_back(average);
  }
  e.commands.push_back(lists);
  e.commands.push_back(leave);
  e.startRow = [](Runtime&) { return 1; };
}

// ---- the extraction's form

con::GetPtr field(Runtime& rt, int row, int col, const char* var, const std::string& picture,
                  std::function<bool(Runtime&, const Value&)> valid = {}, std::function<void(Runtime&)> f1 = {}) {
  return criteriaField(rt, row, col, var, picture, std::move(valid), std::move(f1));
}

void articleFlagList(Runtime& rt) {
  // The letters stand in the order of the list, so choice 1 gives P, 2 gives L and 3 a blank; 0
  // types nothing. Here an Enter follows the letter and confirms the field, unlike in
  // transferList.
  const int i = pulldownChoice(rt, 10, 30, "Fise pe articole/Pu/Lot",
                               {" P - Fise pe articole si PU", " L - Fise pe articole si lot", "' '- Fise pe articole"});
  const char* letters[] = {"P", "L", " "};
  if (i) frame::typeAhead(rt, letters[i - 1], {con::key::Enter});
}

bool knownOrEmpty(Runtime& rt, const Value& v, const char* alias, int width, const char* refusal) {
  // An empty field is accepted and means no selection. A width fills the code up before the
  // search, as the accounts need with 11; a width of 0 searches the trimmed code.
  const std::string code = xb::trimmed(v);
  if (code.empty()) return true;
  Lookup l(rt, alias, width ? frame::padded(code, width) : code);
  return l.found() || frame::refuseField(rt, refusal);
}

// The form; false on Esc.
bool criteriaForm(Runtime& rt, int kind, CardCriteria& c) {
  // The form edits private variables, never the criteria themselves. They are copied back only at
  // the end, so a form that is abandoned leaves the caller's criteria as they were.
  Runtime::PrivateFrame privates(rt);
  frame::NativeScope natives(rt);
  rt.declarePrivate("LF_D1", Value::date(c.from));
  rt.declarePrivate("LF_D2", Value::date(c.to));
  rt.declarePrivate("LF_CONT", str(frame::padded(c.account, 11)));
  rt.declarePrivate("LF_GEST", str(frame::padded(c.place, 4)));
  rt.declarePrivate("LF_GRUPA", str(frame::padded(c.group, 6)));
  rt.declarePrivate("LF_F1", str(std::string(1, c.flags.account)));
  rt.declarePrivate("LF_F2", str(std::string(1, c.flags.place)));
  rt.declarePrivate("LF_F3", str(std::string(1, c.flags.group)));
  rt.declarePrivate("LF_F4", str(std::string(1, c.flags.article)));
  // A blank date, which counts as 0, is refused too, so both ends of the period must be filled in
  // wherever they can be edited.
  auto validDate = [](Runtime& rt, const Value& v) {
    return (v.isDate() && v.asDate() > 0) || frame::refuseField(rt, "Data incorecta !");
  };
  // The picture "!" has already raised the letter, so only the capitals are compared.
  auto dn = [](Runtime& rt, const Value& v) {
    const std::string t = xb::make::textOf(v);
    return t == "D" || t == "N" || frame::refuseField(rt, "Tastati D sau N !");
  };
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  it.push_back(sayItem(1, 2, str("CRITERII DE SELECTARE:")));
  it.push_back(sayItem(2, 2, str("    Perioada:")));
  con::GetPtr d1 = field(rt, 2, 16, "LF_D1", "@D", validDate);
  con::GetPtr d2 = field(rt, 2, 29, "LF_D2", "@D", validDate);
  // A pre-block that gives false keeps the cursor out of a field, so with kind 1 the two dates are
  // shown but cannot be changed.
  if (kind == 1) {
    // The work month stands as it is.
    d1->preBlock = frame::block(rt, "{|| .F.}");
    d2->preBlock = frame::block(rt, "{|| .F.}");
  }
  // F1 on either date: the calendar, its choice typed in.
  for (const con::GetPtr& d : {d1, d2}) {
    d->setCargoAt(con::cargoItem::Info, rt.getVarOr("Z_MESCALENDAR"));
    d->setCargoAt(con::cargoItem::F1Action, frame::block(rt, "{|| ZCS_CALENDAR()}"));
  }
  it.push_back(d1->self());
  it.push_back(sayItem(2, 27, str("-")));
  it.push_back(d2->self());
  it.push_back(sayItem(3, 2, str("    Cont                              :")));
  it.push_back(field(rt, 3, 42, "LF_CONT", "@!",
                     [](Runtime& rt, const Value& v) { return knownOrEmpty(rt, v, "cont", 11, "Cont inexistent !"); },
                     [](Runtime& rt) { accounting::hlpCont(rt, Value(), Value(), Value(), Value()); })->self());
  it.push_back(sayItem(4, 2, str("    Gestiune                          :")));
  it.push_back(field(rt, 4, 42, "LF_GEST", "@!",
                     [](Runtime& rt, const Value& v) { return knownOrEmpty(rt, v, "gest", 0, "Gestiune inexistenta !"); },
                     [](Runtime& rt) { partners::hlpGest(rt, Value(), Value(), Value(), Value::logical(true), false); })
                   ->self());
  it.push_back(sayItem(5, 2, str("    Grupa                             :")));
  it.push_back(field(rt, 5, 42, "LF_GRUPA", "@!",
                     [](Runtime& rt, const Value& v) { return knownOrEmpty(rt, v, "grm", 0, "Grupa inexistenta !"); },
                     [](Runtime& rt) { goods::pickGroup(rt, Value(), Value(), Value(), Value::logical(true)); })
                   ->self());
  it.push_back(sayItem(7, 2, str("CRITERII DE GRUPARE:")));
  const char* captions[] = {"    Fise pe conturi [D,N]             :", "    Fise pe gestiuni [D,N]            :",
                            "    Fise pe grupe de articole [D,N]   :", "    Fise pe articole/Pu/Lot [' ',P,L] :"};
  const char* vars[] = {"LF_F1", "LF_F2", "LF_F3", "LF_F4"};
  // The flags take rows 8 to 11. The first three share the D or N test; the fourth has its own
  // test and a list on F1.
  for (int i = 0; i < 4; ++i) {
    it.push_back(sayItem(8 + i, 2, str(captions[i])));
    if (i < 3)
      it.push_back(field(rt, 8 + i, 42, vars[i], "!", dn)->self());
    else
      it.push_back(field(rt, 8 + i, 42, vars[i], "!",
                         [](Runtime& rt, const Value& v) {
                           // Empty and blank are both accepted, because a blank is a real choice
                           // here: cards by article alone.
                           const std::string t = xb::make::textOf(v);
                           return t.empty() || t == " " || t == "P" || t == "L" ||
                                  frame::refuseField(rt, "Tastati ' ', P, sau L !");
                         },
                         articleFlagList)
                       ->self());
  }
  // Centres a box of 17 rows and 55 columns: on 25 by 80 it starts at row 4, column 12. On a
  // smaller console it starts at 0 instead of a negative place.
  const int top = std::max(0, (frame::console(rt).maxrow() + 1 - 17) / 2);
  const int left = std::max(0, (frame::console(rt).maxcol() + 1 - 55) / 2);
  // The question is asked with the form still on the glass, so that what is
  // confirmed can be read; "N" goes back to the form, Esc abandons.
  auto abandoned = std::make_shared<bool>(false);
  frame::Window w = frame::newGetWindow(rt, str(""), num(top), num(left), num(top + 16), num(left + 54),
                                        str("EXTRAGERE"), str("*"), items, Value::newArray());
  // True from this block closes the window and false returns to the fields. Esc at the question
  // must close it as well, so it also answers true and sets the shared mark, which tells it apart
  // from a confirmed form. The mark is a shared pointer because the block holds its own copy of
  // the capture.
  w.set(frame::winItem::KindExtra, frame::nativeBlock(rt, [abandoned](Runtime& rt, xb::Args&) {
          std::string answer = "D";
          if (!frame::askQuestion(rt, "Corect ? [D/N] : ", "DN", answer)) {
            *abandoned = true;
            return Value::logical(true);
          }
          if (xb::upper(answer) != "D") return Value::logical(false);
          const Value a = rt.getVarOr("LF_D1"), b = rt.getVarOr("LF_D2");
          // Equal dates pass, which makes a period of a single day. The test waits until here
          // because either date may still change while the form is being filled in.
          if (a.isDate() && b.isDate() && a.asDate() > b.asDate()) {
            frame::showError(rt, "Data inceput perioada > data sfirsit perioada !");
            return Value::logical(false);
          }
          return Value::logical(true);
        }));
  const Value r = frame::popupWindow(rt, w);
  // Esc in the fields and Esc at the question arrive by different ways, so both are tested.
  if (!(r.isLogical() && r.asBool()) || *abandoned) return false;
  const Value a = rt.getVarOr("LF_D1"), b = rt.getVarOr("LF_D2");
  c.from = a.isDate() ? a.asDate() : 0;
  c.to = b.isDate() ? b.asDate() : 0;
  c.account = textVar(rt, "LF_CONT");
  c.place = textVar(rt, "LF_GEST");
  c.group = textVar(rt, "LF_GRUPA");
  // CardFlags::of goes by position, so the letters are joined in its order: D, N, D and P become
  // "DNDP". An emptied fourth field is filled to one blank.
  c.flags = CardFlags::of(textVar(rt, "LF_F1") + textVar(rt, "LF_F2") + textVar(rt, "LF_F3") +
                          frame::padded(textVar(rt, "LF_F4"), 1));
  return true;
}

}  // namespace

// Prepares the criteria, lets the form change them and starts the extraction. The grouping flags
// are preset from the cards already in the table, so a repeated extraction keeps its grouping
// unless the user alters it.
void lotf1Inc(Runtime& rt, int kind) {
  CardCriteria c;
  const CardsPeriod p = cardsPeriod(rt);
  if (!p.empty) c.flags = p.flags;
  const Value month = rt.getVarOr("DATADOLMA");
  // Any day of the work month will do: 15.02.2024 gives 01.02.2024 to 29.02.2024. If the work
  // month is not set, the current date's month is taken.
  const int64_t first = month.isDate() && month.asDate() ? month.asDate() : shell::dataCurenta(rt);
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(first, y, m, d);
  c.from = xb::julianFromYmd(y, m, 1);
  c.to = xb::julianFromYmd(y, m, xb::daysInMonth(y, m));
  // Kind 2 starts from the period of the existing cards. With an empty table the month set above
  // stays as the proposal.
  if (kind == 2 && !p.empty) {
    c.from = p.from;
    c.to = p.to;
  }
  // Leaving here keeps the existing cards, since nothing has been written yet.
  if (!criteriaForm(rt, kind, c)) return;
  lotf1Extract(rt, c);
}

void lotf1View(Runtime& rt) { cards(rt).view(rt); }

// Returns true on every path, also when a table does not open or access is refused, so the result
// does not tell whether the window was run.
bool opLotf1(Runtime& rt) {
  frame::OpenTables tables(rt);
  if (!tables.tryUse("lotf", "EW")) return true;
  for (const char* a : {"nomm", "tran"})
    if (!tables.tryUse(a, "SR")) return true;
  // These tables are optional: one without a slot in the catalogue is passed over, but one that
  // has a slot must open. The same holds for the next group.
  for (const char* a : {"lotm", "stat"})
    if (frame::slotOf(rt, a) > 0 && !tables.tryUse(a, "S")) return true;
  for (const char* a : {"grm", "gest", "tjur", "tdoc", "cont"})
    if (frame::slotOf(rt, a) > 0 && !tables.tryUse(a, "SR")) return true;
  // The check of the accounts makes sense only where the catalogue has them, hence the slot test
  // in front.
  if (frame::slotOf(rt, "cont") > 0 && !accounting::contVer(rt, "")) return true;
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  if (!shell::accessTest(rt, Value(), Value())) return true;
  rt.declarePrivate("COL_GEST", Value());
  rt.declarePrivate("COL_TRSF", Value());
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "lotf"));
  dbf::Table* t = frame::tableOf(rt, "lotf");
  // The index on CHEIE keeps the rows of one card together. The order is set before going to the
  // top, so that the window starts on the first card and not on the first record written.
  if (t->indexCount() >= 1) t->setOrder(1);
  t->goTop();
  lotf1All(rt);
  return true;
}

void lotf1All(Runtime& rt) { cards(rt).run(rt); }

// Worked out from quantity and price, without reading the stored VALI: 0.500 at 0.25 is 0.125 and
// gives 0.13. No table or no current row gives 0.
double lotf1ValI(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "lotf");
  if (!t || t->eof()) return 0;
  Fields f{*t};
  return xb::roundHalfAway(f.num("CANTI") * f.num("PUSTOC"), 2);
}

// Normally quantity times price. With quantity 0 and journal MVI the price itself is the value,
// with its sign turned: a PUSTOC of 12.40 gives -12.40. The journal is compared with its trailing
// blanks, at the full 5 characters of NRJUR.
double lotf1ValE(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "lotf");
  if (!t || t->eof()) return 0;
  Fields f{*t};
  // An internal output of quantity 0 carries a price change.
  if (f.num("CANTE") == 0 && f.str("NRJUR") == "MVI  ") return xb::roundHalfAway(-f.num("PUSTOC"), 2);
  return xb::roundHalfAway(f.num("CANTE") * f.num("PUSTOC"), 2);
}

// Must run after the plain forms of the shared names are registered, because either looks them up
// once, at this moment, and keeps what it finds.
void registerAverageCards(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  // The routines both forms name: the catalogue's form of the table decides which runs.
  auto either = [&](const char* name, xb::NativeFn keyed) {
    // The earlier function is copied out before its name is taken over, so the new one can still
    // call it and does not call itself. If there was none, a function returning an empty value
    // stands in.
    const xb::Function* plain = rt.findFunction(name);
    xb::NativeFn other = plain ? plain->fn : xb::NativeFn([](Runtime&, xb::Args&) { return Value(); });
    // The form of the table is tested at each call and not at registration, so a changed catalogue
    // is followed without registering again.
    xb::NativeFn fn = [keyed, other](Runtime& rt, xb::Args& a) { return keyedCards(rt) ? keyed(rt, a) : other(rt, a); };
    if (plain)
      rt.replaceFunction(name, std::move(fn));
    else
      rt.registerFunction(name, std::move(fn));
  };
  either("LOTF_INC", [](Runtime& rt, xb::Args& a) {
    // Only the number 2 asks for a free period; a missing argument or any other value means the
    // current month.
    lotf1Inc(rt, a[0].isNumber() && a[0].asInt() == 2 ? 2 : 1);
    return Value();
  });
  either("LOTF_PRBAL", [](Runtime& rt, xb::Args& a) {
    // Anything but a logical true, a missing argument included, gives the ordinary layout and not
    // the A4 one.
    lotf1PrBal(rt, a[0].isLogical() && a[0].asBool());
    return Value();
  });
  either("LOTF_PRINV", [](Runtime& rt, xb::Args&) {
    lotf1PrInv(rt);
    return Value();
  });
  either("LOTF_VALI", [](Runtime& rt, xb::Args&) { return Value::number(lotf1ValI(rt), 15, 2); });
  either("LOTF_VALE", [](Runtime& rt, xb::Args&) { return Value::number(lotf1ValE(rt), 15, 2); });
  either("LOTF_READ", [](Runtime& rt, xb::Args&) {
    frame::entityRead(rt, keyedEntity(rt));
    return Value();
  });
  either("LOTF_GETS", [](Runtime& rt, xb::Args&) {
    return Value::logical(frame::runEntityForm(rt, keyedEntity(rt), 'V'));
  });
  // Reads the grouping from the cards themselves at each call, so the three keys below match the
  // cards now in the table. LOTF_CHEIE does without it, as its row carries its own flags.
  auto flags = [](Runtime& rt) { return cardsPeriod(rt).flags; };
  reg("OP_LOTF1", [](Runtime& rt, xb::Args&) { return Value::logical(opLotf1(rt)); });
  reg("LOTF1_ALL", [](Runtime& rt, xb::Args&) {
    lotf1All(rt);
    return Value();
  });
  reg("LOTF1_VIEW", [](Runtime& rt, xb::Args&) {
    lotf1View(rt);
    return Value();
  });
  // Gives back two results: the text as the return value, and 1 or 0 in the first argument for
  // exactly one whole month.
  reg("LOTF_PER", [](Runtime& rt, xb::Args& a) {
    const CardsPeriod p = cardsPeriod(rt);
    int whole = 0;
    const std::string text = lotfPer(p.from, p.to, &whole);
    a.set(0, num(whole));
    return str(text);
  });
  reg("LOTF_CHEIE", [](Runtime& rt, xb::Args&) { return str(lotfCheie(rt)); });
  reg("LOTM_CHEIE", [flags](Runtime& rt, xb::Args&) { return str(lotmCheie(rt, flags(rt))); });
  reg("FACR_CHEIE", [flags](Runtime& rt, xb::Args& a) { return str(facrCheie(rt, flags(rt), a.str(0), a.str(1))); });
  reg("X_CHEIE", [flags](Runtime& rt, xb::Args&) { return str(xCheie(rt, flags(rt))); });
  // Answers D when the current row has type G and N otherwise, which includes no table and no
  // current row.
  reg("TRAN_TRANSFER", [](Runtime& rt, xb::Args&) {
    dbf::Table* t = frame::tableOf(rt, "tran");
    return str(t && !t->eof() && Fields{*t}.str("TIPFURN") == "G" ? "D" : "N");
  });
  // The same rule for the other table, which keeps its type in TIPBENEF.
  reg("FAC_TRANSFER", [](Runtime& rt, xb::Args&) {
    dbf::Table* t = frame::tableOf(rt, "fac");
    return str(t && !t->eof() && Fields{*t}.str("TIPBENEF") == "G" ? "D" : "N");
  });
  reg("LOTF_CMPL", [](Runtime& rt, xb::Args&) { return Value::logical(lotfCmpl(rt)); });
  reg("LOTF_PRSBAL", [](Runtime& rt, xb::Args&) {
    lotfPrsBal(rt);
    return Value();
  });
  reg("LIST_STOC", [](Runtime& rt, xb::Args&) { return Value::logical(listStoc(rt)); });
}

}  // namespace ledgers
