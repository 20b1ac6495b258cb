// Constants and interval functions: named values that formulas ask for
// (COFCT), codes taken from the dictionary, and functions whose value comes
// from the intervals of table funi (fixed amounts by bracket, or a fixed part
// plus a percentage of the excess).
#pragma once

#include <optional>
#include <string>

#include "frame/entity.h"

namespace partners {

using xb::Runtime;
using xb::Value;

// One interval of a function.
struct Interval {
  double lower = 0, upper = 0, fixed = 0, percent = 0;
};

// The value of a function of this kind ("F", "I", "P") at x, by the first
// interval that covers it; the failure text otherwise.
bool intervalValue(const std::vector<Interval>& intervals, char kind, double x, double* value, std::string* message);
// The gross argument whose net (argument less the progressive function) is net.
bool inverseValue(const std::vector<Interval>& intervals, double net, double* gross, double* difference,
                  std::string* message);

// FUNI_DIRCALC and FUNI_INVCALC over the intervals of the function in funi.
bool funiDirCalc(Runtime& rt, const Value& code, const std::string& kind, const Value& x, double* value,
                 std::string* message);
bool funiInvCalc(Runtime& rt, const Value& code, const Value& net, double* difference, double* argument,
                 std::string* message);
// COFCT: the value, or 0 after an error stored in *error (shown, or in batch
// mode collected, when error is null).
Value coFct(Runtime& rt, const Value& code, const Value& x, const Value& decimals, std::string* error);
// CODICT: the term of a dictionary code and its name.
Value coDict(Runtime& rt, const Value& code, std::string* name, std::string* error);
// CALC_FLD: the name of the field being calculated.
std::string calcFld(Runtime& rt, const Value& name = {});
// CF_NUME: the name of a kind.
std::string cfNume(const std::string& kind);
// CF_FUNI_PICT: a numeric field's display picture for a kind.
std::string cfFuniPict(Runtime& rt, int area, const std::string& field, const std::string& kind);

const frame::Entity& cfEntity(Runtime& rt);
const frame::Entity& funiEntity(Runtime& rt);
bool opCf(Runtime& rt, const std::string& mode);
bool opFuni(Runtime& rt, const std::string& mode, const std::string& arg);
bool hlpCf(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode);

void registerConstants(Runtime& rt);

}  // namespace partners
