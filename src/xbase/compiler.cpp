// The compiler's entry points: evaluating a compiled expression, the fields a key reads,
// blocks made from text and TYPE() of a text. The parser is in parser.cpp, the nodes in
// nodes.h, the calls of blocks in blocks.cpp.
#include "xbase/compiler.h"

#include <algorithm>

#include "xbase/nodes.h"

namespace xb {

using namespace nodes;

CompiledExpr::~CompiledExpr() = default;
BlockCode::~BlockCode() = default;

Value evaluate(Runtime& rt, const CompiledExpr& e) {
  Ctx c{rt};
  try {
    return e.root->eval(c);
  } catch (XbError& x) {
    rt.raiseUnseen(x);
    throw;
  }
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
