#include "frame/messages.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/keys.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "xbase/text.h"

namespace frame {

using xb::Args;

namespace {

// With stop set, a warning or error in batch mode is not collected but passed to zEnd. action is a
// block called with the text of such a message. The batch flag itself is not here: setBatch writes
// it to the variable APELBAT.
struct BatchState {
  bool stop = false;
  Value action;
};

BatchState& bs(Runtime& rt) { return rt.state<BatchState>(); }

Value str(const std::string& s) { return Value::string(s); }

// The environment is read at each signal; blanks around the value and its letter case do not
// matter, so " off " also silences the tones.
bool beepOff() {
  const char* v = std::getenv("BEEP");
  return v && xb::upper(xb::alltrim(v)) == "OFF";
}

// The block gets the bare message text, without the star prefix and without the wait mark. With no
// block set nothing happens.
void runAction(Runtime& rt, const std::string& text) {
  if (bs(rt).action.isBlock()) rt.evalBlock(bs(rt).action, {str(text)});
}

// A tone, or with the sound off a short pause that takes a key.
void signal(Runtime& rt, bool silent, bool repaint, std::initializer_list<std::pair<double, double>> tones) {
  con::Console& c = console(rt);
  std::string image;
  // The row keeps its text and only changes colour while the signal lasts. Writing moves the
  // cursor, so its position is put back at once.
  if (repaint) {
    image = saveBottom(rt);
    const int row = c.row(), col = c.col();
    c.say(c.maxrow(), 0, c.screen().row_text(c.maxrow()), c.attr_of(paletteColour(rt, paletteItem::Warning)));
    c.setpos(row, col);
  }
  if (silent || beepOff())
    zInkey(rt, 0.1);
  else
    for (auto [f, ticks] : tones) c.tone(f, ticks);
  if (repaint) restoreBottom(rt, image);
}

// What a message or question changes and puts back.
struct Saved {
  // The members are initialised in the order they are declared below, so rt has to stay first.
  // Take the snapshot before anything is drawn.
  explicit Saved(Runtime& rt)
      : rt(rt),
        bottom(saveBottom(rt)),
        colour(console(rt).setcolor()),
        shape(console(rt).setcursor()),
        row(console(rt).row()),
        col(console(rt).col()) {}
  // Called by hand and not from a destructor, because a message without a wait has to stay on the
  // screen. The cursor position goes last, after the steps that redraw.
  void restore() {
    restoreBottom(rt, bottom);
    setColour(rt, colour);
    setCursorShape(rt, shape);
    console(rt).setpos(row, col);
  }
  Runtime& rt;
  std::string bottom, colour;
  int shape, row, col;
};

// Only the low byte of the key code is kept. Code 0, a wait that ran out, gives a string of one
// zero character, not an empty string.
std::string keyChar(int k) { return std::string(1, char(k & 0xFF)); }

bool printable(int k) { return k >= 32 && k <= 255 && k != 127; }

// "Question [D/N] :" -> the question and the answers in the brackets.
bool bracketAnswers(const std::string& q, std::string& text, std::vector<std::string>& answers) {
  // For "Continue [D/N] :" the colon and the blanks go first, then the closing bracket is
  // required; text becomes "Continue" and answers D and N. On false the caller falls back to the
  // plain form with the whole question.
  std::string s(xb::rtrim(q));
  if (!s.empty() && s.back() == ':') s = std::string(xb::rtrim(s.substr(0, s.size() - 1)));
  if (s.empty() || s.back() != ']') return false;
  size_t open = s.rfind('[');
  if (open == std::string::npos) return false;
  // The length leaves out both brackets: "Ok [D/N]" has 8 characters with the bracket at 3, so 8 -
  // 3 - 2 = 3 characters, "D/N".
  std::string inside = s.substr(open + 1, s.size() - open - 2);
  answers.clear();
  size_t start = 0;
  // The loop runs one step past the end so that the last answer, which has no separator after it,
  // is stored too. Empty pieces are dropped.
  for (size_t i = 0; i <= inside.size(); ++i)
    if (i == inside.size() || inside[i] == '/' || inside[i] == ',') {
      std::string a(xb::alltrim(inside.substr(start, i - start)));
      if (!a.empty()) answers.push_back(a);
      start = i + 1;
    }
  text = std::string(xb::rtrim(s.substr(0, open)));
  return !answers.empty();
}

// letters[i] is the answer given for button opts[i], so letters must be at least as long as opts,
// and opts must not be empty; askQuestion sees to both.
bool mouseQuestion(Runtime& rt, const std::string& text, const std::vector<std::string>& opts,
                   const std::string& letters, char def, std::string& answer) {
  con::Console& c = console(rt);
  const int n = (int)opts.size();
  // A default that is not among the letters makes find fail, which becomes -1 and then 0, the
  // first button.
  int cur = std::max(0, (int)letters.find(def));
  if (cur >= n) cur = 0;
  // Each button takes 4 blanks, its text and 2 places for the marks. A text of 10 with "D" and "N"
  // is 10 + 7 + 7 = 24 wide; on 80 columns it starts at 28 and the buttons stand at 42 and 49.
  int total = (int)text.size();
  for (auto& o : opts) total += 4 + (int)o.size() + 2;
  const int start = std::max(0, (c.maxcol() + 1 - total) / 2);
  std::vector<int> cols;
  int col = start + (int)text.size();
  for (auto& o : opts) {
    col += 4;
    cols.push_back(col);
    col += (int)o.size() + 2;
  }
  auto draw = [&] {
    c.dispbegin();
    bottomLine(rt, "", paletteItem::Help);
    c.say(c.maxrow(), start, text, c.attr_of(paletteColour(rt, paletteItem::Help)));
    for (int i = 0; i < n; ++i) {
      // Blanks take the place of the angle marks on the other buttons, so the row does not shift
      // when the selection moves.
      std::string b = i == cur ? "<" + opts[size_t(i)] + ">" : " " + opts[size_t(i)] + " ";
      c.say(c.maxrow(), cols[size_t(i)], b,
            c.attr_of(paletteColour(rt, i == cur ? paletteItem::Selected : paletteItem::Unselect)));
    }
    c.dispend();
  };
  // Gives the index of the button under the mouse, its two marks included, or -1 on another row or
  // in a gap.
  auto button = [&] {
    if (c.mouse_row() != c.maxrow()) return -1;
    for (int i = 0; i < n; ++i)
      if (c.mouse_col() >= cols[size_t(i)] && c.mouse_col() < cols[size_t(i)] + (int)opts[size_t(i)].size() + 2)
        return i;
    return -1;
  };
  auto accept = [&](int i) {
    answer = std::string(1, letters[size_t(i)]);
    return true;
  };
  draw();
  for (;;) {
    const int k = zInkey(rt, 0);
    if (k == con::key::Left || k == con::key::Right) {
      // Adding n - 1 is a step back modulo n, so both directions wrap: with two buttons, Left from
      // 0 gives (0 + 1) % 2 = 1.
      cur = (cur + (k == con::key::Right ? 1 : n - 1)) % n;
      draw();
    } else if (k == con::key::Home || k == con::key::End) {
      cur = k == con::key::Home ? 0 : n - 1;
      draw();
    } else if (k == con::key::Enter) {
      return accept(cur);
    } else if (k == con::key::Esc) {
      return false;
    } else if (k == con::key::MouseMove) {
      int i = button();
      if (i >= 0 && i != cur) {
        cur = i;
        draw();
      }
    } else if (k == con::key::LeftDown || k == con::key::LeftDouble) {
      int i = button();
      if (i < 0) continue;
      // The chosen button is drawn and held for 0.3 s so that the user sees the choice before the
      // caller restores the row.
      cur = i;
      draw();
      c.sleep(0.3);
      return accept(cur);
    } else if (con::key::is_mouse(k)) {
      // Other mouse events are passed over without the signal, which is kept for wrong keys.
      continue;
    } else if (printable(k) && letters.find(xb::upperChar(char(k))) != std::string::npos &&
               (int)letters.find(xb::upperChar(char(k))) < n) {
      // letters may be longer than the list of buttons; the test above refuses a letter that has
      // no button.
      cur = (int)letters.find(xb::upperChar(char(k)));
      draw();
      c.sleep(0.3);
      return accept(cur);
    } else {
      beepKey(rt);
    }
  }
}

// The plain form: the answer position shows the letter typed last, in upper
// case; one that is not an answer sounds the signal and Enter refuses it
// until an answer is typed over it.
bool plainQuestion(Runtime& rt, const std::string& question, const std::string& answers, char def,
                   std::string& answer) {
  con::Console& c = console(rt);
  // The added blank is the answer position. A question of 20 characters makes a text of 21, which
  // on 80 columns starts at 29 and has its answer at 49; a question too long for the row gets the
  // last column.
  const std::string text = question + " ";
  const int cols = c.maxcol() + 1;
  const int start = std::max(0, (cols - (int)text.size()) / 2);
  const int at = std::min(c.maxcol(), start + (int)text.size() - 1);
  char shown = def;
  // A blank does not count as an answer even if the list contains one, so Enter with no default is
  // refused.
  auto valid = [&](char ch) { return ch != ' ' && answers.find(ch) != std::string::npos; };
  auto draw = [&] {
    c.dispbegin();
    bottomLine(rt, text, paletteItem::Help);
    c.say(c.maxrow(), at, std::string(1, shown), c.attr_of(paletteColour(rt, paletteItem::Selected)));
    c.setpos(c.maxrow(), at);
    c.dispend();
  };
  setCursorShape(rt, 1);
  draw();
  // A default that is not an answer is signalled before the first key is read.
  if (!valid(shown)) beepKey(rt);
  for (;;) {
    const int k = zInkey(rt, 0);
    if (k == con::key::Enter) {
      if (valid(shown)) {
        answer = std::string(1, shown);
        return true;
      }
      beepKey(rt);
    } else if (k == con::key::Esc) {
      return false;
    } else if (k == con::key::RightDown && c.mouse_row() == c.maxrow() && c.mouse_col() == at) {
      // A right click on the answer position offers the answers as a pull-down, each with its own
      // letter as shortcut. The pick only fills the position; Enter is still needed to accept it.
      Value cmds = Value::newArray();
      for (char a : answers) {
        Value cmd = Value::newArray();
        cmd.arrayPtr()->items = {str(std::string(1, a)), Value(), Value(), Value::integer((unsigned char)a)};
        cmds.arrayPtr()->items.push_back(cmd);
      }
      // Pull-down positions count from 1; a shown letter that is not an answer gives -1, then 0,
      // then 1, the first item.
      int cur = std::max(0, (int)answers.find(shown)) + 1;
      // Standing on the status row, under the answer.
      const int height = (int)answers.size() + 2;
      Window p = newPulldown(rt, "pO", Value(), str("HELP"), cmds, cur, c.maxrow() - height, at - 2);
      // These keys leave the pull-down with true. Any other result keeps the letter that was
      // shown.
      Value yes = block(rt, "{|| .T.}");
      setKey(p.exitKeys(), newKey(con::key::Enter, "Enter      - Selectare optiune", yes));
      setKey(p.exitKeys(), newKey(con::key::LeftDown, "", yes));
      setKey(p.exitKeys(), newKey(con::key::LeftDouble, "", yes));
      Value r = popupWindow(rt, p);
      if (r.isLogical() && r.asBool()) shown = answers[size_t(std::clamp(p.current(), 1, (int)answers.size()) - 1)];
      setCursorShape(rt, 1);
      draw();
    } else if (con::key::is_mouse(k)) {
      continue;
    } else if (printable(k)) {
      shown = xb::upperChar(char(k));
      draw();
      if (!valid(shown)) beepKey(rt);
    } else {
      beepKey(rt);
    }
  }
}

}  // namespace

// ------------------------------------------------------------ messages

std::string bottomMessage(Runtime& rt, int level, const std::string& text, std::optional<double> wait) {
  if (auto& standIn = state(rt).messageStandIn; standIn && standIn(level, text)) return " ";
  const std::string shown = wait && *wait == 0 ? xb::trimmed(text) + " ..." : text;
  const bool batch = batchMode(rt);
  // Information, level 0, is not collected and goes on to the screen even in batch mode.
  if (batch && level > 0 && !bs(rt).stop) {
    // Nothing waits in batch mode: the line is kept without the wait mark.
    collectBatch(rt, (level == kError ? "*** " : "*   ") + text);
    // The action runs after the line is in the list, so a block that reads the list finds it
    // there.
    runAction(rt, text);
    return " ";
  }
  if (!consoleInstalled(rt)) {
    ui(rt).showBottom(text);
    // Batch mode gets this far with a warning or error only when stop is set, so the message is
    // shown, the action runs and zEnd is called.
    if (batch && level > 0) {
      runAction(rt, text);
      zEnd(rt, 1, text);
    }
    return " ";
  }
  if (batch && level > 0) {
    // The level is added to the palette number, so the colours for information, warning and error
    // must stay next to each other in that order, starting at Help.
    bottomLine(rt, shown, paletteItem::Help + level);
    runAction(rt, text);
    zEnd(rt, 1, text);
  }
  return screenMessage(rt, level, shown, wait);
}

std::string screenMessage(Runtime& rt, int level, const std::string& shown, std::optional<double> wait) {
  con::Console& c = console(rt);
  Saved saved(rt);
  bottomLine(rt, shown, paletteItem::Help + level);
  if (level == kError) beepError(rt);
  if (level == kWarning) beepWarning(rt);
  // Returning without restore is what leaves the message on the row.
  if (!wait) return " ";

  // Keys typed ahead are thrown away, or they would dismiss the message before it was read.
  c.clear_typeahead();
  const int cols = c.maxcol() + 1;
  const int len = std::min((int)shown.size(), cols);
  // The cursor stands just behind the centred text: 20 characters on 80 columns give 30 + 20 = 50.
  // A text that fills the row leaves it in the last column.
  c.setpos(c.maxrow(), std::min(c.maxcol(), (cols - len) / 2 + len));
  setCursorShape(rt, 1);
  const bool forever = *wait == 0;
  // The end is fixed once, so mouse events that are passed over do not lengthen the wait.
  const double deadline = c.now() + *wait;
  int k = 0;
  for (;;) {
    // For zInkey a wait of 0 means for ever, so a timed wait that has run out must leave the loop
    // and never pass 0 on.
    std::optional<double> left;
    if (forever)
      left = 0.0;
    else if (deadline - c.now() > 1e-9)
      left = deadline - c.now();
    else
      break;
    k = zInkey(rt, left);
    if (k == con::key::MouseMove || k == con::key::RightUp) {
      // Cleared so that a wait running out after a mouse movement does not answer with the mouse
      // code.
      k = 0;
      continue;
    }
    break;
  }
  saved.restore();
  return keyChar(k);
}

bool askQuestion(Runtime& rt, const std::string& question, const std::string& answersIn, std::string& answer) {
  const std::string answers = xb::upper(answersIn);
  // An empty answer on entry means no default; otherwise its first character, in upper case, is
  // the default.
  const char def = answer.empty() ? ' ' : xb::upperChar(answer[0]);
  if (!consoleInstalled(rt)) {
    // Without a screen only a scripted answer can be given.
    if (ui(rt).interactive()) {
      std::vector<std::string> buttons;
      for (char a : answers) buttons.push_back(std::string(" ") + a + " ");
      int c = ui(rt).choose("", {question}, buttons, 1);
      // The choice counts from 1; a number outside the list is a refusal and leaves answer as it
      // was.
      if (c < 1 || c > (int)answers.size()) return false;
      answer = std::string(1, answers[size_t(c - 1)]);
      return true;
    }
    ui(rt).showBottom(question);
    return false;
  }
  Saved saved(rt);
  std::string text;
  std::vector<std::string> opts;
  bool r;
  if (mouseUsed(rt) && bracketAnswers(question, text, opts)) {
    // Buttons beyond the given letters take the first character of their own text: "[Da/Nu]" with
    // the answers "D" gives "DN".
    std::string letters = answers;
    for (size_t i = letters.size(); i < opts.size(); ++i) letters += xb::upperChar(opts[i][0]);
    r = mouseQuestion(rt, text, opts, letters, def, answer);
  } else {
    r = plainQuestion(rt, question, answers, def, answer);
  }
  saved.restore();
  return r;
}

// The key and warning signals recolour the bottom row while they sound; the error signal leaves it
// alone.
void beepKey(Runtime& rt, bool silent) { signal(rt, silent, true, {{150, 1}}); }
void beepWarning(Runtime& rt, bool silent) { signal(rt, silent, true, {{300, 5}}); }
void beepError(Runtime& rt, bool silent) { signal(rt, silent, false, {{349, 3}, {300, 5}}); }

// ------------------------------------------------------------ batch mode

Value batchList(Runtime& rt) {
  // The public name lets the scripts of batch runs read the list.
  Value v = rt.getVarOr("Z_BATMESSAGES");
  // A value of another type under this name is replaced by an empty array. The second test assigns
  // it when the declaration did not leave the array in the variable.
  if (!v.isArray()) {
    v = Value::newArray();
    rt.declarePublic("Z_BATMESSAGES", v);
    if (!rt.getVarOr("Z_BATMESSAGES").isArray()) rt.setVar("Z_BATMESSAGES", v);
  }
  return v;
}

bool stopOnError(Runtime& rt) { return bs(rt).stop; }

bool setBatch(Runtime& rt, const Value& batch, const Value& stop, const Value& action) {
  const bool prev = batchMode(rt);
  // Without the variable APELBAT batch mode cannot be switched, and the call changes nothing.
  if (!rt.isVariable("APELBAT")) return prev;
  BatchState& s = bs(rt);
  // An argument that is not logical keeps the present setting.
  const bool on = batch.isLogical() ? batch.asBool() : prev;
  const bool newStop = stop.isLogical() ? stop.asBool() : s.stop;
  if (batch.isLogical()) rt.setVar("APELBAT", Value::logical(on));
  if (!on) {
    s.stop = false;
    s.action = Value();
    batchList(rt).arrayPtr()->items.clear();
  } else {
    // A change of the flag or of stop starts with an empty list and no action. Repeating the same
    // settings keeps the collected lines and can still replace the action.
    if (on != prev || newStop != s.stop) {
      s.action = Value();
      batchList(rt).arrayPtr()->items.clear();
    }
    s.stop = newStop;
    if (action.isBlock()) s.action = action;
  }
  return prev;
}

int errBat(Runtime& rt) {
  auto& items = batchList(rt).arrayPtr()->items;
  int r = 0;
  // The first line starting with "***" decides for 1; other lines only raise the result to 2. So
  // "*   a" followed by "*** b" goes from 2 to 1, and an empty list stays 0.
  for (auto& l : items) {
    if (l.isString() && l.asString().rfind("***", 0) == 0) {
      r = 1;
      break;
    }
    r = 2;
  }
  rt.setVar("X_RET", Value::integer(r));
  return r;
}

// ------------------------------------------------------------ registration

void registerMessages(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  auto message = [](int level) {
    return [level](Runtime& rt, Args& a) {
      // A missing or non-numeric second argument means no wait at all, which differs from 0, a
      // wait for a key.
      std::optional<double> wait;
      if (a[1].isNumber()) wait = a[1].asNumber();
      std::string text = a[0].isString() ? a[0].asString() : std::string();
      return str(bottomMessage(rt, level, text, wait));
    };
  };
  reg("Z_MESHLP", message(kInfo));
  reg("Z_MESWAR", message(kWarning));
  reg("Z_MESERR", message(kError));
  reg("Z_MESQRY", [](Runtime& rt, Args& a) {
    std::string answer = a[2].isString() ? a[2].asString() : std::string();
    bool ok = askQuestion(rt, a.str(0), a.str(1), answer);
    // The caller's third argument is changed only when the question was accepted.
    if (ok) a.set(2, str(answer));
    return Value::logical(ok);
  });
  auto beep = [](void (*fn)(Runtime&, bool)) {
    return [fn](Runtime& rt, Args& a) {
      fn(rt, a.logical(0));
      return a[0];
    };
  };
  reg("Z_BEEPKEY", beep(beepKey));
  reg("Z_BEEPWAR", beep(beepWarning));
  reg("Z_BEEPERR", beep(beepError));
  reg("Z_SETBAT", [](Runtime& rt, Args& a) { return Value::logical(setBatch(rt, a[0], a[1], a[2])); });
  reg("Z_GETBAT", [](Runtime& rt, Args& a) {
    a.set(0, Value::logical(batchMode(rt)));
    a.set(1, Value::logical(bs(rt).stop));
    a.set(2, bs(rt).action);
    return Value::logical(batchMode(rt));
  });
  reg("Z_MESBAT", [](Runtime& rt, Args& a) {
    Value list = batchList(rt);
    // Without a line it only answers the list.
    if (!batchMode(rt) || !a[0].isString()) return list;
    std::string line = a.str(0);
    // errBat tells errors from warnings by this prefix, so a line without one ends in zEnd instead
    // of entering the list.
    if (line.rfind("*** ", 0) != 0 && line.rfind("*   ", 0) != 0) zEnd(rt, 1, "z_MesBat() -mesaj fara \"*\" in fata !");
    collectBatch(rt, line);
    return list;
  });
  reg("Z_ERRBAT", [](Runtime& rt, Args&) { return Value::integer(errBat(rt)); });
}

}  // namespace frame
