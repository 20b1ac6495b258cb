// The expression compiler: text -> syntax tree -> tree of evaluation nodes,
// compiled once and evaluated many times (filters, index keys, formulas).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace xb {

struct Node;

// A compiled expression (possibly a list "e1, e2": the value is the last).
struct CompiledExpr {
  std::string text;
  std::unique_ptr<Node> root;
  // True when the expression calls a routine that is not a runtime built-in
  // (TYPE() answers "UI" without evaluating it).
  bool callsRoutine = false;
  ~CompiledExpr();
};

// Local storage of one block activation; nested blocks keep their outer
// activation alive (detached locals).
struct LocalFrame {
  std::vector<Cell> cells;
  std::shared_ptr<LocalFrame> outer;
};

struct BlockCode {
  std::string text;  // the source "{|a| ...}"
  int params = 0;
  int locals = 0;  // params plus nothing else for now
  // A block inside it or an "@" of one of its locals outlives the call's
  // locals; a block without either keeps them on the stack.
  bool capturesLocals = false;
  std::vector<std::unique_ptr<Node>> body;
  ~BlockCode();
};

struct BlockData {
  std::shared_ptr<BlockCode> code;
  std::shared_ptr<LocalFrame> outer;
};

// Calls one block many times from one place where nothing else runs between the calls
// (AEVAL, ASCAN, ASORT): the nesting check that every call would make the same way is made
// once, the block is kept alive once, and one private frame serves every call, emptied after
// each as a frame of its own would be.
class BlockCaller {
 public:
  // block: a block value, kept alive here.
  BlockCaller(Runtime& rt, const Value& block);
  ~BlockCaller();
  BlockCaller(const BlockCaller&) = delete;
  BlockCaller& operator=(const BlockCaller&) = delete;
  Value operator()(const Value* args, size_t n);
  // The same, the block's parameters being args themselves where it can (the block may change
  // them): nothing is copied.
  Value inPlace(Value* args, size_t n);

 private:
  // One call: the privates it made are gone when it ends.
  struct Call {
    Runtime::PrivateFrame& frame;
    explicit Call(Runtime::PrivateFrame& f) : frame(f) {}
    Call(const Call&) = delete;
    ~Call() { frame.clear(); }
  };
  Call enter();
  void first();

  Runtime& rt_;
  Value block_;
  const BlockData& data_;
  bool onStack_;  // the locals can live on the stack unless an argument is a reference
  std::optional<Runtime::DepthGuard> depth_;
  std::optional<Runtime::PrivateFrame> frame_;
};

// Syntax errors carry the text and the position (1-based) where parsing failed.
std::shared_ptr<CompiledExpr> compileExpression(Runtime& rt, std::string_view text);
Value evaluate(Runtime& rt, const CompiledExpr& e);
// The caller keeps the block alive while it runs.
Value evaluateBlock(Runtime& rt, const BlockData& b, const Value* args, size_t n);
// EVAL(block, args...): compiled calls of it pass the arguments to the block in place.
Value evalFunction(Runtime& rt, Args& a);

// Deepest nesting of one expression's syntax (brackets, calls, operators in
// a chain); beyond it the text is refused as too complex (EG_COMPLEXITY).
inline constexpr int kMaxExpressionDepth = 1000;

// The fields of the current work area an expression reads, when they alone decide its value
// (field names, literals, arithmetic, and built-ins of text and dates that answer to no
// setting); fieldOf gives a name's field, negative when it is none. False when anything else
// may: a variable, a routine, a comparison, another area.
bool fieldsRead(const CompiledExpr& e, const std::function<int(std::string_view)>& fieldOf, std::vector<int>& fields);

// Compiles "{|...| ...}" text, or an expression made into a block body.
Value compileBlock(Runtime& rt, std::string_view text);

// TYPE() of an expression text: "UE" syntax error or an error when
// evaluated, "UI" calls a routine, "U" an undefined name or alias, else the
// type letter of its value.
std::string typeOfText(Runtime& rt, std::string_view text);

}  // namespace xb
