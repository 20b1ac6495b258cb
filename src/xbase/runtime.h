// The xBase runtime: memvars with dynamic scope, the function registry, the
// error block, the call stack, settings, and the bridge to tables. One
// runtime per process; tests may build as many as they like.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xbase/error.h"
#include "xbase/settings.h"
#include "xbase/value.h"

namespace xb {

class Runtime;
struct CompiledExpr;

// Arguments of a native function. Missing and skipped arguments read as NIL;
// arguments passed with "@" can be written back through set(). The values
// belong to the caller (often its stack); a function does not keep them.
class Args {
 public:
  explicit Args(Values& v) : v_(v.data()), n_(v.size()) {}
  Args(Value* v, size_t n) : v_(v), n_(n) {}
  size_t count() const { return n_; }
  // Value of argument i (0-based), references followed.
  const Value& operator[](size_t i) const {
    if (i < n_ && !v_[i].isRef()) return v_[i];
    return followed(i);
  }
  bool isRef(size_t i) const { return i < n_ && v_[i].isRef(); }
  // Writes through a reference argument; does nothing for a plain one.
  void set(size_t i, Value v) const;
  bool has(size_t i) const { return i < n_ && !(*this)[i].isNil(); }
  // The arguments as passed (references not followed).
  std::span<Value> raw() const { return {v_, n_}; }

  // Typed reads with defaults, for the many optional arguments.
  std::string str(size_t i, std::string_view def = "") const;
  double num(size_t i, double def = 0) const;
  int64_t integer(size_t i, int64_t def = 0) const;
  bool logical(size_t i, bool def = false) const;

 private:
  const Value& followed(size_t i) const;
  Value* v_;
  size_t n_;
};

using NativeFn = std::function<Value(Runtime&, Args&)>;

using PlainFn = Value (*)(Runtime&, Args&);

struct Function {
  std::string name;  // as registered (upper case)
  NativeFn fn;
  PlainFn plain = nullptr;  // fn's target when it is a plain function: called without the wrapper
  // Built-ins of the runtime are safe for TYPE() to evaluate; application
  // routines are not (TYPE() answers "UI" for an expression calling them).
  bool builtin = false;
};

// A named variable: its public cell and the stack of private cells hiding it.
struct Symbol {
  std::string name;  // upper case
  Cell publicCell;
  std::vector<Cell> privates;
  std::vector<size_t> privateOwners;  // private frame depth of each entry
  // The visible cell, or null when the name is not a variable.
  Cell* visible() {
    if (!privates.empty()) return &privates.back();
    if (publicCell) return &publicCell;
    return nullptr;
  }
};

// Interface through which the runtime reaches work areas; the table layer
// fills it. Areas are numbered from 1; 0 means none.
class TableHost {
 public:
  virtual ~TableHost() = default;
  // Read by every field reference and undeclared name: a plain member, which selectArea sets.
  int currentArea() const { return currentArea_; }
  virtual void selectArea(int area) = 0;
  // Work area of an alias (case-insensitive), 0 when no table has it.
  virtual int areaOfAlias(std::string_view alias) = 0;
  // 1-based field position in an area, 0 when absent or no table is open.
  virtual int fieldPos(int area, std::string_view name) = 0;
  virtual Value fieldGet(int area, int pos) = 0;
  virtual void fieldPut(int area, int pos, const Value& v) = 0;
  // Changes whenever a table is opened or closed, so cached lookups stay valid.
  uint64_t generation() const { return generation_; }

 protected:
  int currentArea_ = 1;
  uint64_t generation_ = 1;
};

struct CallFrame {
  std::string_view routine;
  int line = 0;
  std::string_view module;  // empty when not known
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Settings settings;
  Clock& clock() { return *clock_; }
  void setClock(std::shared_ptr<Clock> c) { clock_ = std::move(c); }

  // ---- functions
  // A name is registered once: a second registration is a programming error
  // (std::logic_error) unless it is declared a replacement, as the print
  // wrappers of the screen routines and a test's stand-ins are.
  void registerFunction(std::string_view name, NativeFn fn, bool builtin = false);
  void replaceFunction(std::string_view name, NativeFn fn, bool builtin = false);
  const Function* findFunction(std::string_view name) const;
  std::vector<std::string> functionNames() const;
  // Calls a registered function by name; an unknown name is a run-time error.
  Value call(std::string_view name, Values args);
  Value callFunction(const Function& f, Values& args);
  Value callFunction(const Function& f, Value* args, size_t n);
  // A call upward, into a routine of a higher layer or of the installation,
  // which may not be there: a routine that is not registered answers NIL
  // (hasFunction tells the two apart where it matters).
  Value callUpward(std::string_view name, Values args = {});
  bool hasFunction(std::string_view name) const { return findFunction(name) != nullptr; }

  // ---- memvars
  Symbol& symbol(std::string_view name);  // interned, never removed
  Symbol* findSymbol(std::string_view name);
  bool isVariable(std::string_view name);
  // The visible value; a missing variable is a run-time error (EG_NOVAR).
  Value getVar(std::string_view name);
  // NIL when missing.
  Value getVarOr(std::string_view name, Value def = {});
  // Assigns the visible variable, or creates a PRIVATE of the running routine.
  void setVar(std::string_view name, Value v);
  // PUBLIC: created with .F. when not yet public; an existing public is kept.
  void declarePublic(std::string_view name);
  void declarePublic(std::string_view name, Value v);
  // PRIVATE in the innermost private frame, hiding any outer variable.
  void declarePrivate(std::string_view name, Value v = {});
  void releaseVar(std::string_view name);  // RELEASE: sets the visible one to NIL
  size_t privateDepth() const { return frameBases_.size(); }

  // RAII frame: variables declared PRIVATE (or created by assignment) while it
  // lives disappear with it. Every routine that declares privates opens one.
  class PrivateFrame {
   public:
    explicit PrivateFrame(Runtime& rt) : rt_(rt) { rt_.frameBases_.push_back(rt_.privateStack_.size()); }
    ~PrivateFrame() {
      clear();
      rt_.frameBases_.pop_back();
    }
    // Drops the variables declared since the frame opened, as closing it and opening a new one
    // would: a loop calling a block keeps one frame and empties it after each call. Only for
    // the innermost frame.
    void clear() {
      size_t base = rt_.frameBases_.back();
      while (rt_.privateStack_.size() > base) {
        Symbol* s = rt_.privateStack_.back();
        rt_.privateStack_.pop_back();
        s->privates.pop_back();
        s->privateOwners.pop_back();
      }
    }
    PrivateFrame(const PrivateFrame&) = delete;
    PrivateFrame& operator=(const PrivateFrame&) = delete;

   private:
    Runtime& rt_;
  };

  // ---- compiling and evaluating
  // Compiles an expression; a syntax error raises EG_SYNTAX (see compiler.h).
  std::shared_ptr<CompiledExpr> compile(std::string_view text);
  // Macro evaluation: compile and evaluate once, in the caller's scope.
  Value evalText(std::string_view text);
  // Evaluates a code block with arguments.
  Value evalBlock(const Value& block, Values args = {});
  // The same for arguments written in place ({a, b}): they stay on the caller's stack.
  Value evalBlock(const Value& block, std::initializer_list<Value> args);
  Value evalBlock(const Value& block, const Value* args, size_t n);
  Value eval(const CompiledExpr& e);

  // ---- errors
  // The error block (a code block or NIL). Returns the previous one.
  Value setErrorBlock(Value b);
  const Value& errorBlock() const { return errorBlock_; }
  // Raises a run-time error: the error block decides. Returns the substitute
  // value when the block defaults (and defaulting is allowed); sets retry when
  // the block asks for a retry (and it is allowed); otherwise throws XbError.
  Value raise(const ErrorPtr& e, bool* retry = nullptr);
  // Convenience: raise and throw unless defaulted.
  [[noreturn]] void fail(int genCode, int subCode, std::string operation, Values args = {});
  [[noreturn]] void fail(const ErrorPtr& e);
  // An error thrown past the error block (by the compiler's nodes or a routine that
  // throws it directly) is raised once where an evaluation ends, so that the block
  // sees every run-time error; one the block has already seen goes on as it is.
  void raiseUnseen(const XbError& x);

  // ---- limits
  // Deepest nesting of evaluations (function calls, blocks, macros): a
  // recursion stops with a run-time error of its own (EG_LIMIT) at this depth,
  // or earlier when less than a quarter of the thread's stack is left.
  static constexpr int kMaxDepth = 5000;
  // Retries an error block may ask for one failing operation; past them the
  // error can no longer be retried, so that a block answering "retry"
  // forever does not hang the program.
  static constexpr int kMaxRetries = 100;
  // Every nested evaluation holds one while it runs.
  class DepthGuard {
   public:
    DepthGuard(Runtime& rt, std::string_view operation) : rt_(rt) {
      if (++rt.depth_ > rt.depthLimit_ || stackShort(rt.stackFloor_)) rt.depthExceeded(operation);
    }
    // Nested right inside a guard of the same function, which checked the stack as deep (and
    // nothing runs between the two): only the count can stop it.
    struct StackChecked {};
    DepthGuard(Runtime& rt, std::string_view operation, StackChecked) : rt_(rt) {
      if (++rt.depth_ > rt.depthLimit_) rt.depthExceeded(operation);
    }
    ~DepthGuard() { --rt_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    Runtime& rt_;
  };
  // True when the stack of the running thread is below floor (0: the reserve). The usual
  // question, the reserve once the thread's bounds are known, is answered without a call.
  static bool stackShort(uintptr_t floor = 0) {
    if (floor == 0 && tStackLimit_) return uintptr_t(__builtin_frame_address(0)) < tStackLimit_;
    return stackShortFor(floor);
  }
  static bool stackShortFor(uintptr_t floor);
  // The same for the compiler, which may go down to half the reserve: a recursion through
  // macros then meets the evaluation's check first and is reported as the recursion it is.
  static bool stackShortForCompiler();
  int depth() const { return depth_; }
  // Text of the macros running nested in one another, which the compiler bounds.
  size_t& macroTextHeld() { return macroText_; }

  // ---- call stack (for error reports and PROCNAME/PROCLINE)
  std::vector<CallFrame>& callStack() { return callStack_; }
  class CallGuard {
   public:
    CallGuard(Runtime& rt, std::string_view routine, int line = 0) : rt_(rt), nesting_(rt, routine) {
      rt_.callStack_.push_back(CallFrame{routine, line, {}});
    }
    ~CallGuard() { rt_.callStack_.pop_back(); }

   private:
    Runtime& rt_;
    DepthGuard nesting_;
  };
  void setLine(int line) {
    if (!callStack_.empty()) callStack_.back().line = line;
  }

  // ---- tables
  TableHost* tables() { return tables_; }
  void setTables(TableHost* t) { tables_ = t; }

  // Extension slots for layers above (console, table glue) to hang their state.
  template <class T>
  T* extension() {
    auto it = extensions_.find(typeKey<T>());
    return it == extensions_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T>
  void setExtension(std::shared_ptr<T> p) {
    extensions_[typeKey<T>()] = std::move(p);
  }
  // The extension of type T, made default-constructed on first use.
  template <class T>
  T& state() {
    if (T* p = extension<T>()) return *p;
    auto p = std::make_shared<T>();
    T& r = *p;
    setExtension(std::move(p));
    return r;
  }

 private:
  template <class T>
  static const void* typeKey() {
    static const char k = 0;
    return &k;
  }
  friend class PrivateFrame;
  std::shared_ptr<Clock> clock_;
  std::unordered_map<std::string, Function> functions_;
  std::unordered_map<std::string, std::unique_ptr<Symbol>> symbols_;
  std::vector<Symbol*> privateStack_;  // every private created, in order
  std::vector<size_t> frameBases_;     // privateStack_ size at each frame's start
  Value errorBlock_;
  int errorDepth_ = 0;
  int depth_ = 0;
  int depthLimit_ = kMaxDepth;
  size_t macroText_ = 0;
  uintptr_t stackFloor_ = 0;  // lowered while the limit's own error is handled
  // The lowest address above the reserve of the running thread's stack, 0 until known.
  static inline constinit thread_local uintptr_t tStackLimit_ = 0;
  [[noreturn]] void depthExceeded(std::string_view operation);
  std::vector<CallFrame> callStack_;
  TableHost* tables_ = nullptr;
  std::unordered_map<const void*, std::shared_ptr<void>> extensions_;
};

// Runs body; a BREAK inside it reaches onBreak with its value (BEGIN SEQUENCE).
// Returns true when the body ran to its end.
bool sequence(const std::function<void()>& body, const std::function<void(const Value&)>& onBreak = {});

// Registers every built-in function of the runtime.
void registerBuiltins(Runtime& rt);

}  // namespace xb
