// The parts of the evaluation nodes kept out of line: the errors and macros, the argument lists
// of calls, and the table layer's answer about field types.
#include "xbase/nodes.h"

#include <stdexcept>

namespace xb {

namespace nodes {

FieldTypeQuery fieldTypeQuery = nullptr;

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

TableHost* needTables(Ctx& c, const std::string& what) {
  TableHost* t = c.rt.tables();
  if (!t) throw XbError(makeError(EG_NOALIAS, 1002, what));
  return t;
}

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

Value Binary::apply(Runtime& rt, Op op, const Value& x, const Value& y) { return applyInline(rt, op, x, y); }

namespace {

template <Op O>
NodeP binaryOf(bool refA, bool refB, NodeP a, NodeP b) {
  if (refA && refB) return std::make_unique<BinaryIn<O, true, true>>(O, std::move(a), std::move(b));
  if (refA) return std::make_unique<BinaryIn<O, true, false>>(O, std::move(a), std::move(b));
  if (refB) return std::make_unique<BinaryIn<O, false, true>>(O, std::move(a), std::move(b));
  return std::make_unique<BinaryIn<O, false, false>>(O, std::move(a), std::move(b));
}

}  // namespace

NodeP Binary::make(Op op, NodeP a, NodeP b) {
  bool refB = b->reach != Reach::Code;
  bool refA = a->reach == Reach::Constant || (a->reach != Reach::Code && runsNothing(b->reach));
  switch (op) {
    case Op::Plus:
      return binaryOf<Op::Plus>(refA, refB, std::move(a), std::move(b));
    case Op::Minus:
      return binaryOf<Op::Minus>(refA, refB, std::move(a), std::move(b));
    case Op::Mult:
      return binaryOf<Op::Mult>(refA, refB, std::move(a), std::move(b));
    case Op::Div:
      return binaryOf<Op::Div>(refA, refB, std::move(a), std::move(b));
    case Op::Mod:
      return binaryOf<Op::Mod>(refA, refB, std::move(a), std::move(b));
    case Op::Power:
      return binaryOf<Op::Power>(refA, refB, std::move(a), std::move(b));
    case Op::Eq:
      return binaryOf<Op::Eq>(refA, refB, std::move(a), std::move(b));
    case Op::ExactEq:
      return binaryOf<Op::ExactEq>(refA, refB, std::move(a), std::move(b));
    case Op::Ne:
      return binaryOf<Op::Ne>(refA, refB, std::move(a), std::move(b));
    case Op::Lt:
      return binaryOf<Op::Lt>(refA, refB, std::move(a), std::move(b));
    case Op::Le:
      return binaryOf<Op::Le>(refA, refB, std::move(a), std::move(b));
    case Op::Gt:
      return binaryOf<Op::Gt>(refA, refB, std::move(a), std::move(b));
    case Op::Ge:
      return binaryOf<Op::Ge>(refA, refB, std::move(a), std::move(b));
    case Op::Contains:
      return binaryOf<Op::Contains>(refA, refB, std::move(a), std::move(b));
    default:
      throw std::logic_error("not a binary operator");
  }
}

// The items before the last of a list or block body are evaluated for their effects only.
void markUnread(std::vector<NodeP>& items) {
  for (size_t i = 0; i + 1 < items.size(); ++i)
    if (auto* a = dynamic_cast<AssignNode*>(items[i].get())) a->unread = true;
}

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

Value CallNode::callFull(Ctx& c, const Value* const* p, size_t n) const {
  StackValues<kQuickArgs> v;
  for (; v.made < n; ++v.made) new (v.at() + v.made) Value(*p[v.made]);
  return c.rt.callFunction(*fn, v.at(), n);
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

}  // namespace nodes

void setFieldTypeQuery(FieldTypeQuery query) { nodes::fieldTypeQuery = query; }

char fieldType(TableHost& tables, int area, int pos) {
  return nodes::fieldTypeQuery ? nodes::fieldTypeQuery(tables, area, pos) : 0;
}

}  // namespace xb
