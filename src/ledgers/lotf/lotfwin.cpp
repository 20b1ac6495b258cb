// OP_LOTF0: the plain stock cards' window over `lotf`, the lot selection of
// the extraction and the view of one row.
#include "accounting/contlib.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "goods/nomm/nomm.h"
#include "goods/units/units.h"
#include "ledgers/lotf/lotf.h"
#include "ledgers/lotf/lotfparts.h"
#include "output/printobj.h"
#include "output/userlists.h"
#include "partners/stockplaces.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "shell/access.h"
#include "shell/operations/operations.h"
#include "shell/pacexp.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

namespace key = con::key;
using frame::EntityColumn;
using frame::EntityCommand;
using frame::Match;
using frame::num;
using frame::str;
using frame::Fields;

using frame::tableOf;

// The name of a code in a catalogue, "" when it is not there.
std::string nameIn(Runtime& rt, const char* alias, const std::string& code, const char* field = "DENUM") {
  // The catalogue is only borrowed here: its order and record are noted before the seek and put
  // back afterwards, order first, so a browse or walk over the same table keeps its place. With
  // the table absent, no index, or a blank code, the answer is "" and nothing has moved.
  dbf::Table* t = tableOf(rt, alias);
  if (!t || t->indexCount() < 1 || xb::alltrim(code).empty()) return "";
  const size_t order = t->order();
  const uint32_t rec = t->recno();
  t->setOrder(1);
  // The code is looked for in order 1, whatever order the caller was using. A row found but marked
  // deleted counts as missing, so its name is not shown.
  std::string name = t->seek(code) && !t->deleted() ? Fields{*t}.trimmed(field) : std::string();
  t->setOrder(order);
  t->goTo(rec);
  return name;
}

// Turns a form variable such as LOTF_CODMAT into the "--> name" text beside its field. A variable
// that holds no string is taken as an empty code, and an unknown code gives blanks padded to 34,
// the width of the fields that show it.
Value pointer(Runtime& rt, const char* alias, const char* var, const char* field = "DENUM") {
  const Value code = rt.getVarOr(var);
  const std::string name = nameIn(rt, alias, code.isString() ? code.asString() : std::string(), field);
  return str(frame::padded(name.empty() ? "" : "--> " + name, 34));
}

// A variable that is missing or not numeric counts as 0, so the products of price and quantity on
// the form can be formed without a test at each place.
double bufferNum(Runtime& rt, const char* var) {
  const Value v = rt.getVarOr(var);
  return v.isNumber() ? v.asNumber() : 0;
}

// Describes the form that shows one card row. The common description is laid down first, so the
// tables, sizes and fields assigned after it take precedence. Each field is display only; those
// without a name compute their text from the LOTF_ variables or return a fixed caption.
void describe(Runtime& rt, frame::Entity& e) {
  describeCardRow(e);
  e.tables = {"lotm", "nomm", "grm", "tdoc", "tran", "gest", "firm", "cont"};
  e.formWidth = 70;
  e.formHeight = 16;
  const bool group = tableOf(rt, "lotf") && tableOf(rt, "lotf")->fieldIndex("GRUPA") >= 0;
  const int g = group ? 1 : 0;
  e.fields = {
      {"NRTRAN", 1, 18, "Numar receptie:", 2, "", frame::kDisplayField},
      {"CODMAT", 2, 18, "Cod articol:", 2, "", frame::kDisplayField},
      {"", 2, 34, "", 1, "", frame::kDisplayField, {}, {}, "", [](Runtime& rt) {
         return pointer(rt, "nomm", "LOTF_CODMAT");
       }},
      {"GEST", 3, 18, "Gestiune :", 2, "", frame::kDisplayField},
      {"", 3, 34, "", 1, "", frame::kDisplayField, {}, {}, "", [](Runtime& rt) {
         return pointer(rt, "gest", "LOTF_GEST");
       }},
  };
  if (group) e.fields.push_back({"GRUPA", 4, 18, "Grupa :", 2, "", frame::kDisplayField});
  // The rows below are all counted from d and q, so a line inserted above needs a change in one
  // place only.
  const int d = 5 + g;
  e.fields.push_back({"", d, 2, "", 1, "", frame::kDisplayField, {}, {}, "", [](Runtime&) { return str("DOCUMENT:"); }});
  e.fields.push_back({"CODDOC", d, 18, "Tip:", 12, "", frame::kDisplayField});
  e.fields.push_back({"", d, 25, "", 1, "", frame::kDisplayField, {}, {}, "", [](Runtime& rt) {
                        // The key of tdoc is made of two parts: LOTF_NRJUR padded to 5, then the
                        // document code. The padding keeps the code at its position: "12" and "AB"
                        // must give "12   AB", since "12AB" would not match.
                        const std::string key = frame::padded(xb::make::textOf(rt.getVarOr("LOTF_NRJUR")), 5) +
                                                xb::make::textOf(rt.getVarOr("LOTF_CODDOC"));
                        const std::string name = nameIn(rt, "tdoc", key);
                        return str(frame::padded(name.empty() ? "" : "--> " + name, 40));
                      }});
  e.fields.push_back({"NRDOC", d + 1, 18, "Numar:", 12, "", frame::kDisplayField});
  e.fields.push_back({"DATADOC", d + 2, 18, "Data:", 12, "", frame::kDisplayField});
  const int q = d + 4;
  e.fields.push_back({"", q, 12, "", 1, "", frame::kDisplayField, {}, {}, "", [](Runtime&) {
                        return str("    Cantitate   Pret contabil         Valoare");
                      }});
  e.fields.push_back({"CANTI", q + 1, 12, "INTRAT:", 2, "99999999.999", frame::kDisplayField});
  e.fields.push_back({"PUSTOC", q + 1, 29, "", 1, "999999999.99", frame::kDisplayField});
  // The value is not read from the row but computed as price times quantity and shown with 2
  // decimals: 2.5 times 4 gives 10.00. The issued line below does the same with CANTE, at the same
  // price.
  e.fields.push_back({"", q + 1, 45, "", 1, "", frame::kDisplayField, {}, {}, "", [](Runtime& rt) {
                        return str(xb::formatNumber(bufferNum(rt, "LOTF_PUSTOC") * bufferNum(rt, "LOTF_CANTI"), 15, 2));
                      }});
  e.fields.push_back({"CANTE", q + 2, 12, "IESIT:", 2, "99999999.999", frame::kDisplayField});
  e.fields.push_back({"", q + 2, 45, "", 1, "", frame::kDisplayField, {}, {}, "", [](Runtime& rt) {
                        return str(xb::formatNumber(bufferNum(rt, "LOTF_PUSTOC") * bufferNum(rt, "LOTF_CANTE"), 15, 2));
                      }});
  // Replaces the height set at the start, now that the last line is known: 13 without the group
  // line, 14 with it.
  e.formHeight = q + 4;
}

// Declared ahead of its body because cards hands it to cardWindow.
void prepare(Runtime& rt, frame::Entity& e);
// The run, the view and the script functions all reach the window through here, so they share one
// description and one prepare. The object is returned by reference and belongs to cardWindow, not
// to the caller.
CardWindow& cards(Runtime& rt) { return cardWindow(rt, 'P', describe, prepare); }
frame::Entity& cardsEntity(Runtime& rt) { return cards(rt).entity(rt); }

EntityCommand item(const std::string& text, std::function<void(Runtime&)> action) {
  return cardCommand(text, std::move(action));
}
EntityCommand line() { return cardSeparator(30); }

// The window's columns follow the current row: a row without a receipt shows its group.
void prepare(Runtime& rt, frame::Entity& e) {
  dbf::Table* t = tableOf(rt, "lotf");
  // All the conditions must hold: the field exists, there is a current row, and its receipt number
  // is blank. On an empty table the receipt column is shown.
  const bool groupColumn =
      t && t->fieldIndex("GRUPA") >= 0 && !t->eof() && Fields{*t}.trimmed("NRTRAN").empty();
  // The list is assigned and not appended to, so preparing the window again for another row does
  // not pile up columns.
  e.columns = {{"Gest", "GEST", "", "", Match::Begins, 1,
                [](Runtime& rt) { partners::hlpGest(rt, Value(), Value(), Value(), Value::logical(false), false); }}};
  if (groupColumn)
    e.columns.push_back({"Grupa ", "GRUPA", "", "", Match::Begins, -1,
                         [](Runtime& rt) { goods::pickGroup(rt, Value(), Value(), Value(), Value::logical(false)); }});
  else
    e.columns.push_back({"Nr.rec", "NRTRAN", "", "", Match::Begins, 3, [](Runtime& rt) {
                           receipts::hlpTran(rt, Value(), Value(), Value(), Value::logical(false), "", "", "", false);
                         }});
  e.columns.push_back({"  Cod articol  ", "CODMAT", "", "", Match::Begins, 2, [](Runtime& rt) {
                         goods::hlpNomm(rt, Value(), Value(), Value(), Value::logical(false), "");
                       }});
  e.columns.push_back({"T.doc", "CODDOC", "", "", Match::Begins});
  e.columns.push_back({"Nr.doc", "NRDOC", "", "", Match::Begins});
  // Written year first, so that a filter of year and month keeps the rows of that month.
  e.columns.push_back({"Data doc", kCardDate, "", "", Match::Dot});
  // Rounding to 3 decimals removes the binary residue of the subtraction, so a card whose entries
  // equal its issues compares as exactly 0 in a numeric filter.
  e.columns.push_back({"Cant.Int/Ies", "ROUND(CANTI-CANTE,3)", "99999999.999", "", Match::Number});
  e.columns.push_back({"Pret contab.", "PUSTOC", "999999999.99", "", Match::Number});

  EntityCommand view = cardCommand(" Vizualizare ", lotf0View, true);
  EntityCommand lists{" Listare "};
  lists.onRecord = false;
  // The first two pairs call one routine each, with 1 for no split by months and 6 for the monthly
  // split. The listings are wrapped in printAllowed, while lotfRepo is passed bare because it
  // makes the same access test itself.
  lists.items = {item("Miscari-fara defalcare pe luni", [](Runtime& rt) { printAllowed(rt, [](Runtime& rt) { lotfPms(rt, 1); }); }),
                 item("       -cu   defalcare pe luni", [](Runtime& rt) { printAllowed(rt, [](Runtime& rt) { lotfPms(rt, 6); }); }),
                 line(),
                 item("Fise   -fara defalcare pe luni", [](Runtime& rt) { printAllowed(rt, [](Runtime& rt) { lotfPrint(rt, 1); }); }),
                 item("       -cu   defalcare pe luni", [](Runtime& rt) { printAllowed(rt, [](Runtime& rt) { lotfPrint(rt, 6); }); }),
                 line(),
                 item("Balanta analitica             ", [](Runtime& rt) { printAllowed(rt, lotfPrBal); }),
                 item("Balanta sintetica             ", [](Runtime& rt) { printAllowed(rt, lotfPrSin); }),
                 item("Lista de inventariere         ", [](Runtime& rt) { printAllowed(rt, lotfPrInv); }),
                 line(),
                 item("Liste utilizator              ", lotfRepo),
                 item("Export in Excel               ", [](Runtime& rt) { shell::ops::xXls(rt); })};
  EntityCommand packages{""};
  // This menu comes from a function instead of a fixed list of items. A result that is not an
  // array with a string as its first element is passed on unchanged; otherwise the caption is
  // trimmed before it is framed, so blanks it already had are not doubled.
  packages.built = [](Runtime& rt) {
    Value m = shell::bldIeMenu(rt, "LOTF");
    // The caption framed by one blank on each side.
    if (m.isArray() && frame::element(m, 1).isString())
      frame::setElement(m, 1, str(" " + xb::trimmed(frame::element(m, 1).asString()) + " "));
    return m;
  };
  EntityCommand extract = item(" Extragere ", lotfInc);
  EntityCommand leave = frame::leaveCommand();
  leave.text = " Esc-revenire ";
  e.commands = {view, extract, lists, packages, leave};
  e.startRow = [](Runtime&) { return 1; };
}

}  // namespace

// Runs a listing under the print operation. X_OPER is "P" for both the access test and the
// listing, because the listing is called inside the private frame; the caller's own X_OPER, "O"
// under opLotf0, is back in force once the frame ends. A refused test simply skips the listing.
void printAllowed(Runtime& rt, const std::function<void(Runtime&)>& list) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  if (shell::accessTest(rt, str("P"), Value())) list(rt);
}

void emptyCardsOnLeaving(Runtime& rt) {
  // The preset answer is N, so the cards are emptied only when D is actually given; leaving the
  // question any other way keeps them.
  std::string answer = "N";
  if (!frame::askQuestion(rt, "Golire fise de magazie ? [D,N]:", "DN", answer) || xb::upper(answer) != "D") return;
  dbf::Table* t = tableOf(rt, "lotf");
  if (!t) return;
  // The log lock comes before the first log entry and the zap, so a failed lock leaves the table
  // untouched. There is no return between this point and logUnlock; one added there would leave
  // the log locked.
  if (!frame::logLock(rt)) {
    frame::showError(rt, frame::kLogLocked);
    return;
  }
  frame::zLog(rt, "<", Value(), str("Golire fise de magazie"));
  // The zap removes every row for good. It is committed before the closing log entry, so the log
  // does not report an end that has not yet been written.
  t->zap();
  t->commit();
  frame::zLog(rt, ">");
  frame::logUnlock(rt);
}

// Lets the user filter the lots and hands the window back through selection, so the caller can
// walk the rows its filters leave. On each false return *selection has not been written, so test
// the result before using it.
bool selLotm(Runtime& rt, int top, int left, int bottom, frame::Window* selection, const std::string& grouping) {
  dbf::Table* lots = tableOf(rt, "lotm");
  if (!lots) return false;
  const int area = frame::slotOf(rt, "lotm");
  auto& areas = xdb::workAreas(rt);
  // The column expressions, such as LEFT(CONT,6), name fields without an alias, so lotm has to be
  // the selected area while the window works. It is selected again after the popup, in case
  // something run from the window changed it.
  areas.selectArea(area);
  // The second letter of the grouping picks the second column: G shows the group, C the start of
  // the account, and anything else, a shorter string included, the receipt number.
  const char second = grouping.size() > 1 ? grouping[1] : ' ';
  auto column = [&](EntityColumn c) { return frame::entityColumn(rt, c); };
  Value cols = Value::newArray();
  auto& it = cols.arrayPtr()->items;
  it.push_back(column({"Gest", "GEST", "", "", Match::Begins, 2}));
  if (second == 'G')
    it.push_back(column({"Grupa ", "GRUPA", "", "", Match::Begins}));
  else if (second == 'C')
    it.push_back(column({"Cont  ", "LEFT(CONT,6)", "", "", Match::Begins}));
  else
    it.push_back(column({"Nr.rec", "NRTRAN", "", "", Match::Begins, 1}));
  EntityColumn state{"St.", "", "", "L", Match::Contains, -1, {}, "V"};
  // The state is not kept in the lot, so it is fetched for each row from tran through the lot's
  // receipt number. A receipt not found there leaves the column blank.
  state.compute = [](Runtime& rt) {
    dbf::Table* l = tableOf(rt, "lotm");
    return str(frame::padded(l ? nameIn(rt, "tran", Fields{*l}.str("NRTRAN"), "STARE") : std::string(), 3));
  };
  it.push_back(column(state));
  it.push_back(column({"  Cod articol  ", "CODMAT", "", "", Match::Begins, 3}));
  it.push_back(column({"     Stoc   ", "ROUND(STOCI-IESIRI,3)", "99999999.999", "", Match::Number}));
  it.push_back(column({"Pret contab.", "PCONT", "999999999.99", "", Match::Number}));
  it.push_back(column({"    Observatii   ", "LEFT(OBS,17)", "", "", Match::Contains}));
  lots->goTop();
  Value sel = Value::newArray(frame::fileWinSel::Count);
  frame::setElement(sel, frame::fileWinSel::Area, num(area));
  frame::setElement(sel, frame::fileWinSel::Column, num(1));
  frame::Window w = frame::newFileWindow(rt, str(""), num(top), num(left), num(bottom), num(79),
                                         str("Selectie loturi de intrare/stoc"), str("BROWSE"), cols, sel);
  // The value of the exit key's block becomes the popup's result: .T. for Enter, .F. for Esc. A
  // result that is not a logical is treated below like Esc.
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  const Value r = frame::popupWindow(rt, w);
  areas.selectArea(area);
  if (!(r.isLogical() && r.asBool())) return false;
  // Enter on an empty window selects nothing.
  if (!frame::fwGoTop(rt, w, false) || lots->eof()) return false;
  *selection = w;
  return true;
}

void lotf0View(Runtime& rt) { cards(rt).view(rt); }

// Returns true on every path, including a table that would not open and a refused access, so the
// result says nothing about whether the window was shown.
bool opLotf0(Runtime& rt) {
  frame::OpenTables tables(rt);
  if (!tables.tryUse("lotf", "EW")) return true;
  for (const char* a : {"lotm", "nomm", "grm", "tdoc", "tran"})
    if (!tables.tryUse(a, "S")) return true;
  // The catalogues shown beside the cards, where the installation has them.
  for (const char* a : {"gest", "firm", "um", "cont"})
    if (frame::slotOf(rt, a) > 0 && !tables.tryUse(a, "S")) return true;
  // Reached only when each catalogue the installation knows has been opened; one without a slot
  // was passed over. The check of cont is likewise skipped where there is no such table.
  if (frame::slotOf(rt, "cont") > 0 && !accounting::contVer(rt, "")) return true;
  // These privates stay declared until this function returns, so everything run from the window
  // sees them. X_OPER has to be set before the access test that follows.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  if (!shell::accessTest(rt, Value(), Value())) return true;
  dbf::Table* t = tableOf(rt, "lotf");
  rt.declarePrivate("X_ISFLDGRUPA", Value::logical(t->fieldIndex("GRUPA") >= 0));
  // Tells whether the index key uses the group, which is a separate matter from the field
  // existing. The key is compared in upper case, and a table without an index gives false.
  rt.declarePrivate("X_ISINDGRUPA",
                    Value::logical(t->indexCount() >= 1 && xb::upper(frame::slot(rt, frame::slotOf(rt, "lotf")).key)
                                                                   .find("GRUPA") != std::string::npos));
  rt.declarePrivate("X_COLGEST", Value());
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "lotf"));
  // The order is set before goTop, because the first row depends on it.
  if (t->indexCount() >= 1) t->setOrder(1);
  t->goTop();
  lotf0All(rt);
  return true;
}

void lotf0All(Runtime& rt) { cards(rt).run(rt); }

void lotfRepo(Runtime& rt) {
  // Makes its own frame and access test, as printAllowed does, so the test holds both from the
  // menu and when a script calls LOTF_REPO.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  if (shell::accessTest(rt, str("P"), Value())) output::xRepo(rt, "lotf", "LOTFU", "Fise magazie (utilizator)");
}

void registerStockCards(Runtime& rt) {
  // The names below are how scripts reach the module. Functions without a result return an empty
  // Value, and numeric arguments that are missing or of another type fall back to a default.
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("OP_LOTF0", [](Runtime& rt, xb::Args&) { return Value::logical(opLotf0(rt)); });
  reg("LOTF0_ALL", [](Runtime& rt, xb::Args&) {
    lotf0All(rt);
    return Value();
  });
  reg("LOTF_REPO", [](Runtime& rt, xb::Args&) {
    lotfRepo(rt);
    return Value();
  });
  reg("LOTF_READ", [](Runtime& rt, xb::Args&) {
    frame::entityRead(rt, cardsEntity(rt));
    return Value();
  });
  reg("LOTF_GETS", [](Runtime& rt, xb::Args&) {
    return Value::logical(frame::runEntityForm(rt, cardsEntity(rt), 'V'));
  });
  reg("LOTF0_VIEW", [](Runtime& rt, xb::Args&) {
    lotf0View(rt);
    return Value();
  });
  reg("LOTF_INC", [](Runtime& rt, xb::Args&) {
    lotfInc(rt);
    return Value();
  });
  reg("GRUPARE", [](Runtime& rt, xb::Args&) {
    // No grouping comes back as an empty Value and not as an empty string, so a script can tell it
    // by type.
    const std::string g = grupare(rt);
    return g.empty() ? Value() : str(g);
  });
  reg("SEL_LOTM", [](Runtime& rt, xb::Args& a) {
    frame::Window w;
    // Missing coordinates become top 5, left 0 and the line above the last screen row. The window
    // is returned through the fourth argument, and only on success; on failure the script's
    // variable keeps its old value.
    const bool ok = selLotm(rt, a[0].isNumber() ? int(a[0].asInt()) : 5, a[1].isNumber() ? int(a[1].asInt()) : 0,
                            a[2].isNumber() ? int(a[2].asInt()) : frame::console(rt).maxrow() - 1, &w, a.str(4));
    if (ok) a.set(3, w.value());
    return Value::logical(ok);
  });
  reg("LOTF_VALI", [](Runtime& rt, xb::Args&) { return Value::number(lotfValI(rt), 15, 2); });
  reg("LOTF_VALE", [](Runtime& rt, xb::Args&) { return Value::number(lotfValE(rt), 15, 2); });
  reg("LOTF_PRINT", [](Runtime& rt, xb::Args& a) {
    lotfPrint(rt, a[0].isNumber() ? int(a[0].asInt()) : 1);
    return Value();
  });
  reg("LOTF_PMS", [](Runtime& rt, xb::Args& a) {
    lotfPms(rt, a[0].isNumber() ? int(a[0].asInt()) : 1);
    return Value();
  });
  // The listings' own steps, for the installation's scripts and forms.
  reg("LISTEM", [](Runtime& rt, xb::Args& a) {
    // Lets a script pass a part as number or text: 3 and "3" both arrive as "3". Only the second
    // and third arguments are handed on.
    auto part = [](const Value& v) { return v.isNumber() ? std::to_string(v.asInt()) : xb::make::textOf(v); };
    listem(rt, part(a[1]), part(a[2]));
    return Value();
  });
  // The member pointer chooses which of the steps in CardSteps is run. The balances of the keyed
  // cards pass the same bal and sin members to runCondensed.
  reg("LOTF_SKIPBAL", [](Runtime& rt, xb::Args& a) { return Value::logical(cardStep(rt, &CardSteps::bal, a[0])); });
  reg("LOTF_SKIPSIN", [](Runtime& rt, xb::Args& a) { return Value::logical(cardStep(rt, &CardSteps::sin, a[0])); });
  reg("LOTF_SKIPINV", [](Runtime& rt, xb::Args& a) { return Value::logical(cardStep(rt, &CardSteps::inv, a[0])); });
  reg("TITLU", [](Runtime& rt, xb::Args& a) {
    // The first argument may be something other than a print object; the width is then given as 0.
    // Each title line becomes one element of the returned array.
    const output::PrintObject o(a[0]);
    Value out = Value::newArray();
    for (const std::string& l : titlu(rt, a.str(1), o.valid() ? o.width() : 0)) out.arrayPtr()->items.push_back(str(l));
    return out;
  });
  reg("LOTF_PRBAL", [](Runtime& rt, xb::Args&) {
    lotfPrBal(rt);
    return Value();
  });
  reg("LOTF_PRSIN", [](Runtime& rt, xb::Args&) {
    lotfPrSin(rt);
    return Value();
  });
  reg("LOTF_PRINV", [](Runtime& rt, xb::Args&) {
    lotfPrInv(rt);
    return Value();
  });
}

}  // namespace ledgers
