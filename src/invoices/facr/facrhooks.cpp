// The installation's hooks of a line: the remarks shaped by their
// dictionary rubrics or checked by the commands "FACRO1".."FACRO3", and
// the extra description lines of the command "FACRD ".
#include <map>

#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/records.h"
#include "goods/icm/optva.h"
#include "invoices/facr/facr.h"
#include "partners/dict.h"
#include "frame/fields.h"
#include "scripts/gcmd.h"
#include "scripts/prg_exec.h"
#include "xbase/make_value.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::num;
using frame::str;

// The rubric's width and kind, from its first term.
struct Rubric {
  // Stays false when the dictionary is not open, when the seek misses or when the term found is
  // deleted; length and upper then keep their defaults and say nothing.
  bool found = false;
  int length = 0;
  bool upper = false;
};
// Reads the dictionary through its shared work area, so the record and order found there are put
// back before returning and whoever stands on another term keeps their place.
Rubric rubricOf(Runtime& rt, const std::string& name) {
  Rubric r;
  const int n = frame::slotOf(rt, "dict");
  xdb::Area* a = n > 0 ? xdb::workAreas(rt).area(n) : nullptr;
  if (!a) return r;
  dbf::Table& t = *a->table;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  if (t.indexCount() >= 1) t.setOrder(1);
  if (t.seek(name) && !t.deleted()) {
    frame::Fields f{t};
    r.found = true;
    r.length = int(f.num("LUNG"));
    // UPPER may be missing from the table. The test for a negative index comes before the cast,
    // since -1 turned into size_t would become a huge field number.
    r.upper = t.fieldIndex("UPPER") >= 0 && t.getLogical(size_t(t.fieldIndex("UPPER")));
  }
  t.setOrder(order);
  t.goTo(rec);
  return r;
}

// A remark's command "FACRO<n>": its two sections, read once.
struct RemarkHook {
  // An entry with false here is kept in the map as well, so a command the installation lacks is
  // looked up once and not again for each line.
  bool available = false;
  std::string help, valid;
  int helpLine = 0, validLine = 0;
};

// The description and remark commands are read once for the documents'
// window, not for each line.
struct DescriptionHook {
  // Kept apart from the text because an empty text is also a finished lookup.
  bool read = false;
  std::string text;  // empty: the installation has none
  std::map<std::string, RemarkHook> remarks;
};

// The reference points into the state's map: it survives the insertion of other commands, but not
// the reset that runFacrd does in mode ">".
const RemarkHook& remarkHook(Runtime& rt, const std::string& command) {
  auto& remarks = rt.state<DescriptionHook>().remarks;
  if (auto i = remarks.find(command); i != remarks.end()) return i->second;
  RemarkHook h;
  if (scripts::gcmdAvailable(rt, command) && scripts::gcmdBegin(rt, command)) {
    scripts::GcmdScope open(rt);
    h.available = true;
    h.help = scripts::gcmdGetSection(rt, "HELP", &h.helpLine);
    h.valid = scripts::gcmdGetSection(rt, "VALID", &h.validLine);
  }
  return remarks[command] = h;
}

// The variable's present value goes to the list when it is text; a value of another type is passed
// as an empty string.
void dictList(Runtime& rt, const std::string& rubric, const std::string& var, bool enter) {
  Value v = rt.getVarOr(var);
  partners::helpDict(rt, frame::arrayOf({Value(), Value(), Value(), enter ? Value::logical(true) : Value(),
                                         str(rubric), v.isString() ? v : str(""), Value::logical(enter)}));
}

}  // namespace

// Appends the remark fields on consecutive rows. The row comes from the remark's number, so a
// column the table lacks leaves its row free instead of moving the others up. The rubric picks the
// picture, the F1 list and the check; after that an available command replaces the list and the
// check but leaves the picture.
void remarkFields(Runtime& rt, std::vector<frame::EntityField>& f, int row, std::function<bool(Runtime&)> editable) {
  const int n = frame::slotOf(rt, "facr");
  xdb::Area* a = n > 0 ? xdb::workAreas(rt).area(n) : nullptr;
  for (int i = 1; i <= 3; ++i) {
    const std::string field = "OBS" + std::to_string(i);
    const int at = a ? a->table->fieldIndex(field.c_str()) : -1;
    if (at < 0) continue;
    const int width = int(a->table->field(size_t(at)).length);
    const std::string rubric = frame::padded("OBS" + std::to_string(i), 12);
    const std::string var = "FACR_" + field;
    const Rubric r = rubricOf(rt, rubric);
    frame::EntityField e{field, row + i - 1, 8, "Obs." + std::to_string(i) + ":", 1};
    // A remark holds several codes when they fill the width exactly with commas between them: n
    // codes take n*length + n-1 characters, so width+1 must divide by length+1. With width 29 and
    // length 5, 30 % 6 is 0 and five codes fit.
    if (r.found && r.length > 0 && !r.upper && (width + 1) % (r.length + 1) == 0) {
      std::string picture;
      while (int(picture.size()) < width) picture += std::string(size_t(r.length), 'X') + ",";
      // The loop also puts a comma after the last code; in the example it builds 30 characters and
      // the cut to 29 drops it.
      picture.resize(size_t(width));
      e.picture = "@S66 " + picture;
      e.f1 = [rubric, var](Runtime& rt) { dictList(rt, rubric, var, false); };
    } else if (r.found) {
      e.picture = std::string(size_t(width), r.upper ? '!' : 'X');
      e.f1 = [rubric, var](Runtime& rt) { dictList(rt, rubric, var, true); };
      // A single code must be a term of the rubric. A blank remark goes to the refusal just as an
      // unknown code does.
      e.valid = [rubric](Runtime& rt, const Value& v) {
        const std::string code(xb::alltrim(v.isString() ? v.asString() : std::string()));
        return (!code.empty() && goods::termOf(rt, rubric, code, nullptr)) ||
               frame::refuseField(rt, "Termen INEXISTENT in DICTIONAR !");
      };
    } else {
      e.picture = "@S66 " + std::string(size_t(width), 'X');
    }
    // The installation's own list and check of the remark.
    const std::string command = "FACRO" + std::to_string(i);
    // Both handlers are replaced even when a section is empty: F1 then does nothing, and the check
    // finds no message and accepts the value.
    if (remarkHook(rt, command).available) {
      e.f1 = [command](Runtime& rt) {
        // Held as a copy, so the text and line number stay valid while the script runs, even if
        // the hook state is reset meanwhile.
        const RemarkHook h = remarkHook(rt, command);
        if (!h.help.empty()) scripts::prgExec(rt, h.help, scripts::RunContext{command, "HELP", h.helpLine});
      };
      e.valid = [command](Runtime& rt, const Value&) {
        const RemarkHook h = remarkHook(rt, command);
        // The script answers through XX_MESERR. Declared in a private frame, it vanishes after the
        // check and hides a variable of the same name outside; left empty it means accepted, and
        // any text becomes the refusal's message.
        Runtime::PrivateFrame privates(rt);
        rt.declarePrivate("XX_MESERR", str(""));
        if (!h.valid.empty()) scripts::prgExec(rt, h.valid, scripts::RunContext{command, "VALID", h.validLine});
        Value m = rt.getVarOr("XX_MESERR");
        const std::string text = xb::trimmed(m);
        return text.empty() || frame::refuseField(rt, text);
      };
    }
    e.statuses = "4334";
    e.when = editable;
    f.push_back(e);
  }
}

// A remembered but unavailable remark command counts too. opFacr asks this before its work to
// learn whether the hooks belong to someone else and must stay.
bool facrHooksHeld(Runtime& rt) {
  const DescriptionHook& h = rt.state<DescriptionHook>();
  return h.read || !h.remarks.empty();
}

// Mode ">" forgets everything read, remarks included. Mode "<" blanks the extra descriptions for a
// new line, while another mode creates just the missing ones and keeps what is filled in. Except
// in ">", the command's text is then run if there is one.
void runFacrd(Runtime& rt, const std::string& mode) {
  DescriptionHook& h = rt.state<DescriptionHook>();
  if (mode == ">") {
    h = DescriptionHook();
    return;
  }
  for (const char* v : {"FACR_DESC2", "FACR_DESC3", "FACR_DESC4"})
    if (mode == "<" || !rt.isVariable(v)) rt.setVar(v, str(""));
  // Marked as read before the lookup, so an installation without the command is asked once.
  if (!h.read) {
    h.read = true;
    if (scripts::gcmdAvailable(rt, "FACRD ")) h.text = scripts::gcmdGetCmd(rt, str("FACRD "));
  }
  if (!h.text.empty()) scripts::prgExec(rt, h.text, scripts::RunContext{"FACRD ", "", 0});
}

}  // namespace invoices
