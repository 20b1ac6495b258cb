// The classification's routines under the names the declaration scripts,
// templates and formulas call them by; arguments as xBase passes them.
#include "d394/d394.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "xbase/text.h"

namespace d394 {

namespace {

using frame::str;
using xb::Args;

// A call without arguments runs tipPart394Init and returns its result. Any other call classifies,
// with arguments 0 to 2 as input and the results passed back from argument 3 on.
Value tipPart394Routine(Runtime& rt, Args& a) {
  if (a.count() == 0) return Value::logical(tipPart394Init(rt));
  PartnerClass out;
  bool ok = false;
  if (a.count() < 2 || !a[0].isString() || !a[2].isDate()) {
    // The C++ routine says so for every wrong argument.
    ok = tipPart394(rt, "", Value(), 0, out);
  } else {
    ok = tipPart394(rt, a[0].asString(), a[1], a[2].asDate(), out);
  }
  std::vector<std::string*> results = out.results();
  // Result 0 goes to argument 3, result 1 to argument 4 and so on, so the order of out.results()
  // is part of the calling convention. They are written on failure too.
  for (size_t i = 0; i < results.size(); ++i) a.set(i + 3, str(*results[i]));
  return Value::logical(ok);
}

// No value means no filter in d394tHDocA, while an empty text is still a filter and is compared
// with the field.
std::optional<std::string> textOrAny(const Value& v) {
  return v.isString() ? std::optional<std::string>(v.asString()) : std::nullopt;
}

Value hDocARoutine(Runtime& rt, Args& a) {
  Value list = Value::newArray();
  // Must come before textOrAny, which would turn a number or a date into "any" and list too much.
  // Refusal gives an empty array, not nil.
  if ((!a[0].isNil() && !a[0].isString()) || (!a[1].isNil() && !a[1].isString())) {
    frame::bottomMessage(rt, frame::kError, "Functia d394t_hDocA() paramarametri incorecti!", 0.0);
    return list;
  }
  for (const DocKind& k : d394tHDocA(rt, textOrAny(a[0]), textOrAny(a[1])))
    list.arrayPtr()->items.push_back(
        frame::arrayOf({str(k.kind), str(k.description1), str(k.description2), str(k.sortKey)}));
  return list;
}

// D394T_OPA and D394T_OPL: five texts, then four codes and the message by reference.
xb::NativeFn codesRoutine(bool purchases) {
  // The flag is captured by value because the returned function outlives this call.
  return [purchases](Runtime& rt, Args& a) {
    D394Codes out;
    bool ok = false;
    bool texts = true;
    for (size_t i = 0; i < 5; ++i) texts = texts && a[i].isString();
    if (!texts) {
      out.message = purchases ? "Functia d394t_opA() parametri incorecti!" : "Functia d394t_opL() parametri incorecti!";
    } else {
      ok = (purchases ? d394tOpA : d394tOpL)(rt, a.str(0), a.str(1), a.str(2), a.str(3), a.str(4), out);
    }
    // Set on every path, so a failed call overwrites what the caller's variables held. True does
    // not promise codes: a matching operation row with a blank key succeeds with all four empty.
    a.set(5, str(out.c1));
    a.set(6, str(out.c3));
    a.set(7, str(out.c4));
    a.set(8, str(out.c5));
    a.set(9, str(out.message));
    return Value::logical(ok);
  };
}

// Inputs are arguments 0, 1, 3 and 4; series, number and message go back in 5, 6 and 7, whether
// the call succeeds or not.
Value trsfNrFacRoutine(Runtime& rt, Args& a) {
  std::string series, number, message;
  bool ok = false;
  if (a.count() < 5 || !a[0].isString() || !a[1].isDate() || !a[3].isString() || !a[4].isString())
    message = "Functia z_TrsfNrFac parametri incorecti!";
  else
    ok = zTrsfNrFac(rt, a.str(0), a[1].asDate(), a.str(3), a.str(4), series, number, message);
  a.set(5, str(series));
  a.set(6, str(number));
  a.set(7, str(message));
  return Value::logical(ok);
}

Value splitNrFacRoutine(Runtime& rt, Args& a) {
  std::string series, number;
  // A series or number of another type is refused like a wrong text.
  const bool ok = zSplitNrFac(rt, a[0].isString() ? a.str(0) : "", a[1].isString() ? a.str(1) : "", series, number);
  a.set(2, str(series));
  a.set(3, str(number));
  return Value::logical(ok);
}

}  // namespace

void registerD394(Runtime& rt) {
  rt.registerFunction("TIP_PART394", tipPart394Routine);
  rt.registerFunction("D394T_VDOCA", [](Runtime& rt, Args& a) {
    // All three must be texts here; nil does not stand for "any" as it does in D394T_HDOCA.
    if (!a[0].isString() || !a[1].isString() || !a[2].isString()) {
      frame::bottomMessage(rt, frame::kError, "Functia d394t_vDocA() paramarametri incorecti!", 0.0);
      return Value::logical(false);
    }
    return Value::logical(d394tVDocA(rt, a.str(0), a.str(1), a.str(2)));
  });
  rt.registerFunction("D394T_HDOCA", hDocARoutine);
  rt.registerFunction("D394T_OPA", codesRoutine(true));
  rt.registerFunction("D394T_OPL", codesRoutine(false));
  rt.registerFunction("Z_TRSFNRFAC", trsfNrFacRoutine);
  rt.registerFunction("Z_SPLITNRFAC", splitNrFacRoutine);
  rt.registerFunction("BLD_ASERIIMODEL", [](Runtime& rt, Args&) { return bldASeriiModel(rt); });
  // The value comes first and the pattern second, as codesOf passes them. Arguments that are not
  // both texts give false without a message.
  rt.registerFunction("Z_CMPCHEI", [](Runtime&, Args& a) {
    return Value::logical(a[0].isString() && a[1].isString() && zCmpChei(a.str(0), a.str(1)));
  });
}

}  // namespace d394
