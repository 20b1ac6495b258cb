#include "xbase/compiler.h"

namespace xb {
struct Node {
  virtual ~Node() = default;
};
CompiledExpr::~CompiledExpr() = default;
BlockCode::~BlockCode() = default;
std::shared_ptr<CompiledExpr> compileExpression(Runtime&, std::string_view) {
  throw XbError(makeError(EG_SYNTAX, 1449, "compiler not ready"));
}
Value evaluate(Runtime&, const CompiledExpr&) { return {}; }
Value evaluateBlock(Runtime&, const BlockData&, Values&) { return {}; }
Value compileBlock(Runtime&, std::string_view) { return {}; }
std::string typeOfText(Runtime&, std::string_view) { return "U"; }
}  // namespace xb
