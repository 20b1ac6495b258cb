/*
 * Keeps the state of a running program, namely its routines, variables and error handling, along
 * with the clock and settings helpers it needs. Names are upper-cased before each table lookup, so
 * routines and variables are found in any letter case. Calls go through a guard and a plain
 * function pointer when there is one. Failures become error objects handed to raise(), where the
 * current error block chooses between a retry, a substitute value and a C++ exception. Running too
 * deep takes the same road, with a little extra depth and stack lent to the block while it runs.
 */
#include "xbase/runtime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <stdexcept>

#include <pthread.h>

#include "xbase/compiler.h"
#include "xbase/text.h"

namespace xb {

// ---------------------------------------------------------------- Args

const Value& Args::followed(size_t i) const {
  // Static, because the function returns a reference that must outlive the call when i is past the
  // last argument.
  static const Value nil;
  return i < n_ ? v_[i].deref() : nil;
}

// Only an argument passed by reference can be written back; for a plain value or a missing
// position the new value is dropped.
void Args::set(size_t i, Value v) const {
  if (i < n_ && v_[i].isRef()) {
    if (Cell c = v_[i].refCell()) *c = std::move(v);
  }
}

// The default also replaces an argument of the wrong type, not just a missing one; the three
// readers below do the same.
std::string Args::str(size_t i, std::string_view def) const {
  const Value& v = (*this)[i];
  return v.isString() ? v.asString() : std::string(def);
}
double Args::num(size_t i, double def) const {
  const Value& v = (*this)[i];
  return v.isNumber() ? v.asNumber() : def;
}
int64_t Args::integer(size_t i, int64_t def) const {
  const Value& v = (*this)[i];
  return v.isNumber() ? v.asInt() : def;
}
bool Args::logical(size_t i, bool def) const {
  const Value& v = (*this)[i];
  return v.isLogical() ? v.asBool() : def;
}

// ---------------------------------------------------------------- settings & clock

bool Settings::century() const {
  return dateFormat.find("yyyy") != std::string::npos || dateFormat.find("YYYY") != std::string::npos;
}

// The added letters are copied from the format and so keep their case: "dd/mm/yy" has "yy" at 6
// and becomes "dd/mm/yyyy". Switching off erases two of the four. Asking for the state already set
// changes nothing.
void Settings::setCentury(bool on) {
  std::string f = lower(dateFormat);
  size_t p = f.find("yyyy");
  if (on && p == std::string::npos) {
    p = f.find("yy");
    if (p != std::string::npos) dateFormat.insert(p, dateFormat.substr(p, 2));
  } else if (!on && p != std::string::npos) {
    dateFormat.erase(p, 2);
  }
}

// Seconds since local midnight by the wall clock. tm_sec is whole, so the fraction comes from the
// same instant's epoch time.
double Clock::seconds() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  double frac = std::chrono::duration<double>(now.time_since_epoch()).count();
  frac -= std::floor(frac);
  return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + frac;
}

int64_t Clock::today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Julian day number of the civil date.
  int y = tm.tm_year + 1900, m = tm.tm_mon + 1, d = tm.tm_mday;
  // a is 1 for January and February, which then count as months 10 and 11 of the previous year;
  // the leap day thus falls at the year's end. For 1 January 2000, a = 1, yy = 6799 and mm = 10,
  // giving 2451545.
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365L * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

namespace {
// One hook for the whole process, shared by all runtimes.
void (*g_beforeWait)() = nullptr;
}

void setBeforeWait(void (*hook)()) { g_beforeWait = hook; }

void beforeWait() {
  if (g_beforeWait) g_beforeWait();
}

// The hook runs even when s is zero or negative and no sleep follows.
void Clock::sleep(double s) {
  beforeWait();
  if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// Counts from an arbitrary start, so only differences between two readings mean anything; setting
// the system clock does not disturb them.
double Clock::monotonic() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- runtime

Runtime::Runtime() : clock_(std::make_shared<Clock>()) {
  frameBases_.push_back(0);  // the outermost routine's frame
}

Runtime::~Runtime() = default;

namespace {

// target() finds a pointer only when fn wraps a plain function of exactly that type; a capturing
// lambda leaves plain null. It must be read before fn is moved away.
Function makeFunction(const std::string& key, NativeFn fn, bool builtin) {
  PlainFn* target = fn.target<PlainFn>();
  PlainFn plain = target ? *target : nullptr;
  return Function{key, std::move(fn), plain, builtin};
}

}  // namespace

// A second registration under the same name, in any case, throws; replaceFunction is the way to
// override a routine.
void Runtime::registerFunction(std::string_view name, NativeFn fn, bool builtin) {
  std::string key = upper(name);
  if (functions_.count(key)) throw std::logic_error("routine registered twice: " + key);
  functions_[key] = makeFunction(key, std::move(fn), builtin);
}

void Runtime::replaceFunction(std::string_view name, NativeFn fn, bool builtin) {
  std::string key = upper(name);
  functions_[key] = makeFunction(key, std::move(fn), builtin);
}

const Function* Runtime::findFunction(std::string_view name) const {
  auto it = functions_.find(upper(name));
  return it == functions_.end() ? nullptr : &it->second;
}

std::vector<std::string> Runtime::functionNames() const {
  std::vector<std::string> r;
  r.reserve(functions_.size());
  for (auto& [k, f] : functions_) r.push_back(k);
  std::sort(r.begin(), r.end());
  return r;
}

Value Runtime::callFunction(const Function& f, Values& args) { return callFunction(f, args.data(), args.size()); }

// The guard stays in place until the routine returns or throws. The plain pointer, when set, skips
// the std::function wrapper.
Value Runtime::callFunction(const Function& f, Value* args, size_t n) {
  CallGuard g(*this, f.name);
  Args a(args, n);
  return f.plain ? f.plain(*this, a) : f.fn(*this, a);
}

// ---------------------------------------------------------------- limits

namespace {

// The lowest address the running thread's stack may reach before the
// runtime refuses to go deeper: a quarter of the stack (at least 256 KB)
// stays for the error's own handling and for the C++ code below.
struct StackBounds {
  // low stays 0 when the system cannot tell the bounds, and the stack checks then report enough
  // room.
  uintptr_t low = 0, reserve = 0;
  static StackBounds ofThisThread() {
    StackBounds b;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
      b.low = uintptr_t(addr);
      // An 8 MB stack keeps 2 MB back; a 512 KB one keeps 256 KB, since its quarter would be only
      // 128 KB.
      b.reserve = std::max<size_t>(size / 4, 256 * 1024);
    }
    pthread_attr_destroy(&attr);
    return b;
  }
};

// Plain thread-locals (no guard on each read): every call and block checks the stack.
thread_local bool tBoundsKnown = false;
thread_local StackBounds tBounds{};

const StackBounds& stackBounds() {
  if (!tBoundsKnown) {
    tBounds = StackBounds::ofThisThread();
    tBoundsKnown = true;
  }
  return tBounds;
}

}  // namespace

// The stack grows downward, so room is short once the frame address drops below low plus the
// margin. A floor of 0 means the full reserve. The cached limit is always set from the full
// reserve, whatever floor was asked for.
bool Runtime::stackShortFor(uintptr_t floor) {
  const StackBounds& b = stackBounds();
  if (!b.low) return false;
  tStackLimit_ = b.low + b.reserve;
  uintptr_t sp = uintptr_t(__builtin_frame_address(0));
  return sp < b.low + (floor ? floor : b.reserve);
}

bool Runtime::stackShortForCompiler() {
  const StackBounds& b = stackBounds();
  return b.low && stackShort(b.reserve / 2);
}

// Never returns normally: whatever the error block answers, an XbError follows.
void Runtime::depthExceeded(std::string_view operation) {
  --depth_;
  auto e = makeError(EG_LIMIT, 1301, std::string(operation));
  e->description = "Recursivitate prea adinca";
  // The error block gets a little room of its own; when it recurses too,
  // nothing can decide and the error goes on as it is.
  if (depthLimit_ > kMaxDepth) throw XbError(e);
  const StackBounds& b = stackBounds();
  // The raised limit is also the mark that the test above recognises on a second overflow. Both
  // fields must be put back on each way out, or later overflows would skip the error block.
  depthLimit_ = kMaxDepth + 100;
  stackFloor_ = b.reserve / 2;
  try {
    raise(e);
  } catch (...) {
    depthLimit_ = kMaxDepth;
    stackFloor_ = 0;
    throw;
  }
  depthLimit_ = kMaxDepth;
  stackFloor_ = 0;
  throw XbError(e);
}

// The lookup is repeated after each granted retry, since the error block may have registered the
// routine meanwhile. The last permitted try clears canRetry, which ends the loop.
Value Runtime::call(std::string_view name, Values args) {
  const Function* f = findFunction(name);
  for (int tries = 1; !f; ++tries) {
    bool retry = false;
    auto e = makeError(EG_NOFUNC, 1001, upper(name));
    e->canRetry = tries < kMaxRetries;
    raise(e, &retry);
    if (!retry) return Value();
    f = findFunction(name);
  }
  return callFunction(*f, args);
}

// A missing routine is no error here; the result is simply an empty value.
Value Runtime::callUpward(std::string_view name, Values args) {
  const Function* f = findFunction(name);
  return f ? callFunction(*f, args) : Value();
}

// Creates the symbol on first use. Symbols live on the heap, so references and the pointers in
// privateStack_ stay valid as the table grows.
Symbol& Runtime::symbol(std::string_view name) {
  std::string key = upper(name);
  auto it = symbols_.find(key);
  if (it != symbols_.end()) return *it->second;
  auto s = std::make_unique<Symbol>();
  s->name = key;
  Symbol& ref = *s;
  symbols_.emplace(std::move(key), std::move(s));
  return ref;
}

Symbol* Runtime::findSymbol(std::string_view name) {
  auto it = symbols_.find(upper(name));
  return it == symbols_.end() ? nullptr : it->second.get();
}

bool Runtime::isVariable(std::string_view name) {
  Symbol* s = findSymbol(name);
  return s && s->visible();
}

// Unlike call(), an answer without a retry is used: the error block's value stands in for the
// variable.
Value Runtime::getVar(std::string_view name) {
  for (int tries = 1;; ++tries) {
    Symbol* s = findSymbol(name);
    if (s) {
      if (Cell* c = s->visible()) return **c;
    }
    bool retry = false;
    auto e = makeError(EG_NOVAR, 1003, upper(name));
    e->canRetry = tries < kMaxRetries;
    Value r = raise(e, &retry);
    if (!retry) return r;
  }
}

Value Runtime::getVarOr(std::string_view name, Value def) {
  Symbol* s = findSymbol(name);
  if (s) {
    if (Cell* c = s->visible()) return **c;
  }
  return def;
}

// Assigning to a name with no visible variable creates a private one in the current routine.
void Runtime::setVar(std::string_view name, Value v) {
  Symbol& s = symbol(name);
  if (Cell* c = s.visible()) {
    **c = std::move(v);
    return;
  }
  declarePrivate(name, std::move(v));
}

// A new public starts as false; an existing one keeps its value, whereas the overload below
// overwrites it.
void Runtime::declarePublic(std::string_view name) {
  Symbol& s = symbol(name);
  if (!s.publicCell) s.publicCell = std::make_shared<Value>(Value::logical(false));
}

void Runtime::declarePublic(std::string_view name, Value v) {
  Symbol& s = symbol(name);
  if (!s.publicCell)
    s.publicCell = std::make_shared<Value>(std::move(v));
  else
    *s.publicCell = std::move(v);
}

void Runtime::declarePrivate(std::string_view name, Value v) {
  Symbol& s = symbol(name);
  // The number of open frames identifies the owning routine.
  size_t depth = frameBases_.size();
  // A second declaration in the same routine reuses the variable.
  if (!s.privates.empty() && s.privateOwners.back() == depth) {
    *s.privates.back() = std::move(v);
    return;
  }
  // privates and privateOwners grow together, so the last owner always describes the last cell.
  s.privates.push_back(std::make_shared<Value>(std::move(v)));
  s.privateOwners.push_back(depth);
  privateStack_.push_back(&s);
}

// Only the value is cleared; the cell and its declaration stay.
void Runtime::releaseVar(std::string_view name) {
  Symbol* s = findSymbol(name);
  if (!s) return;
  if (Cell* c = s->visible()) **c = Value();
}

std::shared_ptr<CompiledExpr> Runtime::compile(std::string_view text) { return compileExpression(*this, text); }

Value Runtime::evalText(std::string_view text) {
  auto e = compile(text);
  return eval(*e);
}

Value Runtime::eval(const CompiledExpr& e) { return evaluate(*this, e); }

Value Runtime::evalBlock(const Value& block, Values args) {
  const Value& b = block.deref();
  if (!b.isBlock()) {
    auto e = makeError(EG_NOMETHOD, 1004, "EVAL", {b});
    return raise(e);
  }
  // Held here: the block may drop the last other reference to itself.
  Value keep = b;
  return evaluateBlock(*this, *keep.blockPtr(), args.data(), args.size());
}

Value Runtime::evalBlock(const Value& block, std::initializer_list<Value> args) {
  const Value& b = block.deref();
  if (!b.isBlock()) {
    auto e = makeError(EG_NOMETHOD, 1004, "EVAL", {b});
    return raise(e);
  }
  Value keep = b;
  return evaluateBlock(*this, *keep.blockPtr(), args.begin(), args.size());
}

// args must point to n consecutive values. Unlike the two overloads above, no copy of the block is
// taken here.
Value Runtime::evalBlock(const Value& block, const Value* args, size_t n) {
  const Value& b = block.deref();
  if (!b.isBlock()) {
    auto e = makeError(EG_NOMETHOD, 1004, "EVAL", {b});
    return raise(e);
  }
  return evaluateBlock(*this, *b.blockPtr(), args, n);
}

// Hands back the previous block so that the caller can restore it later.
Value Runtime::setErrorBlock(Value b) {
  Value old = errorBlock_;
  errorBlock_ = std::move(b);
  return old;
}

// Without a retry pointer the caller cannot repeat the operation, so canRetry is cleared before
// the block sees the error.
Value Runtime::raise(const ErrorPtr& e, bool* retry) {
  if (retry) *retry = false;
  if (e->description.empty()) e->description = genCodeDescription(e->genCode);
  if (!retry) e->canRetry = false;
  // Counted before any throw, so that raiseUnseen can tell this error has already been through
  // here.
  ++e->tries;
  // An error inside the error block itself, or no block: nothing can decide.
  if (!errorBlock_.isBlock() || errorDepth_ > 8) throw XbError(e);
  // Errors raised within the block may run it again, up to nine evaluations deep; the next one
  // throws at once.
  ++errorDepth_;
  Value r;
  try {
    r = evalBlock(errorBlock_, {Value::object(e)});
  } catch (...) {
    --errorDepth_;
    throw;
  }
  --errorDepth_;
  if (r.isLogical()) {
    // True retries only if the error allows it; false takes the default if there is one. Other
    // answers are returned when the error accepts a default or substitute, and otherwise it is
    // thrown.
    if (r.asBool() && e->canRetry && retry) {
      *retry = true;
      return Value();
    }
    if (!r.asBool() && e->canDefault) return Value::logical(false);
  }
  if (e->canDefault || e->canSubstitute) return r;
  throw XbError(e);
}

void Runtime::fail(int genCode, int subCode, std::string operation, Values args) {
  fail(makeError(genCode, subCode, std::move(operation), std::move(args)));
}

// Throws even when the error block supplied a value, so code after a call to fail() is not
// reached.
void Runtime::fail(const ErrorPtr& e) {
  raise(e);
  throw XbError(e);
}

// An error thrown without passing through raise() still has zero tries; the error block gets its
// chance now, and its answer is discarded.
void Runtime::raiseUnseen(const XbError& x) {
  if (x.err->tries == 0) raise(x.err);
}

// True means the body ran to its end, false that a break left it. Other exceptions pass through,
// as does anything onBreak throws.
bool sequence(const std::function<void()>& body, const std::function<void(const Value&)>& onBreak) {
  try {
    body();
    return true;
  } catch (BreakException& b) {
    if (onBreak) onBreak(b.value);
    return false;
  }
}

}  // namespace xb
