// The document pattern: numbering in journals, the browse by journal or
// family in numbered views, deletion, printing and the validation offer.
#include "frame/document.h"

#include <algorithm>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "console/keys.h"
#include "frame/keys.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

using xb::make::num;
using xb::make::str;

namespace {

// The declared length of the field, or otherwise when the table has no such field; the callers pad
// journals and numbers with it so that they compare at full width.
size_t fieldWidth(dbf::Table& t, const std::string& name, size_t otherwise) {
  const int f = t.fieldIndex(name);
  return f >= 0 ? t.field(size_t(f)).length : otherwise;
}

}  // namespace

DocumentBrowse& documentBrowseState(Runtime& rt) { return rt.state<DocumentBrowse>(); }

// Takes the journal's last live number from the journal order and advances it, falls back to a
// first number, then checks the one candidate against the whole table.
std::string documentNextNumber(Runtime& rt, const Document& d, const std::string& journal, int64_t date) {
  dbf::Table& t = entityTable(rt, d.header);
  KeepPlace keep(t);
  const std::string jr = padded(journal, fieldWidth(t, d.journalField, 5));
  const size_t width = fieldWidth(t, d.numberField, 6);
  std::string number;
  if (size_t(d.journalOrder) <= t.indexCount()) {
    t.setOrder(size_t(d.journalOrder));
    // The character 0x7f sorts after digits and letters, so the soft seek lands just past the
    // journal's last key, or at the end of the table. One step back is then the journal's last
    // document, or a document of an earlier journal when this one has none, which is why the
    // journal is compared below.
    t.seek(jr + "\x7f", true);
    t.skip(-1);
    // Deleted records are hidden: step back over them.
    while (!t.bof() && t.deleted()) t.skip(-1);
    if (!t.bof() && !t.eof() && fieldText(t, d.journalField) == jr && d.nextNumber)
      number = d.nextNumber(fieldText(t, d.numberField));
  }
  // Reached for a journal without documents, and also when nextNumber is absent or gives nothing.
  // A date of 15 March 2024 gives "20240315", whose characters 2 and 3 make "24", so the number is
  // "240001".
  if (number.empty()) {
    const std::string ymd = xb::dtos(date);
    number = padded(ymd.substr(2, 2) + "0001", width);
  }
  number = padded(number, width);
  if (t.indexCount() >= 1) {
    t.setOrder(1);
    // Numbers are unique over the table, not per journal, so the exact seek goes through order 1.
    // A deleted record found there does not count as taking the number.
    if (t.seek(number, false) && !t.deleted()) return "";
  }
  return number;
}

bool documentHasLines(Runtime& rt, const Document& d, const std::string& number) {
  xdb::Area* a = frame::areaOf(rt, d.linesAlias);
  OpenTables tables(rt);
  if (!a) {
    if (!tables.tryUse(d.linesAlias, "S")) return false;
    a = frame::areaOf(rt, d.linesAlias);
  }
  dbf::Table& t = *a->table;
  // Declared after tables, so it is destroyed first and puts the place back before tables goes.
  KeepPlace keep(t);
  if (size_t(d.linesOrder) > t.indexCount()) return false;
  t.setOrder(size_t(d.linesOrder));
  const std::string key(xb::rtrim(number));
  // An empty key would be a prefix of every line, so a blank number has no lines.
  if (key.empty() || !t.seek(key, true) || t.eof()) return false;
  // The loop only steps over deleted records: the first live one decides. The keys are sorted, so
  // if that one does not belong to the number, no later one does. With number "240001" and no
  // number field, a key "2400010001" answers true and "2400020001" false.
  for (; !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    // Lines keyed by more than the number (type and number) are matched on their key.
    if (d.linesNumberField.empty()) return t.currentKey().compare(0, key.size(), key) == 0;
    return std::string(xb::rtrim(fieldText(t, d.linesNumberField))) == key;
  }
  return false;
}

bool documentValidated(Runtime& rt, const Document& d) {
  dbf::Table& t = entityTable(rt, d.header);
  // The letter counts wherever it stands in the state field, not only in the first position.
  return !t.eof() && fieldText(t, d.stateField).find('V') != std::string::npos;
}

std::vector<EntityColumn> documentColumns(Runtime& rt, const Document& d) {
  const DocumentBrowse& b = documentBrowseState(rt);
  // Views are numbered from 1 and the vector from 0. The clamp needs at least one view in d.views,
  // otherwise its upper bound would lie below its lower one.
  const size_t v = size_t(std::clamp(b.view, 1, int(d.views.size()))) - 1;
  return d.views[v].columns(rt, b.lastLevel);
}

EntityCommand documentViewsCommand(Runtime& rt, const Document& d, const std::string& text) {
  EntityCommand views{text};
  views.onRecord = false;
  const int shown = documentBrowseState(rt).view;
  std::vector<int> numbers;
  std::vector<std::string> names;
  int shownAt = 0;
  for (size_t i = 0; i < d.views.size(); ++i) {
    const DocumentView& v = d.views[i];
    // Views that are not offered are left out, so an item's position and its view number can
    // differ; numbers keeps the link. With views 1, 2, 3 and the second not offered, numbers is
    // {1, 3}, and when view 3 is shown shownAt is 2.
    if (v.offered && !v.offered(rt)) continue;
    numbers.push_back(int(i) + 1);
    names.push_back(v.name);
    if (numbers.back() == shown) shownAt = int(names.size());
  }
  // The view shown is marked as the entity's views mark theirs.
  const std::vector<std::string> marked = markedViews(names, shownAt);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    // The item only records the wish: it sets the view and reopen, endsBrowse then lets the
    // running browse end, and the loop in documentAll opens it again. Choosing the view already
    // shown changes nothing. The number is captured by value because the command outlives this
    // loop.
    EntityCommand c{marked[i], [n](Runtime& rt) {
                      DocumentBrowse& b = documentBrowseState(rt);
                      if (b.view == n) return;
                      b.view = n;
                      b.reopen = true;
                    }};
    c.onRecord = false;
    c.endsBrowse = [](Runtime& rt) { return documentBrowseState(rt).reopen; };
    views.items.push_back(c);
  }
  // When the view shown is not among those offered, shownAt is 0 and the first item becomes the
  // current one.
  views.current = std::max(1, shownAt);
  return views;
}

// Settles the journal and whether it is a family, then the first view, then the starting record,
// and only then loops over the browse. Leaving the journal question returns before the browse
// state is touched.
void documentAll(Runtime& rt, const Document& d) {
  DocumentBrowse& b = documentBrowseState(rt);
  dbf::Table& t = entityTable(rt, d.header);
  const size_t jw = fieldWidth(t, d.journalField, 5);
  // The journal or family: the journal table stays on the choice.
  if (!d.chooseJournal) {
    b.journal.clear();
    b.lastLevel = true;
  } else {
    if (!d.chooseJournal(rt, d.family)) return;
    xdb::Area* j = frame::areaOf(rt, "tjur");
    if (!j || j->table->eof()) return;
    b.journal = padded(fieldText(*j->table, "NRJUR"), jw);
    const std::string code(xb::rtrim(b.journal));
    // A family is a journal that has children.
    b.lastLevel = true;
    dbf::Table& jt = *j->table;
    KeepPlace keep(jt);
    if (jt.indexCount() >= 1) jt.setOrder(1);
    // The trimmed code is sought as a prefix in the order taken to be sorted by NRJUR. For code
    // "12" the journal "12" itself is passed over, a live "1201" makes it a family, and "13" ends
    // the search.
    if (jt.seek(code, true))
      for (; !jt.eof(); jt.skip(1)) {
        const std::string other(xb::rtrim(fieldText(jt, "NRJUR")));
        if (other.compare(0, code.size(), code) != 0) break;
        if (!jt.deleted() && other.size() > code.size()) {
          b.lastLevel = false;
          break;
        }
      }
  }
  b.view = d.firstView ? std::clamp(d.firstView(rt), 1, std::max(1, int(d.views.size()))) : 1;
  // Puts the view back to 1 however the browse is left, by an exception too, so that
  // documentColumns and the views' pull-down do not start from a stale view the next time.
  struct FirstViewAfter {
    DocumentBrowse& b;
    ~FirstViewAfter() { b.view = 1; }
  } firstViewAfter{b};
  auto position = [&] {
    dbf::Table& t = entityTable(rt, d.header);
    // For a single journal the table goes to its last document by the same seek and step back as
    // documentNextNumber; if that runs off the top, the first record is taken. A family, or a
    // browse without journals, starts on the last record by date.
    if (d.chooseJournal && b.lastLevel && size_t(d.journalOrder) <= t.indexCount()) {
      t.setOrder(size_t(d.journalOrder));
      t.seek(d.lastKey ? d.lastKey(b.journal) : b.journal + "\x7f", true);
      t.skip(-1);
      if (t.bof()) t.skip(1);
    } else if (size_t(d.dateOrder) <= t.indexCount()) {
      t.setOrder(size_t(d.dateOrder));
      t.goBottom();
    }
    // The other orders serve only to find the record; the browse itself runs in order 1, the
    // document numbers.
    if (t.indexCount() >= 1) t.setOrder(1);
  };
  // Done once, before the loop, so a change of view stays on the document the user was on instead
  // of jumping back to the last one.
  position();
  do {
    // Must be cleared before the browse runs: endsBrowse reads it, and a value left true would
    // also keep the loop going for ever.
    b.reopen = false;
    // A copy for this pass, so the columns, caption and commands of one view never reach the
    // shared description in d.
    Entity e = d.header;
    e.columns = documentColumns(rt, d);
    const DocumentView& v = d.views[size_t(std::clamp(b.view, 1, int(d.views.size()))) - 1];
    e.startColumn = !b.lastLevel && v.familyStartColumn ? v.familyStartColumn : v.startColumn;
    std::string title = d.caption;
    if (d.chooseJournal && b.lastLevel) {
      std::string name;
      if (xdb::Area* j = frame::areaOf(rt, "tjur"))
        if (!j->table->eof()) name = xb::rtrim(fieldText(*j->table, "DENUM"));
      title += " / " + name;
    }
    e.caption = title + " [" + xb::trimmed(v.name) + "]";
    e.commands = d.commands(rt, b.lastLevel);
    // The document opened on is drawn below the ones before it in the window.
    e.startRow = [&d, &b](Runtime& rt) {
      dbf::Table& t = entityTable(rt, d.header);
      const int rows = std::max(1, console(rt).maxrow() - 12);
      const uint32_t rec = t.recno();
      const std::string code(xb::rtrim(b.journal));
      int row = 1;
      for (t.skip(-1); !t.bof() && row < rows; t.skip(-1))
        if (!t.deleted() && fieldText(t, d.journalField).compare(0, code.size(), code) == 0) ++row;
      t.goTo(rec);
      return row;
    };
    entityBrowse(rt, e);
  } while (b.reopen);
}

void documentHeaderForm(Entity& e) {
  e.formWidth = 80;
  e.formTop = 1;
  e.askSave = false;
  e.supplementary.row = 0;
  e.supplementary.shown = [](Runtime&, char) { return false; };
}

// The checks run before the question, and both run while the windows are shown. Any refusal or an
// answer other than "D" returns false with nothing deleted.
bool documentDelete(Runtime& rt, const Document& d, const std::function<std::vector<Window>(Runtime&)>& showWindows) {
  const Entity& e = d.header;
  EntityBuffer buffer(rt, e, 'D');
  dbf::Table& t = entityTable(rt, e);
  if (t.eof() || t.recno() == 0) return false;
  entityRead(rt, e);
  Runtime::PrivateFrame privates(rt);
  bool deleted = false;
  {
    // The windows shown for the question go before the browse is redrawn.
    std::vector<Window> shown;
    if (showWindows) {
      // These windows come already begun, while the entity's own form in the other branch has to
      // be begun here. Drawing them may select another table, so the header's is selected again.
      shown = showWindows(rt);
      entityTable(rt, e);
    } else {
      shown.push_back(entityForm(rt, e, 'D'));
      begWindow(rt, shown.back());
    }
    // Ends the windows in the reverse of the order they were opened, on the early return as well.
    // It is declared after shown, so the vector still exists when this runs.
    struct End {
      Runtime& rt;
      std::vector<Window>& w;
      ~End() {
        for (auto it = w.rbegin(); it != w.rend(); ++it)
          if (it->valid()) endWindow(rt, *it);
      }
    } end{rt, shown};
    // Shows only the first refusal: the checks after it are not called.
    auto refused = [&] {
      for (const DocumentCheck& check : d.deleteChecks)
        if (const std::string text = check(rt); !text.empty()) {
          showError(rt, text);
          return true;
        }
      return false;
    };
    std::string answer = "D";
    if (refused() || !askQuestion(rt, "Stergeti ? [D/N] : ", "DN", answer) || xb::upper(answer) != "D") return false;
    deleted = entitySaveDelete(rt, e);
  }
  // The browse goes on without the row.
  if (deleted)
    if (Window b = browseWindow(rt, e); b.valid()) {
      // Moves off the deleted row before the refresh, which then draws the browse on the record
      // the table stands on.
      fwSkip(rt, b, 1, false);
      fwRefreshPos(rt, b, entityTable(rt, e).recno(), false);
    }
  return deleted;
}

// Alternates between the header step and the lines window until one of them is left for good. Each
// pass goes header, shown, lines, and row carries the first free screen row from one to the next.
bool documentWindows(Runtime& rt, const Document& d, bool startInLines,
                     const std::function<bool(Runtime&, int* row)>& header,
                     const std::function<Window(Runtime&, int* row)>& shown) {
  // The lines window takes X_WFILE while it runs; the browse gets it back
  // and shows the document (a new one too), painted over what the header
  // and lines windows left.
  const Window browse = browseWindow(rt, d.header);
  // The destructor covers each return below, so the browse gets X_WFILE back and is redrawn
  // whichever window was the last.
  struct Back {
    Runtime& rt;
    const Window& browse;
    const Entity& header;
    ~Back() {
      if (!browse.valid()) return;
      rt.setVar("X_WFILE", browse.value());
      fwRefreshPos(rt, browse, entityTable(rt, header).recno(), false);
    }
  } back{rt, browse, d.header};
  // Starting in the lines means the header already exists, so saved is true from the outset. Once
  // true it stays true: a header step left after coming back from the lines still reports the
  // earlier save.
  bool inLines = startInLines, saved = startInLines;
  for (;;) {
    int row = 0;
    if (!inLines) {
      if (!header(rt, &row)) return saved;
      saved = true;
    }
    if (!d.lines) return saved;
    Window h = shown(rt, &row);
    if (h.valid()) begWindow(rt, h);
    Window lines = d.lines(rt, row);
    // A lines window that could not be made counts as left with .F., which ends the loop below.
    Value r = lines.valid() ? popupWindow(rt, lines) : Value::logical(false);
    if (h.valid()) endWindow(rt, h);
    // Restored here as well as in Back, because the next pass may run the header step, which needs
    // the browse's variable and the header's table, not those of the lines.
    if (browse.valid()) rt.setVar("X_WFILE", browse.value());
    entityTable(rt, d.header);
    const int k = lines.valid() ? lines.lastKey() : 0;
    // Only an accepted run ended by Tab or Shift Tab goes back to the header; Enter, or Esc with
    // its .F., returns.
    if (!(r.isLogical() && r.asBool()) || (k != con::key::Tab && k != con::key::ShiftTab)) return saved;
    inLines = false;
  }
}

void documentPrint(Runtime& rt, const Document& d, const std::string& destination) {
  if (d.printRoutine.empty() || !rt.hasFunction(d.printRoutine)) {
    showError(rt, "Listarea documentului nu este instalata (" + d.printRoutine + ")");
    return;
  }
  // An empty destination is passed as no argument at all, so the routine can tell it from a given
  // one.
  rt.callUpward(d.printRoutine, destination.empty() ? xb::Values{} : xb::Values{str(destination)});
}

namespace {

// The pull-down "VALIDARE / ANULARE" of the choices: the action chosen, "" on Esc.
std::string offerPulldown(Runtime& rt, const std::vector<std::pair<std::string, std::string>>& choices) {
  Value commands = Value::newArray();
  std::string action;
  for (auto& [text, act] : choices) {
    const std::string a = act;
    // The block writes the choice into the local action by reference, which holds because the menu
    // runs inside pulldownWindow, before this function returns. The action text itself is copied
    // into the block.
    commands.arrayPtr()->items.push_back(newPullCommand(str(text), nativeBlock(rt, [&action, a](Runtime& rt) {
                                                          action = a;
                                                          closeMenu(rt, Value::logical(true));
                                                          return Value::logical(true);
                                                        }),
                                                        Value(), Value()));
  }
  Window p = newPulldownMenu(rt, str(""), num(8), num(30), Value(), Value(), str("VALIDARE / ANULARE"), str("MENU"),
                             commands, arrayOf({num(1)}));
  // Esc only gives .F. and sets no action, so the caller receives the empty string and does
  // nothing.
  setKey(p.exitKeys(), newKey(con::key::Esc, "Esc        - Revenire", block(rt, "{|| .F.}")));
  pulldownWindow(rt, p);
  return action;
}

}  // namespace

// Picks the choices by the document's state, asks for one, and runs it through d.validate. No
// choices, no action chosen or a declined warning all end it without a call.
void documentOffer(Runtime& rt, const Document& d, bool cancelAllowed) {
  if (!d.validate) return;
  const bool validated = documentValidated(rt, d);
  if (validated && !cancelAllowed) return;
  std::vector<std::pair<std::string, std::string>> choices;
  if (d.offerChoices)
    choices = d.offerChoices(rt);
  else if (validated)
    choices = {{"Anulare", "   "}};
  else
    choices = {{"Validare finala  ", "V  "}, {"Calcul           ", "C  "}};
  if (choices.empty()) return;
  std::string action;
  if (d.chooseOffer)
    action = d.chooseOffer(rt, choices);
  else
    action = offerPulldown(rt, choices);
  if (action.empty()) return;
  // Only an action beginning with "V" is subject to the warning; "C  " and "   " go straight on.
  // The answer starts empty here, while the deletion question starts on "D".
  if (action[0] == 'V' && d.finalWarning) {
    const std::string warning = d.finalWarning(rt);
    std::string answer;
    if (!warning.empty() &&
        !(askQuestion(rt, warning + " Validati ? [D/N] : ", "DN", answer) && xb::upper(answer) == "D"))
      return;
  }
  d.validate(rt, action);
  // The browse shows what the validation wrote.
  if (const Window browse = browseWindow(rt, d.header); browse.valid())
    fwRefreshPos(rt, browse, entityTable(rt, d.header).recno(), false);
}

Value documentLineAction(Runtime& rt, const Window& w, const std::string& alias, std::function<void(Runtime&)> op,
                         bool needsLine) {
  // The window, alias and op are held by value, since the block is evaluated long after this call
  // has returned.
  return nativeBlock(rt, [w, alias, op = std::move(op), needsLine](Runtime& rt) {
    auto& areas = xdb::workAreas(rt);
    const int caller = areas.currentArea();
    const int area = slotOf(rt, alias);
    dbf::Table* t = tableOf(rt, alias);
    // Without an open table the block gives NIL before any area is changed, so there is nothing to
    // restore.
    if (!t) return Value();
    areas.selectArea(area);
    if (needsLine && (t->eof() || t->deleted())) {
      beepKey(rt);
    } else {
      op(rt);
      // op may have selected another area, so the lines' area is selected again before its record
      // is read. At the end of the table record 0 is passed to the refresh.
      areas.selectArea(area);
      fwRefreshPos(rt, w, t->eof() ? 0 : t->recno(), false);
    }
    areas.selectArea(caller);
    return Value();
  });
}

int documentTextEdit(Runtime& rt, bool edit, size_t limit, std::string text,
                     const std::function<Window(const std::string& text)>& window,
                     const std::function<void(const std::string& text)>& store) {
  for (;;) {
    Window w = window(text);
    Value r = popupWindow(rt, w);
    const int k = w.lastKey();
    // A view, or a window not accepted, returns its key at once and stores nothing.
    if (!edit || !(r.isLogical() && r.asBool())) return k;
    const Value& edited = element(w.items(), 1);
    // The first item of the window holds the edited text; if it is not a string, the text from
    // before stays.
    text = edited.isString() ? edited.asString() : text;
    if (limit && text.size() > limit) {
      showError(rt, "Text liber prea lung. Reluati !");
      // The window opens again with the overlong text, so the user shortens it rather than typing
      // it anew.
      continue;
    }
    store(text);
    return k;
  }
}

void documentJournalFilter(Runtime& rt, xdb::Area& a, const std::string& journal) {
  dbf::Table* t = a.table.get();
  auto matches = [journal](dbf::Table& t) {
    return !t.deleted() && fieldText(t, "NRJUR").compare(0, journal.size(), journal) == 0;
  };
  // The same condition is given twice, as a block and as its source text: journal "12" reads
  // LEFT(NRJUR, 2) == '12' .AND. !DELETED(). The block keeps a plain pointer to the table, so the
  // filter must not outlive the table in this area.
  xdb::workAreas(rt).setFilter(a, nativeBlock(rt, [t, matches](Runtime&) { return Value::logical(matches(*t)); }),
                               "LEFT(NRJUR, " + std::to_string(journal.size()) + ") == '" + journal + "' .AND. !DELETED()");
  // A current record that already matches is kept; otherwise the table goes to the first match
  // from the top, or to its end when there is none.
  if (t->eof() || !matches(*t)) {
    t->goTop();
    while (!t->eof() && !matches(*t)) t->skip(1);
  }
}

void documentTextLines(Runtime& rt, dbf::Table& t, const std::string& field, const std::string& prefix) {
  std::string text;
  if (const int f = t.fieldIndex(field); f >= 0) {
    Value m = xdb::fieldValue(t, size_t(f));
    if (m.isString()) text = m.asString();
  }
  size_t pos = 0;
  for (int i = 1; i <= 9; ++i) {
    std::string line;
    if (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? text.size() + 1 : end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (line.size() > 254) line.resize(254);
    // A blank line inside the text also becomes NIL, just like a line past its end.
    rt.setVar(prefix + std::to_string(i), line.empty() ? Value() : str(line));
  }
}

}  // namespace frame
