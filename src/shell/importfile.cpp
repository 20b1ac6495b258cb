/*
 * Asks for the file of an import and returns its contents or its name. The dialog edits one
 * private variable; F1 opens the file manager, whose choice is typed into the field as keys, and
 * the field's check lets through an existing regular file. The last name is kept per runtime and
 * offered at the next call. The two reading functions registered for scripts put the result into
 * argument 0 and answer whether there was one.
 */
#include "shell/importfile.h"

#include <sys/stat.h>

#include "console/keys.h"
#include "console/console.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/screen_glue.h"
#include "frame/paths.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "shell/formkit.h"
#include "shell/upcalls.h"
#include "xbase/fsutil.h"
#include "xbase/make_value.h"
#include "xbase/text.h"

namespace shell {

using xb::make::str;

namespace {

constexpr int kNameWidth = 80;

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(xb::nativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(xb::nativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The name typed last, offered again for the rest of the run.
struct LastImport {
  std::string name;
};

}  // namespace

std::string xGPathHelp(Runtime& rt, const std::string& pathIn) {
  const std::string path(xb::alltrim(pathIn));
  std::string start = path;
  // A directory or a mask with * or ? is passed on whole; another path is cut to its directory
  // part, and an empty one stays empty.
  if (!path.empty() && !isDirectory(path) && path.find_first_of("*?") == std::string::npos)
    start = frame::dirPart(path);
  Value chosen = rt.callUpward(up::Z_FILEMAN, {Value(), Value(), Value(), str(start)});
  return xb::trimmed(chosen);
}

std::optional<std::string> xReadExtFile(Runtime& rt, const std::string& title, const std::string& defaultName,
                                        bool nameOnly) {
  LastImport& last = rt.state<LastImport>();
  // A default given by the caller replaces the remembered name.
  if (!defaultName.empty()) last.name = defaultName;
  Runtime::PrivateFrame privates(rt);
  frame::NativeScope natives(rt);
  rt.declarePrivate("X_EXTFILE", str(frame::padded(last.name, kNameWidth)));
  con::Console& c = frame::console(rt);
  // Visible part of the 80-character field: a screen with maxcol 79 shows 47, a narrow one at
  // least 10.
  const int shown = std::max(10, c.maxcol() - 32);
  // The first key typed replaces the name offered.
  con::GetPtr g = formField(rt, 1, 23, "X_EXTFILE", "@KS" + std::to_string(shown), true);
  g->setCargoAt(con::cargoItem::F1Action, frame::nativeBlock(rt, [](Runtime& rt) {
                  const std::string chosen = xGPathHelp(rt, rt.getVarOr("X_EXTFILE", str("")).asString());
                  if (chosen.empty()) return Value();
                  if (!frame::checkPath(chosen).valid)
                    frame::beepKey(rt);
                  else
                    frame::typeAhead(rt, chosen, {});
                  return Value();
                }));
  g->postBlock = frame::nativeBlock(rt, [](Runtime& rt) {
    const std::string name(xb::alltrim(rt.getVarOr("X_EXTFILE", str("")).asString()));
    // A directory or a missing path is refused here, while the form is still open.
    return Value::logical(isFile(name) || frame::refuseField(rt, "Fisier INEXISTENT !"));
  });
  Value items = frame::arrayOf({sayItem(1, 2, str("Cale si nume fisier:")), g->self()});
  // Seven rows around the middle: maxrow 24 gives rows 9 to 15.
  const int top = c.maxrow() / 2 - 3;
  if (!runForm(rt, top, 3, top + 6, c.maxcol() - 3, title.empty() ? "IMPORT DIN FISIER EXTERN" : title, items))
    return std::nullopt;
  const std::string name(xb::alltrim(rt.getVarOr("X_EXTFILE", str("")).asString()));
  // Remembered before the read, so a file that could not be read is offered again.
  last.name = name;
  if (nameOnly) return name;
  std::string text;
  if (!xb::readWholeFile(name, text)) {
    frame::showError(rt, "Fisierul " + name + " nu poate fi citit !");
    return std::nullopt;
  }
  return text;
}

void registerImportFile(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("X_GPATHHELP", [](Runtime& rt, Args& a) {
    const std::string chosen = xGPathHelp(rt, a.str(0));
    if (!chosen.empty()) a.set(0, str(chosen));
    return Value::logical(true);
  });
  rt.registerFunction("X_READEXTFILE", [](Runtime& rt, Args& a) {
    auto r = xReadExtFile(rt, a.str(1), a.str(2), a.logical(3));
    if (r) a.set(0, str(*r));
    return Value::logical(r.has_value());
  });
  rt.registerFunction("X_READIMPFILE", [](Runtime& rt, Args& a) {
    // The caller's text needs its own trailing blank: "STOC " gives "IMPORT STOC DIN FISIER
    // EXTERN".
    auto r = xReadExtFile(rt, "IMPORT " + a.str(1) + "DIN FISIER EXTERN", a.str(2), a.logical(3));
    if (r) a.set(0, str(*r));
    return Value::logical(r.has_value());
  });
}

}  // namespace shell
