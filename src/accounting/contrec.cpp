/*
 * Screens for the chart of accounts: viewing, editing, adding and deleting an account, and the
 * pick list that puts one into a field. An account is one value row with a blank unit plus up to
 * two quantity rows, which readAccount gathers into the CT form buffer and an AccountCopy. After
 * the form is answered, the chart is locked and the stored rows are checked again before writeRows
 * or the deletion touches them. treeRefusal keeps the tree of codes whole, and the trial balance
 * guards rows that it still uses.
 */
#include "accounting/contrec.h"

#include <vector>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/help.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "accounting/contlib.h"
#include "services/text.h"
#include "shell/access.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace accounting {

namespace {

using xb::Args;
namespace key = con::key;

using xb::make::textOf;

// One row of an account as read: its record and version.
struct RowRef {
  uint32_t recno = 0;
  int version = 0;
};

// The working copy of the account being edited: slot 1 is the value row,
// slots 2 and 3 the quantity rows.
struct AccountCopy {
  std::string code;
  std::string units[3];
  std::vector<RowRef> rows;  // in key order
  int found = 0;             // rows the account has
};

// The entity description and the one account being worked on, kept per runtime. Reading another
// account replaces the copy.
struct ChartState {
  frame::Entity entity;
  AccountCopy copy;
  bool built = false;
};

ChartState& chart(Runtime& rt) { return rt.state<ChartState>(); }

frame::Entity& entityFor(Runtime& rt);
// The chart's description is built on first use: a pick list may be the first.
dbf::Table& chartTable(Runtime& rt) { return frame::entityTable(rt, entityFor(rt)); }

// The update counter of a row, by which a change made by another user is noticed. A table without
// the column gives 0 for each row.
int version(dbf::Table& t) {
  int f = t.fieldIndex("NB_UPD");
  return f < 0 || t.eof() ? 0 : int(t.getNumber(size_t(f)));
}

frame::Buffer ctBuf(Runtime& rt) { return {rt, "CT"}; }

bool hasUnits(dbf::Table& t) { return t.fieldIndex("UM") >= 0; }

std::string padCode(const std::string& code) { return frame::padded(code, kAccountWidth); }

// Walks the rows whose code starts with prefix, in order 1; f answers true to stop.
template <class F>
void eachWithPrefix(dbf::Table& t, const std::string& prefix, F&& f) {
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  if (t.indexCount() >= 1) t.setOrder(1);
  // The seek finds the first row with the prefix and the sorted order keeps the others behind it,
  // so the first mismatch ends the walk. While f runs the table stands on the row, so f can read
  // its fields; f must not move it.
  if (t.seek(prefix))
    for (; !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      const std::string c = frame::fieldText(t, "CONT");
      if (c.compare(0, prefix.size(), prefix) != 0) break;
      // The code is handed over trimmed, without the padding of its column. A prefix padded to the
      // full width therefore visits one account's rows, a bare one its descendants too.
      if (f(xb::trimmed(c))) break;
    }
  // The order and record are restored after the walk, so callers can nest it in a list or form
  // that uses the same table.
  t.setOrder(order);
  t.goTo(rec);
}

// Only the row with the blank unit counts here, so an account that has nothing but quantity rows
// is not taken for a parent.
bool valueAccountExists(dbf::Table& t, bool units, const std::string& code) {
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  if (t.indexCount() >= 1) t.setOrder(1);
  const std::string k = padCode(code) + (units ? std::string(kUnitWidth, ' ') : "");
  const bool found = t.seek(k) && !t.deleted();
  t.setOrder(order);
  t.goTo(rec);
  return found;
}

// Any row of the account counts, with or without a unit. The function letter is handed back only
// when the caller passes a place for it.
bool accountExists(dbf::Table& t, const std::string& code, std::string* function) {
  bool found = false;
  eachWithPrefix(t, padCode(code), [&](const std::string&) {
    found = true;
    if (function) *function = frame::fieldText(t, "FUNCTIA");
    return true;
  });
  return found;
}

// Gathers the rows of the account into the copy and the buffer.
void readAccount(Runtime& rt, const std::string& code) {
  dbf::Table& t = chartTable(rt);
  AccountCopy& c = chart(rt).copy;
  c = AccountCopy{};
  c.code = xb::trimmed(code);
  const bool units = hasUnits(t);
  for (int i = 0; i < 3; ++i) c.units[i] = std::string(kUnitWidth, ' ');
  double prices[3] = {0, 0, 0};
  const uint32_t at = t.recno();
  bool first = true;
  int slot = 1;
  eachWithPrefix(t, padCode(code), [&](const std::string& cont) {
    if (cont != c.code) return false;
    // All rows are counted, but only the first three are kept. A count above 3 is how the callers
    // learn that the account does not fit the form.
    ++c.found;
    if (c.found > 3) return false;
    c.rows.push_back({t.recno(), version(t)});
    const std::string um = units ? frame::fieldText(t, "UM") : std::string(kUnitWidth, ' ');
    // A blank unit goes to slot 0 and the units to slots 1 and 2 in key order: rows with units
    // blank, KG and T fill slots 0, 1 and 2. The cap keeps the index inside the arrays when three
    // rows carry units and no value row exists.
    int i = xb::trimmed(um).empty() ? 0 : std::min(slot++, 2);
    c.units[i] = um;
    int fp = t.fieldIndex("PU");
    prices[i] = fp >= 0 ? t.getNumber(size_t(fp)) : 0;
    // The first row fills the fields so that they are never left from another account; the value
    // row overwrites them if it comes later.
    if (first || i == 0) {
      // The shared fields come from the value row (or the first row there is).
      ctBuf(rt).put("TITLU", Value::string(frame::fieldText(t, "TITLU")));
      ctBuf(rt).put("FUNCTIA", Value::string(frame::fieldText(t, "FUNCTIA")));
      ctBuf(rt).put("TIP", Value::string(frame::fieldText(t, "TIP")));
      int fo = t.fieldIndex("DESCH");
      // A chart without the DESCH column has only open accounts, shown as "D".
      ctBuf(rt).put("DESCHIS", Value::string(fo < 0 || t.getLogical(size_t(fo)) ? "D" : "N"));
      if (i == 0) {
        ctBuf(rt).put("CODFISA", Value::string(frame::fieldText(t, "CODFISA")));
        ctBuf(rt).put("DEST", Value::string(frame::fieldText(t, "DEST")));
      }
      first = false;
    }
    return false;
  });
  t.goTo(at);
  ctBuf(rt).put("CONT", Value::string(padCode(c.code)));
  ctBuf(rt).put("UM2", Value::string(c.units[1]));
  ctBuf(rt).put("UM3", Value::string(c.units[2]));
  ctBuf(rt).put("PU2", Value::number(prices[1], 9, 2));
  ctBuf(rt).put("PU3", Value::number(prices[2], 9, 2));
}

// A blank buffer for a new account.
void blankBuffer(Runtime& rt) {
  // The copy is emptied together with the buffer, so that checkUnit and writeRows find no units or
  // rows of the account handled before.
  chart(rt).copy = AccountCopy{};
  for (auto& u : chart(rt).copy.units) u = std::string(kUnitWidth, ' ');
  ctBuf(rt).put("CONT", Value::string(std::string(kAccountWidth, ' ')));
  for (const char* f : {"UM2", "UM3"}) ctBuf(rt).put(f, Value::string(std::string(kUnitWidth, ' ')));
  ctBuf(rt).put("TITLU", Value::string(std::string(50, ' ')));
  ctBuf(rt).put("FUNCTIA", Value::string(" "));
  ctBuf(rt).put("CODFISA", Value::string(" "));
  ctBuf(rt).put("TIP", Value::string(std::string(10, ' ')));
  ctBuf(rt).put("DEST", Value::string(std::string(kAccountWidth, ' ')));
  ctBuf(rt).put("DESCHIS", Value::string("D"));
  for (const char* f : {"PU2", "PU3"}) ctBuf(rt).put(f, Value::number(0, 9, 2));
}

// Checks the code while the form is open and fills in the function, which the user cannot type.
// contAdd repeats the tests under the lock, since another user may add or delete accounts
// meanwhile.
bool checkCode(Runtime& rt, const Value& v) {
  const std::string code = xb::trimmed(xb::upper(textOf(v)));
  if (code.empty()) return frame::refuseField(rt, "Simbol cont VID !");
  if (code.find(' ') != std::string::npos) return frame::refuseField(rt, "Simbol cont ERONAT !");
  dbf::Table& t = chartTable(rt);
  std::string function;
  // The function of the existing account is shown along with the refusal.
  if (accountExists(t, code, &function)) {
    ctBuf(rt).put("FUNCTIA", Value::string(function));
    return frame::refuseField(rt, "Cont EXISTENT " + code + " !");
  }
  std::string refusal = treeRefusal(t, hasUnits(t), code, &function);
  if (!refusal.empty()) return frame::refuseField(rt, refusal);
  // The new account takes the function of a sibling, found by treeRefusal.
  ctBuf(rt).put("FUNCTIA", Value::string(function));
  return true;
}

bool checkUnit(Runtime& rt, int slot, const Value& v) {
  const std::string unit = textOf(v);
  const AccountCopy& c = chart(rt).copy;
  const std::string old = c.units[slot];
  // In an edit a unit already stored may be kept or blanked, but not exchanged for another: its
  // row may be in use in the trial balance under that unit, and only a removal is checked there.
  if (textOf(rt.getVarOr("X_OPER")) == "E" && !xb::trimmed(old).empty() && xb::trimmed(unit) != xb::trimmed(old) &&
      !xb::trimmed(unit).empty())
    return frame::refuseField(rt, "Introduceti " + old + " sau '   '");
  // The two units must differ, as the account and unit together form the key of a row.
  const std::string other = ctBuf(rt).str(slot == 1 ? "UM3" : "UM2");
  if (!xb::trimmed(unit).empty() && xb::trimmed(unit) == xb::trimmed(other)) return frame::refuseField(rt, "Cont EXISTENT");
  // A price without a unit would belong to no row, so it is set to 0.
  if (xb::trimmed(unit).empty()) ctBuf(rt).put(slot == 1 ? "PU2" : "PU3", Value::number(0, 9, 2));
  return true;
}

// The form's fields for what the chart can hold.
void describe(Runtime& rt, frame::Entity& e, bool units, bool dest) {
  // The list is built from nothing on each call, since the columns of the chart decide which
  // fields there are.
  e.fields.clear();
  e.fields.push_back({"", 1, 21, "Simbol cont:", 2, "@!", frame::kKeyField, checkCode, {}, "CT_CONT"});
  if (units) {
    e.fields.push_back({"",
                        1,
                        38,
                        "Um1:",
                        33,
                        "@!",
                        "4334",
                        [](Runtime& rt, const Value& v) { return checkUnit(rt, 1, v); },
                        {},
                        "CT_UM2"});
    e.fields.push_back({"",
                        1,
                        48,
                        "Um2:",
                        43,
                        "@!",
                        "4334",
                        [](Runtime& rt, const Value& v) { return checkUnit(rt, 2, v); },
                        {},
                        "CT_UM3"});
  }
  e.fields.push_back({"",
                      2,
                      21,
                      "Titlu cont:",
                      2,
                      "",
                      "4334",
                      [](Runtime& rt, const Value& v) {
                        return !xb::trimmed(v).empty() || frame::refuseField(rt, "Titlu cont VID !");
                      },
                      {},
                      "CT_TITLU"});
  e.fields.push_back({"", 3, 21, "Functia [A,P,B]:", 2, "", frame::kDisplayField, {}, {}, "CT_FUNCTIA"});
  e.fields.push_back({"", 4, 21, "Tip fisa:", 2, "", frame::kDisplayField, {}, {}, "CT_CODFISA"});
  e.fields.push_back({"", 5, 21, "Tipuri de balanta:", 2, "", frame::kDisplayField, {}, {}, "CT_TIP"});
  // From here the rows are numbered as fields are added, so that missing optional fields leave no
  // gap.
  int row = 6;
  if (dest) e.fields.push_back({"", row++, 21, "Cont destinatie:", 2, "", frame::kDisplayField, {}, {}, "CT_DEST"});
  e.fields.push_back({"", row++, 21, "Deschis ? [D,N]:", 2, "", frame::kDisplayField, {}, {}, "CT_DESCHIS"});
  if (units) {
    frame::EntityField p1{"", row++, 21, "Pret unitar 1:", 2, "999999999.99", "4334", {}, {}, "CT_PU2"};
    // The price can be entered only while its unit is filled in; the second price follows the same
    // rule.
    p1.when = [](Runtime& rt) { return !ctBuf(rt).trimmed("UM2").empty(); };
    frame::EntityField p2{"", row++, 21, "Pret unitar 2:", 2, "999999999.99", "4334", {}, {}, "CT_PU3"};
    p2.when = [](Runtime& rt) { return !ctBuf(rt).trimmed("UM3").empty(); };
    e.fields.push_back(p1);
    e.fields.push_back(p2);
  }
  // A line that only shows a message, and only for an account with more rows than the form can
  // hold.
  frame::EntityField many{"", row + 1, 2};
  many.shown = [](Runtime& rt) {
    return Value::string(chart(rt).copy.found > 3 ? "Numarul unitatilor de masura asociate > 2" : "");
  };
  e.fields.push_back(many);
  // With units and a destination, row ends at 10, the message stands on 11 and the height is 14.
  // With neither, row ends at 7, the message stands on 8 and the height is 11.
  e.formHeight = row + 4;
}

frame::Entity& entityFor(Runtime& rt) {
  ChartState& s = chart(rt);
  frame::Entity& e = s.entity;
  // The fixed part is set once. The fields below are described again on each call while the chart
  // is open, and keep their last form when it is closed.
  if (!s.built) {
    e.alias = "cont";
    e.prefix = "CT";
    e.name = "Cont";
    e.title = "CONT";
    e.caption = "Plan de conturi";
    e.keyField = "CONT";
    e.nameField = "TITLU";
    e.formWidth = 76;
    e.extraVars = {"CT_UM2", "CT_UM3", "CT_PU2", "CT_PU3", "CT_DESCHIS"};
    e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
    s.built = true;
  }
  if (frame::areaOf(rt, "cont")) {
    dbf::Table& t = frame::entityTable(rt, e);
    describe(rt, e, hasUnits(t), t.fieldIndex("DEST") >= 0);
  }
  return e;
}

// "D" is offered as the answer, and leaving the question unanswered counts as no.
bool saveAnswer(Runtime& rt, const std::string& question) {
  std::string answer = "D";
  return frame::askQuestion(rt, question, "DN", answer) && xb::upper(answer) == "D";
}

// The rows of the account in the trial balance: the first unit found there, or none.
bool inTrialBalance(Runtime& rt, const std::string& code, const std::vector<std::string>& units, std::string* unit) {
  frame::OpenTables tables(rt);
  // When the trial balance is not catalogued or cannot be opened, no row is reported and the
  // change goes ahead.
  if (frame::slotOf(rt, "cbal") <= 0 || !tables.tryUse("cbal", "RS")) return false;
  dbf::Table& b = *frame::areaOf(rt, "cbal")->table;
  frame::ui(rt).showBottom("Se verifica daca exista in Balanta generala");
  const bool bu = b.fieldIndex("UM") >= 0;
  bool found = false;
  if (b.indexCount() >= 1) b.setOrder(1);
  for (const std::string& u : units) {
    // A trial balance without units has one key per account, so each unit then looks for the same
    // row.
    const std::string k = padCode(code) + (bu ? frame::padded(u, kUnitWidth) : "");
    if (b.seek(k) && !b.deleted()) {
      found = true;
      if (unit) *unit = u;
      break;
    }
  }
  frame::ui(rt).restoreBottom();
  return found;
}

// Every row of the copy is still there as read.
bool rowsUnchanged(dbf::Table& t, const AccountCopy& c) {
  // Called after the chart is locked. A row that is gone, deleted, now under another code or with
  // another version refuses the whole operation.
  for (const RowRef& r : c.rows) {
    t.goTo(r.recno);
    if (t.eof() || t.deleted() || xb::trimmed(frame::fieldText(t, "CONT")) != c.code || version(t) != r.version) return false;
  }
  return true;
}

// Columns that the chart does not have are skipped.
void putText(Runtime& rt, dbf::Table& t, const char* name, const std::string& v) {
  int f = t.fieldIndex(name);
  if (f >= 0) t.putString(size_t(f), v);
}

// Rewrites the account's rows from the buffer: existing records reused in
// order, missing ones appended, surplus ones deleted. The table is left on
// the value row.
bool writeRows(Runtime& rt, dbf::Table& t, const AccountCopy& c) {
  const bool units = hasUnits(t);
  struct Slot {
    std::string unit;
    double price;
  };
  // Slot 0 is the value row and is always written; a unit gets a slot only when it is filled in.
  // Three stored rows with the second unit blanked leave two slots, so two rows are rewritten and
  // the third is deleted.
  std::vector<Slot> slots = {{std::string(kUnitWidth, ' '), 0}};
  if (units) {
    for (int i = 1; i <= 2; ++i) {
      const std::string u = ctBuf(rt).str(i == 1 ? "UM2" : "UM3");
      const Value p = ctBuf(rt).value(i == 1 ? "PU2" : "PU3");
      if (!xb::trimmed(u).empty()) slots.push_back({u, p.isNumber() ? p.asNumber() : 0});
    }
  }
  const std::string code = padCode(xb::trimmed(xb::upper(ctBuf(rt).str("CONT"))));
  uint32_t valueRow = 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    int v = 0;
    // Slots and stored rows are matched by position, not by unit, so a record may change its unit
    // here. Its version moves on, which makes any copy read earlier by someone else out of date.
    if (i < c.rows.size()) {
      t.goTo(c.rows[i].recno);
      v = frame::nextNbUpd(version(t));
    } else {
      // The record is added to the selected area, so the chart must be selected first. A new row
      // starts at version 0.
      xdb::workAreas(rt).selectArea(frame::slotOf(rt, "cont"));
      if (!frame::addRec(rt, Value())) return false;
    }
    putText(rt, t, "CONT", code);
    putText(rt, t, "UM", slots[i].unit);
    putText(rt, t, "TITLU", ctBuf(rt).str("TITLU"));
    putText(rt, t, "FUNCTIA", ctBuf(rt).str("FUNCTIA"));
    putText(rt, t, "TIP", ctBuf(rt).str("TIP"));
    if (int fo = t.fieldIndex("DESCH"); fo >= 0) t.putLogical(size_t(fo), ctBuf(rt).str("DESCHIS") != "N");
    if (int fp = t.fieldIndex("PU"); fp >= 0) t.putNumber(size_t(fp), slots[i].price);
    // These two belong to the account as a whole and are stored on the value row only; quantity
    // rows get them blank.
    putText(rt, t, "CODFISA", i == 0 ? ctBuf(rt).str("CODFISA") : "");
    putText(rt, t, "DEST", i == 0 ? ctBuf(rt).str("DEST") : "");
    if (int fv = t.fieldIndex("NB_UPD"); fv >= 0) t.putNumber(size_t(fv), v);
    if (i == 0) valueRow = t.recno();
  }
  // Rows beyond the slots are those of removed units. contEdit has already made sure that the
  // trial balance does not hold them.
  for (size_t i = slots.size(); i < c.rows.size(); ++i) {
    t.goTo(c.rows[i].recno);
    t.deleteRecord();
  }
  t.commit();
  t.goTo(valueRow);
  return true;
}

void release(dbf::Table& t) {
  t.unlockAll();
  t.commit();
}

// The lock applies to the selected area, so the chart is selected before it.
bool lockChart(Runtime& rt) {
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "cont"));
  return frame::filLock(rt, Value());
}

// The form holds a value row and two units, so an account with more could lose rows when saved.
// Viewing is let through and shows a message in the form instead.
bool refusedForRows(Runtime& rt, const std::string& op) {
  const AccountCopy& c = chart(rt).copy;
  if (c.found <= 3) return false;
  if (op == "V") return false;
  frame::showError(rt, "Cont: " + c.code + " numarul unitatilor de masura asociate > 2");
  return true;
}

// An empty table or a position past either end has no account to work on.
bool onRecord(dbf::Table& t) { return !t.eof() && !t.bof() && t.recno() > 0 && t.recno() <= t.lastRec(); }

}  // namespace

// Three rules for a code that is to be added or deleted: nothing may hang below it, it must have a
// parent, and the parent must have another descendant besides it. An empty answer means that all
// hold. The code must not be empty, since the search for the parent starts from its length less
// one.
std::string treeRefusal(dbf::Table& t, bool units, const std::string& code, std::string* function) {
  bool descendants = false;
  // Stops at the first code that is longer than the one asked about; the account's own rows are
  // passed over.
  eachWithPrefix(t, code, [&](const std::string& c) { return descendants = c != code; });
  if (descendants) return "Contul are descendenti !";
  std::string parent;
  // The parent is the longest shorter beginning that exists as a value account: for 4011 it tries
  // 401, then 40, then 4. A code of one character has no parent.
  for (size_t len = code.size() - 1; len >= 1 && parent.empty(); --len)
    if (valueAccountExists(t, units, code.substr(0, len))) parent = code.substr(0, len);
  if (parent.empty()) return "Contul " + code + " nu are parinte !";
  bool sibling = false;
  // The first other account under the parent gives the function. Adding 4012 beside 401 and 4011
  // takes that of 4011; deleting 4011 when it is the only one under 401 is refused.
  eachWithPrefix(t, parent, [&](const std::string& c) {
    if (c == parent || c == code) return false;
    if (function) *function = frame::fieldText(t, "FUNCTIA");
    return sibling = true;
  });
  if (!sibling) return "Contul " + parent + " trebuie sa aiba cel putin un descendent !";
  return "";
}

const frame::Entity& chartEntity(Runtime& rt) { return entityFor(rt); }

bool contView(Runtime& rt) {
  const frame::Entity& e = entityFor(rt);
  frame::EntityBuffer buffer(rt, e, 'V');
  dbf::Table& t = chartTable(rt);
  if (!onRecord(t)) return false;
  // The private variable declared below lasts until this frame ends with the function.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCOPEL", Value::string("wget"));
  const std::string bottom = frame::saveBottom(rt);
  for (;;) {
    // The account is read again on each turn, so the view shows the stored state and notices when
    // another user has removed it.
    readAccount(rt, frame::fieldText(t, "CONT"));
    if (chart(rt).copy.found == 0) {
      frame::showError(rt, "Modificari de alt utilizator. VIZUALIZARE ABANDONATA");
      break;
    }
    frame::Window w = frame::entityForm(rt, e, 'V');
    frame::begWindow(rt, w);
    frame::bottomLine(rt, "PgDn,PgUp - contul urmator/precedent, ESC - revenire", frame::paletteItem::Normal);
    const int k = frame::zInkey(rt, 0.0);
    frame::endWindow(rt, w);
    if (k != key::PgDn && k != key::PgUp) break;
    // All the rows of an account count as one.
    const std::string code = frame::fieldText(t, "CONT");
    const uint32_t at = t.recno();
    const int dir = k == key::PgDn ? 1 : -1;
    // Skips the remaining rows of the same code, so that one key press moves by one account. Going
    // back it may land on a quantity row, which does no harm because readAccount gathers by code.
    do t.skip(dir);
    while (!t.eof() && !t.bof() && frame::fieldText(t, "CONT") == code);
    // At either end of the chart the view closes and the table returns to the account last shown.
    if (t.eof() || t.bof()) {
      t.goTo(at);
      break;
    }
  }
  frame::restoreBottom(rt, bottom);
  return true;
}

bool contEdit(Runtime& rt) {
  const frame::Entity& e = entityFor(rt);
  frame::EntityBuffer buffer(rt, e, 'E');
  dbf::Table& t = chartTable(rt);
  if (!onRecord(t)) return false;
  readAccount(rt, frame::fieldText(t, "CONT"));
  if (chart(rt).copy.found == 0) {
    frame::showError(rt, frame::kEditAbandoned);
    return false;
  }
  if (refusedForRows(rt, "E")) return false;
  if (!frame::runEntityForm(rt, e, 'E') || !saveAnswer(rt, "Salvati ? [D/N] : ")) return false;
  // This is the account as it was before the form, for comparing with the stored rows once the
  // chart is locked.
  const AccountCopy c = chart(rt).copy;
  if (!lockChart(rt)) return false;
  // The form was open without a lock, so the rows may have changed since they were read. Writing
  // without this test would overwrite another user's work.
  if (!rowsUnchanged(t, c)) {
    release(t);
    frame::showError(rt, frame::kEditAbandoned);
    return false;
  }
  std::vector<std::string> removed;
  // Collects the units that were stored and are now blank; their rows are about to be deleted,
  // which the trial balance may forbid.
  for (int i = 1; i <= 2; ++i)
    if (!xb::trimmed(c.units[i]).empty() && ctBuf(rt).trimmed(i == 1 ? "UM2" : "UM3").empty())
      removed.push_back(c.units[i]);
  std::string unit;
  if (!removed.empty() && inTrialBalance(rt, c.code, removed, &unit)) {
    release(t);
    frame::showError(rt, "Cont: " + c.code + " " + unit + " existent in Balanta generala. STERGERE ABANDONATA !");
    return false;
  }
  const bool ok = writeRows(rt, t, c);
  release(t);
  return ok;
}

bool contAdd(Runtime& rt, bool copy) {
  const frame::Entity& e = entityFor(rt);
  frame::EntityBuffer buffer(rt, e, 'A');
  dbf::Table& t = chartTable(rt);
  const uint32_t at = t.recno();
  if (copy && onRecord(t)) {
    readAccount(rt, frame::fieldText(t, "CONT"));
    if (chart(rt).copy.found > 3)
      frame::showWarning(rt, "Cont: " + chart(rt).copy.code + " numarul unitatilor de masura asociate > 2", 2);
    // A copy starts a new account: nothing of it is stored yet.
    AccountCopy& c = chart(rt).copy;
    // Without rows and units the copy no longer points to the source account: checkUnit then
    // accepts any units. The title, type and the rest stay in the buffer as a start for the new
    // account.
    c.rows.clear();
    c.found = 0;
    for (auto& u : c.units) u = std::string(kUnitWidth, ' ');
    ctBuf(rt).put("CONT", Value::string(std::string(kAccountWidth, ' ')));
  } else {
    blankBuffer(rt);
  }
  if (!frame::runEntityForm(rt, e, 'A') || !saveAnswer(rt, "Salvati ? [D/N] : ")) {
    t.goTo(at);
    return false;
  }
  const std::string code = xb::trimmed(xb::upper(ctBuf(rt).str("CONT")));
  if (!lockChart(rt)) return false;
  std::string function;
  // The same tests as in checkCode, now under the lock. The function is taken again too, as the
  // sibling may have changed.
  if (accountExists(t, code, nullptr) || !treeRefusal(t, hasUnits(t), code, &function).empty()) {
    release(t);
    t.goTo(at);
    frame::showError(rt, frame::kAddAbandoned);
    return false;
  }
  ctBuf(rt).put("FUNCTIA", Value::string(function));
  // A copy without rows makes writeRows append each of them.
  AccountCopy fresh;
  fresh.code = code;
  const bool ok = writeRows(rt, t, fresh);
  release(t);
  return ok;
}

bool contDelete(Runtime& rt) {
  const frame::Entity& e = entityFor(rt);
  frame::EntityBuffer buffer(rt, e, 'D');
  dbf::Table& t = chartTable(rt);
  if (!onRecord(t)) return false;
  readAccount(rt, frame::fieldText(t, "CONT"));
  const AccountCopy c = chart(rt).copy;
  if (c.found == 0) {
    frame::showError(rt, frame::kDeleteAbandoned);
    return false;
  }
  // The form is shown only for the question and is not entered.
  frame::Window w = frame::entityForm(rt, e, 'D');
  frame::begWindow(rt, w);
  const bool yes = saveAnswer(rt, "Stergeti ? [D/N] : ");
  frame::endWindow(rt, w);
  if (!yes) return false;
  if (!lockChart(rt)) return false;
  if (!rowsUnchanged(t, c)) {
    release(t);
    frame::showError(rt, frame::kDeleteAbandoned);
    return false;
  }
  // The tree is checked under the lock, with no need of the function letter.
  std::string refusal = treeRefusal(t, hasUnits(t), c.code, nullptr);
  std::vector<std::string> units;
  for (const RowRef& r : c.rows) {
    // The units are read from the rows themselves, blank for the value row, so that the trial
    // balance is searched for each row to be deleted.
    t.goTo(r.recno);
    units.push_back(hasUnits(t) ? frame::fieldText(t, "UM") : "");
  }
  std::string unit;
  if (refusal.empty() && inTrialBalance(rt, c.code, units, &unit))
    refusal = "Cont: " + c.code + " " + unit + " existent in Balanta generala. STERGERE ABANDONATA !";
  if (!refusal.empty()) {
    release(t);
    // The table returns to the account that stays, since the checks have moved it.
    t.goTo(c.rows.front().recno);
    frame::showError(rt, refusal);
    return false;
  }
  for (const RowRef& r : c.rows) {
    t.goTo(r.recno);
    t.deleteRecord();
  }
  release(t);
  // Moves off the deleted row, so that a list goes on from the next one.
  t.skip(1);
  return true;
}

// Answers true whatever the outcome, also when the chart cannot be opened or access is refused.
bool opCont(Runtime& rt, const std::string& op, bool copy) {
  frame::OpenTables tables(rt);
  if (!tables.use("cont", "S")) return true;
  const frame::Entity& e = entityFor(rt);
  if (!e.access(rt, Value::string(op))) return true;
  dbf::Table& t = chartTable(rt);
  if (op == "V") contView(rt);
  if (op == "E") contEdit(rt);
  if (op == "D") contDelete(rt);
  // Only a saved new account changes where the chart is left; writeRows has put the table on its
  // value row.
  if (op == "A" && contAdd(rt, copy)) tables.leaveOn("cont", t.recno());
  return true;
}

// Finds the quoted text around a position in a formula: in SID("401") position 6 lies between the
// quotes at 4 and 8, which gives 401. Each kind of quote is tried in turn, and an empty answer
// means that the position is not inside a pair.
std::string accountInQuotes(const std::string& text, size_t pos) {
  for (char q : {'"', '\''}) {
    // The opening quote must stand before the position and the closing one at or after it; at
    // position 0 there can be none before.
    size_t open = text.rfind(q, pos == 0 ? 0 : pos - 1);
    if (open == std::string::npos || open >= pos) continue;
    size_t close = text.find(q, pos);
    if (close == std::string::npos) continue;
    // Innermost: no other quote of either kind between them.
    std::string inside = text.substr(open + 1, close - open - 1);
    if (inside.find('"') == std::string::npos && inside.find('\'') == std::string::npos) return inside;
  }
  return "";
}

namespace {

// The value the list starts on, and whether it came from a text form field.
std::string startValue(Runtime& rt, bool* fromTextField) {
  *fromTextField = false;
  if (con::GetPtr g = con::readState(rt).active) {
    Value v = g->varGet();
    if (!v.isString()) return "";
    *fromTextField = true;
    // While the field has the focus, its buffer holds what was typed so far, which the variable
    // does not have yet.
    std::string text = g->hasFocus() ? g->buffer() : v.asString();
    std::string inQuotes = accountInQuotes(text, g->pos());
    // Outside quotes the field's whole value is taken as the account.
    return xb::trimmed(inQuotes.empty() ? v.asString() : inQuotes);
  }
  // Without an active field, the cell under the cursor of a file window gives the account. Columns
  // are counted from 1, and 0 stands for none.
  frame::Window w(rt.getVarOr("X_WFILE"));
  if (w.valid() && w.kind() == 'f') {
    const int col = int(frame::element(w.selection(), frame::fileWinSel::Column).isNumber()
                            ? frame::element(w.selection(), frame::fileWinSel::Column).asInt()
                            : 0);
    const auto& cols = frame::itemsOf(w.items());
    if (col >= 1 && size_t(col) <= cols.size()) {
      Value b = frame::element(cols[size_t(col - 1)], frame::fileWinCol::ValueAction);
      if (b.isBlock()) {
        Value v = rt.evalBlock(b);
        if (v.isString()) return xb::trimmed(v.asString());
      }
    }
  }
  return "";
}

}  // namespace

bool hlpCont(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& keyboard) {
  requireLink(rt, "hlp_cont()", true);
  bool fromTextField = false;
  const std::string start = startValue(rt, &fromTextField);
  frame::OpenTables tables(rt);
  if (!tables.use("cont", "S")) return false;
  dbf::Table& t = chartTable(rt);
  const bool units = hasUnits(t);
  const int slot = frame::slotOf(rt, "cont");
  // Both the chart's own access mode and the global one must allow changes.
  const bool writable = frame::slot(rt, slot).accessMode != "R" && frame::globalAccessMode(rt) != "R";

  frame::PickList p;
  p.alias = "cont";
  // This order has the unit before the account, unlike order 1, so the value rows with their blank
  // unit come first in the list.
  p.order = 2;
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  p.columns.push_back({"   Cont    ", "CONT", "", "{|v, f| LEFT(UPPER(v), LEN(f)) == f}"});
  if (units) p.columns.push_back({"UM ", "UM", "", "{|v, f| LEFT(UPPER(v), LEN(f)) == f}"});
  p.columns.push_back({"Titlu cont" + std::string(40, ' '), "TITLU", "", "{|v, f| f $ UPPER(v)}"});
  frame::PickColumn fct{"Fct", "FUNCTIA", "", "{|v, f| LEFT(UPPER(v), LEN(f)) == f}"};
  fct.f1 = [](Runtime& rt) {
    auto choice = [](const char* text, const char* value, char shortcut) {
      return frame::arrayOf({Value::string(text), Value::string(value), Value(), Value::integer(shortcut)});
    };
    frame::pickFromList(
        rt, Value(), Value(), Value(), Value::string("FUNCTIA CONTULUI"),
        frame::arrayOf({choice(" A  - cont de activ", "A", 'a'), choice(" P  - cont de pasiv", "P", 'p'),
                        choice(" B  - cont bifunctional", "B", 'b'), choice(" - cont nedefinit (grup)", " ", ' ')}));
  };
  p.columns.push_back(fct);
  frame::PickColumn open{"D", "IIF(DESCH, 'D', 'N')", "", "{|v, f| LEFT(UPPER(v), LEN(f)) == f}"};
  // The list opens with this column filtered to open accounts.
  open.filter = "D";
  open.f1 = [](Runtime& rt) { frame::pickLogical(rt, Value(), Value(), Value(), Value::string("Cont deschis ?")); };
  p.columns.push_back(open);
  p.position = [start, units](dbf::Table& t) {
    if (start.empty()) return;
    // The list is in unit order: the value row of the account, or the next one.
    t.seek(units ? std::string(kUnitWidth, ' ') + padCode(start) : padCode(start), true);
  };
  // With a keyboard mode of true an Enter follows, and from a form field of a
  // chart with units, the row's unit in the next field.
  const bool withKeyboard = keyboard.isLogical() && keyboard.asBool();
  p.enter = withKeyboard;
  // Without a keyboard mode the account is typed into the field as it
  // stands, so that a formula being written keeps its text.
  p.clear = !keyboard.isNil();
  p.codeField = "CONT";
  // Filled by the chosen handler while the list runs and read after it, so it must outlive
  // pickFrom.
  std::string unitTyped;
  p.chosen = [&](dbf::Table& t) {
    if (withKeyboard && fromTextField && units) unitTyped = xb::trimmed(frame::fieldText(t, "UM"));
  };
  p.keys.push_back({key::alt_char('V'), "Alt V      - Vizualizare cont", [](Runtime& rt) { contView(rt); }});
  // Changing the chart from the list only under a link opened with the trial balance.
  if (writable && fromTextField && linkWithBalance(rt)) {
    p.keys.push_back({key::alt_char('M'), "Alt M      - Modificare cont", [](Runtime& rt) {
                        if (shell::accessTest(rt, Value::string("E"), Value())) contEdit(rt);
                      }});
    p.keys.push_back({key::alt_char('C'), "Alt C      - Copiere cont", [](Runtime& rt) {
                        if (shell::accessTest(rt, Value::string("A"), Value())) contAdd(rt, true);
                      }});
    p.keys.push_back({key::alt_char('S'), "Alt S      - Stergere cont", [](Runtime& rt) {
                        if (shell::accessTest(rt, Value::string("D"), Value())) contDelete(rt);
                      }});
  }
  const bool picked = frame::pickFrom(rt, p);
  // Typed after the list has closed, so that the unit and its Enter follow the account into the
  // next field.
  if (picked && !unitTyped.empty()) frame::typeAhead(rt, unitTyped, {key::Enter});
  return picked;
}

void registerChartScreens(Runtime& rt) {
  rt.registerFunction("OP_CONT", [](Runtime& rt, Args& a) {
    // The second argument "o" asks for a copy, which matters only when adding.
    return Value::logical(opCont(rt, xb::trimmed(a.str(0)), a.str(1) == "o"));
  });
  rt.registerFunction("HLP_CONT",
                      [](Runtime& rt, Args& a) { return Value::logical(hlpCont(rt, a[0], a[1], a[2], a[3])); });
}

}  // namespace accounting
