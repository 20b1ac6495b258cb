// The expression compiler and evaluator on arbitrary text: every input ends
// in a value or a run-time error, never in a signal, a sanitizer report or a
// hang. Functions that change files or directories are replaced by inert
// ones; file handles are limited to those the input itself opened for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>

#include "xbase/compiler.h"
#include "xbase/runtime.h"

namespace {

std::set<int64_t> openHandles;

void sandbox(xb::Runtime& rt) {
  for (const char* name :
       {"FCREATE", "FERASE", "FRENAME", "DIRMAKE", "MAKEDIR", "DIRREMOVE", "DIRCHANGE", "MEMOWRIT", "FWRITE"})
    rt.replaceFunction(
        name, [](xb::Runtime&, xb::Args&) { return xb::Value(); }, true);
  const xb::Function* open = rt.findFunction("FOPEN");
  xb::NativeFn realOpen = open->fn;
  rt.replaceFunction(
      "FOPEN",
      [realOpen](xb::Runtime& rt, xb::Args& a) {
        // Regular files and /dev/zero only: a pipe or a terminal would block.
        struct stat st {};
        if (!a[0].isString() || ::stat(a[0].asString().c_str(), &st) != 0 ||
            !(S_ISREG(st.st_mode) || a[0].asString() == "/dev/zero"))
          return xb::Value::integer(-1);
        xb::Values only{a[0]};
        xb::Args readOnly(only);
        xb::Value h = realOpen(rt, readOnly);
        if (h.asInt() >= 0) openHandles.insert(h.asInt());
        return h;
      },
      true);
  // Handle functions reach only the handles this input opened.
  for (const char* name : {"FCLOSE", "FREAD", "FREADSTR", "FSEEK"}) {
    xb::NativeFn real = rt.findFunction(name)->fn;
    std::string n = name;
    rt.replaceFunction(
        name,
        [real, n](xb::Runtime& rt, xb::Args& a) {
          if (!a[0].isNumber() || !openHandles.count(a[0].asInt())) return xb::Value();
          if (n == "FCLOSE") openHandles.erase(a[0].asInt());
          return real(rt, a);
        },
        true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  xb::Runtime rt;
  xb::registerBuiltins(rt);
  sandbox(rt);
  try {
    auto e = rt.compile(text);
    rt.eval(*e);
  } catch (const xb::XbError&) {
  } catch (const xb::BreakException&) {}
  // TYPE() of the same text must hold as well: it runs the text protected.
  try {
    xb::typeOfText(rt, text);
  } catch (const xb::XbError&) {
  } catch (const xb::BreakException&) {}
  for (int64_t h : openHandles) ::close(int(h));
  openHandles.clear();
  return 0;
}
