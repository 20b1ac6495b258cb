#include "xbase/compiler.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "xbase/builtins.h"
#include "xbase/field_type.h"
#include "xbase/lexer.h"
#include "xbase/ops.h"
#include "xbase/text.h"

namespace xb {

// ------------------------------------------------------------------ nodes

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
  // Storage cell for "@x" arguments; null when the node has none.
  virtual Cell refCell(Ctx& c) const { return nullptr; }
  // A reference to a memo field, just evaluated: TYPE() and VALTYPE() then answer "M".
  virtual bool isMemoField(Ctx& c) const { return false; }
  // Adds the fields the value depends on, when nothing else decides it (see fieldsRead).
  virtual bool readsFields(FieldReads& r) const { return false; }
};

using NodeP = std::unique_ptr<Node>;

CompiledExpr::~CompiledExpr() = default;
BlockCode::~BlockCode() = default;

namespace {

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
  // Only locals of heap activations are passed by reference (the parser
  // sends a block with "@local" to the heap).
  Cell refCell(Ctx& c) const override {
    LocalFrame* f = frameOf(c);
    return f ? f->cells[index] : nullptr;
  }
};

FieldTypeQuery fieldTypeQuery = nullptr;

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

Value missingVar(Ctx& c, const std::string& name, Symbol* sym) {
  for (int tries = 1;; ++tries) {
    bool retry = false;
    auto e = makeError(EG_NOVAR, 1003, name);
    e->canRetry = tries < Runtime::kMaxRetries;
    Value r = c.rt.raise(e, &retry);
    if (!retry) return r;
    if (Cell* cell = sym->visible()) return **cell;
  }
}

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
  Cell refCell(Ctx& c) const override {
    if (Cell* cell = sym->visible()) return *cell;
    return nullptr;
  }
};

TableHost* needTables(Ctx& c, const std::string& what) {
  TableHost* t = c.rt.tables();
  if (!t) throw XbError(makeError(EG_NOALIAS, 1002, what));
  return t;
}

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

[[noreturn]] void macroTooLong(const Value& v) {
  throw XbError(makeError(EG_STROVERFLOW, 1234, "&", {v}));
}

// Expands "&name" parts of a macro name: "fil_&x" -> "fil_" + x's text.
std::string expandMacroName(Ctx& c, const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {
      size_t j = i + 1;
      while (j < text.size() && (std::isalnum((unsigned char)text[j]) || text[j] == '_')) ++j;
      std::string var = text.substr(i + 1, j - i - 1);
      Value v = c.rt.getVar(var);
      if (!v.isString()) throw XbError(makeError(EG_ARG, 1065, "&", {v}));
      if (out.size() + v.asString().size() > kMaxMacroText) macroTooLong(v);
      out += v.asString();
      if (j < text.size() && text[j] == '.') ++j;
      i = j;
    } else {
      out += text[i++];
    }
  }
  return out;
}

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
  Binary(Op o, NodeP x, NodeP y) : op(o), a(std::move(x)), b(std::move(y)) {}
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
  static Value apply(Runtime& rt, Op op, const Value& x, const Value& y) {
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

template <bool RefA, bool RefB>
struct BinaryIn : Binary {
  using Binary::Binary;
  // Calls f with the two operands, each read in place where the template says it can be.
  template <class F>
  auto withOperands(Ctx& c, F&& f) const {
    if constexpr (RefA && RefB) {
      Value tx, ty;
      const Value& x = a->evalRef(c, tx);
      return f(x, b->evalRef(c, ty));
    } else if constexpr (RefA) {
      Value tx;
      const Value& x = a->evalRef(c, tx);
      Value y = b->eval(c);
      return f(x, y);
    } else if constexpr (RefB) {
      Value x = a->eval(c), ty;
      return f(x, b->evalRef(c, ty));
    } else {
      Value x = a->eval(c);
      Value y = b->eval(c);
      return f(x, y);
    }
  }
  Value eval(Ctx& c) const override {
    return withOperands(c, [&](const Value& x, const Value& y) { return apply(c.rt, op, x, y); });
  }
  bool test(Ctx& c, const char* operation) const override {
    return withOperands(c, [&](const Value& x, const Value& y) {
      const int t = quickTruth(c.rt, op, x, y);
      return t >= 0 ? t == 1 : truth(c.rt, apply(c.rt, op, x, y), operation);
    });
  }
};

NodeP Binary::make(Op op, NodeP a, NodeP b) {
  bool refB = b->reach != Reach::Code;
  bool refA = a->reach == Reach::Constant || (a->reach != Reach::Code && runsNothing(b->reach));
  if (refA && refB) return std::make_unique<BinaryIn<true, true>>(op, std::move(a), std::move(b));
  if (refA) return std::make_unique<BinaryIn<true, false>>(op, std::move(a), std::move(b));
  if (refB) return std::make_unique<BinaryIn<false, true>>(op, std::move(a), std::move(b));
  return std::make_unique<BinaryIn<false, false>>(op, std::move(a), std::move(b));
}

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
void markUnread(std::vector<NodeP>& items) {
  for (size_t i = 0; i + 1 < items.size(); ++i)
    if (auto* a = dynamic_cast<AssignNode*>(items[i].get())) a->unread = true;
}

struct IncDec : Node {
  NodeP target;
  bool inc, prefix;
  Value eval(Ctx& c) const override {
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

Values evalArgs(Ctx& c, const std::vector<ArgNode>& args) {
  Values v;
  v.reserve(args.size());
  for (auto& a : args) {
    if (!a.expr) {
      v.emplace_back();
    } else if (a.byRef) {
      Cell cell = a.expr->refCell(c);
      if (!cell) {
        // "@name" of a name not yet a variable: xBase makes it one.
        v.push_back(a.expr->eval(c));
      } else {
        v.push_back(Value::ref(std::move(cell)));
      }
    } else {
      v.push_back(a.expr->eval(c));
    }
  }
  return v;
}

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
void makeOtherArg(Ctx& c, const ArgNode& a, Value* out) {
  if (!a.expr) {
    new (out) Value();
  } else if (a.byRef) {
    // "@name" of a name not yet a variable: xBase makes it one.
    if (Cell cell = a.expr->refCell(c))
      new (out) Value(Value::ref(std::move(cell)));
    else
      new (out) Value(a.expr->eval(c));
  } else {
    new (out) Value(a.expr->eval(c));
  }
}

// Evaluates one argument straight into uninitialised storage.
inline void makeArg(Ctx& c, const ArgNode& a, Value* out) {
  if (a.expr && !a.byRef)
    new (out) Value(a.expr->eval(c));
  else
    makeOtherArg(c, a, out);
}

// Calls f with the arguments evaluated on the stack when they are few.
Value callWith(Ctx& c, const Function& f, const std::vector<ArgNode>& args) {
  constexpr size_t kInline = 4;
  const size_t n = args.size();
  if (n <= kInline) {
    // Only the arguments there are are made, each where the function reads it.
    const ArgNode* in = args.data();
    StackValues<kInline> v;
    for (; v.made < n; ++v.made) makeArg(c, in[v.made], v.at() + v.made);
    return c.rt.callFunction(f, v.at(), n);
  }
  Values v = evalArgs(c, args);
  return c.rt.callFunction(f, v);
}

// A call of a function by a name known only when it runs: "&name(args)",
// "&name.(args)"; an unknown name is the usual undefined-function error.
Value callByName(Ctx& c, const std::string& name, const std::vector<ArgNode>& args) {
  if (const Function* f = c.rt.findFunction(name)) return callWith(c, *f, args);
  return c.rt.call(name, evalArgs(c, args));
}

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
  Value callQuick(Ctx& c) const {
    // The count read once: the compiler cannot know that evaluating an argument leaves it.
    const size_t n = args.size();
    const ArgNode* in = args.data();
    StackValues<kQuickArgs> v;
    for (; v.made < n; ++v.made) makeArg(c, in[v.made], v.at() + v.made);
    Value out;
    if (!quick(c.rt, v.at(), n, out)) {
      out = c.rt.callFunction(*fn, v.at(), n);
    } else if (constantCall) {
      knownValue = out;
      known = true;
    }
    return out;
  }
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

MacroRun::MacroRun(Ctx& c, const MacroNode& m) : depth_(c.rt, "&"), rt_(c.rt) {
  std::string text = m.source(c);
  if (rt_.macroTextHeld() + text.size() > kMaxMacroNest) macroTooLong(Value::string(std::move(text)));
  compiled = m.cache.get(c, text);
  held_ = text.size();  // counted once constructed: a failed compile leaves nothing held
  rt_.macroTextHeld() += held_;
}

void MacroNode::assign(Ctx& c, Value&& v) const {
  MacroRun run(c, *this);
  const CompiledExpr& e = *run.compiled;
  if (!e.root->isLValue()) throw XbError(makeError(EG_SYNTAX, 1449, "&" + e.text));
  Ctx inner{c.rt};
  e.root->assign(inner, std::move(v));
}

Cell MacroNode::refCell(Ctx& c) const {
  MacroRun run(c, *this);
  Ctx inner{c.rt};
  return run.compiled->root->refCell(inner);
}

// ------------------------------------------------------------------ parser

struct Scope {
  std::vector<std::string> names;
  Scope* parent = nullptr;
  bool captures = false;  // see BlockCode::capturesLocals
};

// Nesting of the parser's own recursion (brackets, calls, unary operators).
constexpr int kMaxParseNesting = 200;

class Parser {
 public:
  Parser(Runtime& rt, std::string_view text) : rt_(rt), text_(text), toks_(tokenize(text)) {}

  std::shared_ptr<CompiledExpr> parseExpression() {
    auto e = std::make_shared<CompiledExpr>();
    e->text = std::string(text_);
    if (peek().kind == Tok::End) {
      // An empty expression evaluates to NIL.
      e->root = std::make_unique<Literal>(Value());
    } else {
      e->root = parseList();
    }
    expect(Tok::End, "text in plus dupa expresie");
    e->callsRoutine = callsRoutine_;
    return e;
  }

 private:
  Runtime& rt_;
  std::string_view text_;
  std::vector<Token> toks_;
  size_t p_ = 0;
  Scope* scope_ = nullptr;
  bool callsRoutine_ = false;
  bool byRef_ = false;  // parsing the variable of an "@" argument
  int nesting_ = 0;

  [[noreturn]] void tooComplex() {
    auto e = makeError(EG_COMPLEXITY, 1450, std::string(text_.substr(0, 200)));
    e->description = "Expresie prea complexa";
    throw XbError(e);
  }
  // One level of the parser's recursion, refused past the limit or when the
  // stack runs short.
  struct Nest {
    Parser& p;
    explicit Nest(Parser& parser) : p(parser) {
      if (++p.nesting_ > kMaxParseNesting || Runtime::stackShortForCompiler()) p.tooComplex();
    }
    ~Nest() { --p.nesting_; }
  };
  // Records that child hangs below parent; a tree too deep to evaluate is refused.
  void grow(Node& parent, const Node* child) {
    if (!child) return;
    parent.height = std::max(parent.height, child->height + 1);
    if (parent.height > kMaxExpressionDepth) tooComplex();
  }
  void grow(Node& parent, const std::vector<ArgNode>& args) {
    for (auto& a : args) grow(parent, a.expr.get());
  }
  // A number literal: integers have the default width; a decimal literal
  // has ten integer positions (more when written with more digits; the sign
  // counts among them).
  static NodeP numberLiteral(const Token& t, bool negative) {
    double v = negative ? -t.number : t.number;
    if (t.isInteger && (t.intDigits == 0 || t.text.size() == (size_t)t.intDigits))
      return std::make_unique<Literal>(Value::number(v, 0, 0));
    int w = std::max(10, t.intDigits + (negative ? 1 : 0));
    return std::make_unique<Literal>(Value::number(v, w, t.decimals));
  }

  const Token& peek(size_t k = 0) const { return toks_[std::min(p_ + k, toks_.size() - 1)]; }
  bool at(Tok k) const { return peek().kind == k; }
  bool accept(Tok k) {
    if (at(k)) {
      ++p_;
      return true;
    }
    return false;
  }
  const Token& next() { return toks_[p_ < toks_.size() - 1 ? p_++ : p_]; }

  [[noreturn]] void error(const char* what) {
    size_t pos = peek().pos;
    auto e = makeError(EG_SYNTAX, 1449, std::string(text_) + " (coloana " + std::to_string(pos + 1) + ")");
    e->description = std::string("Eroare de sintaxa: ") + what;
    e->args = {Value::string(std::string(text_)), Value::integer(double(pos + 1))};
    throw XbError(e);
  }
  void expect(Tok k, const char* what) {
    if (!accept(k)) error(what);
  }

  NodeP parseList() {
    NodeP first = parseAssign();
    if (!at(Tok::Comma)) return first;
    auto l = std::make_unique<ListNode>();
    l->items.push_back(std::move(first));
    while (accept(Tok::Comma)) l->items.push_back(parseAssign());
    for (auto& i : l->items) grow(*l, i.get());
    markUnread(l->items);
    return l;
  }

  static bool assignOp(Tok k, Op& op) {
    switch (k) {
      case Tok::PlusAssign:
        op = Op::Plus;
        return true;
      case Tok::MinusAssign:
        op = Op::Minus;
        return true;
      case Tok::StarAssign:
        op = Op::Mult;
        return true;
      case Tok::SlashAssign:
        op = Op::Div;
        return true;
      case Tok::PercentAssign:
        op = Op::Mod;
        return true;
      case Tok::CaretAssign:
        op = Op::Power;
        return true;
      default:
        return false;
    }
  }

  NodeP parseAssign() {
    Nest nest(*this);
    NodeP lhs = parseOr();
    Op op = Op::Eq;
    bool plain = at(Tok::Assign);
    if (plain || assignOp(peek().kind, op)) {
      if (!lhs->isLValue()) error("atribuire catre ceva ce nu este variabila");
      ++p_;
      auto n = std::make_unique<AssignNode>();
      n->target = std::move(lhs);
      n->value = parseAssign();
      n->op = op;
      n->compound = !plain;
      grow(*n, n->target.get());
      grow(*n, n->value.get());
      return n;
    }
    return lhs;
  }

  NodeP parseOr() {
    NodeP l = parseAnd();
    while (accept(Tok::Or)) {
      auto n = std::make_unique<OrNode>();
      n->a = std::move(l);
      n->b = parseAnd();
      grow(*n, n->a.get());
      grow(*n, n->b.get());
      l = std::move(n);
    }
    return l;
  }

  NodeP parseAnd() {
    NodeP l = parseNot();
    while (accept(Tok::And)) {
      auto n = std::make_unique<AndNode>();
      n->a = std::move(l);
      n->b = parseNot();
      grow(*n, n->a.get());
      grow(*n, n->b.get());
      l = std::move(n);
    }
    return l;
  }

  NodeP parseNot() {
    if (accept(Tok::Not)) {
      Nest nest(*this);
      auto n = std::make_unique<NotNode>();
      n->a = parseNot();
      grow(*n, n->a.get());
      return n;
    }
    return parseRel();
  }

  NodeP binary(Op op, NodeP a, NodeP b) {
    int h = std::max(a->height, b->height) + 1;
    if (h > kMaxExpressionDepth) tooComplex();
    NodeP n = Binary::make(op, std::move(a), std::move(b));
    n->height = h;
    return n;
  }

  NodeP parseRel() {
    NodeP l = parseAdd();
    for (;;) {
      Op op;
      switch (peek().kind) {
        case Tok::Eq:
          op = Op::Eq;
          break;
        case Tok::EqEq:
          op = Op::ExactEq;
          break;
        case Tok::Ne:
          op = Op::Ne;
          break;
        case Tok::Lt:
          op = Op::Lt;
          break;
        case Tok::Le:
          op = Op::Le;
          break;
        case Tok::Gt:
          op = Op::Gt;
          break;
        case Tok::Ge:
          op = Op::Ge;
          break;
        case Tok::Dollar:
          op = Op::Contains;
          break;
        default:
          return l;
      }
      ++p_;
      l = binary(op, std::move(l), parseAdd());
    }
  }

  NodeP parseAdd() {
    NodeP l = parseMul();
    for (;;) {
      Op op;
      if (at(Tok::Plus))
        op = Op::Plus;
      else if (at(Tok::Minus))
        op = Op::Minus;
      else
        return l;
      ++p_;
      l = binary(op, std::move(l), parseMul());
    }
  }

  NodeP parseMul() {
    NodeP l = parsePow();
    for (;;) {
      Op op;
      if (at(Tok::Star))
        op = Op::Mult;
      else if (at(Tok::Slash))
        op = Op::Div;
      else if (at(Tok::Percent))
        op = Op::Mod;
      else
        return l;
      ++p_;
      NodeP r = parsePow();
      if (op == Op::Div)
        if (NodeP q = exactQuotient(*l, *r)) {
          l = std::move(q);
          continue;
        }
      l = binary(op, std::move(l), std::move(r));
    }
  }

  // Two integers written in the text that divide exactly are one integer, as
  // the classic compiler reduces them (9 / 3 shows 3); a division that runs
  // carries the decimals of SET DECIMALS.
  static NodeP exactQuotient(const Node& a, const Node& b) {
    auto* x = dynamic_cast<const Literal*>(&a);
    auto* y = dynamic_cast<const Literal*>(&b);
    if (!x || !y || !x->v.isNumber() || !y->v.isNumber() || x->v.decimals() != 0 || y->v.decimals() != 0) return {};
    if (y->v.asNumber() == 0) return {};
    double q = x->v.asNumber() / y->v.asNumber();
    if (std::trunc(q) != q || std::fabs(q) >= 1e15) return {};
    return std::make_unique<Literal>(Value::number(q, 0, 0));
  }

  NodeP parsePow() {
    NodeP l = parseUnary();
    while (accept(Tok::Caret)) l = binary(Op::Power, std::move(l), parseUnary());
    return l;
  }

  NodeP parseUnary() {
    if (accept(Tok::Minus)) {
      Nest nest(*this);
      // A negative literal stays a literal.
      if (at(Tok::Number) && !isPostfixAfterNumber() && !isPostfixOperator(peek(1).kind))
        return numberLiteral(next(), true);
      auto n = std::make_unique<NegNode>();
      n->a = parseUnary();
      grow(*n, n->a.get());
      return n;
    }
    if (accept(Tok::Plus)) {
      Nest nest(*this);
      auto n = std::make_unique<PlusNode>();
      n->a = parseUnary();
      grow(*n, n->a.get());
      return n;
    }
    if (at(Tok::Inc) || at(Tok::Dec)) {
      Nest nest(*this);
      bool inc = next().kind == Tok::Inc;
      NodeP t = parseUnary();
      if (!t->isLValue()) error("++/-- cere o variabila");
      auto n = std::make_unique<IncDec>();
      n->target = std::move(t);
      n->inc = inc;
      n->prefix = true;
      grow(*n, n->target.get());
      return n;
    }
    if (at(Tok::Not)) return parseNot();
    return parsePostfix();
  }

  bool isPostfixAfterNumber() const {
    Tok k = peek(1).kind;
    return k == Tok::LBracket || k == Tok::Colon;
  }
  static bool isPostfixOperator(Tok k) { return k == Tok::Inc || k == Tok::Dec; }

  NodeP parsePostfix() {
    NodeP n = parsePrimary();
    for (;;) {
      if (accept(Tok::LBracket)) {
        // a[i, j] is a[i][j]
        for (;;) {
          auto ix = std::make_unique<IndexNode>();
          ix->base = std::move(n);
          ix->index = parseAssign();
          grow(*ix, ix->base.get());
          grow(*ix, ix->index.get());
          n = std::move(ix);
          if (!accept(Tok::Comma)) break;
        }
        expect(Tok::RBracket, "lipseste ']'");
      } else if (at(Tok::Colon) && peek(1).kind == Tok::Ident) {
        ++p_;
        auto s = std::make_unique<SendNode>();
        s->obj = std::move(n);
        s->member = next().text;
        if (accept(Tok::LParen)) s->args = parseArgs();
        grow(*s, s->obj.get());
        grow(*s, s->args);
        n = std::move(s);
      } else if (at(Tok::Inc) || at(Tok::Dec)) {
        if (!n->isLValue()) return n;
        auto i = std::make_unique<IncDec>();
        i->inc = next().kind == Tok::Inc;
        i->prefix = false;
        i->target = std::move(n);
        grow(*i, i->target.get());
        n = std::move(i);
      } else {
        return n;
      }
    }
  }

  std::vector<ArgNode> parseArgs() {  // after "(", consumes ")"
    std::vector<ArgNode> args;
    if (accept(Tok::RParen)) return args;
    for (;;) {
      ArgNode a;
      if (at(Tok::Comma) || at(Tok::RParen)) {
        // skipped argument
      } else if (accept(Tok::At)) {
        a.byRef = true;
        byRef_ = true;
        a.expr = parsePrimaryVariable();
        byRef_ = false;
      } else {
        a.expr = parseAssign();
      }
      args.push_back(std::move(a));
      if (accept(Tok::Comma)) continue;
      expect(Tok::RParen, "lipseste ')'");
      return args;
    }
  }

  // "@name": a variable whose cell is passed.
  NodeP parsePrimaryVariable() {
    if (at(Tok::Ident) || at(Tok::MacroName)) {
      NodeP n = parsePostfix();
      return n;
    }
    error("'@' cere un nume de variabila");
  }

  // Local of an enclosing block, or -1.
  bool findLocal(const std::string& name, int& depth, int& index) {
    depth = 0;
    for (Scope* s = scope_; s; s = s->parent, ++depth) {
      for (size_t i = 0; i < s->names.size(); ++i)
        if (s->names[i] == name) {
          index = (int)i;
          return true;
        }
    }
    return false;
  }

  NodeP variable(const std::string& name) {
    int d, i;
    if (findLocal(name, d, i)) {
      if (byRef_) {
        // Its cell is shared with the callee: the block keeps its locals on the heap.
        Scope* s = scope_;
        for (int k = 0; k < d; ++k) s = s->parent;
        s->captures = true;
      }
      return std::make_unique<LocalVar>(d, i, name);
    }
    return std::make_unique<AmbiguousVar>(name, &rt_.symbol(name));
  }

  // After "->": a field name, "(expr)" or a macro.
  NodeP aliasTarget(AliasSpec spec, bool memvar, bool currentField) {
    if (memvar) {
      if (!at(Tok::Ident)) error("M-> cere un nume");
      std::string name = next().text;
      return std::make_unique<MemvarRef>(name, &rt_.symbol(name));
    }
    if (accept(Tok::LParen)) {
      auto n = std::make_unique<AliasedExpr>();
      n->alias = std::move(spec);
      n->expr = parseList();
      expect(Tok::RParen, "lipseste ')'");
      grow(*n, n->alias.expr.get());
      grow(*n, n->expr.get());
      return n;
    }
    if (!at(Tok::Ident)) error("dupa '->' trebuie un nume de cimp");
    auto f = std::make_unique<FieldRef>();
    f->name = next().text;
    f->current = currentField;
    if (!currentField) f->alias = std::move(spec);
    grow(*f, f->alias.expr.get());
    return f;
  }

  NodeP parsePrimary() {
    const Token& t = peek();
    switch (t.kind) {
      case Tok::Number: {
        NodeP n = numberLiteral(next(), false);
        // An area number before "->" names the area (200->(EOF())).
        if (accept(Tok::Arrow)) {
          AliasSpec spec;
          spec.expr = std::move(n);
          return aliasTarget(std::move(spec), false, false);
        }
        return n;
      }
      case Tok::String:
        ++p_;
        return std::make_unique<Literal>(Value::string(t.text));
      case Tok::True:
        ++p_;
        return std::make_unique<Literal>(Value::logical(true));
      case Tok::False:
        ++p_;
        return std::make_unique<Literal>(Value::logical(false));
      case Tok::Nil:
        ++p_;
        return std::make_unique<Literal>(Value());
      case Tok::LParen: {
        ++p_;
        NodeP inner = parseList();
        expect(Tok::RParen, "lipseste ')'");
        if (accept(Tok::Arrow)) {
          AliasSpec spec;
          spec.expr = std::move(inner);
          return aliasTarget(std::move(spec), false, false);
        }
        return inner;
      }
      case Tok::LBrace:
        return parseBrace();
      case Tok::MacroName: {
        ++p_;
        if (accept(Tok::LParen)) {
          // &name(args), &name.(args): the function the variable names.
          auto call = std::make_unique<MacroCallNode>();
          call->text = t.text;
          call->args = parseArgs();
          grow(*call, call->args);
          callsRoutine_ = true;
          return call;
        }
        auto m = std::make_unique<MacroNode>();
        m->text = t.text;
        if (accept(Tok::Arrow)) {
          AliasSpec spec;
          spec.expr = std::move(m);
          return aliasTarget(std::move(spec), false, false);
        }
        return m;
      }
      case Tok::MacroExpr: {
        ++p_;
        expect(Tok::LParen, "lipseste '(' dupa '&'");
        auto m = std::make_unique<MacroNode>();
        m->expr = parseList();
        expect(Tok::RParen, "lipseste ')'");
        grow(*m, m->expr.get());
        return m;
      }
      case Tok::Ident: {
        std::string name = t.text;
        ++p_;
        if (accept(Tok::LParen)) return parseCall(name);
        if (accept(Tok::Arrow)) {
          if (name == "M" || name == "MEMVAR" || name == "MEMV" || name == "MEMVA") return aliasTarget({}, true, false);
          if (name == "FIELD" || name == "_FIELD" || name == "FIEL") return aliasTarget({}, false, true);
          AliasSpec spec;
          spec.name = name;
          return aliasTarget(std::move(spec), false, false);
        }
        return variable(name);
      }
      case Tok::End:
        error("expresie incompleta");
      default:
        error("simbol neasteptat");
    }
  }

  NodeP parseCall(const std::string& name) {
    if (name == "IIF" || name == "IF") {
      auto n = std::make_unique<IifNode>();
      std::vector<ArgNode> args = parseArgs();
      if (args.size() != 3 || !args[0].expr) error("IIF cere trei argumente");
      n->cond = std::move(args[0].expr);
      n->a = std::move(args[1].expr);
      n->b = std::move(args[2].expr);
      grow(*n, n->cond.get());
      grow(*n, n->a.get());
      grow(*n, n->b.get());
      return n;
    }
    std::unique_ptr<CallNode> c;
    if (name == "EVAL")
      c = std::make_unique<EvalCallNode>();
    else if (name == "VALTYPE")
      c = std::make_unique<ValtypeCallNode>();
    else
      c = std::make_unique<CallNode>();
    c->name = name;
    c->fn = rt_.findFunction(name);
    if (!c->fn || !c->fn->builtin) callsRoutine_ = true;
    bool constant = false;
    if (c->fn && (c->quick = quickFormOf(c->fn->plain, &constant))) c->quickFor = c->fn->plain;
    c->args = parseArgs();
    grow(*c, c->args);
    c->constantCall = constant && std::all_of(c->args.begin(), c->args.end(), [](const ArgNode& a) {
                        return a.expr && !a.byRef && a.expr->reach == Reach::Constant;
                      });
    return c;
  }

  NodeP parseBrace() {
    expect(Tok::LBrace, "lipseste '{'");
    if (at(Tok::Pipe)) return parseBlock();
    // {=>}: an empty hash
    if (at(Tok::HashArrow) && peek(1).kind == Tok::RBrace) {
      p_ += 2;
      return std::make_unique<HashLit>();
    }
    if (accept(Tok::RBrace)) return std::make_unique<ArrayLit>();
    NodeP first = parseAssign();
    if (accept(Tok::HashArrow)) {
      auto h = std::make_unique<HashLit>();
      NodeP v = parseAssign();
      h->items.emplace_back(std::move(first), std::move(v));
      while (accept(Tok::Comma)) {
        NodeP k = parseAssign();
        expect(Tok::HashArrow, "lipseste '=>' in tabela asociativa");
        h->items.emplace_back(std::move(k), parseAssign());
      }
      expect(Tok::RBrace, "lipseste '}'");
      for (auto& [k, v] : h->items) {
        grow(*h, k.get());
        grow(*h, v.get());
      }
      return h;
    }
    auto a = std::make_unique<ArrayLit>();
    a->items.push_back(std::move(first));
    while (accept(Tok::Comma)) {
      if (at(Tok::Comma) || at(Tok::RBrace))
        a->items.push_back(nullptr);
      else
        a->items.push_back(parseAssign());
    }
    expect(Tok::RBrace, "lipseste '}'");
    for (auto& i : a->items) grow(*a, i.get());
    return a;
  }

  NodeP parseBlock() {
    size_t startPos = toks_[p_ - 1].pos;
    expect(Tok::Pipe, "lipseste '|'");
    // The enclosing block's activation is captured by this one.
    if (scope_) scope_->captures = true;
    Scope sc;
    sc.parent = scope_;
    if (!accept(Tok::Pipe)) {
      for (;;) {
        if (!at(Tok::Ident)) error("parametrul unui bloc trebuie sa fie un nume");
        sc.names.push_back(next().text);
        if (accept(Tok::Pipe)) break;
        expect(Tok::Comma, "lipseste ',' intre parametrii blocului");
      }
    }
    auto code = std::make_shared<BlockCode>();
    code->params = (int)sc.names.size();
    code->locals = code->params;
    scope_ = &sc;
    if (!at(Tok::RBrace)) {
      code->body.push_back(parseAssign());
      while (accept(Tok::Comma)) code->body.push_back(parseAssign());
    }
    markUnread(code->body);
    scope_ = sc.parent;
    size_t endPos = peek().pos;
    expect(Tok::RBrace, "lipseste '}' la sfirsitul blocului");
    code->text = std::string(text_.substr(startPos, endPos + 1 - startPos));
    code->capturesLocals = sc.captures;
    auto n = std::make_unique<BlockLit>();
    for (auto& b : code->body) grow(*n, b.get());
    n->code = std::move(code);
    return n;
  }
};

}  // namespace

// ------------------------------------------------------------------ entry points

std::shared_ptr<CompiledExpr> compileExpression(Runtime& rt, std::string_view text) {
  Parser p(rt, text);
  return p.parseExpression();
}

Value evaluate(Runtime& rt, const CompiledExpr& e) {
  Ctx c{rt};
  try {
    return e.root->eval(c);
  } catch (XbError& x) {
    rt.raiseUnseen(x);
    throw;
  }
}

namespace {

// Locals on the stack unless something can outlive the call or share a local's cell (a
// nested block, "@local", a reference argument).
constexpr int kStackLocals = 4;

bool stackable(const BlockCode& code) { return !code.capturesLocals && code.locals <= kStackLocals; }

bool refIn(const Value* args, size_t n, int locals) {
  for (size_t i = 0; i < n && i < size_t(locals); ++i)
    if (args[i].isRef()) return true;
  return false;
}

// The statements of a block body, the value of the last.
Value runBody(const BlockCode& code, Ctx& c) {
  Value r;
  for (auto& node : code.body) r = node->eval(c);
  return r;
}

// One call of a block whose locals live on the stack (stackable, no reference argument).
inline Value runOnStack(Runtime& rt, const BlockData& b, const Value* args, size_t n) {
  const BlockCode& code = *b.code;
  // Only the locals the block has are made, each a copy of its argument or NIL.
  StackValues<kStackLocals> locals;
  for (; locals.made < size_t(code.locals); ++locals.made) {
    if (locals.made < n)
      new (locals.at() + locals.made) Value(args[locals.made]);
    else
      new (locals.at() + locals.made) Value();
  }
  Ctx c{rt, &b.outer, locals.at()};
  if (code.body.size() == 1) return code.body.front()->eval(c);
  return runBody(code, c);
}

// The same with the caller's values as the locals (at least as many as the block has). Kept
// inside its callers: a small block's call is little more than this.
[[gnu::always_inline]] inline Value runIn(Runtime& rt, const BlockData& b, Value* locals) {
  const BlockCode& code = *b.code;
  Ctx c{rt, &b.outer, locals};
  if (code.body.size() == 1) return code.body.front()->eval(c);
  return runBody(code, c);
}

Value runOnHeap(Runtime& rt, const BlockData& b, const Value* args, size_t n) {
  const BlockCode& code = *b.code;
  auto frame = std::make_shared<LocalFrame>();
  frame->cells.resize(size_t(code.locals));
  for (int i = 0; i < code.locals; ++i) {
    // A reference argument shares the caller's cell.
    if (size_t(i) < n && args[i].isRef())
      frame->cells[i] = args[i].refCell();
    else
      frame->cells[i] = std::make_shared<Value>(size_t(i) < n ? args[i] : Value());
  }
  frame->outer = b.outer;
  Ctx c{rt, &frame};
  return runBody(code, c);
}

// One call of a block, inside the depth guard and private frame the caller holds.
Value runBlock(Runtime& rt, const BlockData& b, const Value* args, size_t n) {
  const BlockCode& code = *b.code;
  if (stackable(code) && !refIn(args, n, code.locals)) return runOnStack(rt, b, args, n);
  return runOnHeap(rt, b, args, n);
}

Value EvalCallNode::eval(Ctx& c) const {
  constexpr size_t kInline = 1 + kStackLocals;
  const size_t count = args.size();
  if (!fn || fn->plain != &evalFunction || count == 0 || count > kInline) return CallNode::eval(c);
  const ArgNode* in = args.data();
  StackValues<kInline> v;
  for (; v.made < count; ++v.made) makeArg(c, in[v.made], v.at() + v.made);
  Runtime& rt = c.rt;
  Runtime::CallGuard g(rt, fn->name);
  const Value& b = v.at()[0].deref();
  Value* params = v.at() + 1;
  const size_t n = count - 1;
  if (!b.isBlock()) {
    Args a(v.at(), count);
    return evalFunction(rt, a);
  }
  // The arguments hold the block while it runs.
  const BlockData& data = *b.blockPtr();
  const BlockCode& code = *data.code;
  Runtime::DepthGuard depth(rt, "EVAL", Runtime::DepthGuard::StackChecked{});
  Runtime::PrivateFrame privates(rt);
  try {
    if (stackable(code) && n >= size_t(code.locals) && !refIn(params, n, code.locals)) return runIn(rt, data, params);
    return runBlock(rt, data, params, n);
  } catch (XbError& x) {
    rt.raiseUnseen(x);
    throw;
  }
}

}  // namespace

Value evalFunction(Runtime& rt, Args& a) {
  if (a.count() == 0) return rt.evalBlock(Value(), nullptr, 0);
  return rt.evalBlock(a[0], a.raw().data() + 1, a.count() - 1);
}

Value evaluateBlock(Runtime& rt, const BlockData& b, const Value* args, size_t n) {
  Runtime::DepthGuard depth(rt, "EVAL");
  Runtime::PrivateFrame privates(rt);
  try {
    return runBlock(rt, b, args, n);
  } catch (XbError& x) {
    rt.raiseUnseen(x);
    throw;
  }
}

BlockCaller::BlockCaller(Runtime& rt, const Value& block)
    : rt_(rt), block_(block), data_(*block_.blockPtr()), onStack_(stackable(*data_.code)) {}

BlockCaller::~BlockCaller() = default;

BlockCaller::Call BlockCaller::enter() {
  // Every call is at the same depth: checked on the first.
  if (!depth_) {
    depth_.emplace(rt_, "EVAL");
    frame_.emplace(rt_);
  }
  return Call(*frame_);
}

Value BlockCaller::operator()(const Value* args, size_t n) {
  Call call = enter();
  try {
    if (onStack_ && !refIn(args, n, data_.code->locals)) return runOnStack(rt_, data_, args, n);
    return runOnHeap(rt_, data_, args, n);
  } catch (XbError& x) {
    rt_.raiseUnseen(x);
    throw;
  }
}

Value BlockCaller::inPlace(Value* args, size_t n) {
  if (!onStack_ || n < size_t(data_.code->locals) || refIn(args, n, data_.code->locals)) return (*this)(args, n);
  Call call = enter();
  try {
    return runIn(rt_, data_, args);
  } catch (XbError& x) {
    rt_.raiseUnseen(x);
    throw;
  }
}

void setFieldTypeQuery(FieldTypeQuery query) { fieldTypeQuery = query; }

char fieldType(TableHost& tables, int area, int pos) {
  return fieldTypeQuery ? fieldTypeQuery(tables, area, pos) : 0;
}

bool fieldsRead(const CompiledExpr& e, const std::function<int(std::string_view)>& fieldOf, std::vector<int>& fields) {
  fields.clear();
  FieldReads r{fieldOf, fields};
  if (!e.root || !e.root->readsFields(r)) return false;
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  return true;
}

Value compileBlock(Runtime& rt, std::string_view text) {
  auto e = compileExpression(rt, text);
  return evaluate(rt, *e);
}

namespace {
// TYPE() calls nested inside the running one: a recursion through TYPE() that
// reaches the depth limit ends them all, so that the outermost answers once.
thread_local int typeNesting = 0;
// The call depth of the last TYPE() whose text recursed to the limit: a later one that hits it
// again from deeper down is part of a recursion through TYPE() itself (a macro whose TYPE()
// expands the macro again), which then ends with the depth error as any recursion does.
thread_local int typeLimitDepth = -1;
}  // namespace

std::string typeOfText(Runtime& rt, std::string_view text) {
  std::shared_ptr<CompiledExpr> e;
  try {
    e = compileExpression(rt, text);
  } catch (XbError&) {
    return "UE";
  }
  if (e->callsRoutine) return "UI";
  Value saved = rt.setErrorBlock(Value());
  struct Nesting {
    Nesting() { ++typeNesting; }
    ~Nesting() { --typeNesting; }
  } nesting;
  try {
    Value v = evaluate(rt, *e);
    Ctx c{rt};
    const bool memo = v.isString() && e->root->isMemoField(c);
    rt.setErrorBlock(saved);
    return memo ? "M" : std::string(1, v.typeLetter());
  } catch (XbError& x) {
    rt.setErrorBlock(saved);
    // A name that is neither a variable nor a field of an open table is
    // undefined; any other failure is an error in the expression.
    int g = x.err->genCode;
    if (g == EG_LIMIT && x.err->subCode == 1301) {
      if (typeNesting > 1) throw;
      const bool deeper = typeLimitDepth >= 0 && rt.depth() > typeLimitDepth;
      typeLimitDepth = rt.depth();
      if (deeper) throw;
    }
    return g == EG_NOVAR || g == EG_NOALIAS ? "U" : "UE";
  } catch (...) {
    rt.setErrorBlock(saved);
    throw;
  }
}

}  // namespace xb
