/*
 * Builds, reads and compares values, and implements the arrays and hashes they share. A factory
 * stores a typed handle in the value's type-erased pointer, and the matching accessor casts it
 * back only after checking the type tag. Array and hash destructors work through one pending list
 * per thread, so that deep nesting is freed by a loop. A hash keeps its entries in a vector and
 * finds them through a map from canonical key to position; the two must agree after every
 * insertion and removal.
 */
#include "xbase/value.h"

#include <cmath>
#include <cstdint>

#include "xbase/text.h"

namespace xb {

namespace {
const Value kNil;
}  // namespace

const std::string Value::kEmptyText;

int defaultNumberWidth(double n) {
  // Ten positions while the integer part and its sign fit, then twenty, and past
  // that as many as it has: a large value never turns into asterisks.
  if (n > -1e9 && n < 1e10) return 10;
  if (n > -1e19 && n < 1e20) return 20;
  // NaN and the infinities fail both range tests and must leave here, since their logarithm cannot
  // be converted to an int.
  if (!std::isfinite(n)) return 20;
  // Sign, then digits: -1e19 gives 1 + 19 + 1 = 21 positions.
  int need = (n < 0 ? 1 : 0) + int(std::floor(std::log10(std::fabs(n)))) + 1;
  return need > 20 ? need : 20;
}

Value Value::array(std::shared_ptr<ArrayData> a) {
  Value v;
  v.type_ = Type::Array;
  // A fresh value has no live handle in its union, so the handle is constructed in place;
  // assigning to it would release garbage.
  new (&v.p_) std::shared_ptr<void>(std::move(a));
  return v;
}

Value Value::newArray(size_t n) {
  auto a = std::make_shared<ArrayData>();
  a->items.resize(n);
  return array(std::move(a));
}

Value Value::block(std::shared_ptr<BlockData> b) {
  Value v;
  v.type_ = Type::Block;
  new (&v.p_) std::shared_ptr<void>(std::move(b));
  return v;
}

Value Value::hash(std::shared_ptr<HashData> h) {
  Value v;
  v.type_ = Type::Hash;
  new (&v.p_) std::shared_ptr<void>(std::move(h));
  return v;
}

Value Value::newHash(bool caseInsensitive) {
  auto h = std::make_shared<HashData>();
  h->caseInsensitive = caseInsensitive;
  return hash(std::move(h));
}

Value Value::object(std::shared_ptr<ObjectData> o) {
  Value v;
  v.type_ = Type::Object;
  new (&v.p_) std::shared_ptr<void>(std::move(o));
  return v;
}

Value Value::ref(Cell c) {
  Value v;
  v.type_ = Type::Ref;
  new (&v.p_) std::shared_ptr<void>(std::move(c));
  return v;
}

// Slow path of asInt(). Finite numbers are clamped from 9.2e18, just inside the 64-bit limit,
// because casting a double out of range is undefined; NaN and the infinities give 0.
int64_t Value::outerInt() const {
  if (type_ != Type::Number) return 0;
  if (!std::isfinite(n_)) return 0;
  if (n_ >= 9.2e18) return INT64_MAX;
  if (n_ <= -9.2e18) return INT64_MIN;
  return (int64_t)n_;
}

void Value::becomeString() { *this = Value::string(std::string()); }

std::shared_ptr<ArrayData> Value::arrayShared() const {
  return type_ == Type::Array ? std::static_pointer_cast<ArrayData>(p_) : nullptr;
}
std::shared_ptr<BlockData> Value::blockShared() const {
  return type_ == Type::Block ? std::static_pointer_cast<BlockData>(p_) : nullptr;
}
ObjectData* Value::objectPtr() const { return type_ == Type::Object ? static_cast<ObjectData*>(p_.get()) : nullptr; }
std::shared_ptr<ObjectData> Value::objectShared() const {
  return type_ == Type::Object ? std::static_pointer_cast<ObjectData>(p_) : nullptr;
}

Cell Value::refCell() const { return type_ == Type::Ref ? std::static_pointer_cast<Value>(p_) : nullptr; }

// Follows a chain of references to its end; an empty cell reads as the shared NIL, which outlives
// every caller.
const Value& Value::derefTarget() const {
  auto* target = static_cast<Value*>(p_.get());
  return target ? target->deref() : kNil;
}

char Value::typeLetter() const {
  switch (type_) {
    case Type::Nil:
      return 'U';
    case Type::Logical:
      return 'L';
    case Type::Number:
      return 'N';
    case Type::Character:
      return 'C';
    case Type::Date:
      return 'D';
    case Type::Array:
      return 'A';
    case Type::Block:
      return 'B';
    case Type::Hash:
      return 'H';
    case Type::Object:
      return 'O';
    case Type::Ref:
      return deref().typeLetter();
  }
  return 'U';
}

// Width and decimals do not count, so 1 and 1.00 are identical. The default case compares handles,
// not contents: two arrays with equal items differ.
bool Value::identical(const Value& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Nil:
      return true;
    case Type::Logical:
      return b_ == o.b_;
    case Type::Number:
      return n_ == o.n_;
    case Type::Character:
      return s_ == o.s_;
    case Type::Date:
      return d_ == o.d_;
    default:
      return p_ == o.p_;
  }
}

bool Value::takeNested(std::shared_ptr<void>& out) {
  if ((type_ != Type::Array && type_ != Type::Hash) || p_.use_count() != 1) return false;
  out = std::move(p_);
  // The moved-from handle is still a live union member; it is destroyed before the plain bits take
  // its place.
  p_.~shared_ptr();
  type_ = Type::Nil;
  d_ = 0;
  return true;
}

namespace {

// Handles of nested arrays and hashes waiting to be freed by the outermost
// destructor running on this thread; null when none runs.
thread_local std::vector<std::shared_ptr<void>>* tPending = nullptr;

// Only the outermost call on a thread drains the list. Destructors triggered by that loop find
// tPending set, add their own nested handles and return, so the stack stays shallow however deep
// the chain is.
template <class Each>
void releaseNested(Each&& each) {
  std::vector<std::shared_ptr<void>> local;
  std::vector<std::shared_ptr<void>>& list = tPending ? *tPending : local;
  std::shared_ptr<void> h;
  each([&](Value& v) {
    if (v.takeNested(h)) list.push_back(std::move(h));
  });
  if (&list != &local) return;  // an outer destructor frees them
  tPending = &local;
  while (!local.empty()) {
    // Moved out before it is freed, because the reset can append to this same vector and
    // reallocate it.
    std::shared_ptr<void> next = std::move(local.back());
    local.pop_back();
    next.reset();  // its own nested handles join the list
  }
  tPending = nullptr;
}

}  // namespace

ArrayData::~ArrayData() {
  if (items.empty()) return;
  releaseNested([&](auto take) {
    for (Value& v : items) take(v);
  });
}

HashData::~HashData() {
  if (entries.empty()) return;
  releaseNested([&](auto take) {
    for (auto& e : entries) take(e.second);
  });
}

// The leading type byte keeps keys of different types apart, such as the string "T" and logical
// true.
std::string HashData::canonical(const Value& k) const {
  std::string c(1, char(k.type()));
  switch (k.type()) {
    case Type::Character:
      c += caseInsensitive ? upper(k.asString()) : k.asString();
      break;
    case Type::Number: {
      double n = k.asNumber();
      if (n == 0) n = 0;  // -0 and 0 are one key
      c.append(reinterpret_cast<const char*>(&n), sizeof n);
      break;
    }
    case Type::Date: {
      int64_t d = k.asDate();
      c.append(reinterpret_cast<const char*>(&d), sizeof d);
      break;
    }
    case Type::Logical:
      c += k.asBool() ? 'T' : 'F';
      break;
    case Type::Nil:
      break;
    default: {
      // Arrays, blocks and objects as keys: the same one.
      const void* p = k.arrayPtr()   ? (const void*)k.arrayPtr()
                      : k.hashPtr()  ? (const void*)k.hashPtr()
                      : k.blockPtr() ? (const void*)k.blockPtr()
                                     : (const void*)k.objectPtr();
      c.append(reinterpret_cast<const char*>(&p), sizeof p);
      break;
    }
  }
  return c;
}

Value* HashData::find(const Value& key) {
  auto it = index_.find(canonical(key));
  return it == index_.end() ? nullptr : &entries[it->second].second;
}

Value& HashData::at(const Value& key) {
  // The position recorded is the one the new entry is about to take, so the append must follow at
  // once. The returned reference lasts only until the entries grow or shift.
  auto [it, added] = index_.try_emplace(canonical(key), entries.size());
  if (added) entries.emplace_back(key, Value());
  return entries[it->second].second;
}

bool HashData::erase(const Value& key) {
  auto it = index_.find(canonical(key));
  if (it == index_.end()) return false;
  size_t pos = it->second;
  index_.erase(it);
  entries.erase(entries.begin() + ptrdiff_t(pos));
  // Closes the gap in the index: after erasing position 1 of 0, 1, 2, the entry at 2 is found at
  // 1. This makes removal linear in the number of entries.
  for (auto& [k, i] : index_)
    if (i > pos) --i;
  return true;
}

size_t HashData::position(const Value& key) const {
  auto it = index_.find(canonical(key));
  return it == index_.end() ? 0 : it->second + 1;
}

}  // namespace xb
