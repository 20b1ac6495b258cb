// HLP_TFL: the pick list of a user file's definitions of one kind.
#include "console/getfield.h"
#include "console/keys.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/messages.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "userfiles/slots.h"
#include "userfiles/tfllst.h"
#include "userfiles/tflops.h"
#include "xbase/make_value.h"
#include "xbase/text.h"

namespace userfiles {

namespace {

std::string twoDigits(size_t n) {
  return n < 10 ? "0" + std::to_string(n) : std::to_string(n % 100);
}

}  // namespace

bool hlpTfl(Runtime& rt, const Value& top, const Value& left, const Value& bottom, bool mark, const std::string& ord) {
  const std::string code = selectedCode(rt);
  if (code.empty()) return false;
  const std::string kind = frame::padded(ord, 1);
  frame::PickList p;
  p.alias = "tfl";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  p.title = std::string("Tipuri de ") + (kind == "2" ? "ferestre fisier" : kind == "3" ? "ferestre articol" : "liste");
  p.columns = {{"Fisier", "FIS + ORD", "", frame::kPrefixMatch, xb::make::num(1), code + kind, "NL"},
               {"Nr", "NR", "99"},
               {"           Denumire           ", "DENUM"}};
  p.codeField = "NR";
  p.order = 1;
  p.startColumn = 2;
  con::GetPtr get = con::readState(rt).active;
  if (get && get->hasFocus()) {
    const std::string key = code + kind + twoDigits(get->pos() + 1);
    p.position = [key](dbf::Table& t) { t.seek(key, true); };
  }
  p.keys.push_back({con::key::alt_char('V'), "Alt V      - Vizualizare tip ferestra/lista",
                    [](Runtime& rt, const Value&) { tflView(rt); }});
  if (mark && rt.settings.confirm && get && get->hasFocus()) {
    // A flag input: the chosen number's position marked, the cursor left on it.
    p.typeChoice = false;
    p.chosen = [&rt, get](dbf::Table& t) {
      const int nr = std::atoi(frame::Fields{t}.str("NR").c_str());
      std::string b = get->buffer();
      if (nr < 1 || nr > 20 || size_t(nr) > b.size()) {
        frame::beepKey(rt);
        return;
      }
      if (b[size_t(nr - 1)] == ' ') {
        b[size_t(nr - 1)] = 'X';
        get->setBuffer(b);
        get->changed = true;
        // Into its variable too: the form drawn again after the list reads the inputs from them.
        get->assign();
      }
      get->setPos(size_t(nr - 1));
      get->display();
    };
  }
  return frame::pickFrom(rt, p);
}

}  // namespace userfiles
