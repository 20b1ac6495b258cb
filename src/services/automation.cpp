/*
 * Cuts a command text into statements and answers the two script routines with error messages, as
 * no statement is run here. automationStatements works in two passes: first it cuts the text into
 * raw lines, then it joins them into statements. Z_OLEEXEC uses the result just to see whether
 * there is a statement at all, so a text of blank lines and comments gives no message.
 */
#include "services/automation.h"

#include "frame/frame.h"
#include "services/common.h"
#include "xbase/text.h"

namespace services {

namespace {

const char* const kNoAutomation = "Automatizarea OLE nu este disponibila pe acest sistem !";

}  // namespace

std::vector<std::string> automationStatements(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t e = text.find('\n', start);
    std::string_view line = text.substr(start, e == std::string_view::npos ? std::string_view::npos : e - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line of 300 characters becomes pieces of 254 and 46. The second pass treats them as
    // separate lines, so the first piece ends its statement unless it closes with ";".
    while (line.size() > 254) {
      lines.emplace_back(line.substr(0, 254));
      line.remove_prefix(254);
    }
    lines.emplace_back(line);
    if (e == std::string_view::npos) break;
    start = e + 1;
  }
  std::vector<std::string> out;
  std::string current;
  bool open = false;
  auto finish = [&] {
    if (open && !xb::alltrim(current).empty()) out.emplace_back(xb::alltrim(current));
    current.clear();
    open = false;
  };
  for (const std::string& raw : lines) {
    std::string_view line = xb::alltrim(raw);
    if (line.empty()) {
      finish();
      continue;
    }
    if (line.substr(0, 2) == "//") continue;
    bool more = line.back() == ';';
    if (more) line.remove_suffix(1);
    current += line;
    open = true;
    if (!more) finish();
  }
  // A last line ending in ";" leaves its statement open, and this call stores it.
  finish();
  return out;
}

void registerAutomationTools(xb::Runtime& rt) {
  rt.registerFunction("Z_CREATEOBJECT", [](Runtime& rt, Args& a) {
    a.set(1, Value());
    frame::showError(rt, kNoAutomation + std::string(" (") + xb::trimmed(a.str(0)) + ")");
    return Value::logical(false);
  });
  rt.registerFunction("Z_OLEEXEC", [](Runtime& rt, Args& a) {
    if (!a[0].isString()) frame::zEnd(rt, 1, "OleExec() -nu s-a transmis o secventa de comenzi valide !");
    if (!automationStatements(a[0].asString()).empty()) frame::showError(rt, kNoAutomation);
    return Value::logical(true);
  });
}

}  // namespace services
