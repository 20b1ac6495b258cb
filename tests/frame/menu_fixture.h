// Menus, option and message windows on the virtual console: what was on the
// screen each time a key was read, where a text stands, the signals sounded,
// and the keys left typed ahead.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "frame/window.h"
#include "screen_fixture.h"

namespace screentest {

struct Spot {
  int row = -1, col = -1;
  bool found() const { return row >= 0; }
  friend bool operator==(const Spot&, const Spot&) = default;
};

class MenuTest : public ScreenTest {
 protected:
  std::vector<Snapshot> shots;  // the screen at each key read

  void SetUp() override {
    ScreenTest::SetUp();
    ev("LOG := {}");
    rt.replaceFunction("Z_IDLE", [this](xb::Runtime&, xb::Args& a) {
      if (a.str(0) == "<") shots.push_back(current());
      return Value::logical(false);
    });
  }
  void TearDown() override {
    unsetenv("Z_MOUSE");
    ScreenTest::TearDown();
  }

  Snapshot current() {
    Snapshot s;
    const con::Screen& sc = con().screen();
    for (int r = 0; r < sc.rows(); ++r) {
      s.text.push_back(sc.row_text(r));
      s.attrs.push_back(sc.row_attrs(r));
    }
    return s;
  }
  void noMouse() {
    setenv("Z_MOUSE", "OFF", 1);
    ev("Z_MSTART()");
  }
  // Where a text first stands on a screen.
  static Spot find(const Snapshot& s, const std::string& text) {
    for (int r = 0; r < (int)s.text.size(); ++r)
      if (size_t c = s.text[size_t(r)].find(text); c != std::string::npos) return {r, (int)c};
    return {};
  }
  // The first shot that shows the text.
  Spot findShown(const std::string& text, Snapshot* which = nullptr) {
    for (auto& s : shots)
      if (Spot p = find(s, text); p.found()) {
        if (which) *which = s;
        return p;
      }
    return {};
  }
  bool everShown(const std::string& text) { return findShown(text).found(); }
  size_t signals() {
    size_t n = 0;
    for (auto& t : vt->tones()) n += t.frequency == 150;
    return n;
  }
  std::string log() {
    std::string s;
    for (auto& v : ev("LOG").arrayPtr()->items) s += (s.empty() ? "" : ",") + (v.isString() ? v.asString() : "?");
    return s;
  }
  // The keys left typed ahead for the calling window.
  std::vector<int> typedAhead() {
    std::vector<int> out;
    while (con().nextkey() != 0) out.push_back(con().inkey());
    return out;
  }
  // A colour index of a palette, as an attribute.
  con::Attr colourOf(int palette, int index) {
    int old = frame::setPalette(rt, palette);
    con::Attr a = con().attr_of(frame::paletteColour(rt, index));
    frame::setPalette(rt, old);
    return a;
  }
  // The status-line button with this text, on the last row of a shot.
  static Spot statusButton(const Snapshot& s, const std::string& text) {
    size_t c = s.text[24].find(" " + text + " ");
    return c == std::string::npos ? Spot{} : Spot{24, (int)c + 1};
  }
  static std::string at(int row, int col) { return std::to_string(row) + "," + std::to_string(col); }
};

}  // namespace screentest
