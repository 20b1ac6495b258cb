/*
 * Supplies the behaviour the partner screens have in common: keys for pick lists and forms, the
 * notes of a record, field checks and the printing of complete lists. For a listing the caller
 * fills a CompleteList; completeList then walks the current area and asks its callbacks for each
 * record's heading and block of lines, which ListBlock helps to build. addNotes ties the memo
 * lines and their question to an entity, and the answer "D" runs editNotes, which changes the
 * entity's buffer and not the table. Memvars such as X_OPER carry state between these pieces, so
 * they must be set before the callbacks run.
 */
#include "partners/screens.h"

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "console/console.h"
#include "frame/window.h"
#include "output/memowin.h"
#include "partners/fields.h"
#include "partners/places.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "shell/access.h"
#include "shell/operations/operations.h"
#include "console/getfield.h"
#include "console/keys.h"
#include "xbase/make_value.h"
#include "xbase/memoline.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;

std::string withoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

bool screenAccess(Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); }

void pickOperations(Runtime& rt, frame::PickList& p, const frame::Entity& e, const std::string& letters,
                    const std::string& help) {
  // The keys stay in the list and only leave the menu. The operations key is added after the loop,
  // so its own menu setting is untouched.
  for (frame::PickKey& k : p.keys) k.inMenu = false;
  const bool writes = con::readState(rt).active != nullptr && frame::tableWritable(rt, e.alias);
  p.keys.push_back(shell::ops::entityOperationsKey(e, writes ? letters : "V", help));
}

bool hlpColShown(Runtime& rt, const std::string& section, const std::string& name) {
  const Value cols = shell::ops::readHlpCol(rt, section, "HLP_COL");
  if (frame::itemsOf(cols).empty()) return true;
  // The comparison is exact, so the name has to be passed in the form the parameter uses. Items
  // that are not strings are passed over.
  for (const Value& c : frame::itemsOf(cols))
    if (c.isString() && c.asString() == name) return true;
  return false;
}

bool supplementaryInUse(Runtime& rt) {
  // A memvar that is unset or not logical counts as not in use.
  const Value v = rt.getVarOr("Z_CAMPSUPL");
  return v.isLogical() && v.asBool();
}

frame::EntitySupplementary partnerSupplementary(int row) {
  frame::EntitySupplementary s;
  s.row = row;
  s.shown = [](Runtime& rt, char op) { return op == 'V' || supplementaryInUse(rt); };
  return s;
}

void pickHlpColumns(Runtime& rt, frame::PickList& p, const std::string& section) {
  frame::pickSupplementary(p, shell::ops::readHlpCol(rt, section, "HLP_COL"));
}

void formOperationsKey(Runtime& rt, frame::Window& form, const std::string& table) {
  // The block holds its own copy of the table name, since it runs after this function has
  // returned.
  frame::setKey(form.funcKeys(),
                frame::newKey(con::key::F10, "F10        - Operatii", frame::nativeBlock(rt, [table](Runtime& rt) {
                                shell::ops::xExecieF10(rt, "A", table, Value());
                                return Value();
                              })));
}

frame::PickKey nameOrderKey(const std::string& heading, int order) {
  auto toggle = [heading, order](Runtime& rt, const Value& window) {
    frame::Window w(window);
    const int col = frame::intOf(frame::element(w.selection(), frame::fileWinSel::Column));
    const Value& c = frame::element(w.items(), size_t(std::max(col, 0)));
    // The key acts only on the named column and only while its filter is empty, so a filter
    // already typed is never reinterpreted under the other kind of match.
    if (xb::trimmed(frame::element(c, frame::fileWinCol::Heading)) != xb::alltrim(heading) ||
        !xb::trimmed(frame::element(c, frame::fileWinCol::Filter)).empty()) {
      frame::beepKey(rt);
      return;
    }
    // The Order cell itself holds the state: a number means ordered, NIL unordered. Order and
    // Match must change together. With filter "ION", the ordered match accepts "IONESCU" but not
    // "POPA ION", while the unordered one accepts both. Only the column's value is put in upper
    // case, not the filter.
    const bool ordered = frame::element(c, frame::fileWinCol::Order).isNumber();
    frame::setElement(c, frame::fileWinCol::Order, ordered ? Value() : num(order));
    frame::setElement(c, frame::fileWinCol::Match,
                      frame::block(rt, ordered ? "{|v, f| f $ UPPER(v)}" : "{|v, f| LEFT(UPPER(v), LEN(f)) == f}"));
    // Called after both cells are changed, with the filter still empty, so that the new settings
    // are the ones it works with.
    frame::fwSetFilters(rt, w, {{col, ""}});
  };
  return {con::key::Ins, "Ins        - Ordonare DA/NU pt.filtru vid", toggle, false, false};
}

frame::PickKey userOperationsKey(const std::string& table) {
  return {con::key::F10, "F10        - Operatii",
          [table](Runtime& rt) { shell::ops::xExecieF10(rt, "O", table, Value()); }, false, false};
}

char currentOp(Runtime& rt) {
  const std::string op = xb::trimmed(rt.getVarOr("X_OPER"));
  // A blank stands for no operation; it equals none of the operation letters, so callers can
  // compare without a separate test.
  return op.empty() ? ' ' : op[0];
}

namespace {

std::string notesLine(Runtime& rt, const frame::Entity& e, int width, int line) {
  const std::string text =
      frame::Buffer(rt, e).value("OBS").isString() ? frame::Buffer(rt, e).value("OBS").asString() : std::string();
  size_t pos = 0;
  std::string out;
  // Each call returns where the next line starts, so the walk begins at the top of the memo and
  // leaves the wanted line in out.
  for (int i = 0; i <= line && pos < text.size(); ++i) pos = xb::memoLineAt(text, pos, width, 4, true, &out);
  if (xb::memoLineCount(text, width, 4, true) <= line) out.clear();
  return frame::padded(out, width);
}

}  // namespace

bool editNotes(Runtime& rt, const frame::Entity& e, const NotesPlace& place, bool edit) {
  // Over the form as the pattern placed it, less the rows its supplementary fields took.
  const frame::EntityFormPlace form = frame::lastFormPlace(rt, e);
  // The window reaches one row and column beyond the text on every side. With form.top 2,
  // place.row 10, height 8 and 3 rows yielded, r0 is 13 and height 5: the window spans rows 12 to
  // 18 around text rows 13 to 17. At least one text row is kept.
  const int r0 = form.top + 1 + place.row, c0 = form.left + 1 + place.col;
  const int height = std::max(1, place.height - form.yielded);
  frame::Window w = output::newMemo(
      rt, str(""), num(r0 - 1), num(c0 - 1), num(r0 + height), num(c0 + place.width), str("Observatii"), str("GET"),
      frame::Buffer(rt, e).value("OBS").isString() ? frame::Buffer(rt, e).value("OBS") : str(""),
      frame::arrayOf({str(edit ? "E" : "V"), Value(), Value(), Value(), num(place.width)}));
  Value r = frame::popupWindow(rt, w);
  // A view always gives false, and an edit closed with anything but true leaves the buffer as it
  // was.
  if (!edit || !(r.isLogical() && r.asBool())) return false;
  frame::Buffer(rt, e).put("OBS", frame::element(w.items(), 1));
  return true;
}

// The callbacks keep a reference to e, so the entity must outlive them and must not be moved or
// copied elsewhere after this call. The place and the variable name are copied.
void addNotes(frame::Entity& e, const NotesPlace& place, int askRow, int askCol, int askLabelCol,
              const std::string& askLabel, const std::string& askVar) {
  for (int i = 0; i < place.height; ++i) {
    frame::EntityField line{"", place.row + i, place.col};
    // The ids run from OBS_0 to OBS_7 for a height of 8; the question names the same ids as its
    // dependents below.
    line.id = "OBS_" + std::to_string(i);
    line.shown = [&e, i, w = place.width](Runtime& rt) { return str(notesLine(rt, e, w, i)); };
    e.fields.push_back(line);
  }
  frame::EntityField ask{"", askRow, askCol, askLabel, askLabelCol, "!", "4334"};
  ask.var = askVar;
  // The question is asked only when editing or adding; the other operations just show the lines.
  ask.when = [](Runtime& rt) {
    const char op = currentOp(rt);
    return op == 'E' || op == 'A';
  };
  ask.valid = [&e, place, askVar](Runtime& rt, const Value& v) {
    const std::string a = xb::upper(xb::trimmed(v));
    if (a != "D" && a != "N") return frame::refuseField(rt, "Eronat, tastati: D,N !");
    // The answer goes back to "N" whether or not the notes were changed, so passing the field
    // again does not reopen the window.
    if (a == "D") {
      editNotes(rt, e, place, true);
      rt.setVar(askVar, str("N"));
    }
    return true;
  };
  for (int i = 0; i < place.height; ++i) ask.dependents.push_back("OBS_" + std::to_string(i));
  e.fields.push_back(ask);
  e.extraVars.push_back(askVar);
  // The question starts at "N" in every operation.
  auto before = e.afterRead;
  // The hook already on the entity is kept and runs after the reset, so it sees the question at
  // "N" and may still change it.
  e.afterRead = [before, askVar](Runtime& rt) {
    rt.setVar(askVar, str("N"));
    if (before) before(rt);
  };
}

// Each column has its own count of filled lines. After one text in column 0 and two in column 3,
// the block has two lines and the second is empty except in column 3. An empty text still uses up
// a line, and a column out of range is ignored.
void ListBlock::add(size_t column, const std::string& text) {
  if (column >= columns_) return;
  const size_t line = next_[column]++;
  if (lines_.size() <= line) lines_.resize(line + 1, std::vector<std::string>(columns_));
  lines_[line][column] = text;
}

void ListBlock::addWrapped(size_t column, const std::string& text, int width) {
  // The loop relies on strLine taking the cut line off rest, since it ends only when rest is
  // empty. A blank text adds no line at all.
  std::string rest(xb::rtrim(text));
  while (!rest.empty()) add(column, output::strLine(rest, width));
}

std::vector<std::string> notesLines(const std::string& memo, int width) {
  std::vector<std::string> out;
  // The tab size and wrapping are those of the form's note lines, so both cut a memo alike at
  // equal width. Blank lines inside the text are kept; only those at the end are dropped.
  const int64_t n = xb::memoLineCount(memo, width, 4, true);
  size_t pos = 0;
  for (int64_t i = 0; i < n && pos < memo.size(); ++i) {
    std::string line;
    pos = xb::memoLineAt(memo, pos, width, 4, true, &line);
    out.push_back(std::string(xb::rtrim(line)));
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

void addAddress(ListBlock& b, size_t column, const std::string& prefix, const std::string& postalCode,
                const std::string& line1, const std::string& line2) {
  const std::string first(xb::alltrim(line1)), second(xb::alltrim(line2));
  const std::string indent(prefix.size(), ' ');
  // With a prefix of 8 characters the head takes 8 + 7 + 2 = 17 places, so a first line of 30 ends
  // at 47. An empty first line still prints the head; an empty second line prints nothing.
  const std::string head = prefix + frame::padded(postalCode, 7) + "- ";
  if (first.size() <= 30) {
    b.add(column, head + first);
  } else {
    b.add(column, head);
    b.add(column, indent + first);
  }
  if (!second.empty()) b.add(column, indent + second);
}

void completeList(Runtime& rt, const CompleteList& list) {
  Runtime::PrivateFrame privates(rt);
  // A private X_OPER of "P" hides the caller's operation from code that asks for it while the list
  // runs.
  rt.declarePrivate("X_OPER", str("P"));
  frame::NativeScope natives(rt);
  Value cols = Value::newArray();
  // The columns supply only headings and positions; their blocks return empty text because the
  // body below prints the cells. The extra character leaves a gap between neighbouring columns.
  for (auto& [heading, width] : list.columns)
    cols.arrayPtr()->items.push_back(
        output::newColumn(str(frame::padded(heading, width + 1)), frame::block(rt, "{|| ''}")));
  output::NewPrintArgs a{};
  a.name = str(list.name);
  a.columns = cols;
  a.pageLen = num(0);
  Value print = output::newPrint(rt, a);
  // The list is held by reference, which is enough because xList is given the body before this
  // function returns.
  Value body = frame::nativeBlock(rt, [&list](Runtime& rt, xb::Args& args) {
    const Value ov = args[0];
    output::PrintObject o(ov);
    output::PrintChannel& ch = output::channel(rt);
    auto margin = [&] { return output::pgOffset(o); };
    // One line of cells at the columns' places.
    auto line = [&](const std::vector<std::string>& cells) {
      // The row is fixed once, before the cells are printed, so that all of them land on the same
      // line. Empty cells are skipped and those beyond the last column dropped.
      const int row = ch.row() + 1;
      output::devPos(rt, row, margin());
      for (size_t i = 0; i < cells.size() && i < o.columnCount(); ++i) {
        if (cells[i].empty()) continue;
        output::devPos(rt, row, output::ListColumn(o.column(i)).pos());
        output::pDevOut(rt, str(cells[i]));
      }
    };
    auto alone = [&](const std::string& text) {
      output::devPos(rt, ch.row() + 1, margin());
      output::pDevOut(rt, str(text));
    };
    auto& areas = xdb::workAreas(rt);
    const int area = areas.currentArea();
    xdb::Area* listed = areas.current();
    // With order 0 the walk starts from the row the table is on, in its present order. A number
    // beyond the table's indexes keeps the present order too, but still starts from the top.
    if (listed && list.order > 0) {
      areas.prepare(*listed);
      if (size_t(list.order) <= listed->table->indexCount()) listed->table->setOrder(size_t(list.order));
      listed->table->goTop();
    }
    output::newPg(rt, ov, -1, true);
    int count = 0;
    bool first = true;
    std::string lastHeading;
    while (listed && !listed->table->eof()) {
      if (!first && list.rules) {
        output::newPg(rt, ov, 1);
        alone(std::string(size_t(std::max(0, o.width())), '\xC4'));
      }
      if (list.heading) {
        const std::string h = list.heading(rt);
        // A callback may look up other tables and leave another area selected, so the listed one
        // is selected again before the next callback reads its record.
        areas.selectArea(area);
        if (first || h != lastHeading) {
          // Three lines are asked for: the blank one, the heading and the first line of the
          // record, which keeps a heading from standing alone at the foot of a page.
          output::newPg(rt, ov, 3);
          alone("");
          alone(h);
          lastHeading = h;
        }
      }
      first = false;
      std::vector<std::vector<std::string>> block = list.lines(rt);
      areas.selectArea(area);
      for (size_t i = 0; i < block.size(); ++i) {
        // The first line of a block carries the name itself, so only later lines need the
        // continuation. The name goes into the first cell when that is free, otherwise onto a line
        // of its own above.
        if (output::newPg(rt, ov, 1) && i > 0 && list.recordName) {
          const std::string name = std::string(xb::rtrim(list.recordName(rt))) + " (continuare)";
          if (block[i].empty() || block[i][0].empty()) {
            if (block[i].empty()) block[i].resize(1);
            block[i][0] = name;
          } else {
            line({name});
          }
        }
        line(block[i]);
      }
      ++count;
      areas.selectArea(area);
      areas.prepare(*listed);
      listed->table->skip(1);
    }
    output::newPg(rt, ov, 2);
    alone("");
    const std::string n = std::to_string(count);
    // The count is right-aligned: 37 in 4 positions gets two blanks before it. A longer count gets
    // none and is printed whole.
    alone(list.totalText + std::string(size_t(std::max(0, list.countWidth - int(n.size()))), ' ') + n);
    return Value();
  });
  output::xList(rt, print, Value(), body, rt.getVarOr("X_WFILE"), false);
}

std::function<bool(Runtime&, const Value&)> localityField(const std::string& prefix) {
  return [prefix](Runtime& rt, const Value& v) {
    const std::string loc = v.isString() ? v.asString() : "";
    // The variable ending in _LOCV remembers the last locality accepted. The postal code is
    // replaced only when the locality differs from it, so a code typed by hand survives another
    // pass through the field.
    const std::string before = xb::trimmed(rt.getVarOr(prefix + "_LOCV"));
    int version = 0;
    uint32_t rec = 0;
    // An empty locality is accepted and leaves version and record at 0; if it was just cleared,
    // the postal code becomes seven blanks.
    if (!xb::alltrim(loc).empty() && !vfLoc(rt, loc, &version, &rec))
      return frame::refuseField(rt, "Localitate INEXISTENTA !");
    rt.setVar("LOC_NB_UPD", num(version));
    rt.setVar("LOC_RECNO", num(rec));
    if (xb::trimmed(loc) != before) {
      dbf::Table* t = frame::tableOf(rt, "loc");
      rt.setVar(prefix + "_CODPOSTAL", str(t && rec ? frame::fieldText(*t, "CODPOSTAL") : std::string(7, ' ')));
      rt.setVar(prefix + "_LOCV", str(loc));
    }
    return true;
  };
}

std::vector<frame::EntityReference> documentReferences(char type, std::function<std::string(Runtime&)> code) {
  // Type, dash and code filled out to 7 places: type F and code 12 give "F-12" followed by five
  // blanks. The rows' references are built the same way, so stored and typed codes compare equal
  // whatever their trailing blanks.
  auto ref = [type, code](Runtime& rt) { return std::string(1, type) + "-" + frame::padded(code(rt), 7); };
  auto refers = [ref](const char* typeField, const char* codeField) {
    return [ref, typeField, codeField](Runtime& rt, dbf::Table& t) {
      return frame::fieldText(t, typeField) + "-" + frame::padded(frame::fieldText(t, codeField), 7) == ref(rt);
    };
  };
  return {{"tran", "Recepti", "Receptii", 3, ref, refers("TIPFURN", "FURNIZOR"), "TIPFURN"},
          {"fac", "Facturi/Iesiri", "Facturi/Iesiri", 3, ref, refers("TIPBENEF", "CODBENEF"), "TIPBENEF"},
          {"inc", "Incasari/Plati", "Incasari/Plati", 0, ref, refers("TIPPART", "PARTENER")}};
}

}  // namespace partners
