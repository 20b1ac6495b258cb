// General commands an installation attaches to a table: listed by a code
// prefix and the table's alias, offered in a pop-up, each run under an
// operation-log entry; the spreadsheet exports among them; and the column
// names of a pick list kept as a parameter.
#include <algorithm>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "shell/operations/operations.h"
#include "shell/params.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell::ops {

using xb::make::num;
using xb::make::str;

namespace {

std::string userNameOfAlias(Runtime& rt, const std::string& alias) {
  // "fac_" names the commands of "fac" alone, not those of "facr".
  std::string table = xb::lower(alias);
  while (!table.empty() && table.back() == '_') table.pop_back();
  const int n = frame::slotOf(rt, table);
  // An alias without a catalogue slot is returned as it was given, trailing underscores included,
  // so messages still name something.
  return n > 0 ? xb::trimmed(frame::slot(rt, n).userName) : alias;
}

// Lines made only of blanks do not count, so a command whose explanation lines are all empty is
// started as one without explanations.
bool hasExplanations(const scripts::GcmdEntry& e) {
  return std::any_of(e.explanations.begin(), e.explanations.end(),
                     [](const std::string& l) { return !xb::alltrim(l).empty(); });
}

// The order is code, name, explanation lines, kind. entryOf reads the same four positions back, so
// the two must change together.
Value entryValue(const scripts::GcmdEntry& e) {
  Value ex = Value::newArray();
  for (auto& l : e.explanations) ex.arrayPtr()->items.push_back(str(xb::trimmed(l)));
  return frame::arrayOf({str(e.code), str(e.name), ex, str(e.kind)});
}

// A kind given as text wins over the one stored in the entry; otherwise the fourth element is
// used. Elements that are missing or not text become empty strings instead of raising an error.
scripts::GcmdEntry entryOf(const Value& v, const Value& kind) {
  scripts::GcmdEntry e;
  auto text = [](const Value& x) { return x.isString() ? x.asString() : std::string(); };
  e.code = text(frame::element(v, 1));
  e.name = text(frame::element(v, 2));
  for (const Value& l : frame::itemsOf(frame::element(v, 3))) e.explanations.push_back(text(l));
  e.kind = kind.isString() ? kind.asString() : text(frame::element(v, 4));
  return e;
}

Value commandItem(Runtime& rt, const scripts::GcmdEntry& e) {
  // Lives beyond the pop-up: the list is handed to callers.
  Value action = rt.evalBlock(frame::block(rt, "{|e, k| {|| F10_EXEC(e, k)}}"), {entryValue(e), str(e.kind)});
  return frame::newPullCommand(str(xb::trimmed(e.name)), action, Value(), Value());
}

}  // namespace

// The list is found by code: the prefix followed by the alias in upper case, so "X" and "fac" look
// for codes starting with "XFAC". The optional blank first item only beeps.
Value userCommandItems(Runtime& rt, const std::string& prefix, const std::string& alias, bool leadingBlank) {
  Value items = Value::newArray();
  if (leadingBlank)
    items.arrayPtr()->items.push_back(
        frame::newPullCommand(str(""), frame::block(rt, "{|| Z_BEEPKEY(), .T.}"), Value(), Value()));
  for (const scripts::GcmdEntry& e : scripts::gcmdList(rt, prefix + xb::upper(alias)))
    items.arrayPtr()->items.push_back(commandItem(rt, e));
  return items;
}

bool xExecieF10(Runtime& rt, const std::string& prefix, const std::string& alias, const Value& extra) {
  Value items = userCommandItems(rt, prefix, alias, false);
  // The caller's additional commands come after the installation's own; elements that are not
  // arrays are dropped. The warning below appears only when both sources are empty.
  for (const Value& e : frame::itemsOf(extra))
    if (e.isArray()) items.arrayPtr()->items.push_back(e);
  if (items.arrayPtr()->items.empty()) {
    frame::bottomMessage(rt, frame::kWarning, "Nu exista operatii definite pentru " + userNameOfAlias(rt, alias),
                         std::nullopt);
    return true;
  }
  runOperationsMenu(rt, "Operatii/" + xb::lower(userNameOfAlias(rt, alias)), items, 72);
  return true;
}

// Returns false when the command cannot be started, otherwise what the run itself returned.
Value f10Exec(Runtime& rt, const scripts::GcmdEntry& e) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  const std::string code(xb::alltrim(e.code));
  // Nothing is logged before this succeeds, so a command that is missing or closed leaves no log
  // entry.
  if (!scripts::gcmdBegin(rt, code, Value(), Value(), Value(), Value::logical(hasExplanations(e)))) {
    frame::showError(rt, code + " - comanda generala inexistenta sau inchisa !");
    return Value::logical(false);
  }
  scripts::GcmdScope open(rt);
  const std::string text = "Executare comanda generala: " + code;
  // The log lock is held just for the writing of each mark, not during the command, so a long
  // command does not keep others out of the log. A log that cannot be locked does not stop the
  // command.
  if (frame::logLock(rt)) {
    frame::zLog(rt, "<", Value(), str(text));
    frame::logUnlock(rt);
  }
  const bool ok = scripts::gcmdRun(rt, e.kind == "w" ? "EXECUTE" : "");
  if (frame::logLock(rt)) {
    frame::zLog(rt, ">");
    frame::logUnlock(rt);
  }
  return Value::logical(ok);
}

bool xXls(Runtime& rt) {
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = areas.current();
  const std::string alias = a ? a->alias : std::string();
  std::string code = "X" + xb::upper(alias);
  // Short codes are filled to five characters: alias "fac" gives "XFAC", then "XFAC_", which keeps
  // its exports apart from the "XFACR" of "facr". Codes of five characters or more stay as they
  // are.
  if (code.size() < 5) code.resize(5, '_');
  const std::vector<scripts::GcmdEntry> found = scripts::gcmdList(rt, code);
  if (found.empty()) {
    frame::bottomMessage(rt, frame::kWarning,
                         "Nu exista oper.de export in Excel definite pt. " + userNameOfAlias(rt, alias), std::nullopt);
    return true;
  }
  frame::NativeScope natives(rt);
  // The column block shares ownership of the names, so they last as long as the block does.
  auto names = std::make_shared<std::vector<std::string>>();
  for (auto& e : found) names->push_back(xb::trimmed(e.name));
  Value cols = frame::arrayOf({frame::newLColumn(
      rt, num(28),
      frame::nativeBlock(rt,
                         [names](Runtime&, xb::Args& a) {
                           // Rows are numbered from 1, so row 1 reads names[0]; a row outside the
                           // list shows an empty text.
                           const int64_t i = a.integer(0);
                           return str(i >= 1 && size_t(i) <= names->size() ? (*names)[size_t(i - 1)] : std::string());
                         }),
      Value())});
  const int i = frame::chooseFromList(rt, "Export in Excel", cols, int(found.size()), 30);
  // Zero means that nothing was chosen; other results are 1-based, hence the subtraction below.
  if (i == 0) return true;
  scripts::GcmdEntry chosen = found[size_t(i - 1)];
  chosen.kind = "e";  // the whole command
  f10Exec(rt, chosen);
  return true;
}

// Every blank is removed, inner ones too, and the rest is put in lower case: "Den Firma" becomes
// "denfirma". Items that are not text are left out, so positions in the result can differ from
// those in the parameter.
Value readHlpCol(Runtime& rt, const std::string& section, const std::string& key) {
  Value out = Value::newArray();
  const Value v = xparamV(rt, section, key, Value());
  for (const Value& item : frame::itemsOf(v)) {
    if (!item.isString()) continue;
    std::string name;
    for (char ch : item.asString())
      if (ch != ' ') name += ch;
    out.arrayPtr()->items.push_back(str(xb::lower(name)));
  }
  return out;
}

void registerUserCommands(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("X_EXECIEF10",
                      [](Runtime& rt, Args& a) { return Value::logical(xExecieF10(rt, a.str(0), a.str(1), a[2])); });
  rt.registerFunction("X_READIEF10",
                      [](Runtime& rt, Args& a) { return userCommandItems(rt, a.str(0), a.str(1), a.logical(2)); });
  rt.registerFunction("F10_EXEC", [](Runtime& rt, Args& a) { return f10Exec(rt, entryOf(a[0], a[1])); });
  // Builds the same kind of nested block as commandItem, for callers that already hold the entry
  // as an array.
  rt.registerFunction("BLD_OPBLOCK", [](Runtime& rt, Args& a) {
    return rt.evalBlock(frame::block(rt, "{|e, k| {|| F10_EXEC(e, k)}}"), {a[0], a[1]});
  });
  rt.registerFunction("X_XLS", [](Runtime& rt, Args&) { return Value::logical(xXls(rt)); });
  rt.registerFunction("X_READ_HLPCOL", [](Runtime& rt, Args& a) { return readHlpCol(rt, a.str(0), a.str(1)); });
}

}  // namespace shell::ops
