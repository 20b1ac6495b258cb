/*
 * Shows one month in a pop-up window, lets the user move through dates by key, click or status
 * button, and can type the accepted date into the input behind it. newCalendar builds the window
 * around script blocks naming CREATE1CALENDAR, CREATE2CALENDAR and RUNCALENDAR, so
 * registerCalendar must have run before it opens. Today and the selected date live in the window's
 * selection array, the highlighted cell and button letters in its kind state. CalStatics carries
 * the place, last date and last button from one run to the next. zCalendar and zHCalendar open the
 * window and read the selection back once it closes.
 */
#include "output/calendar.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "output/desknames.h"
#include "output/typeahead.h"
#include "output/deskwin.h"
#include "services/dates.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "frame/window.h"
#include "frame/zones.h"

namespace output {

using frame::attrOf;

namespace {

// The grid must fit: the sixth week lands on top + 9 and a Sunday number ends at left + 21, both
// inside the frame.
constexpr int kHeight = 11, kWidth = 24;

struct CalStatics {
  // Empty until a calendar has closed once; placeFor then uses its defaults.
  std::optional<int> top, left;
  // Zero means no date has been shown yet, and zCalendar starts from today.
  int64_t lastDate = 0;
  bool running = false;
  int helpPage = 1;
  std::string button;  // the status button that ended the last run
};

CalStatics& statics(Runtime& rt) { return rt.state<CalStatics>(); }

// Gives 0 for anything that is not a date, so callers test for > 0 before using the result.
int64_t dateOf(const Value& v) { return v.isDate() ? v.asDate() : 0; }
int64_t today(const Window& w) { return dateOf(element(w.selection(), cal::Today)); }
int64_t selected(const Window& w) { return dateOf(element(w.selection(), cal::Selected)); }
// Only stores the date; the caller has to repaint with paintDay or paintMonth.
void setSelected(const Window& w, int64_t d) { setElement(w.get(winItem::Selection), cal::Selected, Value::date(d)); }

struct Ymd {
  int y = 0, m = 0, d = 0;
};
Ymd ymd(int64_t date) {
  Ymd r;
  xb::ymdFromJulian(date, r.y, r.m, r.d);
  return r;
}

// Decides which accepting buttons statusButtons adds: E, a, l and z each switch on one.
std::string letters(const Window& w) {
  const Value& v = element(w.get(winItem::KindState), cal::Letters);
  return v.isString() ? v.asString() : std::string();
}

std::string title(int64_t date) {
  Ymd t = ymd(date);
  char year[16];
  // Width 5 puts a blank before a four-digit year, which separates it from the month name.
  std::snprintf(year, sizeof year, "%5d", t.y);
  return services::monthName(t.m) + year;
}

// Screen row and column (one before the number) of a day of the shown month.
std::pair<int, int> placeOf(const Window& w, int64_t date) {
  Ymd t = ymd(date);
  int64_t first = xb::julianFromYmd(t.y, t.m, 1);
  int firstDow = services::weekdayMonday(first);
  // Counts the cells before the day, including the blank ones of the first week. If the 1st is a
  // Wednesday (3), the 15th gives (2 + 14) / 7 = 2, the third week row.
  int week = (firstDow - 1 + t.d - 1) / 7;
  int dow = services::weekdayMonday(date);
  // Each weekday takes three columns: a blank and two digits. Wednesday gives left + 7, so its
  // digits stand at left + 8 and left + 9, the last one under the weekday letter.
  return {w.top() + 4 + week, w.left() + 1 + (dow - 1) * 3};
}

void writeDay(Runtime& rt, const Window& w, int64_t date, int colour) {
  auto [r, c] = placeOf(w, date);
  char b[8];
  std::snprintf(b, sizeof b, "%2d", ymd(date).d);
  frame::console(rt).say(r, c + 1, b, attrOf(rt, colour));
}

int normalColour(const Window& w, int64_t date) { return date == today(w) ? paletteItem::Locked : paletteItem::Normal; }

// Draws the highlight over whatever colour the day had, so it must come after any normal painting
// of that day. It also records the cell in the kind state and leaves the cursor on the last digit.
void paintDay(Runtime& rt, const Window& w) {
  const int64_t d = selected(w);
  auto [r, c] = placeOf(w, d);
  setElement(w.get(winItem::KindState), cal::Row, num(r));
  setElement(w.get(winItem::KindState), cal::Col, num(c));
  writeDay(rt, w, d, paletteItem::Selected);
  frame::console(rt).setpos(r, c + 2);
}

// The codes are what runCalendar compares: d and u step a month, D and U a year, H goes to today,
// and S, a, l and z end the run as accepted.
Value statusButtons(const Window& w) {
  Value b = Value::newArray();
  auto add = [&](const char* code, const char* text) {
    b.arrayPtr()->items.push_back(arrayOf({str(code), str(text)}));
  };
  add("?", "Help");
  add("f", "Fx");
  add("D", "<<");
  add("d", "<");
  add("H", "Home");
  add("u", ">");
  add("U", ">>");
  const std::string l = letters(w);
  if (l.find('E') != std::string::npos) add("S", "Enter");
  if (l.find('a') != std::string::npos) add("a", "An");
  if (l.find('l') != std::string::npos) add("l", "Lu");
  if (l.find('z') != std::string::npos) add("z", "Zi");
  add("x", "Esc");
  return b;
}

// Rebuilds the click zones together with the picture, since every day zone belongs to the month
// being shown.
void paintMonth(Runtime& rt, const Window& w) {
  con::Console& c = frame::console(rt);
  con::DispBatch batch(c);
  const int64_t sel = selected(w);
  // Starting from an empty array drops the day zones of the month shown before; otherwise clicks
  // would still find its dates.
  w.set(winItem::MouseZones, Value::newArray());
  if (frame::mouseUsed(rt)) frame::buildStatusZones(rt, w.zones(), statusButtons(w));
  if (frame::showsCloseMark(rt, w))
    w.zones().arrayPtr()->items.push_back(frame::newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
  const int inner = kWidth - 2;
  std::string t = title(sel);
  std::string row(size_t(inner), ' ');
  // Centres the title in 22 columns: 13 characters get (22 - 13) / 2 = 4 blanks in front. A longer
  // title starts at column 0 and is cut.
  row.replace(size_t(std::max(0, (inner - (int)t.size()) / 2)), std::min(t.size(), size_t(inner)), t.substr(0, inner));
  w.set(winItem::Title, str(t));
  c.say(w.top() + 1, w.left() + 1, row, attrOf(rt, paletteItem::Title));
  // Blanks the grid first, because months start on different weekdays and a shorter one would
  // leave old numbers standing.
  c.scroll(w.top() + 3, w.left() + 1, w.bottom() - 1, w.right() - 1);
  c.say(w.top() + 3, w.left() + 1, std::string("  L  M  M  J  V  S  D").substr(0, size_t(inner)),
        attrOf(rt, paletteItem::Bright));
  Ymd s = ymd(sel);
  const int64_t first = xb::julianFromYmd(s.y, s.m, 1), last = services::lastDayOfMonth(sel);
  for (int64_t d = first; d <= last; ++d) {
    writeDay(rt, w, d, normalColour(w, d));
    auto [r, col] = placeOf(w, d);
    // The zone covers just the two digit cells and carries the date as DTOS text, which
    // runCalendar turns back into a date on a click.
    w.zones().arrayPtr()->items.push_back(frame::newZone("C", r, col + 1, r, col + 2, xb::dtos(d)));
  }
  // The loop has painted the selected day like the others, so its highlight goes on last.
  paintDay(rt, w);
  if (frame::mouseUsed(rt)) frame::paintStatusZones(rt, w.zones());
}

void create1(Runtime& rt, const Window& w) {
  con::Console& c = frame::console(rt);
  // Passes the centred position: with maxrow 24 and maxcol 79 that is row (24 - 11) / 2 = 6 and
  // column (79 - 23) / 2 = 28.
  placeOnScreen(rt, w, kHeight, kWidth, (c.maxrow() - kHeight) / 2, (c.maxcol() - (kWidth - 1)) / 2);
}

void create2(Runtime& rt, const Window& w) {
  paintMonth(rt, w);
  Value enter = frame::findKey(w.exitKeys(), key::Enter);
  // Double click takes over Enter's action unless the caller has set a double click already.
  // Without an Enter key nothing is added, and a double click on a day merely selects it.
  if (!enter.isNil() && frame::findKey(w.exitKeys(), key::LeftDouble).isNil())
    frame::setKey(w.exitKeys(), frame::newKey(key::LeftDouble, "", element(enter, frame::keyItem::Action)));
  // Without a mouse no status buttons are built, so the keys are named in the status line instead.
  if (!frame::mouseUsed(rt))
    w.set(winItem::StatusLine,
          str(enter.isNil() ? "Shift F1-ajutor, ESC-revenire" : "Shift F1-ajutor, ENTER-acceptare, ESC-revenire"));
}

// Collects the exit keys, the navigation keys and the function keys as help pages; without an
// active window only the navigation page is left.
void help(Runtime& rt) {
  Window w = frame::activeWindow(rt);
  Value pages = Value::newArray();
  auto add = [&](const Window& p) {
    if (p.valid()) pages.arrayPtr()->items.push_back(p.value());
  };
  if (w.valid()) add(frame::helpExitKeys(rt, w));
  add(frame::newMessageWindow(
      rt, "HO", str("Taste de navigare in calendar"), str("HELP"),
      {"\x1B         - ziua precedenta", "\x1A         - ziua urmatoare", "\x18         - saptamina precedenta",
       "\x19         - saptamina urmatoare", "PgUp      - luna precedenta", "PgDn      - luna urmatoare",
       "Ctrl PgUp - anul precedent", "Ctrl PgDn - anul urmator", "Home      - revenire la data de azi"}));
  if (w.valid()) add(frame::helpFuncKeys(rt, w));
  // Shift F1 loses its action while the help is open, so that help cannot be started from within
  // itself. The old entry is put back afterwards if it had a block.
  Value saved;
  if (w.valid()) saved = frame::setKey(w.funcKeys(), frame::newKey(key::ShiftF1, "", Value()));
  frame::helpIndex(rt, pages, statics(rt).helpPage);
  if (w.valid() && element(saved, frame::keyItem::Action).isBlock()) frame::setKey(w.funcKeys(), saved);
}

// Moves the selection to d: the old day loses its highlight, the month is
// painted again when d lies in another one.
void select(Runtime& rt, const Window& w, int64_t d) {
  const int64_t old = selected(w);
  // Zero or less is no date, and the selection stays as it was.
  if (d <= 0) return;
  Ymd a = ymd(old), b = ymd(d);
  if (a.y == b.y && a.m == b.m) {
    writeDay(rt, w, old, normalColour(w, old));
    // Stored before painting, because paintDay and paintMonth read the date from the window.
    setSelected(w, d);
    paintDay(rt, w);
  } else {
    setSelected(w, d);
    paintMonth(rt, w);
  }
}

// Returns true when a date is accepted by button or double click and false on the close mark or
// Esc button; an exit key returns the result of its own block. The date itself stays in the
// window's selection.
Value runCalendar(Runtime& rt, const Window& w) {
  Runtime::PrivateFrame privates(rt);
  if (!w.hasType('K')) rt.declarePrivate("Z_DOCOPEL", str("wcalndr"));
  CalStatics& s = statics(rt);
  // Cleared so that a run ended by a key does not leave zHCalendar the button of an earlier run.
  s.button.clear();
  // Supplies the day of the month for month and year steps. Those steps leave it alone, so from 31
  // January PgDn shows the end of February and the next PgDn 31 March. Day moves, clicks on a day
  // and Home set it anew.
  int64_t anchor = selected(w);
  bool hover = false;
  for (;;) {
    const int k = frame::zInkey(rt, 0.0, "*");
    w.set(winItem::LastKey, num(k));
    std::string code;
    Value zone;
    if (frame::isClick(k)) {
      const frame::CommonClick hit = frame::commonClick(rt, w, [&] { help(rt); });
      if (hit == frame::CommonClick::CloseMark || hit == frame::CommonClick::EscButton) return Value::logical(false);
      if (hit == frame::CommonClick::Handled) continue;
      if (int i = frame::zoneUnderPointer(rt, w, ""); i > 0) {
        zone = element(w.zones(), size_t(i));
        code = frame::zoneCodeAt(rt, w);
      }
    }
    if (code == "C") {
      anchor = xb::dateFromDtos(element(zone, frame::zoneRec::Text).asString());
      select(rt, w, anchor);
      // The day is already selected here; the double click also accepts it, provided the window
      // has an Enter key.
      if (k == key::LeftDouble) {
        Value e = frame::findKey(w.exitKeys(), key::Enter);
        if (!e.isNil()) return Value::logical(true);
      }
      continue;
    }
    // These buttons accept without looking for an Enter key; zHCalendar reads the stored code to
    // shorten its format.
    if (code == "S" || code == "a" || code == "l" || code == "z") {
      s.button = code;
      return Value::logical(true);
    }
    const int64_t sel = selected(w);
    if (k == key::Up || k == key::Down) {
      // Plain day arithmetic that may cross into another month; select then repaints the whole
      // grid.
      anchor = sel + (k == key::Up ? -7 : 7);
      select(rt, w, anchor);
    } else if (k == key::Left || k == key::Right) {
      anchor = sel + (k == key::Left ? -1 : 1);
      select(rt, w, anchor);
    } else if (k == key::PgUp || k == '<' || code == "d") {
      select(rt, w, monthStep(anchor, sel, -1));
    } else if (k == key::PgDn || k == '>' || code == "u") {
      select(rt, w, monthStep(anchor, sel, 1));
    } else if (k == key::CtrlPgUp || code == "D") {
      select(rt, w, monthStep(anchor, sel, -12));
    } else if (k == key::CtrlPgDn || code == "U") {
      select(rt, w, monthStep(anchor, sel, 12));
    } else if (k == key::Home || code == "H") {
      anchor = today(w);
      select(rt, w, anchor);
    } else if (Value e = frame::findKey(w.exitKeys(), k); !e.isNil() && !key::is_mouse(k)) {
      // Navigation keys are tested earlier, so an exit key set on one of them is not reached.
      // Mouse keys in the exit list do not end the run here. A key without a block ends it with
      // NIL.
      const Value& a = element(e, frame::keyItem::Action);
      return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
    } else if (k == key::LeftDown && frame::pointerInside(rt, w)) {
      frame::moveWindow(rt, w);
      // The date is unchanged but its cell has moved with the window, so the recorded row and
      // column are worked out again.
      setElement(w.get(winItem::KindState), cal::Row, num(placeOf(w, selected(w)).first));
      setElement(w.get(winItem::KindState), cal::Col, num(placeOf(w, selected(w)).second));
    } else if (k == key::MouseMove) {
      bool on = frame::zoneUnderPointer(rt, w, "") > 0;
      // Repaints while the pointer is on a zone and once more after it leaves, when hover still
      // holds the state of the move before.
      if (frame::mouseUsed(rt) && (on || hover)) frame::paintStatusZones(rt, w.zones());
      hover = on;
    } else if (k == key::LeftUp || k == key::RightUp || k == 0) {
    } else {
      frame::beepKey(rt);
    }
  }
}

void rememberPlace(Runtime& rt, const Window& w) {
  statics(rt).top = w.top();
  statics(rt).left = w.left();
}

// Row and column are settled separately: the number passed in, else the place of the last run,
// else row 0 and the last screen column.
std::pair<Value, Value> placeFor(Runtime& rt, const Value& row, const Value& col) {
  CalStatics& s = statics(rt);
  Value top = row.isNumber() ? row : s.top ? num(*s.top) : num(0);
  Value left = col.isNumber() ? col : s.left ? num(*s.left) : num(frame::console(rt).maxcol());
  return {top, left};
}

std::string lower(std::string s) {
  // The cast matters: tolower is undefined for negative char values, which accented letters can
  // have.
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

}  // namespace

// Steps from the month shown but takes the day from anchor, cut to the length of the target month.
int64_t monthStep(int64_t anchor, int64_t shown, int months) {
  Ymd s = ymd(shown), a = ymd(anchor);
  // Counting months from zero makes year changes fall out of the division. January 2023 with -1
  // gives 24275, which is year 2022, remainder 11, so December.
  int index = s.y * 12 + (s.m - 1) + months;
  int y = index / 12, m = index % 12 + 1;
  int64_t first = xb::julianFromYmd(y, m, 1);
  int lastDay = ymd(services::lastDayOfMonth(first)).d;
  // With anchor on the 31st and February 2023 as target, min(31, 28) gives the 28th.
  return xb::julianFromYmd(y, m, std::min(a.d, lastDay));
}

int64_t firstOfPreviousMonth(int64_t date) {
  // Going back 32 days from a month's last day always lands in the month before, as months have 28
  // to 31 days: 31 March 2023 gives 27 February, 28 February gives 27 January.
  Ymd t = ymd(services::lastDayOfMonth(date) - 32);
  return xb::julianFromYmd(t.y, t.m, 1);
}

// Builds the window without opening it, so callers can still add keys and button letters.
Window newCalendar(Runtime& rt, const Value& typeIn, const Value& top, const Value& left, const Value& palette,
                   const Value& selIn) {
  std::string type = typeIn.isString() ? typeIn.asString() : std::string();
  if (type.find('N') == std::string::npos) type += "N";
  Value sel = selIn.isArray() ? selIn : arrayOf({Value::date(rt.clock().today()), Value::date(rt.clock().today())});
  // A short array is filled up to two elements, so that both dates below can be set.
  if (frame::itemsOf(sel).size() < 2) sel.arrayPtr()->items.resize(2);
  if (!element(sel, cal::Today).isDate() || element(sel, cal::Today).asDate() == 0)
    setElement(sel, cal::Today, Value::date(rt.clock().today()));
  // Comes after today's date is settled, because a missing selection falls back on it.
  if (!element(sel, cal::Selected).isDate() || element(sel, cal::Selected).asDate() == 0)
    setElement(sel, cal::Selected, element(sel, cal::Today));
  Window w = frame::newWindow(rt, str(type), top, left, Value(), Value(), str(title(dateOf(element(sel, 2)))),
                              palette.isNil() ? str("CALENDAR") : palette, Value(), sel,
                              frame::block(rt, "{|w| RUNCALENDAR(w)}"));
  w.set(winItem::BeforeCreate, frame::block(rt, "{|w| CREATE1CALENDAR(w)}"));
  w.set(winItem::CreateAction, frame::block(rt, "{|w| CREATE2CALENDAR(w)}"));
  // Row, column and button letters; paintDay fills in the first two, and empty letters mean no
  // accepting buttons.
  w.set(winItem::KindState, arrayOf({num(0), num(0), str("")}));
  frame::setKey(w.funcKeys(), frame::newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste",
                                            frame::block(rt, "{|| HLPCALENDAR()}")));
  // Esc gives .F., which callers treat as nothing chosen.
  frame::setKey(w.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  return w;
}

// Returns the chosen date only if it was accepted for a date field, otherwise NIL.
Value zCalendar(Runtime& rt, const Value& row, const Value& col, const Value& date) {
  CalStatics& s = statics(rt);
  auto [top, left] = placeFor(rt, row, col);
  DeskRun run(rt, s.running);
  // While a calendar opened here is still running, a second call returns NIL at once.
  if (!run.entered()) return Value();
  const int64_t today = rt.clock().today();
  // The starting date is the argument, else the date the last run ended on, else today.
  if (dateOf(date) > 0)
    s.lastDate = dateOf(date);
  else if (s.lastDate == 0)
    s.lastDate = today;
  Window w =
      newCalendar(rt, str("O"), top, left, str("CALENDAR"), arrayOf({Value::date(today), Value::date(s.lastDate)}));
  con::GetPtr field;
  // Looked up before the calendar opens, while the form is still the active window. Enter is
  // offered only when its current field is of type D.
  if (Window a = frame::activeWindow(rt); a.valid() && a.kind() == 'g') {
    con::GetPtr g = con::readState(rt).active;
    if (g && g->type() == 'D') {
      field = g;
      frame::setKey(w.exitKeys(),
                    frame::newKey(key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
      frame::setKey(w.exitKeys(),
                    frame::newKey(key::Enter, "Enter      - Revenire cu data selectata", frame::block(rt, "{|| .T.}")));
      setElement(w.get(winItem::KindState), cal::Letters, str("E"));
      // A field being edited is read from its edit buffer, since the variable may not hold the
      // typed text yet.
      Value v = g->hasFocus() ? g->untransform() : g->varGet();
      int64_t shown = dateOf(v) > 0 ? dateOf(v) : s.lastDate;
      setSelected(w, shown);
      // newCalendar made the title from lastDate, and the field's own date may lie in another
      // month.
      w.set(winItem::Title, str(title(shown)));
    }
  }
  Value r = frame::popupWindow(rt, w);
  rememberPlace(rt, w);
  // Kept after Esc too, so the next run starts where this one was left.
  s.lastDate = selected(w);
  if (r.isLogical() && r.asBool() && field) {
    typeAhead(rt, xb::dtoc(selected(w), rt.settings), false);
    return Value::date(selected(w));
  }
  return Value();
}

// Always offers Enter and types the date as text in the given format, whatever kind of input is
// active.
void zHCalendar(Runtime& rt, const Value& row, const Value& col, const Value& date, const std::string& formatIn) {
  auto [top, left] = placeFor(rt, row, col);
  const int64_t today = rt.clock().today();
  // Without a format dates are read and typed as the system writes them.
  const bool systemFormat = formatIn.empty();
  int64_t shown = !date.isString() ? dateOf(date)
                  : systemFormat   ? xb::ctod(date.asString(), rt.settings)
                                   : services::parseDate(date.asString(), formatIn, rt.settings.epoch);
  // Text that gives no date, or a missing date, opens the calendar on today.
  if (shown <= 0) shown = today;
  Window w = newCalendar(rt, str("O"), top, left, str("CALENDAR"), arrayOf({Value::date(today), Value::date(shown)}));
  const std::string f = lower(formatIn);
  std::string l;
  // A button appears only if the format has its part in the expected place: "aaaa.ll.zz" gives all
  // three, "zz.ll.aaaa" only l.
  if (f.find("aa.") != std::string::npos) l += "a";
  if (f.find("ll") != std::string::npos) l += "l";
  if (f.find(".zz") != std::string::npos) l += "z";
  setElement(w.get(winItem::KindState), cal::Letters, str(l));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Enter, "Enter      - Revenire cu data selectata", frame::block(rt, "{|| .T.}")));
  Value r = frame::popupWindow(rt, w);
  rememberPlace(rt, w);
  // Esc, the close mark and any result other than true type nothing.
  if (!(r.isLogical() && r.asBool())) return;
  std::string format = formatIn;
  const std::string button = statics(rt).button;
  auto begins = [&](const char* p) { return f.rfind(p, 0) == 0; };
  // The a and l buttons keep just the front of the format: "aaaa.ll.zz" becomes "aaaa" or
  // "aaaa.ll". With z, Enter or a format that begins otherwise, the whole format is used.
  if (button == "a") {
    if (begins("aaaa."))
      format = "aaaa";
    else if (begins("aa."))
      format = "aa";
  } else if (button == "l") {
    if (begins("aaaa.ll"))
      format = "aaaa.ll";
    else if (begins("aa.ll"))
      format = "aa.ll";
    else if (begins("ll"))
      format = "ll";
  }
  typeAhead(rt, systemFormat ? xb::dtoc(selected(w), rt.settings) : services::formatDate(selected(w), format), false);
}

void registerCalendar(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("Z_CALENDAR", [](Runtime& rt, Args& a) { return zCalendar(rt, a[0], a[1], a[2]); });
  reg("Z_HCALENDAR", [](Runtime& rt, Args& a) {
    zHCalendar(rt, a[0], a[1], a[2], a.str(3));
    return Value();
  });
  // Palette and selection are the seventh and eighth script arguments; the three before them are
  // not read.
  reg("Z_NEWCALENDAR", [](Runtime& rt, Args& a) { return newCalendar(rt, a[0], a[1], a[2], a[6], a[7]).value(); });
  reg("CREATE1CALENDAR", [](Runtime& rt, Args& a) {
    create1(rt, Window(a[0]));
    return Value();
  });
  reg("CREATE2CALENDAR", [](Runtime& rt, Args& a) {
    create2(rt, Window(a[0]));
    return Value();
  });
  reg("RUNCALENDAR", [](Runtime& rt, Args& a) { return runCalendar(rt, Window(a[0])); });
  reg("PAINTCALENDAR", [](Runtime& rt, Args& a) {
    if (Window w(a[0]); w.valid()) paintMonth(rt, w);
    return Value();
  });
  reg("PAINTDAY", [](Runtime& rt, Args& a) {
    if (Window w(a[0]); w.valid()) paintDay(rt, w);
    return Value();
  });
  // Anything but a date gives an empty date.
  reg("FDOPM", [](Runtime&, Args& a) { return Value::date(a[0].isDate() ? firstOfPreviousMonth(a[0].asDate()) : 0); });
  reg("HLPCALENDAR", [](Runtime& rt, Args&) {
    help(rt);
    return Value();
  });
}

}  // namespace output
