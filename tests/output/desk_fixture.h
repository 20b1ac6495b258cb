// The desk tools on the virtual console: a fixed day (15 March 2024), the
// keys the tools type ahead read back from the keyboard buffer, and a
// one-form helper over public variables.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "console/getfield.h"
#include "frame/forms.h"
#include "text_fixture.h"
#include "xbase/dates.h"

namespace desktest {

using xb::Value;

struct FixedDay : xb::Clock {
  int64_t day = xb::julianFromYmd(2024, 3, 15);
  double secs = 10 * 3600;
  int64_t today() override { return day; }
  double seconds() override { return secs; }
  void sleep(double s) override { secs += s; }
};

class DeskScreen : public texttest::TextScreen {
 protected:
  void SetUp() override {
    TextScreen::SetUp();
    rt.setClock(std::make_shared<FixedDay>());
    snapOnF12();
  }
  // The keys waiting in the keyboard buffer (taken out), the clearing key shown as "^".
  std::string typedText() {
    std::string s;
    for (int k; (k = con().inkey()) != 0;) s += k == con::key::ClearField ? std::string("^") : std::string(1, char(k));
    return s;
  }
  con::GetPtr field(const std::string& var, int row, int col, const std::string& pic, const std::string& f1 = "") {
    con::GetPtr g =
        con::GetField::make(rt, row, col, ev("{|x| IIF(x == NIL, " + var + ", " + var + " := x)}"), var, pic);
    g->cargo = con::newGetCargo();
    g->setStatus(con::kGetValid);
    if (!f1.empty()) g->setCargoAt(con::cargoItem::F1Action, ev(f1));
    return g;
  }
  Value form(const std::vector<con::GetPtr>& fields, const std::string& keys) {
    Value list = Value::newArray();
    for (auto& f : fields) list.arrayPtr()->items.push_back(f->self());
    frame::Window w =
        frame::newGetWindow(rt, Value::string(""), Value::integer(5), Value::integer(10), Value::integer(10),
                            Value::integer(50), Value(), Value(), list, Value::newArray());
    vt->type(keys);
    return frame::popupWindow(rt, w);
  }
  // Row r of the last snapshot.
  std::string snapRow(int r) const { return snaps.empty() ? std::string() : snaps.back()[size_t(r)]; }
};

}  // namespace desktest
