/*
 * Keeps one console per runtime in the runtime's own state and registers the xBase screen,
 * keyboard and mouse functions over it. The registered functions go through console(), which makes
 * a virtual console when there is none, so they work before a device is installed.
 * installConsole() first swaps the device in and then connects code pages, input fields, the
 * termination handler, relayout and the frame's messages to it. Colour and cursor shape are held
 * both in the runtime's settings and in the console, and setColour(), setCursorShape() and the
 * wrapped SET keep the two in step. SET must already be registered when registerScreenFunctions()
 * runs, or it is not wrapped.
 */
#include "frame/screen_glue.h"

#include "console/getfield.h"

#include <cstdlib>
#include <optional>

#include "frame/console_ui.h"
#include "frame/frame.h"
#include "frame/repaint.h"
#include "frame/stop.h"
#include "xbase/display.h"
#include "xbase/text.h"

namespace frame {

using xb::Args;
using xb::Value;

namespace {

struct ConsoleSlot {
  std::unique_ptr<con::Console> console;
  // Points into the device that console owns, so it dies with that console; null when the device
  // is not a VirtualTerminal.
  con::VirtualTerminal* virt = nullptr;
  // Set by installConsole() and cleared by closeConsole(); a console made on first use leaves it
  // false.
  bool installed = false;
};

ConsoleSlot& slotOf(Runtime& rt) { return rt.state<ConsoleSlot>(); }

// The console follows the runtime's settings, which SET() may have changed.
void syncFromSettings(Runtime& rt, con::Console& c) {
  c.setcolor(rt.settings.color);
  // The console's own reading is stored back, so the settings hold the colour string it reports
  // and not the text it was handed.
  rt.settings.color = c.setcolor();
  c.setcursor(rt.settings.cursor);
}

// Takes ownership of the device. virt must be that same device or null, because virtualDevice()
// hands it out later without another check.
con::Console& put(Runtime& rt, std::unique_ptr<con::Backend> device, con::VirtualTerminal* virt) {
  ConsoleSlot& s = slotOf(rt);
  s.console.reset();  // one device at a time (the terminal is given back first)
  s.console = std::make_unique<con::Console>(std::move(device));
  s.virt = virt;
  syncFromSettings(rt, *s.console);
  return *s.console;
}

// A missing or non-numeric argument becomes nullopt, which leaves the choice of a default to the
// console call.
std::optional<int> optInt(const Args& a, size_t i) {
  if (!a[i].isNumber()) return std::nullopt;
  return (int)a[i].asInt();
}

// The view does not own its text, so it must not be kept beyond the call that holds the arguments.
std::optional<std::string_view> optColour(const Args& a, size_t i) {
  if (!a[i].isString()) return std::nullopt;
  return std::string_view(a[i].asString());
}

std::string shown(Runtime& rt, const Value& v) { return xb::displayText(v, rt.settings); }

// One space goes between values and none after the last; no arguments give an empty string, so
// QOUT() still reaches the console.
std::string joinedArgs(Runtime& rt, const Args& a) {
  std::string s;
  for (size_t i = 0; i < a.count(); ++i) {
    if (i) s += ' ';
    s += shown(rt, a[i]);
  }
  return s;
}

// Every setting other than PRINTER, in any case, counts as the screen, an empty one included.
bool screenDevice(Runtime& rt) { return xb::upper(rt.settings.device) != "PRINTER"; }

}  // namespace

// The reference holds until the next installConsole() or closeConsole(), which destroy this
// console, so callers fetch it anew and do not store it.
con::Console& console(Runtime& rt) {
  ConsoleSlot& s = slotOf(rt);
  if (!s.console) {
    auto v = std::make_unique<con::VirtualTerminal>(25, 80);
    // Taken before the move, after which v is null.
    con::VirtualTerminal* p = v.get();
    put(rt, std::move(v), p);
  }
  return *s.console;
}

con::Console& installConsole(Runtime& rt, std::unique_ptr<con::Backend> device) {
  // Asked while device still owns the object, since put() takes it over. A backend of another kind
  // gives null.
  auto* virt = dynamic_cast<con::VirtualTerminal*>(device.get());
  con::Console& c = put(rt, std::move(device), virt);
  slotOf(rt).installed = true;
  // Must follow put(): it works on whatever console(rt) returns, which is now the new one.
  applyCodePages(rt);
  // Input fields draw and read keys on this console.
  con::setGetConsole(rt, &c);
  // The handler holds the runtime by reference, so the runtime has to outlive this console.
  // endOnRequest() does not return to the console.
  c.on_terminate([&rt](int signal) { endOnRequest(rt, signal); });
  installRelayout(rt);
  state(rt).ui = std::make_unique<ConsoleUi>(rt);
  return c;
}

con::Console& installTerminal(Runtime& rt, const con::TerminalOptions& options) {
  return installConsole(rt, con::open_terminal(options));
}

bool consoleInstalled(Runtime& rt) { return slotOf(rt).installed; }

void closeConsole(Runtime& rt) {
  ConsoleSlot& s = slotOf(rt);
  // The messages leave the console before it is destroyed below. Without an installed console the
  // present ui was not set here and is left alone.
  if (s.installed) state(rt).ui = std::make_unique<PlainUi>(rt);
  s.installed = false;
  s.virt = nullptr;
  s.console.reset();
}

con::VirtualTerminal* virtualDevice(Runtime& rt) {
  // Called for its effect: when there is no console yet it makes the virtual one, so the pointer
  // read next is set.
  console(rt);
  return slotOf(rt).virt;
}

// The name is trimmed and upper-cased, looked up whole, and then matched by its ending. So "
// ro852" becomes "RO852" and, if the lookup does not know it, gets page 852 by its tail.
const con::CodePage* codePageNamed(std::string_view nameIn) {
  std::string name = xb::upper(xb::alltrim(nameIn));
  if (name.empty() || name == "UTF8" || name == "UTF-8") return nullptr;
  if (const con::CodePage* cp = con::find_codepage(name)) return cp;
  // Language-prefixed names: RO852, PL852, ROWIN, ROISO, RO1250, EN437 ...
  auto ends = [&](std::string_view tail) {
    // The length is tested first because the unsigned subtraction would wrap round for a name
    // shorter than the tail.
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (ends("852")) return &con::codepage(852);
  if (ends("437")) return &con::codepage(437);
  if (ends("WIN") || ends("1250")) return &con::codepage(1250);
  // 28592 is the Windows number for ISO 8859-2.
  if (ends("ISO") || ends("8859-2") || ends("88592")) return &con::codepage(28592);
  return nullptr;
}

// Z_HOSTCP counts only when Z_TERMCP is set as well; alone it changes nothing.
int applyCodePages(Runtime& rt) {
  con::Console& c = console(rt);
  auto env = [](const char* n) {
    const char* v = std::getenv(n);
    // An unset variable gives a null pointer, which must not reach a string, so it is turned into
    // an empty one here.
    return v ? xb::upper(xb::alltrim(v)) : std::string();
  };
  std::string term = env("Z_TERMCP"), host = env("Z_HOSTCP");
  if (!term.empty()) {
    // A host name that yields no page falls back to the terminal's: Z_TERMCP=852 with
    // Z_HOSTCP=UTF-8 sets 852. If neither yields one, the console keeps its page.
    const con::CodePage* cp = !host.empty() && codePageNamed(host) ? codePageNamed(host) : codePageNamed(term);
    if (cp) c.set_codepage(*cp);
  }
  return c.codepage().number();
}

// Returns the colours in force before the call, as SETCOLOR() must, and copies what the console
// then reports into the settings.
std::string setColour(Runtime& rt, std::string_view colours) {
  con::Console& c = console(rt);
  std::string old = c.setcolor(colours);
  rt.settings.color = c.setcolor();
  return old;
}

int setCursorShape(Runtime& rt, int shape) {
  int old = console(rt).setcursor(shape);
  // Read back from the console so that the setting matches the shape it reports, even if that
  // differs from the one asked for.
  rt.settings.cursor = console(rt).setcursor();
  return old;
}

void registerScreenFunctions(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };

  reg("SAVESCREEN", [](Runtime& rt, Args& a) {
    return Value::string(console(rt).savescreen(optInt(a, 0), optInt(a, 1), optInt(a, 2), optInt(a, 3)));
  });
  reg("RESTSCREEN", [](Runtime& rt, Args& a) {
    // Without a string of saved screen contents the call does nothing.
    if (a[4].isString())
      console(rt).restscreen(optInt(a, 0), optInt(a, 1), optInt(a, 2), optInt(a, 3), a[4].asString());
    return Value();
  });
  reg("DISPBOX", [](Runtime& rt, Args& a) {
    con::Console& c = console(rt);
    int t = (int)a.integer(0), l = (int)a.integer(1), b = (int)a.integer(2), r = (int)a.integer(3);
    // A string gives the box characters themselves; otherwise the argument is a numeric box style,
    // 1 when left out.
    if (a[4].isString())
      c.dispbox(t, l, b, r, a[4].asString(), optColour(a, 5));
    else
      c.dispbox(t, l, b, r, (int)a.integer(4, 1), optColour(a, 5));
    return Value();
  });
  reg("DISPOUT", [](Runtime& rt, Args& a) {
    console(rt).dispout(shown(rt, a[0]), optColour(a, 1));
    return Value();
  });
  reg("DEVOUT", [](Runtime& rt, Args& a) {
    // With the device set to PRINTER the text is dropped here and the cursor stays where it was.
    if (screenDevice(rt)) console(rt).dispout(shown(rt, a[0]), optColour(a, 1));
    return Value();
  });
  auto setpos = [](Runtime& rt, Args& a) {
    con::Console& c = console(rt);
    // A coordinate left out keeps its present value, so SETPOS(, 10) changes the column alone.
    // DEVPOS shares this and moves the screen cursor whatever the device setting is.
    c.setpos((int)a.integer(0, c.row()), (int)a.integer(1, c.col()));
    return Value();
  };
  reg("SETPOS", setpos);
  reg("DEVPOS", setpos);
  reg("ROW", [](Runtime& rt, Args&) { return Value::integer(console(rt).row()); });
  reg("COL", [](Runtime& rt, Args&) { return Value::integer(console(rt).col()); });
  reg("MAXROW", [](Runtime& rt, Args&) { return Value::integer(console(rt).maxrow()); });
  reg("MAXCOL", [](Runtime& rt, Args&) { return Value::integer(console(rt).maxcol()); });
  reg("SETMODE", [](Runtime& rt, Args& a) {
    return Value::logical(console(rt).setmode((int)a.integer(0, 25), (int)a.integer(1, 80)));
  });
  reg("SCROLL", [](Runtime& rt, Args& a) {
    console(rt).scroll(optInt(a, 0), optInt(a, 1), optInt(a, 2), optInt(a, 3), (int)a.integer(4), (int)a.integer(5));
    return Value();
  });
  auto cls = [](Runtime& rt, Args&) {
    console(rt).cls();
    return Value();
  };
  reg("__CLS", cls);
  reg("CLS", cls);
  reg("SETCOLOR", [](Runtime& rt, Args& a) {
    if (a[0].isString()) return Value::string(setColour(rt, a[0].asString()));
    return Value::string(console(rt).setcolor());
  });
  reg("COLORSELECT",
      [](Runtime& rt, Args& a) { return Value::integer(console(rt).colorselect((int)a.integer(0, 0))); });
  reg("SETCURSOR", [](Runtime& rt, Args& a) {
    if (a[0].isNumber()) return Value::integer(setCursorShape(rt, (int)a[0].asInt()));
    return Value::integer(console(rt).setcursor());
  });
  reg("DISPBEGIN", [](Runtime& rt, Args&) {
    console(rt).dispbegin();
    return Value();
  });
  reg("DISPEND", [](Runtime& rt, Args&) {
    console(rt).dispend();
    return Value();
  });
  reg("DISPCOUNT", [](Runtime& rt, Args&) { return Value::integer(console(rt).dispcount()); });
  reg("INKEY", [](Runtime& rt, Args& a) {
    // Stays unset when no number is given, because INKEY() does not wait while INKEY(0) waits for
    // a key without limit.
    std::optional<double> wait;
    if (a[0].isNumber()) wait = a[0].asNumber();
    std::optional<int> mask;
    if (a[1].isNumber()) mask = (int)a[1].asInt();
    return Value::integer(console(rt).inkey(wait, mask));
  });
  reg("NEXTKEY", [](Runtime& rt, Args& a) {
    std::optional<int> mask;
    if (a[0].isNumber()) mask = (int)a[0].asInt();
    return Value::integer(console(rt).nextkey(mask));
  });
  reg("LASTKEY", [](Runtime& rt, Args&) { return Value::integer(console(rt).lastkey()); });
  auto keyboard = [](Runtime& rt, Args& a) {
    con::Console& c = console(rt);
    // Comes before the argument is looked at, so a call without a usable argument still empties
    // the buffer.
    c.clear_typeahead();
    auto one = [&](const Value& v) {
      if (v.isString())
        c.keyboard(v.asString().empty() ? std::string_view() : std::string_view(v.asString()));
      else if (v.isNumber())
        c.push_key((int)v.asInt());
    };
    // KEYBOARD empties the buffer once, then queues strings and key codes.
    if (a[0].isArray()) {
      // In an array, strings are queued byte by byte with ';' turned into 13, the Enter key.
      // Reading them as unsigned char keeps bytes above 127 positive: 0xFE is queued as 254, not
      // -2.
      for (auto& v : a[0].arrayPtr()->items) {
        if (v.isString())
          for (unsigned char b : v.asString()) c.push_key(b == ';' ? 13 : b);
        else if (v.isNumber())
          c.push_key((int)v.asInt());
      }
    } else {
      one(a[0]);
    }
    return Value();
  };
  reg("KEYBOARD", keyboard);
  reg("__KEYBOARD", keyboard);
  reg("TONE", [](Runtime& rt, Args& a) {
    console(rt).tone(a.num(0, 0), a.num(1, 0));
    return Value();
  });
  reg("QOUT", [](Runtime& rt, Args& a) {
    if (rt.settings.console) console(rt).qout(joinedArgs(rt, a));
    return Value();
  });
  reg("QQOUT", [](Runtime& rt, Args& a) {
    if (rt.settings.console) console(rt).qqout(joinedArgs(rt, a));
    return Value();
  });
  reg("MROW", [](Runtime& rt, Args&) { return Value::integer(console(rt).mouse_row()); });
  reg("MCOL", [](Runtime& rt, Args&) { return Value::integer(console(rt).mouse_col()); });
  reg("MLEFTDOWN", [](Runtime& rt, Args&) { return Value::logical(console(rt).mouse_left_down()); });
  reg("MRIGHTDOWN", [](Runtime& rt, Args&) { return Value::logical(console(rt).mouse_right_down()); });
  reg("MPRESENT", [](Runtime& rt, Args&) { return Value::logical(console(rt).mouse_present()); });
  reg("SETCONSOLETITLE", [](Runtime& rt, Args& a) {
    console(rt).set_title(a.str(0));
    return Value::logical(true);
  });
  reg("Z_READCONSOLESIZE", [](Runtime& rt, Args&) {
    auto [rows, cols] = console(rt).device().size();
    Value r = Value::newArray();
    // Columns come first, the reverse of the pair that size() returns.
    r.arrayPtr()->items = {Value::integer(cols), Value::integer(rows)};
    return r;
  });
  // Z_SETCODEPAGE(cConsole, cHost): the page the screen's bytes are read in.
  reg("Z_SETCODEPAGE", [](Runtime& rt, Args& a) {
    con::Console& c = console(rt);
    // The host name is tried first and the console name second. If neither gives a page nothing
    // changes, and the number of the current page is returned.
    const con::CodePage* cp = codePageNamed(a.str(1));
    if (!cp) cp = codePageNamed(a.str(0));
    if (cp) c.set_codepage(*cp);
    return Value::integer(c.codepage().number());
  });

  // SET(_SET_COLOR / _SET_CURSOR) reaches the console too.
  if (const xb::Function* set = rt.findFunction("SET")) {
    // Copied out before the replacement, because the new SET calls it and the registered entry is
    // about to change.
    xb::NativeFn original = set->fn;
    bool builtin = set->builtin;
    rt.replaceFunction(
        "SET",
        [original](Runtime& rt, Args& a) {
          // Runs first, since it stores the new value in the settings that the lines below pass on
          // to the console.
          Value r = original(rt, a);
          int id = (int)a.integer(0, 0);
          // A call that only reads a setting, or passes NIL as the value, leaves the console
          // alone.
          if (a.count() > 1 && !a[1].isNil()) {
            if (id == xb::SET_COLOR) setColour(rt, rt.settings.color);
            if (id == xb::SET_CURSOR) setCursorShape(rt, rt.settings.cursor);
          }
          return r;
        },
        builtin);
  }
}

}  // namespace frame
