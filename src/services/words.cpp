/*
 * Spells whole numbers and money amounts in Romanian, optionally laid out in lines of fixed width.
 * A number becomes a digit text, is cut into groups of three, and each group is added as one piece
 * that is kept on a single line. Amounts are rounded and split first, then reuse the number
 * routine for the whole part and add unit and cents under the same line rule. The script routines
 * at the end check and convert their arguments before calling either one.
 */
#include "services/words.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame/frame.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"

namespace services {

namespace {

const char* const kUnits[10] = {"", "unu", "doi", "trei", "patru", "cinci", "sase", "sapte", "opt", "noua"};
// Stems put before "sprezece" and "zeci", which differ from the units: 11 is "unsprezece", 16
// "saisprezece", 60 "saizeci".
const char* const kTens[10] = {"", "un", "doua", "trei", "patru", "cinci", "sai", "sapte", "opt", "noua"};

std::string unitWord(int u, char gender) {
  if (u == 1) return gender == 'F' ? "una" : "unu";
  if (u == 2) return gender == 'F' || gender == 'N' ? "doua" : "doi";
  return kUnits[u];
}

// 1 to 999.
std::string groupWords(int v, char gender) {
  std::string s;
  int h = v / 100, r = v % 100;
  if (h == 1)
    s += "unasuta";
  else if (h == 2)
    s += "douasute";
  else if (h > 2)
    s += std::string(kUnits[h]) + "sute";
  if (r >= 1 && r <= 9)
    s += unitWord(r, gender);
  else if (r == 10)
    s += "zece";
  else if (r >= 11 && r <= 19)
    s += std::string(kTens[r % 10]) + "sprezece";
  else if (r >= 20) {
    s += std::string(kTens[r / 10]) + "zeci";
    // Gender reaches only the last unit: 22 is "douazecisidoi", or "douazecisidoua" with 'F' or
    // 'N'.
    if (r % 10) s += "si" + unitWord(r % 10, gender);
  }
  return s;
}

// Fills the current line with '-' when the piece would cross its end. With width 40 and 36
// characters used, an 8-character piece gets 4 dashes before it; a piece that ends exactly at the
// edge gets none.
void appendPiece(std::string& text, const std::string& piece, int width) {
  if (width > 0) {
    size_t used = text.size() % width;
    if (used > 0 && used + piece.size() > (size_t)width) text.append(width - used, '-');
  }
  text += piece;
}

void padToLine(std::string& text, int width) {
  if (width > 0 && text.size() % width) text.append(width - text.size() % width, '-');
}

// Widths below 35 turn the layout off. The longest group, such as
// "patrusutepatruzecisipatrumiliarde", has 33 characters, so a group fits on one line at any
// accepted width.
int effectiveWidth(int w) { return w >= 35 ? w : 0; }

// The largest double has 309 digits before the point, so the buffer holds any finite value.
std::string intDigits(double n) {
  char b[400];
  snprintf(b, sizeof b, "%.0f", std::trunc(std::fabs(n)));
  return b;
}

}  // namespace

std::string numberWords(std::string_view digits, int lineWidth, char gender) {
  int width = effectiveWidth(lineWidth);
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  if (digits.empty()) return "";
  if (digits.size() > 12) return std::string(width ? width : 3, '*');
  std::string text;
  if (negative) appendPiece(text, "minus ", width);
  if (digits == "0") {
    appendPiece(text, "zero", width);
    return text;
  }

  // Padding to 12 digits gives four fixed groups: "2500" becomes 0, 0, 2, 500 and then "douamii"
  // and "cincisute". Zero groups are skipped.
  std::string padded = std::string(12 - digits.size(), '0') + std::string(digits);
  int groups[4];
  for (int i = 0; i < 4; ++i) groups[i] = std::atoi(padded.substr(i * 3, 3).c_str());

  if (groups[0]) appendPiece(text, groups[0] == 1 ? "unmiliard" : groupWords(groups[0], 'N') + "miliarde", width);
  if (groups[1]) appendPiece(text, groups[1] == 1 ? "unmilion" : groupWords(groups[1], 'N') + "milioane", width);
  // Thousands take 'F' whatever the caller's gender, which applies to the last group only.
  if (groups[2]) appendPiece(text, groups[2] == 1 ? "unamie" : groupWords(groups[2], 'F') + "mii", width);
  if (groups[3]) appendPiece(text, groupWords(groups[3], gender), width);
  return text;
}

std::string amountWords(double amount, std::string_view currency, int lineWidth) {
  int width = effectiveWidth(lineWidth);
  bool lei = currency.empty();
  std::string unit = lei ? "lei" : std::string(currency);
  std::string subunit = lei ? "bani" : "";

  // Rounded first, so that cents rounding up to a whole unit carry over.
  double rounded = xb::roundHalfAway(amount, 2);
  bool negative = rounded < 0;
  std::string intPart;
  int cents = 0;
  // Below this bound the amount in cents stays under 1e15, which a double holds exactly. Larger
  // amounts have over 12 digits, so they end as asterisks and their cents are not needed.
  if (std::fabs(rounded) < 1e13) {
    long long total = std::llround(std::fabs(rounded) * 100);
    intPart = std::to_string(total / 100);
    cents = int(total % 100);
  } else {
    intPart = intDigits(rounded);
  }

  std::string text = numberWords((negative ? "-" : "") + intPart, width, ' ');
  bool stars = !text.empty() && text[0] == '*';

  if (lei && intPart == "1") {
    // One is always spelled "unu" here because the gender passed is ' ', so cutting three
    // characters also works after "minus ".
    text.resize(text.size() - 3);  // "unu"
    // The blank and a three-letter unit need 4 places. With less room the line is filled and the
    // unit starts the next one without a blank.
    appendPiece(text, "un leu", width);
  } else if (width && (int)(width - text.size() % width) < 4 && text.size() % width) {
    padToLine(text, width);
    text += unit;
  } else {
    text += " " + unit;
  }
  if (!stars) {
    char c[8];
    snprintf(c, sizeof c, "%02d", cents);
    std::string piece = std::string(c) + (subunit.empty() ? "" : " " + subunit);
    // " 50 bani" takes 8 characters: with 7 places left the line is filled and "50 bani" opens the
    // next.
    if (width && (int)(width - text.size() % width) < 8 && text.size() % width) {
      padToLine(text, width);
      text += piece;
    } else {
      text += " " + piece;
    }
  }
  padToLine(text, width);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 32);
  return text;
}

void registerWordTools(xb::Runtime& rt) {
  rt.registerFunction("Z_NRLITERE", [](xb::Runtime& rt, xb::Args& a) {
    std::string digits;
    if (a[0].isNumber()) {
      // The sign is kept only from -1 down, so -0.5 is "zero" and -2.7 is "minus doi".
      digits = (a[0].asNumber() <= -1 ? "-" : "") + intDigits(a[0].asNumber());
    } else if (a[0].isString()) {
      std::string_view t = xb::alltrim(a[0].asString());
      // Text is cut at the point, not rounded: "12.75" counts as 12.
      if (size_t dot = t.find('.'); dot != std::string_view::npos) t = t.substr(0, dot);
      digits = t;
    }
    std::string_view d = digits;
    if (!d.empty() && d[0] == '-') d.remove_prefix(1);
    bool ok = !d.empty();
    for (char c : d) ok = ok && c >= '0' && c <= '9';
    if (!ok) frame::zEnd(rt, 1, "parametru h_NrLitere");
    std::string g = xb::upper(a.str(2));
    return xb::Value::string(numberWords(digits, (int)a.integer(1, 0), g.empty() ? ' ' : g[0]));
  });
  auto money = [](xb::Runtime& rt, const xb::Value& v, std::string_view currency, int width) {
    double n = 0;
    if (v.isNumber()) {
      n = v.asNumber();
    } else if (v.isString()) {
      std::string t(xb::alltrim(v.asString()));
      char* end = nullptr;
      n = std::strtod(t.c_str(), &end);
      // The whole text must be a number; anything left after it, as in "12 lei", is refused.
      if (t.empty() || *end) frame::zEnd(rt, 1, "parametru h_NrLitere");
    } else {
      frame::zEnd(rt, 1, "parametru h_LeiLiter");
    }
    return xb::Value::string(amountWords(n, currency, width));
  };
  rt.registerFunction("Z_MONLITERE", [money](xb::Runtime& rt, xb::Args& a) {
    std::string cur(xb::alltrim(a.str(1)));
    return money(rt, a[0], cur, (int)a.integer(2, 0));
  });
  rt.registerFunction("Z_LEILITERE",
                      [money](xb::Runtime& rt, xb::Args& a) { return money(rt, a[0], "", (int)a.integer(1, 0)); });
}

}  // namespace services
