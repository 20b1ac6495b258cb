// Settings the document screens read once and keep: the captions of the
// cost-centre fields, the document type of the fiscal receipt, and the cost
// centre chosen last.
#include <map>

#include "frame/frame.h"
#include "services/common.h"
#include "shell/docs/docs.h"
#include "shell/params.h"
#include "xbase/text.h"
#include "xbase/make_value.h"

namespace shell::docs {

namespace {

struct SettingsCache {
  std::map<std::string, std::string> centres;
  bool bonfRead = false;
  std::string bonf;
  Value lastCode, lastValue;
};

SettingsCache& cache(Runtime& rt) { return rt.state<SettingsCache>(); }

bool isCentreKey(const std::string& k) {
  for (const char* c : {"CENTRU_R", "CENTRU_LR", "CENTRU_V", "CENTRU_LV", "CENTRU_I", "CENTRU_C"})
    if (k == c) return true;
  return false;
}

using xb::make::textOf;

}  // namespace

std::string getCentru(Runtime& rt, const std::string& keyIn, bool reload) {
  SettingsCache& c = cache(rt);
  if (reload) c.centres.clear();
  const std::string key = xb::upper(xb::trimmed(keyIn));
  // Without a key only the cache is cleared (after the parameters changed).
  if (key.empty() && reload) return "";
  if (!isCentreKey(key)) frame::zEnd(rt, 1, "Centru inadmis: " + keyIn);
  auto it = c.centres.find(key);
  if (it == c.centres.end()) {
    std::string caption = textOf(xparamV(rt, "CENTRE", key, Value::string("Centru")));
    caption.resize(12, ' ');
    it = c.centres.emplace(key, caption).first;
  }
  return it->second;
}

std::string getBonf(Runtime& rt, bool reload) {
  SettingsCache& c = cache(rt);
  if (reload || !c.bonfRead) {
    std::string t = textOf(xparamEv(rt, "CASEMARCAT", "TDOC", services::stationId(rt), Value::string("BONF")));
    t.resize(5, ' ');
    c.bonf = t;
    c.bonfRead = true;
  }
  return c.bonf;
}

Value centHlpKey(Runtime& rt, const Value& code, const Value& value, const std::string& mode) {
  SettingsCache& c = cache(rt);
  if (mode == "s" || mode == "S") {
    c.lastCode = code;
    c.lastValue = value;
    return Value::logical(true);
  }
  const bool sameCode = code.isString() && c.lastCode.isString() && code.asString() == c.lastCode.asString();
  const bool empty = !value.isString() || xb::alltrim(value.asString()).empty();
  if (sameCode && empty && c.lastValue.isString()) return c.lastValue;
  return Value::string("");
}

}  // namespace shell::docs
