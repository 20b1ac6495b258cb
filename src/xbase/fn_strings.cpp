// String functions: SUBSTR, AT, STRTRAN, PADR, the trims, case and
// classification, and the memo-line family (MEMOLINE, MLCOUNT, MLPOS).
#include <algorithm>
#include <cmath>

#include "xbase/builtins.h"
#include "xbase/convert.h"
#include "xbase/dates.h"
#include "xbase/fn_common.h"
#include "xbase/memoline.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"

namespace xb {

namespace {

using fn::argError;

// A count argument clamped into [lo, hi]; non-finite numbers give lo.
int64_t clampCount(double n, int64_t lo, int64_t hi) {
  // NaN fails the comparison and gives lo, as minus infinity does; plus infinity gives hi.
  if (!std::isfinite(n)) return n > 0 ? hi : lo;
  if (n < (double)lo) return lo;
  if (n > (double)hi) return hi;
  // Both bounds have been tested, so the cast is in range; it drops the fraction towards zero.
  return (int64_t)n;
}

// Stands for "no limit" in count arguments. 2^40 is exact in a double and leaves int64_t ample
// room for sums such as len + start + 1.
const int64_t kBig = int64_t(1) << 40;

Value fnSubstr(Runtime& rt, Args& a) {
  if (!a[0].isString() || !a[1].isNumber() || (a.has(2) && !a[2].isNumber())) return argError(rt, 1110, "SUBSTR", a);
  const std::string& s = a[0].asString();
  int64_t len = (int64_t)s.size();
  int64_t start = clampCount(a[1].asNumber(), -kBig, kBig);
  // Negative starts count from the end; 0 reads as 1.
  if (start < 0) start = std::max<int64_t>(len + start + 1, 1);
  if (start == 0) start = 1;
  // Also catches every call on an empty string, since start is at least 1 here.
  if (start > len) return Value::string("");
  // Without a count the whole length is asked for and cut to the rest below; a negative count
  // becomes 0 and gives an empty string.
  int64_t count = a.has(2) ? clampCount(a[2].asNumber(), 0, kBig) : len;
  // SUBSTR("ABCDE", -2) has start 5 - 2 + 1 = 4 and count 5, cut to 5 - 4 + 1 = 2, which gives
  // "DE".
  return Value::string(s.substr(size_t(start - 1), (size_t)std::min(count, len - start + 1)));
}

Value fnLeft(Runtime& rt, Args& a) {
  if (!a[0].isString() || !a[1].isNumber()) return argError(rt, 1124, "LEFT", a);
  const std::string& s = a[0].asString();
  // A negative count gives an empty string, one beyond the length the whole string.
  int64_t n = clampCount(a[1].asNumber(), 0, (int64_t)s.size());
  return Value::string(s.substr(0, (size_t)n));
}

// RIGHT() is silent about wrong arguments, as the classic library is.
Value fnRight(Runtime& rt, Args& a) {
  if (!a[0].isString() || !a[1].isNumber()) return Value::string("");
  const std::string& s = a[0].asString();
  int64_t n = clampCount(a[1].asNumber(), 0, (int64_t)s.size());
  // n is at most the size, so the unsigned subtraction cannot wrap.
  return Value::string(s.substr(s.size() - (size_t)n));
}

Value fnAt(Runtime& rt, Args& a) {
  if (!a[0].isString() || !a[1].isString()) return argError(rt, 1108, "AT", a);
  const std::string& needle = a[0].asString();
  // find() would report an empty needle at offset 0, which would read as a match at position 1.
  if (needle.empty()) return Value::integer(0);
  size_t p = a[1].asString().find(needle);
  return Value::integer(p == std::string::npos ? 0 : double(p + 1));
}

Value fnRat(Runtime& rt, Args& a) {
  // Wrong arguments give 0 here, where AT raises an error.
  if (!a[0].isString() || !a[1].isString()) return Value::integer(0);
  const std::string& needle = a[0].asString();
  if (needle.empty()) return Value::integer(0);
  size_t p = a[1].asString().rfind(needle);
  return Value::integer(p == std::string::npos ? 0 : double(p + 1));
}

// STRTRAN(c, search, [replace], [first occurrence to replace], [how many]).
Value fnStrtran(Runtime& rt, Args& a) {
  // An optional argument may be left out, but one that is given must have the right type.
  if (!a[0].isString() || !a[1].isString() || (a.has(2) && !a[2].isString()) || (a.has(3) && !a[3].isNumber()) ||
      (a.has(4) && !a[4].isNumber()))
    return argError(rt, 1126, "STRTRAN", a);
  const std::string& s = a[0].asString();
  const std::string& search = a[1].asString();
  std::string repl = a.str(2);
  // An empty search string would match without moving pos forward, and the loop below would spin
  // until count ran out.
  if (search.empty()) return Value::string(s);
  int64_t first = a.has(3) ? clampCount(a[3].asNumber(), 1, kBig) : 1;
  int64_t count = a.has(4) ? clampCount(a[4].asNumber(), 0, kBig) : kBig;
  // The result's length is known before it is built, so that it is checked
  // against the limit and allocated once.
  auto each = [&](auto&& replaced) {
    // The state is local to each call, so both passes visit exactly the same matches and the
    // length computed first fits the text built second.
    size_t pos = 0;
    int64_t seen = 0, done = 0;
    while (done < count) {
      size_t p = s.find(search, pos);
      if (p == std::string::npos) break;
      // Skipped occurrences raise seen but not done, so count covers replacements only.
      // STRTRAN("a-b-c-d", "-", "+", 2, 1) passes the first dash, replaces the second and stops:
      // "a-b+c-d".
      if (++seen >= first) {
        replaced(p);
        ++done;
      }
      // Resumes behind the match, so matches never overlap: "aa" is found once in "aaa".
      pos = p + search.size();
    }
  };
  size_t length = s.size();
  // Subtracting first cannot go below zero, because the matches are separate pieces of s and each
  // is taken off once.
  each([&](size_t) { length = length - search.size() + repl.size(); });
  if (length > fn::kMaxString) return fn::overflowError(rt, "STRTRAN", a);
  std::string out;
  out.reserve(length);
  size_t pos = 0;
  each([&](size_t p) {
    // Copies all text since the last replacement, including occurrences that were skipped.
    out.append(s, pos, p - pos);
    out += repl;
    pos = p + search.size();
  });
  // The tail after the last replacement, or the whole of s when nothing was replaced.
  out.append(s, pos, std::string::npos);
  return Value::string(std::move(out));
}

Value fnStuff(Runtime& rt, Args& a) {
  if (!a[0].isString()) return Value::string("");
  const std::string& s = a[0].asString();
  int64_t len = (int64_t)s.size();
  // A negative start or count is a huge one, as the classic runtime reads it:
  // past the end, or all the rest.
  double from = a.num(1, 1), count = a.num(2, 0);
  // len + 1 is a valid start and means appending after the last character; 0 is raised to 1.
  int64_t start = from < 0 ? len + 1 : clampCount(from, 1, len + 1);
  // Never more than what follows start, which keeps the offset used for the tail within the
  // string; append() throws when its offset is past the end.
  int64_t del = count < 0 ? len - start + 1 : clampCount(count, 0, len - start + 1);
  std::string out = s.substr(0, size_t(start - 1));
  out += a.str(3);
  // STUFF("ABCDE", 2, 3, "xy") keeps "A", adds "xy" and goes on from offset 2 - 1 + 3 = 4, giving
  // "AxyE".
  out.append(s, size_t(start - 1 + del), std::string::npos);
  return Value::string(std::move(out));
}

Value caseFn(Runtime& rt, Args& a, bool up) {
  if (!a[0].isString()) return argError(rt, up ? 1102 : 1103, up ? "UPPER" : "LOWER", a);
  return Value::string(up ? upper(a[0].asString()) : lower(a[0].asString()));
}

Value fnRtrim(Runtime& rt, Args& a) {
  // TRIM and RTRIM both come here, so an error names TRIM whichever was called.
  if (!a[0].isString()) return argError(rt, 1100, "TRIM", a);
  return Value::string(rtrim(a[0].asString()));
}

Value fnLtrim(Runtime& rt, Args& a) {
  if (!a[0].isString()) return argError(rt, 1101, "LTRIM", a);
  return Value::string(ltrim(a[0].asString()));
}

Value fnAlltrim(Runtime& rt, Args& a) {
  if (!a[0].isString()) return argError(rt, 2022, "ALLTRIM", a);
  return Value::string(alltrim(a[0].asString()));
}

// The text PADx pads: numbers without their leading blanks, dates as DTOC.
bool padText(Runtime& rt, const Value& v, std::string& out) {
  if (v.isString()) {
    out = v.asString();
  } else if (v.isNumber()) {
    out = std::string(ltrim(numberText(v, rt.settings)));
  } else if (v.isDate()) {
    out = dtoc(v.asDate(), rt.settings);
  } else {
    // Other types have no text to pad; padFn turns this into an empty string, not an error.
    return false;
  }
  return true;
}

enum class Pad { Left, Right, Centre };

Value padFn(Runtime& rt, Args& a, Pad how) {
  std::string s;
  if (!padText(rt, a[0], s) || !a[1].isNumber()) return Value::string("");
  double n = a[1].asNumber();
  // The negated test catches NaN along with zero and negative widths.
  if (!(n > 0)) return Value::string("");
  // Compared as a double before the cast, so that an infinite or huge width never reaches size_t.
  if (n > (double)fn::kMaxString) return fn::overflowError(rt, "PAD", a);
  size_t width = (size_t)n;
  char fill = ' ';
  // Only the first byte of the fill argument counts; a missing or empty one leaves the blank.
  if (a[2].isString() && !a[2].asString().empty()) fill = a[2].asString()[0];
  // Text that is too long keeps its left part in every mode, PADL included. A width between 0 and
  // 1 is cut to 0 and ends here as well.
  if (s.size() >= width) return Value::string(s.substr(0, width));
  size_t extra = width - s.size();
  switch (how) {
    case Pad::Right:
      return Value::string(s + std::string(extra, fill));
    case Pad::Left:
      return Value::string(std::string(extra, fill) + s);
    case Pad::Centre:
      break;
  }
  return Value::string(padCentre(s, width, fill));
}

Value fnSpace(Runtime& rt, Args& a) {
  if (!a[0].isNumber()) return argError(rt, 1105, "SPACE", a);
  double n = a[0].asNumber();
  if (!(n > 0)) return Value::string("");
  // As in padFn, the limit is checked on the double, before the cast and the allocation.
  if (n > (double)fn::kMaxString) return fn::overflowError(rt, "SPACE", a);
  return Value::string(std::string((size_t)n, ' '));
}

Value fnReplicate(Runtime& rt, Args& a) {
  if (!a[0].isString() || !a[1].isNumber()) return argError(rt, 1106, "REPLICATE", a);
  const std::string& s = a[0].asString();
  double n = a[1].asNumber();
  if (!(n >= 1) || s.empty()) return Value::string("");
  // The product is taken in double, where it cannot wrap as a size_t product could. It uses n with
  // its fraction, while the length built below uses the whole part.
  if (n * (double)s.size() > (double)fn::kMaxString) return fn::overflowError(rt, "REPLICATE", a);
  size_t total = s.size() * (size_t)n;
  std::string out;
  // Reserving everything first also matters for the loop below, which appends from the buffer of
  // out itself: the buffer need not move while it is being read.
  out.reserve(total);
  // One copy must be there for the doubling to start from. For "ab" five times the size goes 2, 4,
  // 8, 10, the last step adding only the 2 bytes still wanted.
  out += s;
  // Doubling what is built so far takes a few large copies, not one per repeat.
  while (out.size() < total) out.append(out.data(), std::min(out.size(), total - out.size()));
  return Value::string(std::move(out));
}

Value fnLen(Runtime& rt, Args& a) {
  const Value& v = a[0];
  if (v.isString()) return Value::integer((double)v.asString().size());
  if (v.isArray()) return Value::integer((double)v.arrayPtr()->items.size());
  // A key and its value count as one entry.
  if (v.isHash()) return Value::integer((double)v.hashPtr()->entries.size());
  return argError(rt, 1111, "LEN", a);
}

Value fnChr(Runtime& rt, Args& a) {
  if (!a[0].isNumber()) return argError(rt, 1104, "CHR", a);
  int64_t n = a[0].asInt();
  // The remainder in C++ keeps the sign of n, hence the added 256: CHR(-1) goes -1, 255, 255, and
  // CHR(256) gives byte 0.
  return Value::string(std::string(1, char((unsigned char)(((n % 256) + 256) % 256))));
}

Value fnAsc(Runtime& rt, Args& a) {
  if (!a[0].isString()) return argError(rt, 1107, "ASC", a);
  const std::string& s = a[0].asString();
  // Without the unsigned cast, bytes above 127 could come out negative. An empty string gives 0,
  // the same as CHR(0).
  return Value::integer(s.empty() ? 0 : (unsigned char)s[0]);
}

// Classification of the first character, ASCII letters only.
template <class Pred>
Value firstCharIs(Args& a, Pred p) {
  // Anything but a non-empty string is simply false; the IS functions raise no error.
  if (!a[0].isString() || a[0].asString().empty()) return Value::logical(false);
  return Value::logical(p((unsigned char)a[0].asString()[0]));
}

// ---------------------------------------------------------------- memo lines

constexpr char kSoftCR = char(0x8D);

// The defaults stay in force for each argument that is missing or of the wrong type, as memoFormat
// overwrites only what it can use.
struct MemoFormat {
  int64_t width = 79;
  int64_t tab = 4;
  bool wrap = true;
};

// Reads the memo-line arguments at (width, tab, wrap) positions; false when
// the width cannot hold a character.
bool memoFormat(const Args& a, size_t wi, size_t ti, size_t wri, MemoFormat& f) {
  // The positions are parameters because the signatures differ: MEMOLINE and MLPOS have a line
  // number before the tab size, MLCOUNT has none.
  if (a[wi].isNumber()) f.width = clampCount(a[wi].asNumber(), 0, kBig);
  if (a[ti].isNumber()) f.tab = clampCount(a[ti].asNumber(), 0, kBig);
  if (a[wri].isLogical()) f.wrap = a[wri].asBool();
  // Negative widths, and fractions below 1, have become 0 by now and are refused here.
  return f.width >= 1;
}

// Both tests need the LF as well, so a first byte at the very end of the text is no line end.
bool hardBreakAt(const std::string& s, size_t i) { return s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n'; }
bool softBreakAt(const std::string& s, size_t i) { return s[i] == kSoftCR && i + 1 < s.size() && s[i + 1] == '\n'; }

// Returns the offset where the following line starts. Callers pass a null out when they want only
// that offset and not the text.
size_t memoLine(const std::string& s, size_t pos, const MemoFormat& f, std::string* out) {
  return memoLineAt(s, pos, f.width, f.tab, f.wrap, out);
}

// Byte offset of line n (1-based), or npos past the last line.
size_t memoLineStart(const std::string& s, const MemoFormat& f, int64_t n) {
  // Line starts are not stored anywhere, so each call walks from the beginning and takes longer
  // the higher n is.
  size_t pos = 0;
  for (int64_t k = 1; k < n; ++k) {
    // Ends the walk with the text, so a huge n costs no more than passing over the existing lines.
    if (pos >= s.size()) return std::string::npos;
    pos = memoLine(s, pos, f, nullptr);
  }
  return pos < s.size() ? pos : std::string::npos;
}

// MEMOLINE(c, [width=79], [line=1], [tab=4], [wrap=.T.]): the line padded to the width.
Value fnMemoline(Runtime& rt, Args& a) {
  MemoFormat f;
  if (!a[0].isString() || !memoFormat(a, 1, 3, 4, f)) return Value::string("");
  int64_t n = a[2].isNumber() ? clampCount(a[2].asNumber(), 0, kBig) : 1;
  // Line numbers below 1 give an empty string here, while MLPOS raises them to 1.
  if (n < 1) return Value::string("");
  // Checked before the resize below, which allocates the full width however short the line is.
  if (f.width > (int64_t)fn::kMaxString) return fn::overflowError(rt, "MEMOLINE", a);
  const std::string& s = a[0].asString();
  size_t pos = memoLineStart(s, f, n);
  // A line past the end is an empty string, not a row of blanks, so callers can tell it from a
  // blank line.
  if (pos == std::string::npos) return Value::string("");
  std::string line;
  memoLine(s, pos, f, &line);
  line.resize((size_t)f.width, ' ');
  return Value::string(std::move(line));
}

// MLCOUNT(c, [width=79], [tab=4], [wrap=.T.]).
Value fnMlcount(Runtime& rt, Args& a) {
  MemoFormat f;
  if (!a[0].isString() || !memoFormat(a, 1, 2, 3, f)) return Value::integer(0);
  return Value::integer((double)memoLineCount(a[0].asString(), f.width, f.tab, f.wrap));
}

// MLPOS(c, width, line, [tab=4], [wrap=.T.]): 1-based start of the line; the
// text's length when the line is past the end.
Value fnMlpos(Runtime& rt, Args& a) {
  MemoFormat f;
  if (!a[0].isString() || !memoFormat(a, 1, 3, 4, f)) return Value::integer(0);
  const std::string& s = a[0].asString();
  int64_t n = a[2].isNumber() ? clampCount(a[2].asNumber(), 1, kBig) : 1;
  size_t pos = memoLineStart(s, f, n);
  // For an empty text this gives 0, its length.
  return Value::integer(pos == std::string::npos ? (double)s.size() : double(pos + 1));
}

// HARDCR: soft line ends (0x8D LF) become CR LF; a lone 0x8D is a letter of the code page.
Value fnHardcr(Runtime& rt, Args& a) {
  if (!a[0].isString()) return Value::string("");
  std::string s = a[0].asString();
  // Adding to i rather than subtracting from size() keeps the test right for an empty string,
  // where size() - 1 would wrap. Only the first byte of a pair changes, so the length stays the
  // same.
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (softBreakAt(s, i)) s[i] = '\r';
  return Value::string(std::move(s));
}

// MEMOTRAN(c, [hard=";"], [soft=" "]): each line end becomes one character.
Value fnMemotran(Runtime& rt, Args& a) {
  if (!a[0].isString()) return Value::string("");
  const std::string& s = a[0].asString();
  // Only the first character is used. An empty string given for hard or soft drops that kind of
  // line end altogether.
  std::string hard = a[1].isString() ? a[1].asString().substr(0, 1) : ";";
  std::string soft = a[2].isString() ? a[2].asString().substr(0, 1) : " ";
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (hardBreakAt(s, i)) {
      out += hard;
      // Steps over the LF; the loop's own increment steps over the byte before it.
      ++i;
    } else if (softBreakAt(s, i)) {
      out += soft;
      ++i;
    } else {
      // A CR, LF or 0x8D that is not part of a pair is copied unchanged.
      out += s[i];
    }
  }
  return Value::string(std::move(out));
}

}  // namespace

void registerStringFunctions(Runtime& rt) {
  builtin(rt, "SUBSTR", fnSubstr);
  builtin(rt, "LEFT", fnLeft);
  builtin(rt, "RIGHT", fnRight);
  builtin(rt, "AT", fnAt);
  builtin(rt, "RAT", fnRat);
  builtin(rt, "STRTRAN", fnStrtran);
  builtin(rt, "STUFF", fnStuff);
  builtin(rt, "UPPER", [](Runtime& rt, Args& a) { return caseFn(rt, a, true); });
  builtin(rt, "LOWER", [](Runtime& rt, Args& a) { return caseFn(rt, a, false); });
  builtin(rt, "TRIM", fnRtrim);
  builtin(rt, "RTRIM", fnRtrim);
  builtin(rt, "LTRIM", fnLtrim);
  builtin(rt, "ALLTRIM", fnAlltrim);
  builtin(rt, "PADR", [](Runtime& rt, Args& a) { return padFn(rt, a, Pad::Right); });
  // PAD is the same as PADR.
  builtin(rt, "PAD", [](Runtime& rt, Args& a) { return padFn(rt, a, Pad::Right); });
  builtin(rt, "PADL", [](Runtime& rt, Args& a) { return padFn(rt, a, Pad::Left); });
  builtin(rt, "PADC", [](Runtime& rt, Args& a) { return padFn(rt, a, Pad::Centre); });
  builtin(rt, "SPACE", fnSpace);
  builtin(rt, "REPLICATE", fnReplicate);
  builtin(rt, "LEN", fnLen);
  builtin(rt, "CHR", fnChr);
  builtin(rt, "ASC", fnAsc);
  builtin(rt, "ISDIGIT",
          [](Runtime&, Args& a) { return firstCharIs(a, [](unsigned c) { return c >= '0' && c <= '9'; }); });
  builtin(rt, "ISALPHA", [](Runtime&, Args& a) {
    return firstCharIs(a, [](unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
  });
  builtin(rt, "ISUPPER",
          [](Runtime&, Args& a) { return firstCharIs(a, [](unsigned c) { return c >= 'A' && c <= 'Z'; }); });
  builtin(rt, "ISLOWER",
          [](Runtime&, Args& a) { return firstCharIs(a, [](unsigned c) { return c >= 'a' && c <= 'z'; }); });
  builtin(rt, "MEMOLINE", fnMemoline);
  builtin(rt, "MLCOUNT", fnMlcount);
  builtin(rt, "MLPOS", fnMlpos);
  builtin(rt, "HARDCR", fnHardcr);
  builtin(rt, "MEMOTRAN", fnMemotran);
}

std::string padCentre(std::string_view s, size_t width, char fill) {
  // Checked again although padFn has done so, because this function lies outside the unnamed
  // namespace and can be called directly; the subtraction below would wrap for longer text.
  if (s.size() >= width) return std::string(s.substr(0, width));
  // An odd blank goes to the right: "abc" in width 6 has extra 3, so 1 fill character before it
  // and 2 after.
  size_t extra = width - s.size(), left = extra / 2;
  return std::string(left, fill) + std::string(s) + std::string(extra - left, fill);
}

}  // namespace xb
