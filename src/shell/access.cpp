/*
 * Decides whether an operation on the current table is allowed, asks for the two application
 * passwords, and opens the developer tools. An access test runs the script hook and the read-only
 * checks before any password, and a password once typed is remembered in the shared state so that
 * later tests compare without asking. The developer tools keep their own state there, moving from
 * locked through a prompt to unlocked. Both kinds of prompt go through one blind-field routine,
 * which leaves the judging and counting of tries to a callback.
 */
#include "shell/access.h"

#include <cstdlib>
#include <functional>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/tables.h"
#include "scripts/gcmd.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "shell/upcalls.h"
#include "shell/company.h"
#include "services/text.h"
#include "frame/messages.h"
#include "frame/screen_glue.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/records.h"
#include "frame/window.h"
#include "console/keys.h"
#include "console/getfield.h"
#include "frame/forms.h"
#include "frame/native.h"

namespace shell {

namespace {

constexpr size_t kPasswordWidth = 10;
constexpr int kMaxAttempts = 3;

// Asking and Editor mark a prompt or an editor still running, so that a call arriving meanwhile is
// told apart from a fresh one.
enum class DevState { Locked, Asking, Unlocked, Editor, Blocked };

struct AccessState {
  bool read = false;  // passwords read from the application record
  bool haveRecord = false;
  std::string pw1, pw2;  // decoded, padded to 10
  // Blank typed values equal a blank stored password, so an application without a password passes
  // the comparison with no prompt.
  std::string typed1 = std::string(kPasswordWidth, ' ');
  std::string typed2 = std::string(kPasswordWidth, ' ');
  int attempts1 = 0, attempts2 = 0;
  DevState dev = DevState::Locked;
  int devWrong = 0;
};

AccessState& astate(Runtime& rt) { return rt.state<AccessState>(); }

// Cuts or fills to 10 characters in upper case. Stored and typed passwords both pass through here,
// which is what makes a plain comparison valid: "abc" becomes "ABC" and seven blanks.
std::string padded(std::string s) {
  s.resize(kPasswordWidth, ' ');
  return xb::upper(s);
}

void beep(Runtime& rt) { frame::beepKey(rt); }

std::string opName(const Value& op) {
  if (op.isNil()) return "Toate";
  std::string o = op.isString() ? op.asString() : "";
  if (o == "V") return "Vizualizare";
  if (o == "E") return "Modificare";
  if (o == "A") return "Adaugare";
  if (o == "D") return "Stergere";
  if (o == "P") return "Listare";
  if (o == "O") return "Operatie";
  if (o == "U") return "Utilizator";
  return "";
}

void readPasswords(Runtime& rt) {
  AccessState& s = astate(rt);
  // Set before the table is opened, so a failed open is not tried again; haveRecord then stays
  // false and access tests refuse.
  s.read = true;
  auto& w = xdb::workAreas(rt);
  frame::OpenTables tables(rt);
  if (tables.tryUse("apl", "RS")) {
    dbf::Table& t = *w.current()->table;
    std::string code =
        rt.getVarOr("Z_APPLCODE").isString() ? xb::trimmed(rt.getVar("Z_APPLCODE").asString()) : "";
    int fc = t.fieldIndex("CODE"), f1 = t.fieldIndex("PW1"), f2 = t.fieldIndex("PW2");
    t.setOrder(0);
    // The first undeleted record with the application's code wins. Without a CODE field the loop
    // does not run.
    for (t.goTop(); fc >= 0 && !t.eof(); t.skip(1)) {
      if (t.deleted() || xb::trimmed(t.getString(size_t(fc))) != code) continue;
      s.haveRecord = true;
      // A blank field is no password; otherwise the encoded text is the
      // field without the blanks that pad it.
      auto decode = [&](int f) {
        std::string raw = f < 0 ? std::string() : std::string(xb::rtrim(t.getString(size_t(f))));
        if (raw.empty()) return padded("");
        // The scrambling is its own inverse, so applying it again gives the plain text.
        return padded(services::scramble(raw));
      };
      s.pw1 = decode(f1);
      s.pw2 = decode(f2);
      break;
    }
  }
}

// What a code or password typed is worth.
enum class Typed { Right, Wrong, Last };

// A blind field in a get window of the warning palette, 5 rows high, from
// column left to right, that checks what is typed: a wrong value clears the
// field in the same window; the last wrong one closes it. Without a screen the
// frame's stand-in is asked once a try.
bool askBlind(Runtime& rt, const std::string& label, int width, int fieldCol, int left, int right,
              const std::string& picture, const std::function<Typed(const std::string&)>& check) {
  if (!frame::consoleInstalled(rt)) {
    for (;;) {
      std::string value;
      if (!frame::ui(rt).readField("", label, value, width, true)) return false;
      const Typed t = check(value);
      if (t == Typed::Right) return true;
      frame::showError(rt, "Parola eronata !");
      if (t == Typed::Last) return false;
    }
  }
  con::Console& c = frame::console(rt);
  // Centres the five rows: with a last row of 24 the window covers rows 10 to 14.
  const int top = c.maxrow() / 2 - 2;
  Runtime::PrivateFrame privates(rt);
  // The field edits a private variable through a block that reads it when called with NIL and
  // stores otherwise. The private frame ends with this function, so the variable does not outlive
  // the prompt.
  rt.declarePrivate("ZPW_VALUE", Value::string(std::string(size_t(width), ' ')));
  Value blk = xb::compileBlock(rt, "{|x| IIF(x == NIL, ZPW_VALUE, ZPW_VALUE := x)}");
  auto g = con::GetField::make(rt, 1, fieldCol, blk, "ZPW_VALUE", picture);
  g->hideInput = true;
  g->cargo = con::newGetCargo();
  // Captured by reference by the post block below, so the field must not be used after this
  // function returns.
  bool accepted = false;
  g->postBlock = frame::nativeBlock(rt, [&](Runtime& rt) {
    const Typed t = check(rt.getVar("ZPW_VALUE").asString());
    if (t == Typed::Right) return Value::logical(accepted = true);
    con::Console& c = frame::console(rt);
    if (t == Typed::Last) {
      // Shown until a key, the pending keys gone; then the window closes.
      frame::showError(rt, "Parola eronata !");
      // Queued so that the window, still in the refused field, reads Esc next and closes.
      c.push_key(con::key::Esc);
      return Value::logical(false);
    }
    // Queued ahead of the refusal, so the field is emptied before the next try.
    c.push_key(con::key::ClearField);
    return Value::logical(frame::refuseField(rt, "Parola eronata !"));
  });
  Value labelItem = frame::arrayOf({Value::integer(1), Value::integer(1), Value::string(label), Value()});
  Value items = frame::arrayOf({labelItem, g->self()});
  frame::Window form =
      frame::newGetWindow(rt, Value::string("OW"), Value::integer(top), Value::integer(left), Value::integer(top + 4),
                          Value::integer(right), Value(), Value::string("WARNING"), items, Value::newArray());
  Value r = frame::popupWindow(rt, form);
  // Both are needed: a right value must have been checked and the window must also have been left
  // with a true result.
  return accepted && r.isLogical() && r.asBool();
}

// Asks a password until it is right, Esc, or the third wrong one.
bool askPassword(Runtime& rt, const std::string& label, const std::string& stored, std::string& typed, int& attempts) {
  // The field is blind: a password is never shown on the screen.
  const int mid = frame::consoleInstalled(rt) ? frame::console(rt).maxcol() / 2 : 0;
  // With a last column of 79 the window covers columns 22 to 56. The picture upper-cases the
  // input, in step with the stored password.
  return askBlind(rt, label, int(kPasswordWidth), 21, mid - 17, mid + 17, "@!", [&](const std::string& value) {
    // Right tries count too. A count above zero tells the access test that the question was
    // already put, so it compares instead of asking again.
    ++attempts;
    // Kept even when wrong: later tests compare this value, so they go on refusing until the count
    // is reset.
    typed = padded(value);
    if (typed == stored) return Typed::Right;
    return attempts >= kMaxAttempts ? Typed::Last : Typed::Wrong;
  });
}

// Either pointer may be null. With no current area both outputs are left as they were.
bool tableInUse(Runtime& rt, std::string* alias, int* area) {
  auto& w = xdb::workAreas(rt);
  xdb::Area* a = w.current();
  if (!a) return false;
  if (alias) *alias = xb::lower(a->alias);
  if (area) *area = w.currentArea();
  return true;
}

// Some operations need the special password whatever the table; the rest depend on the alias in
// the current area, so the caller must have the right table selected. With no table in use only
// the first test counts.
bool needsSpecial(Runtime& rt, const std::string& op, const std::string& what) {
  if (op == "U" || what == "PW2") return true;
  std::string alias;
  if (!tableInUse(rt, &alias, nullptr)) return false;
  auto in = [&](std::initializer_list<const char*> ops) {
    for (const char* o : ops)
      if (op == o) return true;
    return false;
  };
  if (alias == "tdoc") {
    if (in({"A", "D", "P"})) return true;
    // Editing needs it except for MODEL and for names that begin with "format", which is a
    // case-sensitive prefix test.
    if (op == "E" && !(what == "MODEL" || what.rfind("format", 0) == 0)) return true;
  }
  if (alias == "tjur" && in({"E", "A", "D", "P"})) return true;
  if (alias == "f7" && in({"E", "A", "D"})) return true;
  if (alias == "n4" && in({"E", "A", "O", "D"})) return true;
  if (alias == "icm" && in({"E", "A", "D"})) return true;
  if (alias == "lotm" && op == "O") return true;
  if (alias == "stat" && op == "E" && what == "S_PARAM") return true;
  // An empty operation is what a NIL or non-text argument becomes in the access test.
  if (alias == "x2" && (op.empty() || op == "O")) return true;
  return false;
}

// Gives each day of a month the same number, so a developer code checks alike through the whole
// month: 17 March counts as 1 March.
int64_t firstOfMonth(Runtime& rt) {
  int y, m, d;
  xb::ymdFromJulian(rt.clock().today(), y, m, d);
  return xb::julianFromYmd(y, m, 1);
}

}  // namespace

// The order matters: the script hook and the read-only modes refuse before a password is asked, so
// nobody types one for an operation that is barred anyway. A refusal by these checks shows a
// message, while a missing application record refuses silently.
bool accessTest(Runtime& rt, const Value& opV, const Value& whatV) {
  std::string op = opV.isString() ? opV.asString() : "";
  std::string what = whatV.isString() ? whatV.asString() : "";
  AccessState& s = astate(rt);
  Runtime::PrivateFrame privates(rt);
  // Starts as true, and the ACCTST command may set it to false to refuse. The value is private to
  // this test, so one refusal does not carry over to the next.
  rt.declarePrivate("X_ACCESTESTSUPL", Value::logical(true));
  if (scripts::gcmdBegin(rt, "ACCTST")) {
    scripts::GcmdScope open(rt);
    rt.setVar("X_ACCESTESTSUPL", Value::logical(true));
    scripts::gcmdRun(rt, "");
  }
  if (!s.read) readPasswords(rt);
  // Naming PW1 or PW2 clears its count, so the matching password is asked again with three fresh
  // tries.
  if (what == "PW1") s.attempts1 = 0;
  if (what == "PW2") s.attempts2 = 0;
  if (!s.haveRecord) return false;
  Value supl = rt.getVarOr("X_ACCESTESTSUPL");
  // Only a logical false refuses; a value of another type lets the test go on.
  if (supl.isLogical() && !supl.asBool()) {
    noOperation(rt, opV);
    return false;
  }
  bool changes = !op.empty() && (op[0] == 'E' || op[0] == 'A' || op[0] == 'D' || op[0] == 'O');
  if (frame::globalAccessMode(rt) == "R" && changes) {
    noOperation(rt, opV);
    return false;
  }
  std::string alias;
  int area = 0;
  if (tableInUse(rt, &alias, &area) && area <= frame::catalogueSize(rt) && frame::slot(rt, area).accessMode == "R" &&
      (op == "E" || op == "A" || op == "D" || op == "O")) {
    noOperation(rt, opV);
    return false;
  }
  std::string blank(kPasswordWidth, ' ');
  if (needsSpecial(rt, op, what)) {
    // Asked while no try has been counted. After that the remembered text decides: a right one
    // keeps passing, a wrong one gets the message without a new prompt.
    if (s.pw2 != blank && s.attempts2 == 0) return askPassword(rt, " Parola speciala : ", s.pw2, s.typed2, s.attempts2);
    if (s.typed2 == s.pw2) return true;
    noOperation(rt, opV);
    return false;
  }
  if (s.pw1 != blank && s.attempts1 == 0) return askPassword(rt, "Introduceti parola:", s.pw1, s.typed1, s.attempts1);
  // Same rule as for the special password, but a mismatch is refused without a message.
  return s.typed1 == s.pw1;
}

// Names the current table when its area is in the catalogue, and "Toate" otherwise.
void noOperation(Runtime& rt, const Value& op) {
  std::string table = "Toate";
  int area = 0;
  if (tableInUse(rt, nullptr, &area) && area >= 1 && area <= frame::catalogueSize(rt))
    table = frame::slot(rt, area).userName;
  frame::ui(rt).showMessage("ACCES INTERZIS", {"", " Fisierul: " + table + " ", " Operatia: " + opName(op) + " ", ""});
}

std::string developerCheck(const std::string& firstFour, int64_t month, const std::string& secret) {
  // FNV-1a over the secret, the code's start and the month, folded to four digits.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const std::string& s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
  };
  // The order of the three parts affects the result, so codes are accepted only if they were made
  // with the same order.
  mix(secret);
  mix(firstFour);
  mix(xb::dtos(month));
  char buf[8];
  // Leading zeros are kept, 42 giving "0042", because the result is compared with exactly four
  // characters of the code.
  snprintf(buf, sizeof buf, "%04u", unsigned(h % 10000));
  return buf;
}

// A code is 'D', two digits, '*' or a lower-case letter, and four check digits. The length is
// tested first, which makes the indexing valid, and the first four characters are themselves part
// of the checked input.
bool developerCodeValid(Runtime& rt, const std::string& code) {
  if (code.size() != 8 || code[0] != 'D' || !isdigit((unsigned char)code[1]) || !isdigit((unsigned char)code[2]))
    return false;
  if (!(code[3] == '*' || (code[3] >= 'a' && code[3] <= 'z'))) return false;
  const char* secret = std::getenv("DOLMA_DEVSECRET");
  return code.substr(4) == developerCheck(code.substr(0, 4), firstOfMonth(rt), secret ? secret : "");
}

bool setTroubleshooting(Runtime& rt, const std::string& action, bool on, Value* mark) {
  auto& w = xdb::workAreas(rt);
  int area = w.currentArea();
  // Closing may concern another area than the current one, so the caller's selection is put back
  // on each normal way out.
  if (action != "<") {
    // Any other action gives stat back.
    if (int st = frame::slotOf(rt, "stat"); st > 0 && w.area(st)) w.close(st);
    w.selectArea(area);
    return true;
  }
  // Set before stat is reopened; a failure while turning the mode on takes it back below.
  if (mark) *mark = on ? Value::string("$") : Value();
  rt.settings.exclusive = on;
  for (const char* a : {"cmpf", "cmps", "tfl"})
    if (int n = frame::slotOf(rt, a); n > 0) frame::setAccessMode(rt, n, on ? "W" : "R");
  // stat is held in the new mode while troubleshooting lasts.
  int st = frame::slotOf(rt, "stat");
  if (st > 0) {
    // The table has to be closed before it can be opened in the other mode. An error raised by the
    // open counts as a plain failure.
    if (w.area(st)) w.close(st);
    bool ok = false;
    try {
      ok = frame::useAlias(rt, Value::string("stat"), Value(), on ? "E" : "S", Value::integer(0));
    } catch (xb::XbError&) {
      ok = false;
    }
    if (!ok) {
      if (on) {
        // Undoes the steps above: sharing, mark and the three access modes go back to their off
        // values. The function still returns true, so a caller learns of the failure from the
        // mark.
        rt.settings.exclusive = false;
        if (mark) *mark = Value();
        for (const char* a : {"cmpf", "cmps", "tfl"})
          if (int n = frame::slotOf(rt, a); n > 0) frame::setAccessMode(rt, n, "R");
        frame::showError(rt, "Setare abandonata!");
      } else {
        frame::zEnd(rt, 1, "Fisierul Stare nu poate fi redeschis!");
      }
    }
  }
  w.selectArea(area);
  return true;
}

namespace {

// The tools' two commands, in a pull-down on the screen (a choice without one).
int chooseTool(Runtime& rt, const std::vector<std::string>& items) {
  if (!frame::consoleInstalled(rt)) return frame::ui(rt).choose("Instrumente de dezvoltare", {}, items, 1);
  Value cmds = Value::newArray();
  for (auto& t : items)
    cmds.arrayPtr()->items.push_back(frame::newPullCommand(Value::string(t), Value(), Value(), Value()));
  con::Console& c = frame::console(rt);
  // Two rows are added for the frame. Three commands on a 25 by 80 screen give a window of 5 by 32
  // at row 10, column 24.
  const int width = 32, height = int(items.size()) + 2;
  frame::Window w = frame::newPulldownMenu(
      rt, Value::string(""), Value::integer((c.maxrow() + 1 - height) / 2), Value::integer((c.maxcol() + 1 - width) / 2),
      Value(), Value(), Value::string("Instrumente de dezvoltare"), Value::string("*"), cmds,
      frame::arrayOf({Value::integer(1)}));
  // The block's true result is what marks Enter as a choice; any other result gives 0, which the
  // caller takes as no choice.
  frame::setKey(w.exitKeys(), frame::newKey(con::key::Enter, "Enter      - Executare operatie",
                                            frame::block(rt, "{|| .T.}")));
  const Value r = frame::pulldownWindow(rt, w);
  return r.isLogical() && r.asBool() ? w.current() : 0;
}

}  // namespace

void developerTools(Runtime& rt, bool menuShown, bool noModeItems, const std::string& mode, Value* mark,
                    bool startedInMode) {
  AccessState& s = astate(rt);
  // This state lasts while the command editor called below is running, so a call from inside it
  // goes to the editor's settings instead of the tools.
  if (s.dev == DevState::Editor) {
    rt.callUpward(up::SET_SEDITORE);
    return;
  }
  // A run started with "$" has the tools at once.
  if (s.dev == DevState::Locked && startedInMode) s.dev = DevState::Unlocked;
  if (s.dev == DevState::Locked) {
    // Wrong codes add up over separate prompts, unlike password tries, so after three of them no
    // further prompt is opened.
    if (s.devWrong >= kMaxAttempts) {
      beep(rt);
      return;
    }
    // A call made while the prompt is open finds this state and ends in the beep below instead of
    // opening a second prompt.
    s.dev = DevState::Asking;
    // The code holds a lower-case letter: typed as it is.
    const int left = frame::consoleInstalled(rt) ? frame::wLeft(rt, 34) : 0;
    const bool ok = askBlind(rt, " Parola dezvoltator: ", 8, 22, left, left + 33, "", [&](const std::string& code) {
      // The field is filled with blanks to 8 characters, and the code check wants the bare text.
      if (developerCodeValid(rt, std::string(xb::rtrim(code)))) return Typed::Right;
      return ++s.devWrong >= kMaxAttempts ? Typed::Last : Typed::Wrong;
    });
    s.dev = ok ? DevState::Unlocked : (s.devWrong > kMaxAttempts ? DevState::Blocked : DevState::Locked);
    if (!ok) return;
  }
  if (s.dev != DevState::Unlocked) {
    beep(rt);
    return;
  }
  std::vector<std::string> items;
  // The item offers the opposite of the present mode, and choosing it passes the negated flag on.
  const bool on = mode.find('$') != std::string::npos;
  if (!noModeItems) items.push_back(on ? "Anuleaza $" : "Seteaza $");
  items.push_back("Actualizare Comenzi/utilitare");
  items.push_back("Date societate");
  const int c = chooseTool(rt, items);
  if (c < 1 || size_t(c) > items.size()) return;
  // Compared by text, since leaving out the mode item shifts the numbers of the others.
  if (items[size_t(c - 1)] == "Date societate") {
    companyForm(rt);
    return;
  }
  if (items[size_t(c - 1)] == "Actualizare Comenzi/utilitare") {
    s.dev = DevState::Editor;
    // The call that follows is still made; an unregistered routine just answers NIL.
    if (!rt.hasFunction(up::OP_GCMD)) frame::showError(rt, "Editorul de comenzi generale nu este disponibil");
    rt.callUpward(up::OP_GCMD);
    s.dev = DevState::Unlocked;
    return;
  }
  // Only the "$" item is left at this point.
  setTroubleshooting(rt, "<", !on, mark);
}

void registerAccess(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("X_ACCESTEST", [](Runtime& rt, Args& a) { return Value::logical(accessTest(rt, a[0], a[1])); });
  rt.registerFunction("NOOPERATION", [](Runtime& rt, Args& a) {
    noOperation(rt, a[0]);
    return Value();
  });
  // Builds a new array with the texts whose trimmed alias has a slot. The values go in untrimmed,
  // and the argument itself is left alone.
  rt.registerFunction("Z_PURGEALIAS", [](Runtime& rt, Args& a) {
    Value out = Value::newArray();
    if (a[0].isArray())
      for (auto& v : a[0].arrayPtr()->items)
        if (v.isString() && frame::slotOf(rt, xb::trimmed(v.asString())) > 0)
          out.arrayPtr()->items.push_back(v);
    return out;
  });
  rt.registerFunction("X_SETDELDOL", [](Runtime& rt, Args& a) {
    // Starts from the caller's value, so an action other than "<" hands it back unchanged.
    Value mark = a[2];
    bool r = setTroubleshooting(rt, a.str(0), a.logical(1), &mark);
    a.set(2, mark);
    return Value::logical(r);
  });
  rt.registerFunction("X_DEZVOPT", [](Runtime& rt, Args& a) {
    Value mark = a[3];
    developerTools(rt, a.logical(0), a.logical(1), a.str(2), &mark, a.logical(4));
    // Writes the mark back to the script's argument, which is how the caller learns of a mode
    // change; the routine itself returns true in any case.
    a.set(3, mark);
    return Value::logical(true);
  });
}

}  // namespace shell
