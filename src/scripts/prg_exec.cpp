/*
 * Interprets command scripts: lines beginning with a directive such as #IF, #WHILE or #DO steer
 * the run, the others are split at semicolons, compiled and evaluated. Nesting is handled by
 * recursion: block() reads statements until a closing directive and returns it to the method that
 * opened the construct, which checks it. Skipped parts are still read, so the pairs keep matching.
 * ABANDON and Esc leave by a break that prgExec turns into a result code. The same reader serves a
 * syntax check that compiles without running. The progress window lives in per-runtime state,
 * apart from any single run.
 */
#include "scripts/prg_exec.h"

#include <unordered_map>

#include "frame/frame.h"
#include "frame/options.h"
#include "frame/window.h"
#include "xbase/compiler.h"
#include "xbase/memoline.h"
#include "xbase/text.h"
#include "frame/paths.h"
#include "frame/screen_glue.h"
#include "console/getfield.h"
#include "console/keys.h"
#include "xbase/fsutil.h"
#include "xdb/workareas.h"

namespace scripts {

namespace {

// The line count in load and the line reader in readDirective must use the same width and tab
// size, or atEnd would disagree with the lines really read.
constexpr int kLineWidth = 254;
constexpr int kTabWidth = 4;
constexpr size_t kProgressLines = 10;

// Process-wide state of the interpreter.
struct ScriptState {
  bool escapeOn = true;
  std::string progressTitle;
  bool progressShown = false;
  std::vector<std::string> progress;
  frame::Window progressWindow;
  // Compiled statements by text: loops evaluate the same lines again.
  std::unordered_map<std::string, std::shared_ptr<xb::CompiledExpr>> compiled;
};

ScriptState& sstate(Runtime& rt) { return rt.state<ScriptState>(); }

// Marks the break raised by ABANDON, so that its code reaches the caller.
struct AbandonMark : xb::ObjectData {
  std::string code;
  const char* className() const override { return "ABANDON"; }
  Value send(Runtime&, const std::string&, xb::Values&, bool) override { return Value::string(code); }
};

// End is never written in a script; it reports the end of the top text. Declare is recognised and
// passed over.
enum class Dir { Do, Sdo, Return, While, Exit, Loop, EndDo, If, ElseIf, Else, EndIf, Execute, Declare, End };

struct Directive {
  Dir kind = Dir::Execute;
  std::string arg;
};

const char* dirName(Dir d) {
  switch (d) {
    case Dir::Do:
      return "#DO";
    case Dir::Sdo:
      return "#SDO";
    case Dir::Return:
      return "#RETURN";
    case Dir::While:
      return "#WHILE";
    case Dir::Exit:
      return "#EXIT";
    case Dir::Loop:
      return "#LOOP";
    case Dir::EndDo:
      return "#ENDDO";
    case Dir::If:
      return "#IF";
    case Dir::ElseIf:
      return "#ELSEIF";
    case Dir::Else:
      return "#ELSE";
    case Dir::EndIf:
      return "#ENDIF";
    case Dir::Execute:
      return "#EXECUTA";
    case Dir::Declare:
      return "#DECLARE";
    case Dir::End:
      return "";
  }
  return "";
}

// Pieces of an argument: split at every ";", blank pieces dropped.
std::vector<std::string> pieces(const std::string& arg) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= arg.size()) {
    size_t semi = arg.find(';', start);
    std::string p = arg.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (!xb::alltrim(p).empty()) out.push_back(p);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

// Conditions, #DO and #SDO use just the part before the first ";"; what follows it is ignored.
std::string firstPiece(const std::string& arg) {
  size_t semi = arg.find(';');
  return semi == std::string::npos ? arg : arg.substr(0, semi);
}

// Reader state of one text (the C++ side of the run record).
struct Reader {
  std::string text;
  int line = 0;
  int lines = 0;
  size_t position = 0;  // 0-based start of the next physical line
  std::string statement;
  int statementLine = 0;
  std::string physical;  // the last physical line, right-trimmed
  // Set for a called text; an empty source then means #SDO and a path means #DO.
  bool hasSource = false;
  std::string source;
  bool atEnd() const { return line >= lines; }
};

class Interpreter {
 public:
  Interpreter(Runtime& rt, bool check) : rt_(rt), check_(check) {}

  Reader cur;
  // Readers suspended by #DO and #SDO, the innermost caller last; empty while the top text is
  // read.
  std::vector<Reader> calls;
  size_t frame_ = size_t(-1);  // this run's place on the runtime's call stack
  RunContext ctx;
  Value record;  // PRG_EXEC_POBJ
  // Set by #EXIT and #LOOP. While either is set, statements are read but not run, until the
  // running #WHILE gets its #ENDDO and clears it.
  bool exitPending = false, loopPending = false;
  // The syntax check reports instead of ending the program.
  std::string checkError;

  void load(const std::string& text) {
    cur = Reader();
    cur.text = text;
    cur.lines = (int)xb::memoLineCount(text, kLineWidth, kTabWidth, true);
    publish(true);
  }

  void publish(bool withText = false) {
    if (!record.isArray()) return;
    auto& it = record.arrayPtr()->items;
    // The text changes only when another text is loaded; copying it per line would cost its length.
    if (withText) it[RR_TEXT - 1] = Value::string(cur.text);
    it[RR_LINE - 1] = Value::integer(cur.line);
    it[RR_LINES - 1] = Value::integer(cur.lines);
    it[RR_POSITION - 1] = Value::integer(double(cur.position + 1));
    it[RR_STATEMENT - 1] = Value::string(cur.statement);
    it[RR_STATEMENT_LINE - 1] = Value::integer(cur.statementLine);
    it[RR_CODE - 1] = Value::string(ctx.code);
    it[RR_SECTION - 1] = Value::string(ctx.section);
    it[RR_LINE_OFFSET - 1] = Value::integer(ctx.lineOffset);
    it[RR_SOURCE - 1] = cur.hasSource ? Value::string(cur.source) : Value();
  }

  std::string lineText() const {
    if (cur.atEnd() && cur.statement.empty()) return "sfarsit script";
    return "linia " + std::to_string(ctx.lineOffset + cur.statementLine) + ": " + std::string(xb::rtrim(cur.statement));
  }

  [[noreturn]] void fatal(int level, const std::string& msg) {
    if (check_) {
      checkError = msg;
      throw CheckFailed{};
    }
    frame::zEnd(rt_, level, msg);
  }
  struct CheckFailed {};

  Directive readDirective() {
    std::string collected;
    bool any = false;
    cur.statement.clear();
    for (;;) {
      if (cur.atEnd()) {
        if (!any) {
          publish();
          // The end of a called text counts as a #RETURN.
          return Directive{calls.empty() ? Dir::End : Dir::Return, ""};
        }
        break;
      }
      std::string phys;
      cur.position = xb::memoLineAt(cur.text, cur.position, kLineWidth, kTabWidth, true, &phys);
      ++cur.line;
      cur.statementLine = cur.line;
      cur.physical = std::string(xb::rtrim(phys));
      std::string t(xb::alltrim(phys));
      any = true;
      // A comment line gives an empty statement, or closes one that a ";" had left open: what was
      // collected so far is then run without it.
      if (t.rfind("//", 0) == 0) break;
      // A final ";" joins the next line, with both trimmed: "x := 1 +;" and "  2" become "x := 1
      // +2".
      if (!t.empty() && t.back() == ';') {
        collected += t.substr(0, t.size() - 1);
        cur.statement = collected;
        continue;
      }
      collected += t;
      break;
    }
    cur.statement = collected;
    publish();
    // The run's own call-stack frame tells the end and the error log where it stood.
    if (frame_ < rt_.callStack().size()) rt_.callStack()[frame_].line = ctx.lineOffset + cur.statementLine;
    // Matched as prefixes, upper case only, in this order: #ELSEIF must precede #ELSE, or "#ELSEIF
    // x" would be taken for #ELSE with the argument "IF x".
    static const std::pair<const char*, Dir> kDirs[] = {
        {"#DO", Dir::Do},           {"#SDO", Dir::Sdo},   {"#RETURN", Dir::Return}, {"#WHILE", Dir::While},
        {"#EXIT", Dir::Exit},       {"#LOOP", Dir::Loop}, {"#ENDDO", Dir::EndDo},   {"#IF", Dir::If},
        {"#ELSEIF", Dir::ElseIf},   {"#ELSE", Dir::Else}, {"#ENDIF", Dir::EndIf},   {"#EXECUTA", Dir::Execute},
        {"#DECLARE", Dir::Declare},
    };
    for (auto& [name, kind] : kDirs) {
      size_t n = std::char_traits<char>::length(name);
      if (collected.compare(0, n, name) == 0) return Directive{kind, collected.substr(n)};
    }
    // A line without a known directive is run as if #EXECUTA stood before it.
    return Directive{Dir::Execute, collected};
  }

  const xb::CompiledExpr& compiled(const std::string& text) {
    auto& cache = sstate(rt_).compiled;
    auto it = cache.find(text);
    if (it != cache.end()) return *it->second;
    if (cache.size() > 4096) cache.clear();
    auto e = rt_.compile(text);
    return *cache.emplace(text, std::move(e)).first->second;
  }

  Value evalPiece(const std::string& piece) { return rt_.eval(compiled(piece)); }

  bool condition(const std::string& arg) {
    std::string p = firstPiece(arg);
    Value v;
    // A blank condition or a result that is not logical raises an argument error; the value that
    // raise returns then stands in for the condition.
    if (xb::alltrim(p).empty()) {
      v = rt_.raise(xb::makeError(xb::EG_ARG, 1066, "conditie vida"));
    } else {
      v = evalPiece(p);
    }
    if (!v.isLogical()) v = rt_.raise(xb::makeError(xb::EG_ARG, 1066, xb::trimmed(p), {v}));
    return v.asBool();
  }

  void pollEscape() {
    // Esc is looked for before each statement that is to run, and only while the switch is on; it
    // ends the run with the code "C".
    if (!sstate(rt_).escapeOn) return;
    if (frame::console(rt_).inkey() == con::key::Esc) {
      showError("Executie intrerupta");
      abandonWith("C");
    }
  }

  void showError(const std::string& msg) { frame::showError(rt_, msg); }

  [[noreturn]] void abandonWith(const std::string& code) {
    auto m = std::make_shared<AbandonMark>();
    m->code = code;
    throw xb::BreakException{Value::object(m)};
  }

  // Reads statements until a closing directive, which it returns.
  Directive block(bool skip) {
    // Closing directives and both kinds of end fall to the default and go to the caller, who knows
    // which one it needs. #RETURN inside an #IF or #WHILE therefore fails require(): it belongs at
    // the outermost level of a text.
    for (;;) {
      bool skipping = skip || exitPending || loopPending;
      if (!skipping && !check_) pollEscape();
      Directive d = readDirective();
      skipping = skip || exitPending || loopPending;
      switch (d.kind) {
        case Dir::Execute:
          // The check compiles lines of skipped branches too, so each branch is covered.
          if (check_) {
            checkPieces(d.arg);
          } else if (!skipping) {
            for (auto& p : pieces(d.arg)) evalPiece(p);
          }
          break;
        case Dir::If:
          // A skipped #IF or #WHILE is still walked through, so that its own closing directive is
          // not taken for the outer one's.
          runIf(d, skipping);
          break;
        case Dir::While:
          runWhile(d, skipping);
          break;
        case Dir::Exit:
          if (!skipping && !check_) exitPending = true;
          break;
        case Dir::Loop:
          if (!skipping && !check_) loopPending = true;
          break;
        case Dir::Do:
          if (!skipping && !check_) runFile(d);
          break;
        case Dir::Sdo:
          if (!skipping && !check_) runString(d);
          break;
        case Dir::Declare:
          break;
        default:
          return d;
      }
    }
  }

  void require(const Directive& d, Dir want) {
    if (d.kind == want) return;
    fatal(2, std::string("model, trebuia sa urmeze ") + dirName(want) + " " + lineText());
  }

  void runIf(const Directive& d, bool skip) {
    bool taken = false;
    Directive c;
    if (skip || check_) {
      c = block(skip);
    } else if (condition(d.arg)) {
      taken = true;
      c = block(false);
    } else {
      c = block(true);
    }
    bool closed = skip || taken;  // no later branch may run
    while (c.kind == Dir::ElseIf || c.kind == Dir::Else) {
      if (c.kind == Dir::ElseIf) {
        // closed is tested first, so the conditions after a taken branch are not evaluated.
        if (!closed && !check_ && condition(c.arg)) {
          closed = true;
          c = block(false);
        } else {
          c = block(true);
        }
      } else {
        // After #ELSE only #ENDIF is accepted, so a second #ELSE or an #ELSEIF fails below.
        c = block(closed);
        closed = true;
        break;
      }
    }
    require(c, Dir::EndIf);
  }

  void runWhile(const Directive& d, bool skip) {
    // The copy holds the line count and position just after the #WHILE line, where each pass
    // begins.
    Reader start = cur;
    if (skip || check_ || !condition(d.arg)) {
      // A skipped or false loop is read once to its #ENDDO without clearing the pending flags,
      // which belong to an outer loop.
      require(block(true), Dir::EndDo);
      return;
    }
    for (;;) {
      // Back to the line after the #WHILE, keeping the text being read.
      cur.line = start.line;
      cur.position = start.position;
      require(block(false), Dir::EndDo);
      // A #LOOP ends here: the flag is cleared before the condition is evaluated, so the next pass
      // runs normally.
      loopPending = false;
      // After #EXIT the rest of the body has been read without running, so the reader stands
      // behind #ENDDO when the loop breaks.
      if (exitPending) {
        exitPending = false;
        break;
      }
      // With V1 at 0, "#WHILE V1 < 2" and a body adding 1, the tests see 0, 1 and 2, and the body
      // runs twice.
      if (!condition(d.arg)) break;
    }
  }

  void runCalled(const std::string& text, bool hasSource, const std::string& source) {
    // The caller's reader waits on the stack, so that the called text ends as #RETURN and reading
    // resumes after the #DO or #SDO.
    calls.push_back(cur);
    load(text);
    cur.hasSource = hasSource;
    cur.source = source;
    publish();
    Directive c = block(false);
    if (c.kind != Dir::Return && c.kind != Dir::End) require(c, Dir::Return);
    cur = calls.back();
    calls.pop_back();
    publish(true);
  }

  void runFile(const Directive& d) {
    std::string name(xb::alltrim(firstPiece(d.arg)));
    if (!frame::checkPath(name).valid) fatal(2, "argument #DO: " + name);
    if (xb::alltrim(frame::fileExt(name)).empty()) name += ".TXT";
    Value home = rt_.getVar("HOMEPATH");
    std::string path = frame::addPath(name, home.isString() ? home.asString() : "");
    std::string text;
    // A file that cannot be read runs as an empty text, which returns at once.
    if (!xb::readWholeFile(xb::resolvePath(path), text)) text.clear();
    runCalled(text, true, path);
  }

  void runString(const Directive& d) {
    std::string arg(xb::alltrim(firstPiece(d.arg)));
    Value v = arg.empty() ? Value() : evalPiece(arg);
    if (!v.isString()) fatal(2, "argument #SDO: " + arg);
    runCalled(v.asString(), true, "");
  }

  // Syntax check of one "#EXECUTA" line: each piece as a block body.
  void checkPieces(const std::string& arg) {
    size_t start = 0;
    int n = 0;
    while (start <= arg.size()) {
      size_t semi = arg.find(';', start);
      std::string p = arg.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      // Blank pieces are counted too: in "A(); ;B(" the error names expression 3.
      ++n;
      if (!xb::alltrim(p).empty()) {
        rt_.setVar("EXPRESIE", Value::string(p));
        rt_.setVar("NREXPR", Value::integer(n));
        // The 1-based place of the ";" that ends the piece, or one past the end for the last: for
        // "A;B" it is 2, then 4.
        rt_.setVar("LINP", Value::integer(double(semi == std::string::npos ? arg.size() + 1 : semi + 1)));
        try {
          // Wrapped as a code block, the piece is compiled but not evaluated. Errors other than
          // syntax pass on to the caller.
          rt_.compile("{||" + p + "}");
        } catch (xb::XbError& e) {
          if (e.err->genCode != xb::EG_SYNTAX) throw;
          char buf[64];
          snprintf(buf, sizeof buf, "%4d, expresia:%4d", ctx.lineOffset + cur.statementLine, n);
          fatal(2, std::string("de sintaxa. Linia:") + buf);
        }
      }
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
  }

  // The top-level text: must end with its end or #RETURN.
  void top() {
    Directive c = block(false);
    // The check passes over stray closing directives and reads on to the end.
    while (check_ && c.kind != Dir::Return && c.kind != Dir::End) c = block(false);
    if (c.kind == Dir::Return || c.kind == Dir::End) return;
    fatal(2, std::string("model, ") + dirName(c.kind) + " fara pereche, linia " + std::to_string(cur.line) + ": " +
                 cur.physical);
  }

 private:
  Runtime& rt_;
  bool check_;
};

}  // namespace

RunResult prgExec(Runtime& rt, const std::string& text, const RunContext& ctx) {
  Runtime::PrivateFrame privates(rt);
  // Each run has its own V0 to V9, so a nested run does not change its caller's.
  for (int i = 0; i <= 9; ++i) rt.declarePrivate("V" + std::to_string(i));
  Interpreter in(rt, false);
  in.ctx = ctx;
  // The array is shared with the private below, so scripts and error reports see what publish()
  // writes as the run goes on.
  in.record = Value::newArray(RR_COUNT);
  rt.declarePrivate("PRG_EXEC_POBJ", in.record);
  // The run is a routine of the program's call stack, named by its command.
  Runtime::CallGuard routine(rt, "PRG_EXEC");
  in.frame_ = rt.callStack().size() - 1;
  rt.callStack()[in.frame_].module = in.ctx.code;
  in.load(text);
  RunResult r;
  try {
    in.top();
  } catch (xb::BreakException& b) {
    // Any break ends the run as failed; only one carrying an AbandonMark brings a code, the others
    // give an empty one.
    r.ok = false;
    r.code = "";
    if (auto* m = dynamic_cast<AbandonMark*>(b.value.objectPtr())) r.code = m->code;
  }
  return r;
}

void abandon(Runtime& rt, const std::string& mode, const std::string& code, bool closeWindow) {
  // A "C" anywhere in mode, in either case, closes the work areas before the run ends.
  if (xb::upper(mode).find('C') != std::string::npos) {
    xdb::WorkAreas& w = xdb::workAreas(rt);
    w.closeAll();
    con::readState(rt).format = Value();
    w.selectArea(1);
  }
  if (closeWindow) endMsg(rt);
  auto m = std::make_shared<AbandonMark>();
  m->code = code;
  throw xb::BreakException{Value::object(m)};
}

std::string runRecordPlace(const Value& record) {
  // A value that is not a full run record gives an empty place rather than an error.
  if (!record.isArray() || record.arrayPtr()->items.size() < RR_COUNT) return "";
  auto& it = record.arrayPtr()->items;
  auto str = [&](int i) { return it[i - 1].isString() ? it[i - 1].asString() : std::string(); };
  auto num = [&](int i) { return it[i - 1].isNumber() ? it[i - 1].asInt() : 0; };
  std::string out;
  std::string code(xb::alltrim(str(RR_CODE))), section(xb::alltrim(str(RR_SECTION)));
  if (!code.empty()) out += "Comanda generala: " + code;
  if (!section.empty()) out += (out.empty() ? "" : " ") + std::string("Sectiunea: ") + section;
  // NIL is the command's own text, an empty string a text run by #SDO, and anything else the path
  // of a #DO file.
  const Value& src = it[RR_SOURCE - 1];
  if (src.isString()) {
    if (src.asString().empty())
      out += " Comanda memorata in sir de caractere";
    else
      out += " Fisier comanda: " + src.asString();
  }
  std::string lineText;
  if (num(RR_LINE) >= num(RR_LINES) && str(RR_STATEMENT).empty())
    lineText = "sfarsit script";
  else
    lineText = "linia " + std::to_string(num(RR_LINE_OFFSET) + num(RR_STATEMENT_LINE)) + ": " +
               std::string(xb::rtrim(str(RR_STATEMENT)));
  return out + " " + lineText;
}

bool checkScriptSyntax(Runtime& rt, const std::string& text) {
  Runtime::PrivateFrame privates(rt);
  for (const char* n : {"EXPRESIE", "NREXPR", "LINP"}) rt.declarePrivate(n);
  Interpreter in(rt, true);
  in.load(text);
  try {
    in.top();
  } catch (Interpreter::CheckFailed&) {
    // Only the first error is reported, since fatal() leaves the check by a throw.
    in.showError("EROARE: " + in.checkError);
    return false;
  }
  return true;
}

bool escapeSwitch(Runtime& rt) { return sstate(rt).escapeOn; }

bool setEscapeSwitch(Runtime& rt, bool on) {
  bool old = sstate(rt).escapeOn;
  sstate(rt).escapeOn = on;
  return old;
}

void initMsg(Runtime& rt, const std::string& title) { sstate(rt).progressTitle = title; }

namespace {

// The progress window's text width: its title's, at least 60.
size_t progressWidth(const ScriptState& s) { return std::max<size_t>(60, s.progressTitle.size()); }

// Lines 1 to 10 of the window: those stored, then blank ones.
Value progressItems(const ScriptState& s) {
  Value lines = Value::newArray();
  for (size_t i = 0; i < kProgressLines; ++i)
    lines.arrayPtr()->items.push_back(
        Value::string(i < s.progress.size() ? s.progress[i] : std::string(progressWidth(s), ' ')));
  return lines;
}

}  // namespace

void newMsg(Runtime& rt) {
  ScriptState& s = sstate(rt);
  if (s.progressShown) {
    Interpreter(rt, false).showError("Fereastra de mesaje este creata !");
    abandon(rt, "");
  }
  s.progressShown = true;
  s.progress.clear();
  Value title;
  if (!s.progressTitle.empty()) {
    // Centred, with the odd blank on the right: a title of 21 characters in width 60 gets 19
    // before and 20 after.
    const size_t width = progressWidth(s), left = (width - s.progressTitle.size()) / 2;
    title = Value::string(std::string(left, ' ') + s.progressTitle + std::string(width - left - s.progressTitle.size(), ' '));
  }
  s.progressWindow = frame::newMessage(rt, Value::string(""), Value(), Value(), Value(), Value(), title,
                                       Value::string("HELP"), progressItems(s));
  frame::createWindow(rt, s.progressWindow);
  frame::ui(rt).showBottom("Asteptati !");
}

void putMsg(Runtime& rt, const std::string& line) {
  ScriptState& s = sstate(rt);
  if (!s.progressShown) {
    Interpreter(rt, false).showError("Fereastra de mesaje NU ESTE creata !");
    abandon(rt, "");
  }
  const size_t width = progressWidth(s);
  std::string l = line.substr(0, std::min(line.size(), width));
  l.resize(width, ' ');
  // The eleventh line pushes out the first, so the last ten stay.
  if (s.progress.size() == kProgressLines) s.progress.erase(s.progress.begin());
  s.progress.push_back(l);
  if (s.progressWindow.valid()) {
    s.progressWindow.set(frame::winItem::Items, progressItems(s));
    frame::redrawWindow(rt, s.progressWindow);
  }
}

void endMsg(Runtime& rt) {
  ScriptState& s = sstate(rt);
  // Lets abandon() call this whether or not a window is open.
  if (!s.progressShown) return;
  s.progressShown = false;
  s.progress.clear();
  if (s.progressWindow.valid()) frame::destroyWindow(rt, s.progressWindow);
  s.progressWindow = frame::Window();
  frame::ui(rt).restoreBottom();
}

const std::vector<std::string>& progressLines(Runtime& rt) { return sstate(rt).progress; }
bool progressOpen(Runtime& rt) { return sstate(rt).progressShown; }

void registerScriptInterpreter(Runtime& rt) {
  rt.registerFunction("PRG_EXEC", [](Runtime& rt, xb::Args& a) {
    RunContext ctx;
    // The optional third argument is {code, section, line offset}; an element that is missing or
    // of another type keeps its default.
    if (a[2].isArray()) {
      auto& c = a[2].arrayPtr()->items;
      if (c.size() > 0 && c[0].isString()) ctx.code = c[0].asString();
      if (c.size() > 1 && c[1].isString()) ctx.section = c[1].asString();
      if (c.size() > 2 && c[2].isNumber()) ctx.lineOffset = (int)c[2].asInt();
    }
    RunResult r = prgExec(rt, a.str(0), ctx);
    a.set(1, Value::string(r.code));
    return Value::logical(r.ok);
  });
  rt.registerFunction("ABANDON", [](Runtime& rt, xb::Args& a) -> Value {
    // Without a text code the run ends with "R", and without a third argument the progress window
    // is closed.
    abandon(rt, a.str(0), a[1].isString() ? a[1].asString() : "R", a.logical(2, true));
  });
  rt.registerFunction("Z_MB", [](Runtime& rt, xb::Args& a) {
    if (!a[0].isString()) return rt.raise(xb::makeError(xb::EG_ARG, 1065, "Z_MB", {a[0]}));
    return rt.evalText(a[0].asString());
  });
  rt.registerFunction("INITMSG", [](Runtime& rt, xb::Args& a) {
    initMsg(rt, a.str(0));
    return Value();
  });
  rt.registerFunction("NEWMSG", [](Runtime& rt, xb::Args&) {
    newMsg(rt);
    return Value();
  });
  rt.registerFunction("PUTMSG", [](Runtime& rt, xb::Args& a) {
    putMsg(rt, a.str(0));
    return Value();
  });
  rt.registerFunction("ENDMSG", [](Runtime& rt, xb::Args&) {
    endMsg(rt);
    return Value();
  });
  rt.registerFunction("PRG_EXEC_POBJ_PLACE",
                      [](Runtime& rt, xb::Args& a) { return Value::string(runRecordPlace(a[0])); });
  rt.registerFunction("TDOC_VFPSINTAX",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(checkScriptSyntax(rt, a.str(0))); });
}

}  // namespace scripts
