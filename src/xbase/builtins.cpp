/*
 * Registers the core language functions with a runtime and pairs built-ins with their quick forms.
 * registerBuiltins runs the group registrations in turn, and much of the core group works on state
 * held by the Runtime it is handed: settings, error block, call stack and memory variables. Names
 * are registered per Runtime, while the table of quick forms is shared by the whole process and
 * guarded by a mutex. The builtin overload that takes a quick form fills this table, and
 * quickFormOf searches it by function pointer, so a pair is found only after its registration.
 */
#include "xbase/builtins.h"

#include <mutex>
#include <vector>

#include "xbase/compiler.h"
#include "xbase/text.h"

namespace xb {

namespace {

// SET(n [, value]): the old value; a new one when given.
Value setFunction(Runtime& rt, Args& a) {
  Settings& s = rt.settings;
  int id = (int)a.integer(0, 0);
  // A NIL second argument counts as none, so SET(n, NIL) only reads the setting.
  bool change = a.count() > 1 && !a[1].isNil();
  const Value& nv = a[1];
  // Each of the three helpers copies the setting into old before writing, so a caller can put it
  // back later. A string sets a flag to true only if it reads ON once trimmed and upper-cased: "
  // on " gives true, while "OFF" or "yes" gives false. A value of a type the helper does not take
  // leaves the setting alone and raises no error.
  auto flag = [&](bool& f) {
    Value old = Value::logical(f);
    if (change) {
      if (nv.isLogical())
        f = nv.asBool();
      else if (nv.isString())
        f = upper(alltrim(nv.asString())) == "ON";
    }
    return old;
  };
  auto num = [&](int& f) {
    Value old = Value::integer(f);
    if (change && nv.isNumber()) f = (int)nv.asInt();
    return old;
  };
  auto str = [&](std::string& f) {
    Value old = Value::string(f);
    if (change && nv.isString()) f = nv.asString();
    return old;
  };
  switch (id) {
    case SET_EXACT:
      return flag(s.exact);
    case SET_FIXED:
      return flag(s.fixed);
    case SET_DECIMALS:
      return num(s.decimals);
    case SET_DATEFORMAT:
      return str(s.dateFormat);
    case SET_EPOCH:
      return num(s.epoch);
    case SET_PATH:
      return str(s.path);
    case SET_DEFAULT:
      return str(s.defaultDir);
    case SET_EXCLUSIVE:
      return flag(s.exclusive);
    case SET_SOFTSEEK:
      return flag(s.softseek);
    case SET_UNIQUE:
      return flag(s.unique);
    case SET_DELETED:
      return flag(s.deleted);
    case SET_CANCEL:
      return flag(s.cancel);
    case SET_DEBUG:
      return flag(s.debug);
    case SET_TYPEAHEAD:
      return num(s.typeahead);
    case SET_COLOR:
      return str(s.color);
    case SET_CURSOR:
      return num(s.cursor);
    case SET_CONSOLE:
      return flag(s.console);
    case SET_ALTERNATE:
      return flag(s.alternate);
    case SET_ALTFILE:
      return str(s.altfile);
    case SET_DEVICE:
      return str(s.device);
    case SET_EXTRA:
      return flag(s.extra);
    case SET_EXTRAFILE:
      return str(s.extrafile);
    case SET_PRINTER:
      return flag(s.printer);
    case SET_PRINTFILE:
      return str(s.printfile);
    case SET_MARGIN:
      return num(s.margin);
    case SET_BELL:
      return flag(s.bell);
    case SET_CONFIRM:
      return flag(s.confirm);
    case SET_ESCAPE:
      return flag(s.escape);
    case SET_INSERT:
      return flag(s.insert);
    case SET_EXIT:
      return flag(s.exitKeys);
    case SET_INTENSITY:
      return flag(s.intensity);
    case SET_SCOREBOARD:
      return flag(s.scoreboard);
    case SET_DELIMITERS:
      return flag(s.delimiters);
    case SET_DELIMCHARS:
      return str(s.delimchars);
    case SET_WRAP:
      return flag(s.wrap);
    case SET_MESSAGE:
      return num(s.message);
    case SET_MCENTER:
      return flag(s.mcenter);
    case SET_SCROLLBREAK:
      return flag(s.scrollbreak);
  }
  // An id with no case above changes nothing and gives NIL.
  return Value();
}

}  // namespace

void registerCoreFunctions(Runtime& rt) {
  builtin(rt, "EVAL", evalFunction);
  builtin(rt, "TYPE", [](Runtime& rt, Args& a) {
    if (!a[0].isString()) return rt.raise(makeError(EG_ARG, 1121, "TYPE", {a[0]}));
    return Value::string(typeOfText(rt, a[0].asString()));
  });
  builtin(rt, "SET", setFunction);
  // Takes a logical or an ON/OFF text as SET does for flags; the old state is read first because
  // it is the result.
  builtin(rt, "__SETCENTURY", [](Runtime& rt, Args& a) {
    bool old = rt.settings.century();
    if (a[0].isLogical())
      rt.settings.setCentury(a[0].asBool());
    else if (a[0].isString())
      rt.settings.setCentury(upper(alltrim(a[0].asString())) == "ON");
    return Value::logical(old);
  });
  // The lambda has no return statement, so its Value result type must be spelled out to match the
  // other built-ins.
  builtin(rt, "BREAK", [](Runtime&, Args& a) -> Value { throw BreakException{a[0]}; });
  // Anything but a block, NIL included, only reads the current handler; a handler cannot be
  // removed through this function.
  builtin(rt, "ERRORBLOCK", [](Runtime& rt, Args& a) {
    if (a[0].isBlock()) return rt.setErrorBlock(a[0]);
    return rt.errorBlock();
  });
  builtin(rt, "ERRORNEW", [](Runtime&, Args&) {
    auto e = std::make_shared<ErrorObject>();
    // ErrorObject starts with the subsystem "BASE"; an error made by a program starts without one,
    // keeping the other defaults such as severity 2.
    e->subSystem = "";
    return Value::object(e);
  });
  builtin(rt, "PROCNAME", [](Runtime& rt, Args& a) {
    auto& st = rt.callStack();
    // Level 0 is the routine calling PROCNAME, which is below PROCNAME's own frame.
    int64_t lvl = a.integer(0, 0);
    // With 4 frames, PROCNAME's own is st[3]: level 0 gives st[2], level 2 gives st[0], level 3 is
    // past the end and gives "". Level -1 is allowed and names PROCNAME itself. The size is cast
    // to a signed type because a negative level compared with an unsigned size would turn into a
    // huge number.
    if (lvl < -1 || lvl >= (int64_t)st.size() - 1) return Value::string("");
    return Value::string(std::string(st[st.size() - 2 - lvl].routine));
  });
  builtin(rt, "PROCLINE", [](Runtime& rt, Args& a) {
    auto& st = rt.callStack();
    int64_t lvl = a.integer(0, 0);
    // The limits and the indexing must stay the same as in PROCNAME, so that both describe the
    // same frame for a given level.
    if (lvl < -1 || lvl >= (int64_t)st.size() - 1) return Value::integer(0);
    return Value::integer(st[st.size() - 2 - lvl].line);
  });
  // Declarations for scripts, which have no PUBLIC/PRIVATE statements.
  builtin(rt, "__MVPUBLIC", [](Runtime& rt, Args& a) {
    // Each argument is a name or an array of names. Array elements that are not strings are
    // skipped, and nested arrays are not searched.
    for (size_t i = 0; i < a.count(); ++i) {
      if (a[i].isString())
        rt.declarePublic(alltrim(a[i].asString()));
      else if (a[i].isArray())
        for (auto& n : a[i].arrayPtr()->items)
          if (n.isString()) rt.declarePublic(alltrim(n.asString()));
    }
    return Value();
  });
  builtin(rt, "__MVPRIVATE", [](Runtime& rt, Args& a) {
    for (size_t i = 0; i < a.count(); ++i) {
      if (a[i].isString())
        rt.declarePrivate(alltrim(a[i].asString()));
      else if (a[i].isArray())
        for (auto& n : a[i].arrayPtr()->items)
          if (n.isString()) rt.declarePrivate(alltrim(n.asString()));
    }
    return Value();
  });
  builtin(rt, "__MVEXIST", [](Runtime& rt, Args& a) {
    return Value::logical(a[0].isString() && rt.isVariable(alltrim(a[0].asString())));
  });
  builtin(rt, "__MVGET", [](Runtime& rt, Args& a) {
    if (!a[0].isString()) return rt.raise(makeError(EG_ARG, 3009, "__MVGET", {a[0]}));
    return rt.getVar(alltrim(a[0].asString()));
  });
  builtin(rt, "__MVPUT", [](Runtime& rt, Args& a) {
    if (!a[0].isString()) return rt.raise(makeError(EG_ARG, 3010, "__MVPUT", {a[0]}));
    // The assigned value is also the result, so the call can stand inside a larger expression.
    rt.setVar(alltrim(a[0].asString()), a[1]);
    return a[1];
  });
  builtin(rt, "__MVRELEASE", [](Runtime& rt, Args& a) {
    if (a[0].isString()) rt.releaseVar(alltrim(a[0].asString()));
    return Value();
  });
  builtin(rt, "MEMVARBLOCK", [](Runtime& rt, Args& a) {
    // The name becomes part of the block's source text, so only the name of an existing variable
    // gets that far; otherwise the result is NIL.
    if (!a[0].isString() || !rt.isVariable(alltrim(a[0].asString()))) return Value();
    std::string n(alltrim(a[0].asString()));
    // For "total" the block reads M->total when called without an argument and assigns when given
    // one. Since NIL means read, the block cannot store NIL.
    return compileBlock(rt, "{|x| IIF(x == NIL, M->" + n + ", M->" + n + " := x)}");
  });
}

namespace {

// Every runtime registers the same functions: the pairs are kept once for the process.
struct QuickForm {
  PlainFn fn;
  QuickFn quick;
  bool constant;
};

struct QuickForms {
  std::mutex lock;
  std::vector<QuickForm> forms;
};

QuickForms& quickForms() {
  // A function-local static is built on first use, and the language makes that construction
  // thread-safe.
  static QuickForms q;
  return q;
}

}  // namespace

void builtin(Runtime& rt, std::string_view name, PlainFn fn, QuickFn quick, bool constant) {
  // This comes before the duplicate check because every runtime needs the name, even when an
  // earlier one has already stored the pair.
  rt.registerFunction(name, fn, true);
  QuickForms& q = quickForms();
  std::lock_guard<std::mutex> hold(q.lock);
  // The function pointer is the key and the first entry wins: registering the same fn again with
  // another quick form or constant flag does not alter the table.
  for (auto& f : q.forms)
    if (f.fn == fn) return;
  q.forms.push_back({fn, quick, constant});
}

QuickFn quickFormOf(PlainFn fn, bool* constant) {
  // Cleared first, so that a null or unknown fn leaves the caller with false rather than an unset
  // flag.
  if (constant) *constant = false;
  if (!fn) return nullptr;
  QuickForms& q = quickForms();
  std::lock_guard<std::mutex> hold(q.lock);
  for (auto& f : q.forms)
    if (f.fn == fn) {
      if (constant) *constant = f.constant;
      return f.quick;
    }
  return nullptr;
}

// A new group of functions has to be called from here to be registered along with the rest.
void registerBuiltins(Runtime& rt) {
  registerCoreFunctions(rt);
  registerStringFunctions(rt);
  registerNumberFunctions(rt);
  registerConversionFunctions(rt);
  registerDateFunctions(rt);
  registerArrayFunctions(rt);
  registerHashFunctions(rt);
  registerMiscFunctions(rt);
  registerFileFunctions(rt);
  registerClassicFunctions(rt);
}

}  // namespace xb
