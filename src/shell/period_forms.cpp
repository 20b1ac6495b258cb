// The month, year-and-month and date dialogs as forms on the console: the
// fields check themselves as they are left, so a wrong month never leaves
// the form, and a new month refreshes its VAT status and its day at once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/getfield.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/window.h"
#include "shell/formkit.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "shell/upcalls.h"

namespace shell {

namespace {

using frame::arrayOf;
using xb::make::num;
using xb::make::str;

// A field over a private variable; valid and f1 are expressions ("" for none).
con::GetPtr field(Runtime& rt, int row, int col, const std::string& var, const std::string& picture,
                  const std::string& valid, const std::string& f1) {
  // A non-empty f1 is announced to formField and then stored as the F1 block. Both expressions
  // become blocks without parameters, so they reach their values by name, through the private
  // variables of the form.
  con::GetPtr g = formField(rt, row, col, var, picture, !f1.empty());
  if (!f1.empty()) g->setCargoAt(con::cargoItem::F1Action, frame::block(rt, "{|| " + f1 + "}"));
  if (!valid.empty()) g->postBlock = frame::block(rt, "{|| " + valid + "}");
  return g;
}

// The field in the reader is refused with the text shown under it.
bool refuse(Runtime& rt, const std::string& text) { return frame::refuseField(rt, text); }

std::string twoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// Cuts year and month out of the YYYYMMDD text: 15 March 2024, "20240315", becomes "2024.03", the
// shape the picture 9999.99 edits.
std::string yyyymm(int64_t d) {
  std::string s = xb::dtos(d);
  return s.substr(0, 4) + "." + s.substr(4, 2);
}

// Reads the month as it stands in GP_LUNA. 0 stands for a text that monthError refuses, so callers
// test it before any date arithmetic.
int64_t monthOf(Runtime& rt) {
  int64_t first = 0;
  return monthError(rt, rt.getVar("GP_LUNA").asString(), &first).empty() ? first : 0;
}

}  // namespace

// Puts the values in private variables, lets the blocks and the GP_ routines work on them by name
// while the form runs, then reads them back. month and current are written only after runForm
// accepts and the month is valid, so a cancelled form leaves both as they were.
bool periodForm(Runtime& rt, const std::string& title, int64_t& month, int64_t& current, bool permanent) {
  Runtime::PrivateFrame privates(rt);
  // Seven blanks match the width of the picture 9999.99 when there is no month yet.
  rt.declarePrivate("GP_LUNA", str(month ? yyyymm(month) : std::string(7, ' ')));
  const int64_t day0 = calcDataC(rt, month ? yyyymm(month) : "", dataCurenta(rt));
  int y = 0, m = 0, d = 0;
  if (day0) xb::ymdFromJulian(day0, y, m, d);
  rt.declarePrivate("GP_ZI", str(day0 ? twoDigits(d) : "  "));
  rt.declarePrivate("GP_STARE", str(stareTva(rt, Value::date(month))));
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  it.push_back(sayItem(1, 3, str("Luna [aaaa.ll]:")));
  con::GetPtr luna = field(rt, 1, 19, "GP_LUNA", "9999.99", "GP_VALLUNA()", "HLP_L_(GP_LUNA)");
  it.push_back(luna->self());
  Value status = sayItem(1, 27, frame::block(rt, "{|| GP_STARE}"));
  it.push_back(status);
  Value deps = arrayOf({});
  rt.declarePrivate("GP_ITEMS", items);
  // The blocks name items by position, counted from 1: month label 1, month field 2, status 3, day
  // label 4, day field 5. An item inserted before these shifts them, and the indexes 3 and 5 must
  // follow.
  deps.arrayPtr()->items.push_back(frame::block(rt, "{|| GP_ITEMS[3]}"));
  if (!permanent) {
    it.push_back(sayItem(2, 3, str("Ziua          :")));
    con::GetPtr zi = field(rt, 2, 19, "GP_ZI", "99", "GP_VALZI()", "");
    // A new month recomputes the day.
    zi->setCargoAt(con::cargoItem::Initial, frame::block(rt, "{|| GP_ZICALC()}"));
    it.push_back(zi->self());
    deps.arrayPtr()->items.push_back(frame::block(rt, "{|| GP_ITEMS[5]}"));
  }
  luna->setCargoAt(con::cargoItem::Dependents, deps);
  // The eighth row makes room for the day, which the permanent form does not ask.
  const int height = permanent ? 7 : 8;
  const int top = frame::wTop(rt, height), left = frame::wLeft(rt, 50);
  if (!runForm(rt, top, left, top + height - 1, left + 49, title, items)) return false;
  const int64_t first = monthOf(rt);
  if (!first) return false;
  month = first;
  // Without a day field the day comes from calcDataC and today's date. Otherwise the typed day is
  // joined to the chosen month, and GP_VALZI is what holds it within that month's length.
  if (permanent) {
    current = calcDataC(rt, yyyymm(first), rt.clock().today());
  } else {
    xb::ymdFromJulian(first, y, m, d);
    current = xb::julianFromYmd(y, m, std::atoi(rt.getVar("GP_ZI").asString().c_str()));
  }
  return true;
}

// Year and month are edited as text in GP_AN and GP_LU, checked by GP_VALAN and GP_VALLU, and
// copied back only when the form is accepted.
bool yearMonthForm(Runtime& rt, const std::string& title, std::string& year, std::string& month) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("GP_AN", str(year));
  rt.declarePrivate("GP_LU", str(month));
  Value items = arrayOf({sayItem(1, 15, str("Anul:")), field(rt, 1, 21, "GP_AN", "9999", "GP_VALAN()", "")->self(),
                         sayItem(1, 27, str("Luna:")),
                         field(rt, 1, 33, "GP_LU", "99", "GP_VALLU()", "X_HLUNA(4, 52, GP_LU, .T.)")->self()});
  if (!runForm(rt, 9, 14, 15, 65, title, items)) return false;
  year = rt.getVar("GP_AN").asString();
  month = rt.getVar("GP_LU").asString();
  return true;
}

bool dateForm(Runtime& rt, const std::string& title, const std::string& label, int64_t& date) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("GP_DATA", Value::date(date));
  // Remembers that the form opened without a date: only then does GP_VALDATA let the field stay
  // empty without asking valDate.
  rt.declarePrivate("GP_GOLA", Value::logical(date == 0));
  // The label sets the width unless the title is longer: a title of 10 and a label of 20
  // characters give max(14, 28) = 28, an inner width of 26 and a first column of 3.
  const int width = std::max((int)title.size() + 4, (int)label.size() + 8);
  const int inner = width - 2;
  const int col = std::max(0, (inner - (int)label.size()) / 2);
  // Eight X in the label mark the place of the field. With "De la XXXXXXXX incl" x is 6, so the
  // first six characters go before the field and the text from offset 14 goes after it.
  const size_t x = label.find("XXXXXXXX");
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  con::GetPtr g = field(rt, 1, col + int(x == std::string::npos ? label.size() + 1 : x), "GP_DATA", "@D",
                        "GP_VALDATA()", "Z_CALENDAR(3, 47)");
  if (x == std::string::npos) {
    it.push_back(sayItem(1, col, str(label)));
  } else {
    if (x > 0) it.push_back(sayItem(1, col, str(label.substr(0, x))));
    // The field is as wide as the date format; the rest of the label follows it.
    const int fieldWidth = (int)xb::dtoc(0, rt.settings).size();
    if (x + 8 < label.size()) it.push_back(sayItem(1, col + int(x) + fieldWidth, str(label.substr(x + 8))));
  }
  it.push_back(g->self());
  const int top = frame::wTop(rt, 7), left = frame::wLeft(rt, width);
  if (!runForm(rt, top, left, top + 6, left + width - 1, title, items)) return false;
  Value v = rt.getVar("GP_DATA");
  date = v.isDate() ? v.asDate() : 0;
  return true;
}

void registerPeriodForms(Runtime& rt) {
  using xb::Args;
  // The month is parsed first because the VAT check needs its first day. GP_STARE is set only once
  // both checks pass, so a refused month keeps the status shown before.
  rt.registerFunction("GP_VALLUNA", [](Runtime& rt, Args&) {
    int64_t first = 0;
    std::string err = monthError(rt, rt.getVar("GP_LUNA").asString(), &first);
    if (!err.empty()) return Value::logical(refuse(rt, err));
    // The company's VAT status must be known for the month.
    if (tvaiSocRefused(rt, first, &err)) return Value::logical(refuse(rt, err));
    rt.setVar("GP_STARE", str(stareTva(rt, Value::date(first))));
    return Value::logical(true);
  });
  rt.registerFunction("GP_ZICALC", [](Runtime& rt, Args&) {
    const int64_t first = monthOf(rt);
    // While the month is unusable the day stays as it was typed.
    if (!first) return rt.getVar("GP_ZI");
    int y, m, d;
    xb::ymdFromJulian(calcDataC(rt, yyyymm(first), dataCurenta(rt)), y, m, d);
    return str(twoDigits(d));
  });
  rt.registerFunction("GP_VALZI", [](Runtime& rt, Args&) {
    const int64_t first = monthOf(rt);
    int y = 0, m = 1, d;
    if (first) xb::ymdFromJulian(first, y, m, d);
    // Until the month is valid the limit is 31; for February 2023 it is 28. Text that is no number
    // gives 0 from atoi and falls below the range.
    const int last = first ? xb::daysInMonth(y, m) : 31;
    const std::string t(xb::alltrim(rt.getVar("GP_ZI").asString()));
    const int n = std::atoi(t.c_str());
    if (!t.empty() && n >= 1 && n <= last) return Value::logical(true);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%2d", last);
    return Value::logical(refuse(rt, std::string("Introduceti o zi intre 1 ... ") + buf + " !"));
  });
  rt.registerFunction("GP_VALAN", [](Runtime& rt, Args&) {
    const std::string y = rt.getVar("GP_AN").asString();
    // For four digits text order equals number order. A blank needs its own test, since "20 4"
    // sorts between the two bounds.
    if (y.find(' ') == std::string::npos && y >= "1950" && y <= "2049") return Value::logical(true);
    return Value::logical(refuse(rt, "Eroare interval ! Trebuie sa fie >= 1950 si <= 2049"));
  });
  rt.registerFunction("GP_VALLU", [](Runtime& rt, Args&) {
    const std::string m = rt.getVar("GP_LU").asString();
    // The blank test matters here too: "1 " has two characters and sorts between "01" and "12".
    if (m.size() == 2 && m.find(' ') == std::string::npos && m >= "01" && m <= "12") return Value::logical(true);
    return Value::logical(refuse(rt, "Luna incorecta !"));
  });
  rt.registerFunction("GP_VALDATA", [](Runtime& rt, Args&) {
    Value v = rt.getVar("GP_DATA");
    if (v.isDate() && v.asDate() == 0 && rt.getVar("GP_GOLA").asBool()) return Value::logical(true);
    return Value::logical(frame::valDate(rt, v));
  });
}

}  // namespace shell
