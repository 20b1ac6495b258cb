// The evaluation nodes of compiled expressions: what the parser builds and the runtime walks.
// Each node evaluates itself against one context (the runtime and the locals of the running
// block); variables and literals can also be read in place, conditions asked for a truth.
// Shared by the parser, the block calls and the entry points of the compiler.
#pragma once

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/builtins.h"
#include "xbase/compiler.h"
#include "xbase/field_type.h"
#include "xbase/ops.h"
#include "xbase/text.h"

namespace xb {

// One evaluation: the runtime, the innermost block activation kept on the
// heap (null outside blocks), and the locals of a block kept on the stack
// (null when its activation is on the heap).
struct Ctx {
  Runtime& rt;
  const std::shared_ptr<LocalFrame>* frame = nullptr;
  Value* stackLocals = nullptr;
  LocalFrame* heapFrame() const { return frame ? frame->get() : nullptr; }
};

// What evaluating a node may do besides giving a value.
enum class Reach : uint8_t {
  Code,      // anything: calls, assignments, errors
  Variable,  // reads a memvar or a field: may only raise an error
  Local,     // reads a local: nothing, though code elsewhere in the block may change it
  Constant,  // a literal: nothing, and the value never changes
};
// Nothing runs while evaluating a node of this reach.
inline bool runsNothing(Reach r) { return r == Reach::Local || r == Reach::Constant; }

struct FieldReads {
  const std::function<int(std::string_view)>& fieldOf;
  std::vector<int>& fields;
  bool add(std::string_view name) {
    int f = fieldOf(name);
    if (f < 0) return false;
    fields.push_back(f);
    return true;
  }
};

struct Node {
  // Levels of nodes below and including this one (checked by the parser).
  int height = 1;
  // Variables and literals set it; their value can then be read in place.
  Reach reach = Reach::Code;
  virtual ~Node() = default;
  virtual Value eval(Ctx& c) const = 0;
  // The value, read in place where the node holds one (tmp is left alone), else evaluated into tmp.
  // The reference lasts until the next evaluation that may run code.
  virtual const Value& evalRef(Ctx& c, Value& tmp) const {
    tmp = eval(c);
    return tmp;
  }
  // The truth of the value where a condition wants it (.AND., .OR., .NOT., IIF); anything but a
  // logical is the operation's argument error, as truth() raises it.
  virtual bool test(Ctx& c, const char* operation) const { return truth(c.rt, eval(c), operation); }
  virtual bool isLValue() const { return false; }
  virtual void assign(Ctx& c, Value&& v) const {
    throw XbError(makeError(EG_SYNTAX, 1449, "atribuire catre o ne-variabila"));
  }
  // The value of the variable the node names, to be changed in place where reading and
  // assigning it reach the same storage (a local, a memvar); null otherwise (a field, no
  // variable yet, anything else).
  virtual Value* varPlace(Ctx& c) const { return nullptr; }
  // Storage cell for "@x" arguments; null when the node has none.
  virtual Cell refCell(Ctx& c) const { return nullptr; }
  // A reference to a memo field, just evaluated: TYPE() and VALTYPE() then answer "M".
  virtual bool isMemoField(Ctx& c) const { return false; }
  // Adds the fields the value depends on, when nothing else decides it (see fieldsRead).
  virtual bool readsFields(FieldReads& r) const { return false; }
};

using NodeP = std::unique_ptr<Node>;

namespace nodes {

struct Literal : Node {
  Value v;
  explicit Literal(Value x) : v(std::move(x)) { reach = Reach::Constant; }
  Value eval(Ctx&) const override { return v; }
  const Value& evalRef(Ctx&, Value&) const override { return v; }
  bool readsFields(FieldReads&) const override { return true; }
};

// ---- variables

struct LocalVar : Node {
  int depth, index;
  std::string name;
  LocalVar(int d, int i, std::string n) : depth(d), index(i), name(std::move(n)) { reach = Reach::Local; }
  // The heap activation holding the variable; null for the stack locals.
  LocalFrame* frameOf(Ctx& c) const {
    int d = depth;
    if (c.stackLocals) {
      if (d == 0) return nullptr;
      --d;  // the heap chain starts at the block's outer activation
    }
    LocalFrame* f = c.heapFrame();
    for (; d > 0; --d) f = f->outer.get();
    return f;
  }
  Value& slot(Ctx& c) const {
    LocalFrame* f = frameOf(c);
    return f ? *f->cells[index] : c.stackLocals[index];
  }
  Value eval(Ctx& c) const override { return slot(c); }
  const Value& evalRef(Ctx& c, Value&) const override { return slot(c); }
  bool isLValue() const override { return true; }
  void assign(Ctx& c, Value&& v) const override { slot(c) = std::move(v); }
  Value* varPlace(Ctx& c) const override { return &slot(c); }
  // Only locals of heap activations are passed by reference (the parser
  // sends a block with "@local" to the heap).
  Cell refCell(Ctx& c) const override {
    LocalFrame* f = frameOf(c);
    return f ? f->cells[index] : nullptr;
  }
};

// What the fast paths read of an operand without asking its node: a literal's value (null for
// any other node), and the index of a local of the running block itself, whose value stands on
// the block's stack when its locals are there (-1 for any other node, an outer block's local too).
inline const Value* literalValue(const Node& n) {
  return n.reach == Reach::Constant ? &static_cast<const Literal&>(n).v : nullptr;
}
inline int ownLocalIndex(const Node& n) {
  if (n.reach != Reach::Local) return -1;
  const auto& l = static_cast<const LocalVar&>(n);
  return l.depth == 0 ? l.index : -1;
}

// Cached position of a field in a work area, valid for one table generation.
struct FieldCache {
  mutable uint64_t gen = ~0ull;
  mutable int area = -1;
  mutable int pos = 0;
  int lookup(TableHost* t, int a, const std::string& name) const {
    uint64_t g = t->generation();
    if (g != gen || a != area) {
      gen = g;
      area = a;
      pos = a > 0 ? t->fieldPos(a, name) : 0;
    }
    return pos;
  }
};

// The missing-variable error of name, retried while the error block asks and the name is still none.
Value missingVar(Ctx& c, const std::string& name, Symbol* sym);

// An undeclared name: a field of the current work area first, then a memvar.
struct AmbiguousVar : Node {
  std::string name;
  Symbol* sym;
  FieldCache fc;
  AmbiguousVar(std::string n, Symbol* s) : name(std::move(n)), sym(s) { reach = Reach::Variable; }
  Value eval(Ctx& c) const override {
    if (TableHost* t = c.rt.tables()) {
      int a = t->currentArea();
      if (a > 0) {
        if (int p = fc.lookup(t, a, name)) return t->fieldGet(a, p);
      }
    }
    if (Cell* cell = sym->visible()) return **cell;
    return missingVar(c, name, sym);
  }
  const Value& evalRef(Ctx& c, Value& tmp) const override {
    if (TableHost* t = c.rt.tables()) {
      int a = t->currentArea();
      if (a > 0) {
        if (int p = fc.lookup(t, a, name)) return tmp = t->fieldGet(a, p);
      }
    }
    if (Cell* cell = sym->visible()) return **cell;
    return tmp = missingVar(c, name, sym);
  }
  bool isLValue() const override { return true; }
  void assign(Ctx& c, Value&& v) const override {
    if (Cell* cell = sym->visible()) {
      **cell = std::move(v);
      return;
    }
    if (TableHost* t = c.rt.tables()) {
      int a = t->currentArea();
      if (a > 0) {
        if (int p = fc.lookup(t, a, name)) {
          t->fieldPut(a, p, v);
          return;
        }
      }
    }
    c.rt.declarePrivate(name, std::move(v));
  }
  // A field of the name is read first and a memvar written first: only the memvar of a name
  // no field has is both.
  Value* varPlace(Ctx& c) const override {
    if (TableHost* t = c.rt.tables()) {
      int a = t->currentArea();
      if (a > 0 && fc.lookup(t, a, name)) return nullptr;
    }
    Cell* cell = sym->visible();
    return cell ? cell->get() : nullptr;
  }
  Cell refCell(Ctx& c) const override {
    if (Cell* cell = sym->visible()) return *cell;
    return nullptr;
  }
  bool isMemoField(Ctx& c) const override {
    TableHost* t = c.rt.tables();
    if (!t || t->currentArea() <= 0) return false;
    int p = fc.lookup(t, t->currentArea(), name);
    return p && fieldType(*t, t->currentArea(), p) == 'M';
  }
  // A field of the current area comes before a variable of the name.
  bool readsFields(FieldReads& r) const override { return r.add(name); }
};

struct MemvarRef : Node {
  std::string name;
  Symbol* sym;
  MemvarRef(std::string n, Symbol* s) : name(std::move(n)), sym(s) { reach = Reach::Variable; }
  Value eval(Ctx& c) const override {
    if (Cell* cell = sym->visible()) return **cell;
    return missingVar(c, name, sym);
  }
  const Value& evalRef(Ctx& c, Value& tmp) const override {
    if (Cell* cell = sym->visible()) return **cell;
    return tmp = missingVar(c, name, sym);
  }
  bool isLValue() const override { return true; }
  void assign(Ctx& c, Value&& v) const override {
    if (Cell* cell = sym->visible())
      **cell = std::move(v);
    else
      c.rt.declarePrivate(name, std::move(v));
  }
  Value* varPlace(Ctx&) const override {
    Cell* cell = sym->visible();
    return cell ? cell->get() : nullptr;
  }
  Cell refCell(Ctx& c) const override {
    if (Cell* cell = sym->visible()) return *cell;
    return nullptr;
  }
};

// The tables, or the no-alias error when no table layer is there.
TableHost* needTables(Ctx& c, const std::string& what);

// Area named by an alias: a fixed name, or an expression giving a name or a number.
struct AliasSpec {
  std::string name;  // fixed alias (upper case), empty when dynamic
  NodeP expr;
  mutable uint64_t gen = ~0ull;
  mutable int area = 0;
  int resolve(Ctx& c) const {
    TableHost* t = needTables(c, name);
    if (!expr) {
      uint64_t g = t->generation();
      if (g != gen) {
        gen = g;
        area = t->areaOfAlias(name);
      }
      if (area <= 0) {
        auto e = makeError(EG_NOALIAS, 1002, name);
        c.rt.raise(e);
        throw XbError(e);
      }
      return area;
    }
    Value v = expr->eval(c);
    if (v.isNumber()) return (int)v.asInt();
    if (v.isString()) {
      int a = t->areaOfAlias(alltrim(v.asString()));
      if (a <= 0) throw XbError(makeError(EG_NOALIAS, 1002, trimmed(v.asString())));
      return a;
    }
    throw XbError(makeError(EG_ARG, 1065, "->", {v}));
  }
};

struct FieldRef : Node {
  AliasSpec alias;  // name empty and no expr: the current area (FIELD->)
  bool current = false;
  std::string name;
  FieldCache fc;
  int area(Ctx& c) const {
    if (current) return needTables(c, name)->currentArea();
    return alias.resolve(c);
  }
  int pos(Ctx& c, int a) const {
    int p = fc.lookup(c.rt.tables(), a, name);
    if (!p) throw XbError(makeError(EG_NOVAR, 1003, name));
    return p;
  }
  // A fixed alias's area and the field's position in it stay as they are for one table
  // generation: both found at once.
  mutable uint64_t placeGen = ~0ull;
  mutable int placeArea = 0, placePos = 0;
  TableHost* place(Ctx& c, int& a, int& p) const {
    const bool fixed = !current && !alias.expr;
    TableHost* t = c.rt.tables();
    if (fixed && t && t->generation() == placeGen) {
      a = placeArea;
      p = placePos;
      return t;
    }
    a = area(c);
    p = pos(c, a);
    t = c.rt.tables();
    if (fixed) {
      placeGen = t->generation();
      placeArea = a;
      placePos = p;
    }
    return t;
  }
  Value eval(Ctx& c) const override {
    int a, p;
    return place(c, a, p)->fieldGet(a, p);
  }
  bool isLValue() const override { return true; }
  void assign(Ctx& c, Value&& v) const override {
    int a, p;
    place(c, a, p)->fieldPut(a, p, v);
  }
  bool isMemoField(Ctx& c) const override {
    int a, p;
    TableHost* t = place(c, a, p);
    return fieldType(*t, a, p) == 'M';
  }
  bool readsFields(FieldReads& r) const override { return current && r.add(name); }
};

// alias->(expr): evaluated with the alias's area selected.
struct AliasedExpr : Node {
  AliasSpec alias;
  NodeP expr;
  Value eval(Ctx& c) const override {
    int a = alias.resolve(c);
    TableHost* t = c.rt.tables();
    int old = t->currentArea();
    t->selectArea(a);
    try {
      Value v = expr->eval(c);
      t->selectArea(old);
      return v;
    } catch (...) {
      t->selectArea(old);
      throw;
    }
  }
};

// ---- macros

// Longest text a macro compiles, the longest string of the older xBase programs. A name
// expanding to itself grows with the nesting (twice over: exponentially), and the depth
// limit alone would let it compile texts of megabytes thousands of times.
constexpr size_t kMaxMacroText = 65535;
// Longest text of the macros running nested in one another: one that grows by a little at
// every level stays under the limit above for thousands of levels, compiling them all.
constexpr size_t kMaxMacroNest = size_t(1) << 20;

[[noreturn]] void macroTooLong(const Value& v);

// Expands "&name" parts of a macro name: "fil_&x" -> "fil_" + x's text.
std::string expandMacroName(Ctx& c, const std::string& text);

// Compiled macro texts, kept per node: the same text recurs per record. The
// caller holds what it gets, since a nested run of the node may replace it.
struct MacroCache {
  mutable std::string lastText;
  mutable std::shared_ptr<CompiledExpr> last;
  std::shared_ptr<CompiledExpr> get(Ctx& c, const std::string& text) const {
    if (!last || text != lastText) {
      last = compileExpression(c.rt, text);
      lastText = text;
    }
    return last;
  }
};

struct MacroNode;

// One macro running: its nesting and its text count against the limits while it runs.
class MacroRun {
 public:
  MacroRun(Ctx& c, const MacroNode& m);
  ~MacroRun() { rt_.macroTextHeld() -= held_; }
  MacroRun(const MacroRun&) = delete;
  MacroRun& operator=(const MacroRun&) = delete;
  std::shared_ptr<CompiledExpr> compiled;

 private:
  Runtime::DepthGuard depth_;
  Runtime& rt_;
  size_t held_ = 0;
};

struct MacroNode : Node {
  std::string text;  // the name with its "&" parts
  NodeP expr;        // &( expr )
  MacroCache cache;
  std::string source(Ctx& c) const {
    if (expr) {
      Value v = expr->eval(c);
      if (!v.isString()) throw XbError(makeError(EG_ARG, 1065, "&", {v}));
      if (v.asString().size() > kMaxMacroText) macroTooLong(v);
      return v.asString();
    }
    return expandMacroName(c, text);
  }
  Value eval(Ctx& c) const override {
    MacroRun run(c, *this);
    return evaluate(c.rt, *run.compiled);
  }
  bool isLValue() const override { return true; }
  void assign(Ctx& c, Value&& v) const override;
  Cell refCell(Ctx& c) const override;
};

// ---- operators

struct Binary : Node {
  Op op;
  NodeP a, b;
  // b's value when b is a literal, read without asking b.
  const Value* bLiteral = nullptr;
  // a's index among the locals of the running block when a is one of them, -1 otherwise: read
  // straight from the block's stack when the locals are there.
  int aOwnLocal = -1;
  Binary(Op o, NodeP x, NodeP y) : op(o), a(std::move(x)), b(std::move(y)) {
    bLiteral = literalValue(*b);
    aOwnLocal = ownLocalIndex(*a);
  }
  const Value& aRef(Ctx& c, Value& tmp) const {
    return aOwnLocal >= 0 && c.stackLocals ? c.stackLocals[aOwnLocal] : a->evalRef(c, tmp);
  }
  const Value& bRef(Ctx& c, Value& tmp) const { return bLiteral ? *bLiteral : b->evalRef(c, tmp); }
  // The operator of a and b, with their values read in place where nothing can change them
  // before the operator runs: b when it is a variable or a literal (nothing runs after it),
  // a as well when it is a literal or when b runs nothing.
  static NodeP make(Op op, NodeP a, NodeP b);
  // Comparisons and quotients answer to settings (EXACT, DECIMALS); these do not.
  bool readsFields(FieldReads& r) const override {
    return (op == Op::Plus || op == Op::Minus || op == Op::Mult) && a->readsFields(r) && b->readsFields(r);
  }
  static bool isComparison(Op op) { return op >= Op::Eq && op <= Op::Ge; }
  // A comparison of two numbers, two strings or two dates, as opCompare answers it: 1 true,
  // 0 false; -1 for any other operator or pair, left to the full one.
  [[gnu::always_inline]] static int quickTruth(const Runtime& rt, Op op, const Value& x, const Value& y) {
    if (!isComparison(op) || x.type() != y.type()) return -1;
    int order;
    switch (x.type()) {
      case Type::Number: {
        const double a = x.asNumber(), b = y.asNumber();
        order = a < b ? -1 : a > b ? 1 : 0;
        break;
      }
      case Type::Character:
        if (op == Op::ExactEq) return x.asString() == y.asString();
        order = compareStrings(x.asString(), y.asString(), rt.settings.exact);
        break;
      case Type::Date:
        order = x.asDate() < y.asDate() ? -1 : x.asDate() > y.asDate() ? 1 : 0;
        break;
      default:
        return -1;
    }
    return orderSatisfies(op, order);
  }
  // The operator's value; compound assignments come here with theirs.
  static Value apply(Runtime& rt, Op op, const Value& x, const Value& y);
  // The same, kept inside a node whose operator is fixed: only that operator's cases remain.
  [[gnu::always_inline]] static Value applyInline(Runtime& rt, Op op, const Value& x, const Value& y) {
    if (x.isNumber() && y.isNumber()) {
      // Two numbers, the commonest case, without the call: as opPlus, opMinus, opMult and
      // opDiv give them.
      const double a = x.asNumber(), b = y.asNumber();
      switch (op) {
        case Op::Plus:
          return Value::number(a + b, 0, std::max(x.decimals(), y.decimals()));
        case Op::Minus:
          return Value::number(a - b, 0, std::max(x.decimals(), y.decimals()));
        case Op::Mult:
          return Value::number(a * b, 0, x.decimals() + y.decimals());
        case Op::Div:
          if (b != 0) return Value::number(a / b, 0, rt.settings.decimals);
          return opDiv(rt, x, y);
        case Op::Mod: {
          double r;
          if (wordRemainder(a, b, r))
            return Value::number(r, 0, x.decimals() == 0 && y.decimals() == 0 ? 0 : rt.settings.decimals);
          return opMod(rt, x, y);
        }
        default:
          break;
      }
    }
    // A date and a number of days, as opPlus and opMinus move it.
    if ((op == Op::Plus || op == Op::Minus) && x.isDate() && y.isNumber()) {
      int64_t d;
      if (shiftedDate(x.asDate(), op == Op::Plus ? y.asNumber() : -y.asNumber(), d)) return Value::date(d);
    }
    const int t = quickTruth(rt, op, x, y);
    if (t >= 0) return Value::logical(t == 1);
    switch (op) {
      case Op::Plus:
        return opPlus(rt, x, y);
      case Op::Minus:
        return opMinus(rt, x, y);
      case Op::Mult:
        return opMult(rt, x, y);
      case Op::Div:
        return opDiv(rt, x, y);
      case Op::Mod:
        return opMod(rt, x, y);
      case Op::Power:
        return opPower(rt, x, y);
      case Op::Contains:
        return Value::logical(opContains(rt, x, y));
      default:
        return opCompare(rt, op, x, y);
    }
  }
};

// A binary node of one operator (O), its operands read in place where RefA and RefB say so.
template <Op O, bool RefA, bool RefB>
struct BinaryIn : Binary {
  using Binary::Binary;
  // Calls f with the two operands, each read in place where the template says it can be.
  template <class F>
  auto withOperands(Ctx& c, F&& f) const {
    if constexpr (RefA && RefB) {
      Value tx, ty;
      const Value& x = aRef(c, tx);
      return f(x, bRef(c, ty));
    } else if constexpr (RefA) {
      Value tx;
      const Value& x = aRef(c, tx);
      Value y = b->eval(c);
      return f(x, y);
    } else if constexpr (RefB) {
      Value x = a->eval(c), ty;
      return f(x, bRef(c, ty));
    } else {
      Value x = a->eval(c);
      Value y = b->eval(c);
      return f(x, y);
    }
  }
  Value eval(Ctx& c) const override {
    return withOperands(c, [&](const Value& x, const Value& y) { return applyInline(c.rt, O, x, y); });
  }
  bool test(Ctx& c, const char* operation) const override {
    return withOperands(c, [&](const Value& x, const Value& y) {
      const int t = quickTruth(c.rt, O, x, y);
      return t >= 0 ? t == 1 : truth(c.rt, apply(c.rt, O, x, y), operation);
    });
  }
};

// The logical operators ask their operands for a truth, not a value: a comparison under them
// makes no logical value to be read back.
struct AndNode : Node {
  NodeP a, b;
  Value eval(Ctx& c) const override { return Value::logical(test(c, nullptr)); }
  bool test(Ctx& c, const char*) const override { return a->test(c, ".AND.") && b->test(c, ".AND."); }
};

struct OrNode : Node {
  NodeP a, b;
  Value eval(Ctx& c) const override { return Value::logical(test(c, nullptr)); }
  bool test(Ctx& c, const char*) const override { return a->test(c, ".OR.") || b->test(c, ".OR."); }
};

struct NotNode : Node {
  NodeP a;
  Value eval(Ctx& c) const override { return Value::logical(test(c, nullptr)); }
  bool test(Ctx& c, const char*) const override { return !a->test(c, ".NOT."); }
};

struct NegNode : Node {
  NodeP a;
  Value eval(Ctx& c) const override { return opNeg(c.rt, a->eval(c)); }
};

struct PlusNode : Node {  // unary +
  NodeP a;
  Value eval(Ctx& c) const override {
    Value v = a->eval(c);
    if (!v.isNumber()) return c.rt.raise(makeError(EG_ARG, 1081, "+", {v}));
    return v;
  }
};

struct AssignNode : Node {
  NodeP target, value;
  Op op;
  bool compound;
  // A statement of a list or block whose value nobody reads: the value moves into the target.
  bool unread = false;
  Value eval(Ctx& c) const override {
    Value v = value->eval(c);
    if (compound) v = Binary::apply(c.rt, op, target->eval(c), v);
    if (unread) {
      target->assign(c, std::move(v));
      return Value();
    }
    target->assign(c, Value(v));
    return v;
  }
};

// The items before the last of a list or block body are evaluated for their effects only.
void markUnread(std::vector<NodeP>& items);

struct IncDec : Node {
  NodeP target;
  bool inc, prefix;
  Value eval(Ctx& c) const override {
    // A number in a variable steps where it stands.
    if (Value* p = target->varPlace(c); p && p->isNumber()) {
      const double n = p->asNumber();
      Value nv = Value::number(inc ? n + 1 : n - 1, p->width(), p->decimals());
      if (prefix) return *p = std::move(nv);
      Value old = std::move(*p);
      *p = std::move(nv);
      return old;
    }
    Value old = target->eval(c);
    Value nv = step(c, old);
    target->assign(c, Value(nv));
    return prefix ? nv : old;
  }
  Value step(Ctx& c, const Value& old) const {
    // A number as opPlus and opMinus give it with 1, in its own format.
    if (old.isNumber()) {
      const double n = old.asNumber();
      return Value::number(inc ? n + 1 : n - 1, old.width(), old.decimals());
    }
    Value one = Value::integer(1);
    return inc ? opPlus(c.rt, old, one) : opMinus(c.rt, old, one);
  }
};

struct ListNode : Node {  // (a, b, c): value of the last
  std::vector<NodeP> items;
  Value eval(Ctx& c) const override {
    Value v;
    for (auto& n : items) v = n->eval(c);
    return v;
  }
};

// ---- arrays, hashes, blocks

struct ArrayLit : Node {
  std::vector<NodeP> items;
  Value eval(Ctx& c) const override {
    Value a = Value::newArray(items.size());
    auto* d = a.arrayPtr();
    for (size_t i = 0; i < items.size(); ++i) d->items[i] = items[i] ? items[i]->eval(c) : Value();
    return a;
  }
};

struct HashLit : Node {
  std::vector<std::pair<NodeP, NodeP>> items;
  Value eval(Ctx& c) const override {
    Value h = Value::newHash();
    for (auto& [k, v] : items) h.hashPtr()->at(k->eval(c)) = v->eval(c);
    return h;
  }
};

struct BlockLit : Node {
  std::shared_ptr<BlockCode> code;
  Value eval(Ctx& c) const override {
    auto b = std::make_shared<BlockData>();
    b->code = code;
    if (c.frame) b->outer = *c.frame;
    return Value::block(std::move(b));
  }
};

struct IndexNode : Node {
  NodeP base, index;
  Value* slot(Ctx& c, Value& holder, bool forWrite) const {
    holder = base->eval(c);
    Value idx = index->eval(c);
    return element(holder, idx, forWrite);
  }
  static Value* element(const Value& holder, const Value& idx, bool forWrite) {
    if (holder.isArray()) {
      auto& items = holder.arrayPtr()->items;
      if (!idx.isNumber()) throw XbError(makeError(EG_ARG, 1068, "acces la tablou", {holder, idx}));
      int64_t i = idx.asInt();
      if (i < 1 || i > (int64_t)items.size())
        throw XbError(makeError(EG_BOUND, forWrite ? 1133 : 1132, "acces la tablou", {holder, idx}));
      return &items[size_t(i - 1)];
    }
    if (holder.isHash()) {
      HashData* h = holder.hashPtr();
      if (forWrite) return &h->at(idx);
      Value* v = h->find(idx);
      if (!v) throw XbError(makeError(EG_BOUND, 1132, "acces la tabela asociativa", {holder, idx}));
      return v;
    }
    throw XbError(makeError(EG_ARG, 1068, "acces la tablou", {holder, idx}));
  }
  Value eval(Ctx& c) const override {
    if (base->reach != Reach::Code && runsNothing(index->reach)) {
      // Nothing runs between reading the array and its element: read both in place.
      Value th, ti;
      const Value& h = base->evalRef(c, th);
      return *element(h, index->evalRef(c, ti), false);
    }
    Value h;
    return *slot(c, h, false);
  }
  bool isLValue() const override { return true; }
  void assign(Ctx& c, Value&& v) const override {
    Value h;
    *slot(c, h, true) = std::move(v);
  }
};

// ---- calls

struct ArgNode {
  NodeP expr;  // null for a skipped argument
  bool byRef = false;
};

// The arguments into a vector, "@" ones as references.
Values evalArgs(Ctx& c, const std::vector<ArgNode>& args);

// Room for up to N values on the stack, made one by one (made counts them) and
// destroyed in reverse however the scope ends.
template <size_t N>
struct StackValues {
  alignas(Value) unsigned char raw[N * sizeof(Value)];
  size_t made = 0;
  Value* at() { return reinterpret_cast<Value*>(raw); }
  ~StackValues() {
    while (made > 0) at()[--made].~Value();
  }
};

// A skipped or "@" argument into uninitialised storage.
void makeOtherArg(Ctx& c, const ArgNode& a, Value* out);

// Evaluates one argument straight into uninitialised storage.
inline void makeArg(Ctx& c, const ArgNode& a, Value* out) {
  if (a.expr && !a.byRef)
    new (out) Value(a.expr->eval(c));
  else
    makeOtherArg(c, a, out);
}

// Calls f with the arguments evaluated on the stack when they are few.
Value callWith(Ctx& c, const Function& f, const std::vector<ArgNode>& args);

// A call of a function by a name known only when it runs: "&name(args)",
// "&name.(args)"; an unknown name is the usual undefined-function error.
Value callByName(Ctx& c, const std::string& name, const std::vector<ArgNode>& args);

struct CallNode : Node {
  std::string name;
  const Function* fn = nullptr;  // bound when known at compile time
  std::vector<ArgNode> args;
  // The quick form of fn's built-in, while fn is still that one (see builtins.h).
  QuickFn quick = nullptr;
  PlainFn quickFor = nullptr;
  // Literal arguments to a quick form whose value depends on them alone (STOD("20240101")):
  // the value its first quick call gave, given again while fn is still that built-in.
  bool constantCall = false;
  mutable bool known = false;
  mutable Value knownValue;
  Value eval(Ctx& c) const override {
    if (fn) {
      if (quick && fn->plain == quickFor && args.size() <= kQuickArgs) {
        if (known) return knownValue;
        return callQuick(c);
      }
      return callWith(c, *fn, args);
    }
    return callByName(c, name, args);
  }
  static constexpr size_t kQuickArgs = 4;
  // The arguments the quick form reads where they stand (bit i for argument i): literals, and
  // locals after which only literals and locals follow, so that nothing runs between their
  // reading and the call. Set by the parser (see placeArgs).
  uint8_t inPlace = 0;
  // The values of the literal arguments, null for the others.
  const Value* literalArgs[kQuickArgs] = {};
  // For a local of the running block read in place, its index among the block's locals when
  // they are on the stack; -1 for the others.
  int8_t ownLocal[kQuickArgs] = {-1, -1, -1, -1};
  // The arguments that are not literals, in their order: the only ones a call reads.
  uint8_t readCount = 0;
  uint8_t readArgs[kQuickArgs] = {};
  void placeArgs() {
    bool quiet = true;  // nothing runs after the argument
    const size_t n = std::min(args.size(), kQuickArgs);
    for (size_t i = n; i-- > 0;) {
      const ArgNode& a = args[i];
      const Reach r = a.expr && !a.byRef ? a.expr->reach : Reach::Code;
      if (r == Reach::Constant) {
        inPlace |= uint8_t(1u << i);
        literalArgs[i] = literalValue(*a.expr);
      } else if (r == Reach::Local && quiet) {
        inPlace |= uint8_t(1u << i);
        if (const int l = ownLocalIndex(*a.expr); l >= 0 && l < 128) ownLocal[i] = int8_t(l);
      }
      quiet = quiet && runsNothing(r);
    }
    for (size_t i = 0; i < n; ++i)
      if (!literalArgs[i]) readArgs[readCount++] = uint8_t(i);
  }
  [[gnu::always_inline]] Value callQuick(Ctx& c) const {
    // The count read once: the compiler cannot know that evaluating an argument leaves it.
    const size_t n = args.size();
    const ArgNode* in = args.data();
    const Value* p[kQuickArgs];
    std::memcpy(p, literalArgs, sizeof p);  // the literals, the others filled below
    StackValues<kQuickArgs> v;              // the arguments evaluated, the others read in place
    for (size_t k = 0; k < readCount; ++k) {
      const size_t i = readArgs[k];
      if (!(inPlace >> i & 1u)) {
        Value* t = v.at() + v.made;
        makeArg(c, in[i], t);
        ++v.made;
        p[i] = t;
      } else if (ownLocal[i] >= 0 && c.stackLocals) {
        p[i] = c.stackLocals + ownLocal[i];
      } else {
        Value none;  // in-place reads leave it alone
        p[i] = &in[i].expr->evalRef(c, none);
      }
    }
    Value out;
    if (!quick(c.rt, p, n, out)) {
      out = callFull(c, p, n);
    } else if (constantCall) {
      knownValue = out;
      known = true;
    }
    return out;
  }
  // The full call of fn with the arguments copied into a row of their own.
  Value callFull(Ctx& c, const Value* const* p, size_t n) const;
  bool readsFields(FieldReads& r) const override {
    if (!fn || !fn->builtin || !pureCall(name, args.size())) return false;
    for (auto& a : args)
      if (!a.expr || a.byRef || !a.expr->readsFields(r)) return false;
    return true;
  }
  // Built-ins whose value depends on their arguments alone, no setting: STR and STRZERO only
  // with a width.
  static bool pureCall(const std::string& name, size_t n) {
    static const std::pair<const char*, size_t> kPure[] = {
        {"DTOS", 1},  {"STR", 2},    {"STRZERO", 2}, {"SUBSTR", 2}, {"LEFT", 2},  {"RIGHT", 2},
        {"UPPER", 1}, {"LOWER", 1},  {"TRIM", 1},    {"RTRIM", 1},  {"LTRIM", 1}, {"ALLTRIM", 1},
        {"YEAR", 1},  {"MONTH", 1},  {"DAY", 1}};
    for (auto& [pure, least] : kPure)
      if (name == pure) return n >= least;
    return false;
  }
};

// EVAL(block, ...) while EVAL is the runtime's own: the call as callWith and EVAL would make
// it, the block's parameters being the arguments themselves (temporaries of this call) instead
// of copies of them.
struct EvalCallNode : CallNode {
  Value eval(Ctx& c) const override;
  // The arguments copied without asking their nodes: a literal's value, and the index of a
  // local of the running block (read from its stack when the locals are there), -1 otherwise.
  static constexpr size_t kCopied = 5;
  const Value* literalCopy[kCopied] = {};
  int8_t localCopy[kCopied] = {-1, -1, -1, -1, -1};
  void placeCopies() {
    for (size_t i = 0; i < std::min(args.size(), kCopied); ++i) {
      const ArgNode& a = args[i];
      if (!a.expr || a.byRef) continue;
      literalCopy[i] = literalValue(*a.expr);
      if (const int l = ownLocalIndex(*a.expr); l >= 0 && l < 128) localCopy[i] = int8_t(l);
    }
  }
};

// VALTYPE(field) while VALTYPE is the runtime's own: "M" for a memo field.
struct ValtypeCallNode : CallNode {
  Value eval(Ctx& c) const override {
    if (!fn || fn->plain != &valtypeFunction || args.size() != 1 || !args[0].expr || args[0].byRef)
      return CallNode::eval(c);
    Value v = args[0].expr->eval(c);
    if (v.isString() && args[0].expr->isMemoField(c)) return Value::string("M");
    return Value::string(std::string(1, v.typeLetter()));
  }
};

struct IifNode : Node {
  NodeP cond, a, b;
  Value eval(Ctx& c) const override {
    const NodeP& n = cond->test(c, "IIF") ? a : b;
    return n ? n->eval(c) : Value();
  }
};

struct SendNode : Node {
  NodeP obj;
  std::string member;
  std::vector<ArgNode> args;
  ObjectData* target(Ctx& c, Value& holder) const {
    holder = obj->eval(c);
    ObjectData* o = holder.objectPtr();
    if (!o) throw XbError(makeError(EG_NOMETHOD, 1004, member, {holder}));
    return o;
  }
  Value eval(Ctx& c) const override {
    Value h;
    ObjectData* o = target(c, h);
    Values v = evalArgs(c, args);
    return o->send(c.rt, member, v, false);
  }
  bool isLValue() const override { return args.empty(); }
  void assign(Ctx& c, Value&& v) const override {
    Value h;
    ObjectData* o = target(c, h);
    Values a{std::move(v)};
    o->send(c.rt, member, a, true);
  }
};

struct MacroCallNode : Node {
  std::string text;  // the name with its "&" parts
  std::vector<ArgNode> args;
  Value eval(Ctx& c) const override {
    std::string name = expandMacroName(c, text);
    std::string_view n = alltrim(name);
    return callByName(c, std::string(n), args);
  }
};

}  // namespace nodes
}  // namespace xb
