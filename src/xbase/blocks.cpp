// Calls of code blocks: their locals on the stack or on the heap, EVAL's own compiled call,
// and the caller that runs one block many times (AEVAL and the like).
#include "xbase/nodes.h"

namespace xb {

using namespace nodes;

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

// The statements of a block body, the value of the last; the others' values are dropped as
// they come.
Value runBody(const BlockCode& code, Ctx& c) {
  const size_t n = code.body.size();
  if (n == 0) return Value();
  const NodeP* node = code.body.data();
  for (size_t i = 0; i + 1 < n; ++i) node[i]->eval(c);
  return node[n - 1]->eval(c);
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
  const size_t n = code.body.size();
  if (n == 0) [[unlikely]]
    return Value();
  const NodeP* node = code.body.data();
  for (size_t i = 0; i + 1 < n; ++i) node[i]->eval(c);
  return node[n - 1]->eval(c);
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

}  // namespace

Value nodes::EvalCallNode::eval(Ctx& c) const {
  constexpr size_t kInline = 1 + kStackLocals;
  const size_t count = args.size();
  if (!fn || fn->plain != &evalFunction || count == 0 || count > kInline) return CallNode::eval(c);
  static_assert(kInline <= kCopied);
  const ArgNode* in = args.data();
  StackValues<kInline> v;
  for (; v.made < count; ++v.made) {
    Value* out = v.at() + v.made;
    if (const Value* lit = literalCopy[v.made])
      new (out) Value(*lit);
    else if (localCopy[v.made] >= 0 && c.stackLocals)
      new (out) Value(c.stackLocals[localCopy[v.made]]);
    else
      makeArg(c, in[v.made], out);
  }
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

void BlockCaller::first() {
  depth_.emplace(rt_, "EVAL");
  frame_.emplace(rt_);
}

inline BlockCaller::Call BlockCaller::enter() {
  // Every call is at the same depth: checked on the first.
  if (!depth_) [[unlikely]]
    first();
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

}  // namespace xb
