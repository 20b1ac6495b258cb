// The small functions of the classic library that scripts and templates of
// old installations call: times as texts (SECS, TSTRING, ELAPTIME, AMPM,
// DAYS), the nation module's messages and answers (NATIONMSG, ISAFFIRM,
// ISNEGATIVE), SOUNDEX, LENNUM, the function-key labels, MLCTOPOS and
// __COPYFILE.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "xbase/builtins.h"
#include "xbase/fn_common.h"
#include "xbase/fsutil.h"
#include "xbase/memoline.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"

namespace xb {

namespace {

// The leading number of a text ("13" of "13:05"), 0 when none.
double leadingNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  double n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
  return n;
}

// Seconds of an "hh:mm:ss" text.
double secondsOf(const std::string& t) {
  auto part = [&](size_t at) { return at < t.size() ? leadingNumber(std::string_view(t).substr(at)) : 0.0; };
  return part(0) * 3600 + part(3) * 60 + part(6);
}

// "hh:mm:ss" of a count of seconds, the hours within the day.
std::string clockText(double secs) {
  int64_t s = int64_t(std::floor(std::fabs(secs)));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(s / 3600 % 24), int(s / 60 % 60), int(s % 60));
  return buf;
}

// ELAPTIME(start, end): the time between two clock texts; an end before the
// start is on the next day.
Value fnElaptime(Runtime&, Args& a) {
  double from = secondsOf(a.str(0)), to = secondsOf(a.str(1));
  return Value::string(clockText((to < from ? 86400 : 0) + to - from));
}

// AMPM("hh:mm:ss"): the twelve-hour form; the morning keeps its text.
Value fnAmpm(Runtime&, Args& a) {
  std::string t = a.str(0);
  double h = leadingNumber(t);
  if (h < 12) return Value::string(t + " am");
  if (h == 12) return Value::string(t + " pm");
  char buf[8];
  std::snprintf(buf, sizeof buf, "%2d", int(h - 12));
  return Value::string(buf + (t.size() > 2 ? t.substr(2) : std::string()) + " pm");
}

const char* const kNationMessages[] = {
    "Database Files    # Records    Last Update     Size",
    "Do you want more samples?",
    "Page No.",
    "** Subtotal **",
    "* Subsubtotal *",
    "*** Total ***",
    "Ins",
    "   ",
    "Invalid date",
    "Range: ",
    " - ",
    "Y/N",
    "INVALID EXPRESSION",
};

Value fnNationmsg(Runtime&, Args& a) {
  int64_t n = a[0].isNumber() ? a[0].asInt() : 0;
  constexpr int64_t count = int64_t(sizeof kNationMessages / sizeof kNationMessages[0]);
  return Value::string(n >= 1 && n <= count ? kNationMessages[n - 1] : "");
}

// The answer letters of the nation module: Y and N.
Value answerIs(Args& a, char letter) {
  const std::string& s = a[0].asString();
  return Value::logical(!s.empty() && upperChar(s[0]) == letter);
}

// The classic four-character code: the first letter, then the digits of the
// consonants that follow, a repeated digit once (also across H and W), padded
// with zeros. Characters that are not letters are skipped.
Value fnSoundex(Runtime&, Args& a) {
  static const char kCode[] = "01230120022455012623010202";  // A..Z
  std::string out;
  char last = 0;
  for (char ch : a[0].asString()) {
    char c = upperChar(ch);
    if (c < 'A' || c > 'Z') continue;
    char d = kCode[c - 'A'];
    if (out.empty()) {
      out += c;
      last = d;
      continue;
    }
    if (c == 'H' || c == 'W') continue;
    if (d != '0' && d != last) out += d;
    last = d;
    if (out.size() == 4) break;
  }
  if (out.empty()) return Value::string("0000");
  out.resize(4, '0');
  return Value::string(std::move(out));
}

// LENNUM(n): the length of the number's text without its leading blanks.
Value fnLennum(Runtime& rt, Args& a) {
  if (!a[0].isNumber()) return Value::integer(0);
  std::string s = numberText(a[0], rt.settings);
  size_t b = s.find_first_not_of(' ');
  return Value::integer(double(b == std::string::npos ? 0 : s.size() - b));
}

constexpr int kFunctionKeys = 40;

Value fnFklabel(Runtime&, Args& a) {
  int64_t n = a[0].isNumber() ? a[0].asInt() : 0;
  return Value::string(n >= 1 && n <= kFunctionKeys ? "F" + std::to_string(n) : "");
}

// MLCTOPOS(text, width, line, column, [tab=4], [wrap=.T.]): the 1-based byte
// of a line and column of the formatted text; past the text, its length + 1.
Value fnMlctopos(Runtime&, Args& a) {
  const std::string& s = a[0].asString();
  int64_t width = a[1].isNumber() ? a[1].asInt() : 79;
  int64_t line = a[2].isNumber() ? a[2].asInt() : 1;
  int64_t col = a[3].isNumber() ? a[3].asInt() : 0;
  int64_t tab = a[4].isNumber() ? std::max<int64_t>(1, a[4].asInt()) : 4;
  bool wrap = a[5].isLogical() ? a[5].asBool() : true;
  if (width < 1 || line < 1) return Value::integer(1);
  size_t pos = 0;
  for (int64_t k = 1; k < line && pos < s.size(); ++k) pos = memoLineAt(s, pos, width, tab, wrap, nullptr);
  if (pos >= s.size()) return Value::integer(double(s.size() + 1));
  size_t end = memoLineAt(s, pos, width, tab, wrap, nullptr);
  // Walk the line's bytes to the column, tabs taking their room.
  int64_t c = 0;
  while (pos < end && c < col) {
    char ch = s[pos];
    if (ch == '\r' || ch == '\n') break;
    c = ch == '\t' ? (c / tab + 1) * tab : c + 1;
    ++pos;
  }
  return Value::integer(double(pos + 1));
}

// __COPYFILE(source, target): a copy error is raised as the classic one.
Value fnCopyfile(Runtime& rt, Args& a) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string from = resolvePath(a.str(0));
  if (!a[0].isString() || !fs::is_regular_file(from, ec))
    return rt.raise(makeError(EG_OPEN, 2012, "__COPYFILE", fn::argValues(a)));
  if (!a[1].isString() || !fs::copy_file(from, nativePath(a.str(1)), fs::copy_options::overwrite_existing, ec))
    return rt.raise(makeError(EG_CREATE, 2013, "__COPYFILE", fn::argValues(a)));
  return Value();
}

}  // namespace

void registerClassicFunctions(Runtime& rt) {
  builtin(rt, "SECS", [](Runtime&, Args& a) { return Value::integer(secondsOf(a.str(0))); });
  builtin(rt, "TSTRING", [](Runtime&, Args& a) { return Value::string(clockText(a.num(0, 0))); });
  builtin(rt, "DAYS", [](Runtime&, Args& a) { return Value::integer(std::trunc(a.num(0, 0) / 86400)); });
  builtin(rt, "ELAPTIME", fnElaptime);
  builtin(rt, "AMPM", fnAmpm);
  builtin(rt, "NATIONMSG", fnNationmsg);
  builtin(rt, "ISAFFIRM", [](Runtime&, Args& a) { return answerIs(a, 'Y'); });
  builtin(rt, "ISNEGATIVE", [](Runtime&, Args& a) { return answerIs(a, 'N'); });
  builtin(rt, "SOUNDEX", fnSoundex);
  builtin(rt, "LENNUM", fnLennum);
  builtin(rt, "FKLABEL", fnFklabel);
  builtin(rt, "FKMAX", [](Runtime&, Args&) { return Value::integer(kFunctionKeys); });
  builtin(rt, "MLCTOPOS", fnMlctopos);
  builtin(rt, "__COPYFILE", fnCopyfile);
}

}  // namespace xb
