// The pick list of number ranges a document's date allows, and the view of
// one range.
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/menus.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "shell/operations/operations.h"
#include "shell/upcalls.h"
#include "shell/x2.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace shell {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// A value of the range query, NIL when it carries none.
Value queryValue(Runtime& rt, const Value& query, const char* name) {
  // The query may be a hash or an object. A missing key, a send that throws and a query of another
  // type all come out as NIL, so hlpNrrs can tell what was given by testing for NIL alone.
  if (query.isHash()) {
    if (Value* v = query.hashPtr()->find(str(name))) return *v;
    return Value();
  }
  if (query.isObject()) {
    xb::Values none;
    try {
      return query.objectPtr()->send(rt, name, none, false);
    } catch (const std::exception&) {
      return Value();
    }
  }
  return Value();
}

using xb::make::textOf;

// Built on the first call and shared by the later ones, so nothing of a particular runtime or
// record may be put in it.
const frame::Entity& rangeEntity() {
  static const frame::Entity e = [] {
    frame::Entity e;
    e.alias = "x2";
    e.prefix = "X2";
    e.name = "Plaja";
    e.title = "PLAJA DE NUMERE";
    e.formWidth = 66;
    e.formHeight = 11;
    const char* d = frame::kDisplayField;
    e.fields = {{"SX2A1", 1, 20, "Valabila de la:", 2, "@D", d},
                {"SX2A2", 1, 38, "pina la:", 29, "@D", d},
                {"SX2B1", 2, 20, "Jurnal:", 2, "", d},
                {"SX2C0", 3, 20, "Tip plaja:", 2, "", d},
                {"SX2D0", 4, 20, "Serie regim sp.:", 2, "", d},
                {"SX2D1", 5, 20, "Nr.regim sp.:", 2, "", d},
                {"SX2D2", 5, 38, "-", 36, "", d},
                {"SX2E1", 6, 20, "Nr.factura:", 2, "", d},
                {"SX2E2", 6, 38, "-", 36, "", d},
                {"SX2EPI", 7, 20, "Distinctie:", 2, "", d},
                {"SX2O", 8, 20, "Explicatii:", 2, "@S44", d}};
    return e;
  }();
  return e;
}

void viewRange(Runtime& rt) {
  const int slot = frame::slotOf(rt, "x2");
  xdb::Area* a = slot > 0 ? xdb::workAreas(rt).area(slot) : nullptr;
  if (!a || a->table->eof()) {
    frame::beepKey(rt);
    return;
  }
  auto& areas = xdb::workAreas(rt);
  // entityView runs with x2 as the selected area. The caller's area is put back afterwards,
  // because the view is opened from inside the pick list.
  const int caller = areas.currentArea();
  areas.selectArea(slot);
  frame::entityView(rt, rangeEntity());
  areas.selectArea(caller);
}

}  // namespace

bool hlpNrrs(Runtime& rt, const Value& query, const Value& enter) {
  // The ranges are a user file: its slot is selected for the list and the
  // caller's comes back (the user files are a higher layer, reached by name).
  Value n = rt.callUpward(up::SAL_FINDEX, {str("X2")});
  // With SAL_FINDEX not registered the answer is NIL, which is no number: the routine then ends
  // without a list, as it does for a slot of 0.
  if (!n.isNumber() || n.asNumber() <= 0) return true;
  // Must be read before X_SETFIS selects the slot of X2; Back selects it again on every way out,
  // unless it held no number.
  const Value previous = rt.getVarOr("X_INDEX");
  rt.callUpward(up::X_SETFIS, {n});
  rt.callUpward(up::CMPS_BLDCMPLIST);
  struct Back {
    Runtime& rt;
    Value previous;
    ~Back() {
      if (previous.isNumber()) rt.callUpward(up::X_SETFIS, {previous});
    }
  } back{rt, previous};

  // Four characters wide because the filter below compares it with SX2B1 padded to the same width:
  // "AB" is matched as "AB  ".
  const std::string journal = frame::padded(textOf(queryValue(rt, query, "NRJUR")), 4);
  const Value dateV = queryValue(rt, query, "DATADOC");
  // 0 stands for no date. The list is then not filtered at all, not even by journal, and neither
  // search can find a range, so it opens at the top.
  const int64_t date = dateV.isDate() ? dateV.asDate() : 0;
  // How many of the six entries are not NIL; an empty text still counts. It decides how p.position
  // looks for the first row: 6 tries the numbers too, 4 or 5 only the series and the date.
  int given = 0;
  for (const char* k : {"NRJUR", "DATADOC", "TIPD", "INTRS", "NRRS", "NRFAC"})
    if (!queryValue(rt, query, k).isNil()) ++given;

  frame::PickList p;
  p.alias = "x2";
  p.title = "Numerotare documente";
  p.top = num(5);
  p.bottom = num(frame::console(rt).maxrow() - 3);
  // The explanations take what is left of the screen, at most 50.
  const int fixed = 3 + 3 + 12 + 6 + 6 + 6 + 2;
  // The other columns and their gaps take 38. On 80 columns room is 80 - 38 - 2 = 40 and width 78,
  // so the window runs from column 1 to 78; on 132 columns room stops at 50, giving 88 and columns
  // 22 to 109. The floor of 10 keeps the column usable on a narrow screen, where the left edge
  // stays at 0.
  const int room = std::max(10, std::min(50, frame::console(rt).maxcol() + 1 - fixed - 2));
  const int width = fixed + room;
  p.left = num(std::max(0, (frame::console(rt).maxcol() + 1 - width) / 2));
  p.right = num(std::max(0, (frame::console(rt).maxcol() + 1 - width) / 2) + width - 1);
  frame::PickColumn type{"Tip", "SX2C0", "", frame::kPrefixMatch};
  type.f1 = [](Runtime& rt) {
    rt.callUpward(up::HELP_DICT, {frame::arrayOf({num(6), Value(), num(frame::console(rt).maxrow() - 4),
                                                  frame::block(rt, "{|t| TRIM(t) + CHR(13)}"), str(kRangeTypeRubric),
                                                  str(""), Value::logical(true)})});
  };
  p.columns = {type,
               {"Ser", "SX2D0", "", frame::kPrefixMatch},
               {"RegSpecial 1", "SX2D1", "", frame::kPrefixMatch},
               {"NrFac1", "SX2E1", "", frame::kPrefixMatch},
               {"NrFac2", "SX2E2", "", frame::kPrefixMatch},
               {frame::padded("Explicatii", room), "SX2O", "", "{|v, f| UPPER(f) $ UPPER(v)}"}};
  if (date > 0)
    p.where = [journal, date](dbf::Table& t) {
      auto get = [&](const char* f) { return t.getString(size_t(t.fieldIndex(f))); };
      // Both ends belong to the range. A start of 0 leaves the range out, an end of 0 keeps it
      // open. Unlike the searches of x2lib, this does not ask for a start in the date's year: a
      // range from 01.12.2025 to 31.01.2026 is listed for 10.01.2026, though x2Search1 would not
      // stop on it.
      const int64_t from = xb::dateFromDtos(get("SX2A1")), to = xb::dateFromDtos(get("SX2A2"));
      return frame::padded(std::string(xb::rtrim(get("SX2B1"))), 4) == journal && from > 0 && from <= date &&
             (to == 0 || date <= to);
    };
  // Puts the bar on the range that fits best. A search that succeeds leaves x2 on its record, so
  // returning at once keeps that place; one that fails restores the old place, and the next,
  // looser one is tried. The flags serve only the calls here and are dropped.
  p.position = [&rt, query, journal, date, given](dbf::Table& t) {
    std::string flags;
    auto q = [&](const char* k) { return textOf(queryValue(rt, query, k)); };
    if (given >= 6 && x2Search2(rt, flags, journal, date, q("TIPD"), q("INTRS"), q("NRRS"), q("NRFAC"))) return;
    if (given >= 4 && x2Search1(rt, flags, journal, date, q("INTRS"))) return;
    t.goTop();
  };
  p.keys.push_back({key::alt_char('V'), "Alt V      - Vizualizare plaja", [](Runtime& rt) { viewRange(rt); }, false});
  // F10: the operations menu, which here only views.
  p.keys.push_back(ops::operationsKey(
      "V", [](Runtime& rt, const std::string& op, const std::string&) { if (op == "V") viewRange(rt); },
      frame::kOperationsMenuHelp));
  // NIL types nothing (the caller reads the record); .F. or confirm off
  // types the series; otherwise the series and Enter.
  p.codeField = "SX2D0";
  p.typeChoice = !enter.isNil();
  p.enter = enter.isLogical() && enter.asBool() && rt.settings.confirm;
  // Record numbers begin at 1, so 0 means nothing was chosen. The number is kept so that x2 can be
  // moved to it once the list has closed, where a caller that passed NIL reads the record.
  uint32_t chosen = 0;
  p.chosen = [&chosen](dbf::Table& t) { chosen = t.recno(); };
  if (frame::pickFrom(rt, p) && chosen) {
    const int slot = frame::slotOf(rt, "x2");
    if (xdb::Area* a = slot > 0 ? xdb::workAreas(rt).area(slot) : nullptr) a->table->goTo(chosen);
  }
  // The answer is true with or without a choice, so a caller cannot learn from it whether a range
  // was picked.
  return true;
}

}  // namespace shell
