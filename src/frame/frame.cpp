/*
 * Keeps the frame's shared state in the runtime and carries out the program's exit. The state is
 * created on first request with a scripted screen, so questions get an answer even before a real
 * one is installed. zEnd reports on the screen, logs an abnormal end, gives the start screen back,
 * queues the console lines, calls X_END and then throws ProgramExit. Its ending flag makes an exit
 * raised from inside skip those steps and go to the throw.
 */
#include "frame/frame.h"

#include <cstdio>

#include "frame/lifecycle.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/upcalls.h"

namespace frame {

bool PlainUi::waitOrKey(double seconds) {
  rt_.clock().sleep(seconds);
  return false;
}

bool PlainUi::retryAbandon(const std::string& text) {
  questions.push_back(text);
  if (answers.empty()) return false;
  bool a = answers.front();
  answers.erase(answers.begin());
  return a;
}

int PlainUi::choose(const std::string& title, const std::vector<std::string>& lines,
                    const std::vector<std::string>& buttons, int defaultButton) {
  questions.push_back(title);
  if (choices.empty()) return 0;
  int c = choices.front();
  choices.erase(choices.begin());
  return c;
}

bool PlainUi::readField(const std::string& title, const std::string& label, std::string& value, int width, bool blind) {
  questions.push_back(label);
  // With no scripted text left, value stays as the caller passed it.
  if (fields.empty()) return false;
  value = fields.front();
  fields.erase(fields.begin());
  return true;
}

FrameState& state(Runtime& rt) {
  auto* s = rt.extension<FrameState>();
  if (!s) {
    auto p = std::make_shared<FrameState>();
    p->ui = std::make_unique<PlainUi>(rt);
    // The raw pointer is taken before the move, which leaves p empty; afterwards the runtime holds
    // the state.
    s = p.get();
    rt.setExtension(std::move(p));
  }
  return *s;
}

FrameUi& ui(Runtime& rt) { return *state(rt).ui; }

bool batchMode(Runtime& rt) {
  Value v = rt.getVarOr("APELBAT");
  return v.isLogical() && v.asBool();
}

void collectBatch(Runtime& rt, const std::string& line) {
  Value list = rt.getVarOr("Z_BATMESSAGES");
  // A missing or non-array variable is replaced by a new list. The line is added through the local
  // value, so this relies on array values sharing their items with the public variable.
  if (!list.isArray()) {
    list = Value::newArray();
    rt.declarePublic("Z_BATMESSAGES", list);
  }
  list.arrayPtr()->items.push_back(Value::string(line));
}

void consoleLine(Runtime& rt, const std::string& line) { state(rt).consoleLines.push_back(line); }

void showError(Runtime& rt, const std::string& text) { bottomMessage(rt, kError, text, 0.0); }

void showWarning(Runtime& rt, const std::string& text, double seconds) { bottomMessage(rt, kWarning, text, seconds); }

namespace {

// The report of the exit on the screen, unless in batch mode.
void reportOnScreen(Runtime& rt, int level, const std::string& message, const Value& lines) {
  FrameState& st = state(rt);
  if (batchMode(rt) || st.quietEnd) return;
  const xb::ArrayData* a = lines.deref().arrayPtr();
  // Before the frame has started, or with an empty array, the message is shown instead. Items that
  // are not strings become blank rows here, while the console report leaves them out.
  if (a && !a->items.empty() && st.started) {
    std::string title = a->items[0].isString() ? a->items[0].asString() : "";
    std::vector<std::string> text;
    for (size_t i = 1; i < a->items.size(); ++i) text.push_back(a->items[i].isString() ? a->items[i].asString() : "");
    st.ui->endWindow(title, text);
  } else if (!message.empty()) {
    st.ui->endMessage((level == 0 ? "" : "EROARE: ") + message + (st.started ? "..." : ""), level != 0, st.started);
  }
}

void reportOnConsole(Runtime& rt, int level, const std::string& message, const Value& lines) {
  const xb::ArrayData* a = lines.deref().arrayPtr();
  if (a) {
    consoleLine(rt, "");
    for (auto& l : a->items)
      if (l.isString()) consoleLine(rt, l.asString());
    consoleLine(rt, "");
  } else if (!message.empty()) {
    consoleLine(rt, "");
    consoleLine(rt, level == 0 ? message : "EROARE: " + message);
  }
  if (level > 1) {
    // The callers, innermost first, from the one that asked for the end: the end
    // routine itself and, for a run-time error, the handler and its block are not callers.
    auto& stack = rt.callStack();
    // With MAIN, POST, Z_ERROR, EVAL, Z_END on the stack at level 3, i drops from 5 to 2, and POST
    // then MAIN are listed. At level 2 only Z_END is passed over, so EVAL and Z_ERROR are listed
    // too.
    size_t i = stack.size();
    auto own = [&](std::string_view r) { return r == "Z_END" || (level == 3 && (r == "Z_ERROR" || r == "EVAL")); };
    while (i > 0 && own(stack[i - 1].routine)) --i;
    for (; i-- > 0;)
      consoleLine(rt, "Apelat din " + std::string(stack[i].routine) + "(" + std::to_string(stack[i].line) + ")  ");
  }
  if (level > 0) consoleLine(rt, "");
}

}  // namespace

void zEnd(Runtime& rt, int level, const std::string& message, const Value& lines) {
  FrameState& st = state(rt);
  if (!st.ending) {
    st.ending = true;
    Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("X_OPER", Value::string("!"));
    rt.settings.printer = false;
    rt.settings.device = "SCREEN";
    // Put back before reporting, so a run-time error in the report meets the earlier block and not
    // the frame's handler.
    if (st.handlerInstalled) rt.setErrorBlock(st.previousErrorBlock);
    // A failure while reporting does not change the reason of the end.
    try {
      reportOnScreen(rt, level, message, lines);
    } catch (xb::XbError&) {
    } catch (xb::BreakException&) {
    } catch (xb::ProgramExit&) {
    } catch (std::exception&) {}
    // The abnormal end goes to the operation log ("!"); a log that fails and
    // ends the program from inside is not logged again.
    if (level > 0) logAbnormalEnd(rt, message);
    restoreStartScreen(rt);
    reportOnConsole(rt, level, message, lines);
    try {
      rt.callUpward(up::X_END);
    } catch (xb::XbError&) {
    } catch (xb::ProgramExit&) {
    } catch (std::exception&) {}
    st.ending = false;
  }
  // Set after the block, so an exit swallowed during the report cannot leave its own level and
  // message here.
  st.endLevel = level;
  st.endMessage = message;
  throw xb::ProgramExit{level, message};
}

}  // namespace frame
