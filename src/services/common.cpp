#include "services/common.h"

#include <cstdlib>
#include <filesystem>

#include "frame/frame.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"

namespace services {

namespace {

void showLevel(Runtime& rt, const char* routine, const char* prefix, const std::string& text) {
  if (rt.findFunction(routine)) {
    rt.call(routine, {Value::string(text)});
    return;
  }
  if (frame::batchMode(rt)) {
    frame::collectBatch(rt, prefix + text);
    return;
  }
  frame::ui(rt).showBottom(text);
}

}  // namespace

void showError(Runtime& rt, const std::string& text) { showLevel(rt, "Z_MESERR", "*** ", text); }
void showWarning(Runtime& rt, const std::string& text) { showLevel(rt, "Z_MESWAR", "*   ", text); }

std::optional<Value> callIfRegistered(Runtime& rt, std::string_view name, Values args) {
  const xb::Function* f = rt.findFunction(name);
  if (!f) return std::nullopt;
  return rt.callFunction(*f, args);
}

std::string stationId(Runtime& rt) {
  if (auto v = callIfRegistered(rt, "Z_STATID", {}); v && v->isString()) return v->asString();
  const char* env = std::getenv("STATION");
  if (!env) return "";
  std::string s(xb::rtrim(env));
  if (s.size() > 2) s = s.substr(s.size() - 2);
  while (s.size() < 2) s += ' ';
  return s;
}

std::string catalogueDir(Runtime& rt, std::string_view slotVar) {
  Value slot = rt.getVarOr(slotVar);
  Value paths = rt.getVarOr("Z_FILEPATHES");
  if (!slot.isNumber() || !paths.isArray()) return "";
  int64_t i = slot.asInt();
  const auto& items = paths.arrayPtr()->items;
  if (i < 1 || i > (int64_t)items.size() || !items[i - 1].isString()) return "";
  std::string dir(xb::alltrim(items[i - 1].asString()));
  if (dir.empty()) return "";
  dir = xb::nativePath(dir);
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string tempDir(Runtime& rt) {
  std::string dir = catalogueDir(rt, "FIL_TMP");
  if (!dir.empty()) return dir;
  std::error_code ec;
  auto p = std::filesystem::temp_directory_path(ec);
  dir = ec ? std::string("/tmp") : p.string();
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/' || dir.back() == '\\') return dir + name;
  return dir + "/" + name;
}

}  // namespace services
