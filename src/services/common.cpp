/*
 * Gives the tool modules their directories, path joining and the workstation id. catalogueDir
 * takes a number from the named slot variable and uses it as a 1-based index into the array
 * Z_FILEPATHES; tempDir asks it first and then the system.
 */
#include "services/common.h"

#include <cstdlib>
#include <filesystem>

#include "frame/frame.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "frame/messages.h"
#include "frame/catalogue.h"

namespace services {


std::string stationId(Runtime&) { return frame::statId(); }

std::string catalogueDir(Runtime& rt, std::string_view slotVar) {
  Value slot = rt.getVarOr(slotVar);
  Value paths = rt.getVarOr("Z_FILEPATHES");
  if (!slot.isNumber() || !paths.isArray()) return "";
  int64_t i = slot.asInt();
  const auto& items = paths.arrayPtr()->items;
  // The index is checked before items[i - 1] is read, so a slot of 0 or one past the end means no
  // directory.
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
  // A backslash at the end also counts as a separator, so no second one is added.
  if (dir.back() == '/' || dir.back() == '\\') return dir + name;
  return dir + "/" + name;
}

}  // namespace services
