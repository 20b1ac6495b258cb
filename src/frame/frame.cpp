#include "frame/frame.h"

#include <cstdio>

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

bool PlainUi::readField(const std::string& title, const std::string& label, std::string& value, int width,
                        bool blind) {
  questions.push_back(label);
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
  if (!list.isArray()) {
    list = Value::newArray();
    rt.declarePublic("Z_BATMESSAGES", list);
  }
  list.arrayPtr()->items.push_back(Value::string(line));
}

void zEnd(Runtime& rt, int level, const std::string& message, const Value& lines) {
  FrameState& st = state(rt);
  st.endLevel = level;
  st.endMessage = message;
  throw xb::ProgramExit{level, message};
}

}  // namespace frame
