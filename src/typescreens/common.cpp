// Pieces the screens share: the application's code and name, the codes of
// the applications in APLIC, and the accounting database's look-ups.
#include "typescreens/common.h"

#include "frame/catalogue.h"
#include "console/keys.h"
#include "frame/entity.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/window.h"
#include "accounting/contlib.h"
#include "accounting/contrec.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/forms.h"
#include "frame/messages.h"
#include "frame/frame.h"
#include "frame/tables.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "typescreens/screens.h"
#include "typescreens/upcalls.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace typescreens {

// Gives the screens their common reads, look-ups and questions. Settings come from runtime
// variables with blanks trimmed, and an empty one takes a default, as here "M" for the application
// code. Dictionary look-ups go through routines called by name and chart look-ups through the
// accounting functions; where the dictionary routine or the open chart is absent, the checks
// accept what was typed. The dialogs turn a window's answer into a plain result, with Esc or an
// unexpected value counting as no choice.
std::string applCode(Runtime& rt) {
  Value v = rt.getVarOr("Z_APPLCODE");
  std::string c = xb::trimmed(v);
  return c.empty() ? "M" : c.substr(0, 1);
}

std::string applName(Runtime& rt) {
  Value v = rt.getVarOr("Z_APPLNAME");
  std::string n = xb::trimmed(v);
  return n.empty() ? "zDOLMA" : n;
}

// Only the first character of code counts, and an empty code is used by no application.
bool usedBy(const std::string& aplic, const std::string& code) {
  return !code.empty() && aplic.find(code[0]) != std::string::npos;
}

void restrictJournals(Runtime& rt, const std::string& code) {
  dbf::Table* t = frame::tableOf(rt, "tjur");
  if (!t || code.empty()) return;
  // For code "M" this builds 'M' $ APLIC, which keeps the journals whose APLIC contains that
  // letter. The filter takes it both as a block and as text.
  const std::string theirs = "'" + code.substr(0, 1) + "' $ APLIC";
  auto& areas = xdb::workAreas(rt);
  areas.setFilter(*frame::areaOf(rt, "tjur"), frame::block(rt, "{|| " + theirs + "}"), theirs);
}

std::string withApplication(std::string aplic, const std::string& code, bool on) {
  if (code.empty()) return aplic;
  std::string kept;
  // The letter is removed even when it is to be set, so switching it on twice does not double it.
  // Blanks go too, which closes gaps.
  for (char c : aplic)
    if (c != code[0] && c != ' ') kept += c;
  if (on) kept += code[0];
  // Restores the field's width: "M  " with "C" on gives "MC ", and "MC " with "C" off gives "M  ".
  // A full "MAB" grows to "MABC" instead of losing a letter.
  kept.resize(std::max(aplic.size(), kept.size()), ' ');
  return kept;
}

std::string text(dbf::Table& t, const char* field) {
  const int f = t.fieldIndex(field);
  return f >= 0 && !t.eof() ? t.getString(size_t(f)) : std::string();
}

std::string trimmedVar(Runtime& rt, const std::string& name) {
  Value v = rt.getVarOr(name);
  return xb::trimmed(v);
}

char operation(Runtime& rt) {
  const std::string op = trimmedVar(rt, "X_OPER");
  // A blank stands for no operation, so comparisons with a letter such as 'A' simply fail.
  return op.empty() ? ' ' : op[0];
}

bool accountKnown(Runtime& rt, const std::string& account) {
  // No linked chart open: accounts are typed freely.
  return !frame::tableOf(rt, "cont") || accountTitle(rt, account, "", nullptr);
}

// contVer is asked only when the chart has a slot. A true result lets the caller add "cont" to the
// tables it opens.
bool linkChart(Runtime& rt) { return frame::slotOf(rt, "cont") > 0 && accounting::contVer(rt, ""); }

bool dictionaryTerm(Runtime& rt, const std::string& rubric, const std::string& term) {
  // Without a dictionary routine every term is accepted.
  if (!rt.hasFunction(up::VF_DICT)) return true;
  Value r = rt.callUpward(up::VF_DICT, {Value::string(rubric + term)});
  if (!(r.isLogical() && r.asBool())) return false;
  // The dictionary finds a term beginning with the text: it must be the term itself.
  dbf::Table* d = frame::tableOf(rt, "dict");
  // With no dictionary row to compare, the routine's answer stands alone.
  if (!d || d->eof() || d->fieldIndex("TERM") < 0) return true;
  // Relies on the look-up having left dict on the row it found: typing "MAR" where only "MARFA"
  // exists is refused.
  return xb::alltrim(text(*d, "TERM")) == xb::alltrim(term);
}

bool accountTitle(Runtime& rt, const std::string& account, const std::string& unit, std::string* title) {
  dbf::Table* chart = frame::tableOf(rt, "cont");
  if (!chart) return false;
  // The seek moves the chart, so its position is put back for whoever is using the table.
  const uint32_t rec = chart->recno();
  const bool found =
      frame::entitySeek(rt, accounting::chartEntity(rt), accounting::accountKey(rt, account, unit), title, nullptr);
  chart->goTo(rec);
  return found;
}

void dictionaryList(Runtime& rt, const std::string& rubric) {
  // The parameters travel as a single array and are recognised by position, so the empty values
  // must keep their places.
  Value arg = Value::newArray();
  auto& it = arg.arrayPtr()->items;
  // Without an enter block the list only shows: the term chosen is typed with its Enter.
  it = {Value::integer(6), Value(), Value(), frame::block(rt, "{|t| TRIM(t) + CHR(13)}"), Value::string(rubric),
        Value::string(""), Value::logical(true)};
  rt.callUpward(up::HELP_DICT, {arg});
}

void accountList(Runtime& rt) {
  // Without an open chart there is nothing to list, and the key does nothing.
  if (frame::tableOf(rt, "cont")) accounting::hlpCont(rt, Value(), Value(), Value(), Value::logical(true));
}

}  // namespace typescreens

namespace typescreens {

int chooseView(Runtime& rt, const std::string& title, const std::vector<std::string>& views, int current) {
  Value commands = Value::newArray();
  // The commands keep the order of views, so the window's current position is the 1-based number
  // returned.
  for (const std::string& v : views)
    commands.arrayPtr()->items.push_back(
        frame::newPullCommand(xb::make::str(v), frame::block(rt, "{|| .T.}"), Value(), Value()));
  frame::Window p = frame::newPulldown(rt, "O", xb::make::str(title), xb::make::str("MENU"), commands, current);
  frame::setKey(p.exitKeys(),
                frame::newKey(con::key::Enter, "Enter      - Selectare optiune", frame::block(rt, "{|| .T.}")));
  Value r = frame::popupWindow(rt, p);
  if (!(r.isLogical() && r.asBool())) return 0;
  // Keeps the result within the views; 0 is reserved for no choice.
  return std::clamp(p.current(), 1, int(views.size()));
}

bool askDelete(Runtime& rt, const frame::Entity& e) {
  frame::Window w = frame::entityForm(rt, e, 'D');
  frame::begWindow(rt, w);
  // The answer starts at "N", so a deletion needs both a completed question and a typed D.
  std::string answer = "N";
  const bool yes = frame::askQuestion(rt, "Stergeti ? [D/N] : ", "DN", answer) && xb::upper(answer) == "D";
  frame::endWindow(rt, w);
  return yes;
}

bool usedByDocuments(Runtime& rt, const char* alias, const std::string& journal, const char* progress,
                     const char* typeField, const std::string& code) {
  // Checked before any attempt to open, so an installation without the table reports no use.
  if (frame::slotOf(rt, alias) <= 0) return false;
  frame::OpenTables tables(rt);
  if (!tables.tryUse(alias, "S")) return false;
  dbf::Table* t = frame::tableOf(rt, alias);
  if (!t) return false;
  frame::ui(rt).showBottom(std::string("Se verifica daca exista in ") + progress);
  bool found = false;
  // Reads row by row until the first match, passing over deleted rows. Journal "10" matches any
  // NRJUR starting with "10", and an empty journal matches all. The type is trimmed before
  // comparing, so code must come without trailing blanks.
  for (t->goTop(); !t->eof() && !found; t->skip(1))
    found = !t->deleted() && text(*t, "NRJUR").compare(0, journal.size(), journal) == 0 &&
            (!typeField || xb::trimmed(text(*t, typeField)) == code);
  frame::ui(rt).restoreBottom();
  return found;
}

}  // namespace typescreens
