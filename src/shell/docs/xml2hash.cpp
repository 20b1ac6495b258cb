// An XML file read into a list of its elements in document order, each a
// hash of its depth, path, tag, text and attributes, for scripts. An
// installation may read it itself (command XMLHAS) or convert the text
// first (command UTFTOX).
#include <pugixml.hpp>

#include <fstream>
#include <sstream>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/window.h"
#include "scripts/gcmd.h"
#include "shell/docs/docs.h"

namespace shell::docs {

using frame::arrayOf;
using xb::make::str;

namespace {

// Runs an open general command with X_1 set for its run; false when there is none.
bool runWithX1(Runtime& rt, const std::string& code, const Value& x1) {
  // An installation without general commands has none to run.
  if (frame::slotOf(rt, "gcmd") <= 0) return false;
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_1", x1);
  if (!scripts::gcmdBegin(rt, code, {}, {}, {}, Value::logical(false), Value::logical(false))) return false;
  scripts::GcmdScope open(rt);
  scripts::gcmdRun(rt, "");
  return true;
}

void addElements(const pugi::xml_node& node, const std::string& parentPath, int level, const Value& out) {
  for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    const std::string path = parentPath + "/" + n.name();
    Value entry = Value::newHash();
    auto* h = entry.hashPtr();
    h->at(str("LEVEL")) = Value::integer(level);
    h->at(str("PATH")) = str(path);
    h->at(str("TAG")) = str(n.name());
    h->at(str("VALUE")) = str(n.child_value());
    Value attributes = Value::newHash();
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
      attributes.hashPtr()->at(str(path + "/@" + a.name())) = str(a.value());
    h->at(str("ATTRIBUTES")) = attributes;
    out.arrayPtr()->items.push_back(entry);
    addElements(n, path, level + 1, out);
  }
}

}  // namespace

Value xml2Hash(Runtime& rt, const std::string& file, const Value& conversion) {
  Value result = Value::newArray();
  {
    const Value x1 = arrayOf({str(file), result, conversion});
    if (runWithX1(rt, "XMLHAS", x1)) {
      const Value& r = frame::element(x1, 2);
      return r.isArray() ? r : Value::newArray();
    }
  }
  std::ifstream in(file, std::ios::binary);
  if (file.empty() || !in) {
    frame::showError(rt, "Fisier inexista: " + file);
    return result;
  }
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  if (!conversion.isNil()) {
    if (!conversion.isArray()) {
      frame::showError(rt, "Tip parametrul eronat. Parametrul 2");
      return result;
    }
    const auto& c = frame::itemsOf(conversion);
    if (c.size() != 2) {
      frame::showError(rt, "Eroare la parametrul 2.");
      return result;
    }
    const Value x1 = arrayOf({str(text), c[0], c[1]});
    runWithX1(rt, "UTFTOX", x1);
    const Value& converted = frame::element(x1, 1);
    if (converted.isString()) text = converted.asString();
  }
  const std::string bottom = frame::saveBottom(rt);
  frame::bottomLine(rt, "Citeste fisier XML ...", frame::paletteItem::Help);
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (parsed) addElements(doc, "", 1, result);
  frame::restoreBottom(rt, bottom);
  if (!parsed) frame::showError(rt, std::string("Fisier XML eronat: ") + file + " (" + parsed.description() + ")");
  return result;
}

}  // namespace shell::docs
