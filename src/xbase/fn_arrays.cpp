// Array functions. Arrays are shared by reference: every function works on
// the array it is given, except ACLONE, which copies nested arrays too.
#include <cmath>
#include <optional>
#include <unordered_map>

#include "xbase/builtins.h"
#include "xbase/compiler.h"
#include "xbase/fn_common.h"
#include "xbase/ops.h"

namespace xb {

namespace {

using fn::argError;

// Largest number of elements ARRAY and ASIZE will make, and of nested arrays among them:
// each nested array is an allocation of its own, far dearer than an element.
constexpr double kMaxElements = double(1 << 24);
constexpr double kMaxNested = double(1 << 20);

int64_t toCount(double n, int64_t lo, int64_t hi) {
  if (!std::isfinite(n)) return n > 0 ? hi : lo;
  return n < (double)lo ? lo : n > (double)hi ? hi : (int64_t)n;
}

// The 0-based range [from, to) of (start, count) arguments at positions si, ci.
void range(const Args& a, size_t si, size_t ci, size_t len, size_t& from, size_t& to) {
  int64_t start = a[si].isNumber() ? toCount(a[si].asNumber(), 1, int64_t(len) + 1) : 1;
  from = size_t(start - 1);
  int64_t count = a[ci].isNumber() ? toCount(a[ci].asNumber(), 0, int64_t(len)) : int64_t(len);
  to = std::min(len, from + size_t(count));
}

Value makeArray(const Values& dims, size_t level) {
  size_t n = (size_t)dims[level].asNumber();
  Value arr = Value::newArray(n);
  if (level + 1 < dims.size())
    for (auto& item : arr.arrayPtr()->items) item = makeArray(dims, level + 1);
  return arr;
}

Value fnArray(Runtime& rt, Args& a) {
  if (a.count() == 0) return Value();
  Values dims;
  // Every level's elements count, the nested arrays they hold among them.
  double level = 1, total = 0, nested = 0;
  for (size_t i = 0; i < a.count(); ++i) {
    if (!a[i].isNumber() || !(a[i].asNumber() >= 0)) return fn::boundError(rt, 1131, "ARRAY", a);
    dims.push_back(Value::integer(std::trunc(a[i].asNumber())));
    if (level > 0) level *= dims.back().asNumber();  // below an empty level nothing is made
    total += level;
    if (i + 1 < a.count()) nested += level;
  }
  if (total > kMaxElements || nested > kMaxNested) return fn::boundError(rt, 1131, "ARRAY", a);
  return makeArray(dims, 0);
}

Value fnAadd(Runtime& rt, Args& a) {
  if (!a[0].isArray()) return argError(rt, 1123, "AADD", a);
  a[0].arrayPtr()->items.push_back(a[1]);
  return a[1];
}

Value fnAsize(Runtime& rt, Args& a) {
  if (!a[0].isArray() || !a[1].isNumber()) return argError(rt, 2023, "ASIZE", a);
  double n = a[1].asNumber();
  if (n > kMaxElements) return fn::boundError(rt, 1131, "ASIZE", a);
  a[0].arrayPtr()->items.resize(size_t(n > 0 ? n : 0));
  return a[0];
}

Value fnAdel(Runtime& rt, Args& a) {
  if (!a[0].isArray()) return Value();
  auto& items = a[0].arrayPtr()->items;
  double n = a.num(1, 0);
  if (n >= 1 && n <= (double)items.size()) {
    items.erase(items.begin() + ptrdiff_t(n - 1));
    items.emplace_back();
  }
  return a[0];
}

Value fnAins(Runtime& rt, Args& a) {
  if (!a[0].isArray()) return Value();
  auto& items = a[0].arrayPtr()->items;
  double n = a.num(1, 0);
  if (n >= 1 && n <= (double)items.size()) {
    items.pop_back();
    items.insert(items.begin() + ptrdiff_t(n - 1), Value());
  }
  return a[0];
}

Value fnAfill(Runtime& rt, Args& a) {
  if (!a[0].isArray()) return Value();
  auto& items = a[0].arrayPtr()->items;
  size_t from, to;
  range(a, 2, 3, items.size(), from, to);
  for (size_t i = from; i < to; ++i) items[i] = a[1];
  return a[0];
}

bool isScalar(const Value& v) { return v.isString() || v.isNumber() || v.isDate() || v.isLogical(); }

// ASCAN(a, value or block, [start], [count]): "=" for scalars of the same
// type (so EXACT applies), identity for arrays and blocks; a block gets the
// element and its index.
Value fnAscan(Runtime& rt, Args& a) {
  if (!a[0].isArray()) return Value::integer(0);
  Value arr = a[0];  // keeps the array alive while blocks run
  const Value target = a[1];
  size_t from, to;
  range(a, 2, 3, arr.arrayPtr()->items.size(), from, to);
  std::optional<BlockCaller> call;
  if (target.isBlock()) call.emplace(rt, target);
  for (size_t i = from; i < to; ++i) {
    auto& items = arr.arrayPtr()->items;
    if (i >= items.size()) break;
    Value el = items[i];
    bool hit;
    if (call) {
      Value args[2] = {el, Value::integer(double(i + 1))};
      Value r = call->inPlace(args, 2);
      hit = r.isLogical() && r.asBool();
    } else if (el.type() != target.type()) {
      hit = false;
    } else if (isScalar(el)) {
      hit = opEqual(rt, el, target);
    } else {
      hit = el.identical(target);
    }
    if (hit) return Value::integer(double(i + 1));
  }
  return Value::integer(0);
}

// The default ascending order: by type first (NIL, logical, number, date,
// string, then the rest), then by value; strings byte-wise, trailing blanks
// not counting.
int typeRank(const Value& v) {
  switch (v.type()) {
    case Type::Nil:
      return 0;
    case Type::Logical:
      return 1;
    case Type::Number:
      return 2;
    case Type::Date:
      return 3;
    case Type::Character:
      return 4;
    default:
      return 5 + int(v.type());
  }
}

bool defaultLess(const Value& x, const Value& y) {
  int rx = typeRank(x), ry = typeRank(y);
  if (rx != ry) return rx < ry;
  switch (x.type()) {
    case Type::Logical:
      return !x.asBool() && y.asBool();
    case Type::Number:
      return x.asNumber() < y.asNumber();
    case Type::Date:
      return x.asDate() < y.asDate();
    case Type::Character:
      return compareStrings(x.asString(), y.asString(), true) < 0;
    default:
      return false;
  }
}

// A stable merge sort that stays in bounds whatever the comparison answers
// (a user block need not be a strict order).
template <class Less>
void mergeSort(Values& v, Less less) {
  size_t n = v.size();
  Values tmp(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = less(v[j], v[i]) ? v[j++] : v[i++];
      while (i < mid) tmp[k++] = v[i++];
      while (j < hi) tmp[k++] = v[j++];
    }
    v.swap(tmp);
  }
}

// ASORT(a, [start], [count], [block]): the block answers whether its first
// argument goes before its second.
Value fnAsort(Runtime& rt, Args& a) {
  if (!a[0].isArray()) return Value();
  Value arr = a[0];
  auto& items = arr.arrayPtr()->items;
  size_t from, to;
  range(a, 1, 2, items.size(), from, to);
  if (to <= from + 1) return arr;
  // Sorted on a copy, so a failing block leaves the array whole.
  Values part(items.begin() + ptrdiff_t(from), items.begin() + ptrdiff_t(to));
  if (a[3].isBlock()) {
    BlockCaller call(rt, a[3]);
    mergeSort(part, [&](const Value& x, const Value& y) {
      Value args[2] = {x, y};
      Value r = call.inPlace(args, 2);
      return r.isLogical() && r.asBool();
    });
  } else {
    mergeSort(part, defaultLess);
  }
  auto& now = arr.arrayPtr()->items;
  for (size_t i = 0; i < part.size() && from + i < now.size(); ++i) now[from + i] = std::move(part[i]);
  return arr;
}

Value cloneArray(Runtime& rt, const Value& v, std::unordered_map<const ArrayData*, Value>& done) {
  Runtime::DepthGuard depth(rt, "ACLONE");
  auto it = done.find(v.arrayPtr());
  if (it != done.end()) return it->second;
  Value copy = Value::newArray();
  done.emplace(v.arrayPtr(), copy);
  auto& out = copy.arrayPtr()->items;
  const auto& in = v.arrayPtr()->items;
  out.reserve(in.size());
  for (const Value& el : in) out.push_back(el.isArray() ? cloneArray(rt, el, done) : el);
  return copy;
}

// ACLONE: nested arrays are copied too (an array met twice is copied once).
Value fnAclone(Runtime& rt, Args& a) {
  if (!a[0].isArray()) return Value();
  std::unordered_map<const ArrayData*, Value> done;
  return cloneArray(rt, a[0], done);
}

// ACOPY(src, dst, [start], [count], [target position]): element values,
// nested arrays by reference.
Value fnAcopy(Runtime& rt, Args& a) {
  if (!a[0].isArray() || !a[1].isArray()) return Value();
  const Values src = a[0].arrayPtr()->items;
  auto& dst = a[1].arrayPtr()->items;
  size_t from, to;
  range(a, 2, 3, src.size(), from, to);
  int64_t target = a[4].isNumber() ? toCount(a[4].asNumber(), 1, int64_t(dst.size()) + 1) : 1;
  for (size_t i = from, j = size_t(target - 1); i < to && j < dst.size(); ++i, ++j) dst[j] = src[i];
  return a[1];
}

// AEVAL(a, block, [start], [count]): the block gets the element and its index.
Value fnAeval(Runtime& rt, Args& a) {
  if (!a[0].isArray() || !a[1].isBlock()) return argError(rt, 2017, "AEVAL", a);
  Value arr = a[0];
  size_t from, to;
  range(a, 2, 3, arr.arrayPtr()->items.size(), from, to);
  if (from >= to) return arr;
  BlockCaller call(rt, a[1]);
  Value args[2];
  for (size_t i = from; i < to; ++i) {
    auto& items = arr.arrayPtr()->items;
    if (i >= items.size()) break;
    args[0] = items[i];
    args[1] = Value::integer(double(i + 1));
    call.inPlace(args, 2);
  }
  return arr;
}

Value fnAtail(Runtime& rt, Args& a) {
  if (!a[0].isArray() || a[0].arrayPtr()->items.empty()) return Value();
  return a[0].arrayPtr()->items.back();
}

}  // namespace

void registerArrayFunctions(Runtime& rt) {
  builtin(rt, "ARRAY", fnArray);
  builtin(rt, "AADD", fnAadd);
  builtin(rt, "ASIZE", fnAsize);
  builtin(rt, "ADEL", fnAdel);
  builtin(rt, "AINS", fnAins);
  builtin(rt, "AFILL", fnAfill);
  builtin(rt, "ASCAN", fnAscan);
  builtin(rt, "ASORT", fnAsort);
  builtin(rt, "ACLONE", fnAclone);
  builtin(rt, "ACOPY", fnAcopy);
  builtin(rt, "AEVAL", fnAeval);
  builtin(rt, "ATAIL", fnAtail);
}

}  // namespace xb
