// The xBase value: NIL, logical, number, character, date, array, code block,
// hash, object and reference. Arrays, blocks, hashes and objects are shared
// by reference, as in xBase: copying a Value copies the handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xb {

enum class Type : uint8_t { Nil, Logical, Number, Character, Date, Array, Block, Hash, Object, Ref };

class Value;
struct ArrayData;
struct BlockData;
struct HashData;
struct ObjectData;

// Shared storage of one variable; references ("@x") point at it.
using Cell = std::shared_ptr<Value>;

// Width used for a number whose width is not known (results of arithmetic):
// 10 for an integer part below 10^10, 20 above, as xBase shows them.
int defaultNumberWidth(double n);

class Value {
 public:
  Value() {}
  // Scalars are copied as bits; only a string or a handle needs its own copy.
  Value(const Value& o) : type_(o.type_), width_(o.width_), dec_(o.dec_) { copyPayload(o); }
  Value(Value&& o) noexcept : type_(o.type_), width_(o.width_), dec_(o.dec_) { movePayload(o); }
  Value& operator=(const Value& o) {
    if (this == &o) return *this;
    if (!owns(type_)) {
      copyPayload(o);
      copyHead(o);
    } else if (type_ == Type::Character && o.type_ == Type::Character) {
      s_ = o.s_;  // keeps the buffer
      copyHead(o);
    } else {
      // o may live inside the array whose last handle this value holds.
      Value keep(o);
      release();
      movePayload(keep);
      copyHead(keep);
    }
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (this == &o) return *this;
    if (!owns(type_)) {
      movePayload(o);
      copyHead(o);
    } else if (type_ == Type::Character && o.type_ == Type::Character) {
      s_ = std::move(o.s_);
      copyHead(o);
    } else {
      Value keep(std::move(o));
      release();
      movePayload(keep);
      copyHead(keep);
    }
    return *this;
  }
  ~Value() {
    if (owns(type_)) release();
  }
  static Value nil() { return Value(); }
  static Value logical(bool b) {
    Value v;
    v.type_ = Type::Logical;
    v.b_ = b;
    return v;
  }
  // A number; width is the width of the integer part (sign included), 0 for
  // "not known" (display picks the default); decimals as xBase keeps them.
  static Value number(double n, int width = 0, int decimals = 0) {
    Value v;
    v.type_ = Type::Number;
    v.n_ = n;
    v.width_ = (int16_t)width;
    v.dec_ = (int16_t)decimals;
    return v;
  }
  static Value integer(double n) { return number(n, 0, 0); }
  static Value string(std::string s) {
    Value v;
    new (&v.s_) std::string(std::move(s));
    v.type_ = Type::Character;
    return v;
  }
  static Value string(std::string_view s) {
    Value v;
    new (&v.s_) std::string(s);
    v.type_ = Type::Character;
    return v;
  }
  static Value string(const char* s) { return string(std::string_view(s)); }
  // Date as a day number (Julian day); 0 is the empty date.
  static Value date(int64_t julian) {
    Value v;
    v.type_ = Type::Date;
    v.d_ = julian;
    return v;
  }
  static Value array(std::shared_ptr<ArrayData> a);
  static Value newArray(size_t n = 0);
  static Value block(std::shared_ptr<BlockData> b);
  static Value hash(std::shared_ptr<HashData> h);
  static Value newHash(bool caseInsensitive = true);
  static Value object(std::shared_ptr<ObjectData> o);
  static Value ref(Cell c);

  Type type() const { return type_; }
  bool isNil() const { return type_ == Type::Nil; }
  bool isLogical() const { return type_ == Type::Logical; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isString() const { return type_ == Type::Character; }
  bool isDate() const { return type_ == Type::Date; }
  bool isArray() const { return type_ == Type::Array; }
  bool isBlock() const { return type_ == Type::Block; }
  bool isHash() const { return type_ == Type::Hash; }
  bool isObject() const { return type_ == Type::Object; }
  bool isRef() const { return type_ == Type::Ref; }

  // Accessors: the caller checks the type first; a wrong type gives a neutral value.
  bool asBool() const { return type_ == Type::Logical && b_; }
  double asNumber() const { return type_ == Type::Number ? n_ : 0.0; }
  // Truncated toward zero; beyond the range of an integer, its nearest end.
  int64_t asInt() const {
    if (type_ != Type::Number || !(n_ > -9.2e18 && n_ < 9.2e18)) return outerInt();
    return int64_t(n_);
  }
  int64_t asDate() const { return type_ == Type::Date ? d_ : 0; }
  const std::string& asString() const { return type_ == Type::Character ? s_ : kEmptyText; }
  // The string to change in place; any other value becomes the empty string first.
  std::string& mutableString() {
    if (type_ != Type::Character) {
      if (owns(type_)) {
        becomeString();
      } else {
        // Nothing to free: the empty string made in place.
        new (&s_) std::string();
        type_ = Type::Character;
        width_ = dec_ = 0;
      }
    }
    return s_;
  }
  int width() const { return width_; }
  int decimals() const { return dec_; }
  void setFormat(int width, int decimals) {
    width_ = (int16_t)width;
    dec_ = (int16_t)decimals;
  }

  // The handles read in place (a loop over an array, a block's call).
  ArrayData* arrayPtr() const { return type_ == Type::Array ? static_cast<ArrayData*>(p_.get()) : nullptr; }
  std::shared_ptr<ArrayData> arrayShared() const;
  BlockData* blockPtr() const { return type_ == Type::Block ? static_cast<BlockData*>(p_.get()) : nullptr; }
  std::shared_ptr<BlockData> blockShared() const;
  HashData* hashPtr() const { return type_ == Type::Hash ? static_cast<HashData*>(p_.get()) : nullptr; }
  ObjectData* objectPtr() const;
  std::shared_ptr<ObjectData> objectShared() const;
  Cell refCell() const;

  // The value a reference points at (itself when not a reference).
  const Value& deref() const { return type_ == Type::Ref ? derefTarget() : *this; }

  // xBase type letter: "U", "L", "N", "C", "D", "A", "B", "H", "O".
  char typeLetter() const;
  // Same object (arrays, blocks, hashes, objects) or equal scalar.
  bool identical(const Value& o) const;

  // For the destructors of arrays and hashes: hands over the handle of a
  // nested array or hash that only this value holds, leaving NIL, so that a
  // deep chain is freed by a loop instead of by recursion.
  bool takeNested(std::shared_ptr<void>& out);

 private:
  static const std::string kEmptyText;
  const Value& derefTarget() const;
  int64_t outerInt() const;
  void becomeString();
  // Characters own a string, arrays and the types after them a handle; the rest are bits.
  static constexpr unsigned kOwning = 1u << unsigned(Type::Character) | 1u << unsigned(Type::Array) |
                                      1u << unsigned(Type::Block) | 1u << unsigned(Type::Hash) |
                                      1u << unsigned(Type::Object) | 1u << unsigned(Type::Ref);
  static bool owns(Type t) { return (kOwning >> unsigned(t)) & 1u; }
  void copyHead(const Value& o) {
    type_ = o.type_;
    width_ = o.width_;
    dec_ = o.dec_;
  }
  // The payload of o into this value, whose own payload holds nothing to free.
  void copyPayload(const Value& o) {
    if (!owns(o.type_))
      d_ = o.d_;
    else if (o.type_ == Type::Character)
      new (&s_) std::string(o.s_);
    else
      new (&p_) std::shared_ptr<void>(o.p_);
  }
  void movePayload(Value& o) noexcept {
    if (!owns(o.type_))
      d_ = o.d_;
    else if (o.type_ == Type::Character)
      new (&s_) std::string(std::move(o.s_));
    else
      new (&p_) std::shared_ptr<void>(std::move(o.p_));
  }
  // Frees the string or the handle of an owning value; the caller sets what follows.
  void release() noexcept {
    if (type_ == Type::Character)
      s_.~basic_string();
    else
      p_.~shared_ptr();
  }

  Type type_ = Type::Nil;
  int16_t width_ = 0;
  int16_t dec_ = 0;
  union {
    bool b_;
    double n_;
    int64_t d_ = 0;
    std::string s_;
    std::shared_ptr<void> p_;  // ArrayData, BlockData, HashData, ObjectData or Value (ref)
  };
};

using Values = std::vector<Value>;

struct ArrayData {
  Values items;
  ArrayData() = default;
  ArrayData(const ArrayData&) = default;
  ArrayData& operator=(const ArrayData&) = default;
  ~ArrayData();
};

// Hash with ordered keys; keys are strings (case-insensitive by default),
// numbers, dates or logicals, found through an index on their canonical form
// in constant time on average. The entries keep the order of insertion;
// callers read them and change values in place, keys only through at/erase.
struct HashData {
  bool caseInsensitive = true;
  std::vector<std::pair<Value, Value>> entries;
  HashData() = default;
  HashData(const HashData&) = default;
  HashData& operator=(const HashData&) = default;
  ~HashData();
  Value* find(const Value& key);
  Value& at(const Value& key);  // inserts NIL when missing
  bool erase(const Value& key);
  // 1-based position of a key in the entries, 0 when absent.
  size_t position(const Value& key) const;

 private:
  std::string canonical(const Value& key) const;
  std::unordered_map<std::string, size_t> index_;  // canonical key -> entry
};

// Objects: the few real classes (files, editors, the input field). A method
// call obj:name(args) reaches send(); plain data members are reached the same way.
class Runtime;
struct ObjectData {
  virtual ~ObjectData() = default;
  virtual const char* className() const = 0;
  virtual Value send(Runtime& rt, const std::string& upperName, Values& args, bool assign) = 0;
};

}  // namespace xb
