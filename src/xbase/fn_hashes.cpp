// The hash functions scripts call (HB_H...). Keys are strings
// (case-insensitive unless the hash says otherwise), numbers, dates or
// logicals; the order of insertion is kept, so positions (HB_HPOS,
// HB_HKEYAT) are stable.
#include <cmath>

#include "xbase/builtins.h"
#include "xbase/fn_common.h"

namespace xb {

namespace {

using fn::argError;

// Gates each lookup by key: a value of another type, such as an array or a hash, is refused here
// before it can reach find(), at(), erase() or position(). The functions that take a position go
// through entryIndex instead.
bool validKey(const Value& k) { return k.isString() || k.isNumber() || k.isDate() || k.isLogical(); }

Value fnHash(Runtime& rt, Args& a) {
  // An odd count means a key without its value. No arguments at all pass the test and give an
  // empty hash.
  if (a.count() % 2 != 0) return argError(rt, 1123, "HB_HASH", a);
  Value h = Value::newHash();
  for (size_t i = 0; i < a.count(); i += 2) {
    if (!validKey(a[i])) return argError(rt, 1123, "HB_HASH", a);
    h.hashPtr()->at(a[i]) = a[i + 1];
  }
  return h;
}

Value fnHget(Runtime& rt, Args& a) {
  if (!a[0].isHash() || !validKey(a[1])) return argError(rt, 1123, "HB_HGET", a);
  // A missing key is a bound error, kept apart from the argument error above so that the two cases
  // carry different codes.
  if (Value* v = a[0].hashPtr()->find(a[1])) return *v;
  return fn::boundError(rt, 1132, "HB_HGET", a);
}

Value fnHgetdef(Runtime& rt, Args& a) {
  // Unlike HB_HGET this raises nothing: a first argument that is no hash, an unusable key and a
  // missing key all give the third argument.
  if (!a[0].isHash() || !validKey(a[1])) return a[2];
  if (Value* v = a[0].hashPtr()->find(a[1])) return *v;
  return a[2];
}

Value fnHset(Runtime& rt, Args& a) {
  if (!a[0].isHash() || !validKey(a[1])) return argError(rt, 1123, "HB_HSET", a);
  a[0].hashPtr()->at(a[1]) = a[2];
  return a[0];
}

Value fnHhaskey(Runtime& rt, Args& a) {
  if (!a[0].isHash() || !validKey(a[1])) return argError(rt, 1123, "HB_HHASKEY", a);
  // Tests the pointer, not the value behind it, so a key that holds NIL still counts as present.
  return Value::logical(a[0].hashPtr()->find(a[1]) != nullptr);
}

Value fnHdel(Runtime& rt, Args& a) {
  if (!a[0].isHash() || !validKey(a[1])) return argError(rt, 1123, "HB_HDEL", a);
  a[0].hashPtr()->erase(a[1]);
  return a[0];
}

Value listOf(Runtime& rt, Args& a, bool keys, const char* op) {
  if (!a[0].isHash()) return argError(rt, 1123, op, a);
  Value arr = Value::newArray();
  auto& items = arr.arrayPtr()->items;
  for (auto& [k, v] : a[0].hashPtr()->entries) items.push_back(keys ? k : v);
  return arr;
}

Value fnHpos(Runtime& rt, Args& a) {
  if (!a[0].isHash() || !validKey(a[1])) return argError(rt, 1123, "HB_HPOS", a);
  return Value::integer(double(a[0].hashPtr()->position(a[1])));
}

// The 0-based entry of a 1-based position argument; false when out of range.
bool entryIndex(const Args& a, size_t& idx) {
  if (!a[1].isNumber()) return false;
  double n = a[1].asNumber();
  // Relies on the caller having checked that a[0] is a hash.
  size_t size = a[0].hashPtr()->entries.size();
  // Written as a negation so that NaN fails too. The fraction is dropped only after the test: with
  // three entries, 3.7 gives index 2 and 4 is out of range.
  if (!(n >= 1) || n >= (double)size + 1) return false;
  idx = size_t(n) - 1;
  return true;
}

// HB_HVALUEAT(h, n, [new value]).
Value fnHvalueat(Runtime& rt, Args& a) {
  if (!a[0].isHash() || !a[1].isNumber()) return argError(rt, 1123, "HB_HVALUEAT", a);
  size_t i;
  if (!entryIndex(a, i)) return fn::boundError(rt, 1187, "HB_HVALUEAT", a);
  // Taken by reference, so that the assignment below changes the hash itself and the new value is
  // what is returned.
  auto& entry = a[0].hashPtr()->entries[i];
  // The argument count decides, not the type, so an explicit NIL is stored as well.
  if (a.count() > 2) entry.second = a[2];
  return entry.second;
}

Value fnHkeyat(Runtime& rt, Args& a) {
  if (!a[0].isHash() || !a[1].isNumber()) return argError(rt, 1123, "HB_HKEYAT", a);
  size_t i;
  if (!entryIndex(a, i)) return fn::boundError(rt, 1187, "HB_HKEYAT", a);
  return a[0].hashPtr()->entries[i].first;
}

// A copy of the hash itself (values shared).
Value fnHclone(Runtime& rt, Args& a) {
  if (!a[0].isHash()) return argError(rt, 1123, "HB_HCLONE", a);
  return Value::hash(std::make_shared<HashData>(*a[0].hashPtr()));
}

}  // namespace

void registerHashFunctions(Runtime& rt) {
  builtin(rt, "HB_HASH", fnHash);
  builtin(rt, "HB_HGET", fnHget);
  builtin(rt, "HB_HGETDEF", fnHgetdef);
  builtin(rt, "HB_HSET", fnHset);
  builtin(rt, "HB_HHASKEY", fnHhaskey);
  builtin(rt, "HB_HDEL", fnHdel);
  builtin(rt, "HB_HKEYS", [](Runtime& rt, Args& a) { return listOf(rt, a, true, "HB_HKEYS"); });
  builtin(rt, "HB_HVALUES", [](Runtime& rt, Args& a) { return listOf(rt, a, false, "HB_HVALUES"); });
  builtin(rt, "HB_HPOS", fnHpos);
  builtin(rt, "HB_HVALUEAT", fnHvalueat);
  builtin(rt, "HB_HKEYAT", fnHkeyat);
  builtin(rt, "HB_HCLONE", fnHclone);
}

}  // namespace xb
