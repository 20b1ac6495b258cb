/*
 * Rewrites path texts by string work alone; the file named by a path is never opened or looked up.
 * The absolute forms build on each other: stPath calls truePath, truePath calls absPath, and
 * absPath calls mapPath, so an undefined variable can end the program from each of them. checkPath
 * is the one parser: truePath, dirPart and isResource ask it before they go on, while fileName and
 * the functions built on it cut without checking. What is read from outside the arguments is the
 * environment, the current directory and, for file name placeholders, runtime data. registerPaths
 * offers the functions under their Z_ names.
 */
#include "frame/paths.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "xbase/dates.h"
#include "xbase/text.h"
#include "frame/upcalls.h"
#include "frame/catalogue.h"
#include "frame/records.h"

namespace frame {

namespace {

// Plain ASCII ranges do not depend on the locale and take bytes above 127 as they are, which the
// ctype functions do not where char is signed.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Dots, spaces and accented bytes all pass, so ".." looks like a name here; checkPath therefore
// tests for it first.
bool isNameChar(char c) { return !(isPathSep(c) || c == '*' || c == '?' || c == ':'); }


size_t lastSep(std::string_view p) {
  // i stays one past the character tested, so the unsigned counter can stop at 0 without wrapping
  // and a separator in first position is still found.
  for (size_t i = p.size(); i > 0; --i)
    if (isPathSep(p[i - 1])) return i - 1;
  return std::string_view::npos;
}

bool hasDrive(std::string_view p) { return p.size() >= 2 && isLetter(p[0]) && p[1] == ':'; }
bool isNetwork(std::string_view p) { return p.size() >= 2 && isPathSep(p[0]) && isPathSep(p[1]); }

// The environment is case-sensitive here; Windows-form paths may spell the
// name in another case, so the upper-case name is tried second.
const char* envValue(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) {
    std::string up = xb::upper(name);
    if (up != name) v = std::getenv(up.c_str());
  }
  // Null when neither spelling is set; otherwise the pointer leads into the environment itself, so
  // copy the text before the environment can change.
  return v;
}

// The process's current directory without its leading separator, as the
// drive-relative current directory is written ("" at the root).
std::string currentDirectory() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    // Only ERANGE is cured by a larger buffer; retrying after another error would loop for ever,
    // so those give "".
    if (errno != ERANGE) return "";
    buf.resize(buf.size() * 2);
  }
  std::string d(buf.data());
  while (!d.empty() && isPathSep(d.front())) d.erase(0, 1);
  while (!d.empty() && isPathSep(d.back())) d.pop_back();
  return d;
}

std::string replaceAll(std::string s, std::string_view what, std::string_view with) {
  // An empty search text would be found at every position without advancing, and the loop below
  // would never end.
  if (what.empty()) return s;
  std::string r;
  size_t from = 0;
  // The search runs over the input, not the result, so inserted text is not searched again and a
  // replacement may contain the text it replaces.
  for (size_t at; (at = s.find(what, from)) != std::string::npos; from = at + what.size()) {
    r.append(s, from, at - from);
    r.append(with);
  }
  r.append(s, from, std::string::npos);
  return r;
}

// width is a minimum: 3 at width 2 gives "03", while a longer number keeps all its digits.
std::string zeroPad(int n, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return buf;
}

// The company's fiscal code, from the company data when they are loaded:
// X_SOCDATA("COD_FISCAL") when the shell is there, else a public list
// X_SOCDATA of {field, value} pairs; "" when neither exists.
std::string companyFiscalCode(Runtime& rt) {
  // Where the function exists it decides alone: a result that is no text gives "", and the public
  // list is not tried.
  if (rt.hasFunction(up::X_SOCDATA)) {
    Value v = rt.callUpward(up::X_SOCDATA, {Value::string("COD_FISCAL")});
    return v.isString() ? v.asString() : "";
  }
  Value list = rt.getVarOr("X_SOCDATA");
  if (list.isArray()) {
    for (const Value& e : list.arrayPtr()->items) {
      // Elements are numbered from 1, so the number of the value element is also the smallest size
      // a usable pair can have.
      if (itemsOf(e).size() < pairItem::Value) continue;
      const Value& k = element(e, pairItem::Name);
      const Value& v = element(e, pairItem::Value);
      if (k.isString() && xb::upperEquals(xb::alltrim(k.asString()), "COD_FISCAL") && v.isString())
        return xb::trimmed(v.asString());
    }
  }
  return "";
}

}  // namespace

std::string toSysSeps(std::string_view p) {
  std::string r(p);
  for (char& c : r)
    if (isPathSep(c)) c = kOsPathSep;
  return r;
}

// ---------------------------------------------------------------- mapping

std::string mapPath(Runtime& rt, std::string_view path, bool noEnd, std::string* error) {
  if (error) error->clear();
  // Only a "%" in first position opens a variable. "a%X%" and an unclosed "%X" come back as they
  // are and count as success.
  if (path.empty() || path[0] != '%') return std::string(path);
  size_t close = path.find('%', 1);
  if (close == std::string_view::npos) return std::string(path);
  std::string name(path.substr(1, close - 1));
  auto fail = [&](const std::string& shown, const std::string& ending) -> std::string {
    if (!noEnd) zEnd(rt, 1, ending);
    if (error) *error = shown;
    return std::string(path);
  };
  bool goodName = std::all_of(name.begin(), name.end(), [](char c) { return isLetter(c) || isDigit(c) || c == '_'; });
  if (!goodName)
    return fail("Variabila de mediu incorecta la mapare: %" + name + "%",
                "variabila de mediu incorecta la mapare: %" + name + "%");
  const char* v = envValue(name);
  // A variable holding only blanks is treated as undefined; putting nothing in its place would
  // turn "%DATA%/x" into the root path "/x".
  std::string value = v ? std::string(xb::rtrim(v)) : "";
  if (value.empty())
    return fail("Variabila de mediu: " + name + " nu este definita !",
                "variabila de mediu: " + name + " nu este definita !");
  // No separator is added at the joint: with DATA=/srv, "%DATA%/x" gives "/srv/x" but "%DATA%x"
  // gives "/srvx".
  return value + std::string(path.substr(close + 1));
}

std::string trPath(Runtime& rt, std::string_view path, std::string_view target) {
  std::string t = xb::upper(target);
  char sep;
  if (t == "W")
    sep = '\\';
  else if (t == "L")
    sep = '/';
  else
    zEnd(rt, 1, "z_TrPath() -targetOS -parametru eronat !");
  std::string r(path);
  for (char& c : r)
    if (isPathSep(c)) c = sep;
  return r;
}

std::string osPath(Runtime& rt, std::string_view path, bool noEnd, std::string* error) {
  return toSysSeps(mapPath(rt, path, noEnd, error));
}

// ---------------------------------------------------------------- absolute forms

// No drives here: the current drive, and so its "X:" form, is empty.
std::string curDrive() { return ""; }

// Adds what the path lacks. With the current directory /srv/app, "data\f" becomes
// "/srv/app/data/f", "\f" becomes "/f" and "X:f" becomes "X:/f". The result may still hold ".."
// parts and is not checked for syntax; truePath does both.
std::string absPath(Runtime& rt, std::string_view path) {
  std::string p = xb::trimmed(mapPath(rt, xb::trimmed(path)));
  if (isNetwork(p)) return toSysSeps(p);
  std::string d = drive(p);
  std::string rest = p.substr(d.size());
  if (d.empty()) d = curDrive();
  if (!rest.empty() && isPathSep(rest[0])) return toSysSeps(d + rest);
  // There is one current directory here; a drive named in a stored path has
  // none of its own, so its root stands for it.
  std::string cwd = drive(p).empty() ? currentDirectory() : "";
  // Joining an empty directory in the usual way would give two leading separators, and the result
  // would then read as a network path.
  if (cwd.empty()) return toSysSeps(d + kOsPathSep + rest);
  return toSysSeps(d + kOsPathSep + cwd + kOsPathSep + rest);
}

std::string truePath(Runtime& rt, std::string_view path) {
  std::string a = absPath(rt, path);
  // Wildcards are allowed so that a file mask in the last part can be resolved too. The check also
  // guarantees that a network path has both server and share, which the cutting below relies on.
  if (!checkPath(a, true).valid) zEnd(rt, 2, "Catalog eronat " + a + " ! ");
  // The root part that ".." never crosses.
  std::string root;
  size_t i = 0;
  if (isNetwork(a)) {
    // In "//srv/share/x" the separator after the server is at 5 and the one after the share at 11,
    // so the root is "//srv/share" and the rest "/x".
    size_t server = a.find(kOsPathSep, 2);
    size_t share = a.find(kOsPathSep, server + 1);
    i = share == std::string::npos ? a.size() : share;
    root = a.substr(0, i);
  } else if (hasDrive(a)) {
    root = a.substr(0, 2);
    i = 2;
  }
  std::string rest = a.substr(i);
  // A lone separator is the root itself and not a trailing one, hence the size test.
  bool trailing = rest.size() > 1 && rest.back() == kOsPathSep;
  std::vector<std::string> parts;
  for (size_t s = 0; s < rest.size();) {
    size_t e = rest.find(kOsPathSep, s);
    if (e == std::string::npos) e = rest.size();
    // The empty piece before the leading separator is dropped here, so parts holds names only.
    if (e > s) parts.push_back(rest.substr(s, e - s));
    s = e + 1;
  }
  std::vector<std::string> kept;
  int skip = 0;
  // Walking from the end lets each ".." cancel the nearest name before it. For "/a/b/../c": c is
  // kept, ".." sets skip to 1, b uses it up, a is kept, and the reversed list gives "/a/c". A skip
  // left over at the start is ignored, so the result stays below the root.
  for (size_t k = parts.size(); k > 0; --k) {
    const std::string& c = parts[k - 1];
    if (c == "..")
      ++skip;
    else if (c == ".")
      continue;
    else if (skip > 0)
      --skip;
    else
      kept.push_back(c);
  }
  std::reverse(kept.begin(), kept.end());
  // When every part has cancelled out, the root needs its separator ("/" or "X:/"); only a network
  // path that ended at its share stays without one.
  if (kept.empty()) return isNetwork(a) && rest.empty() ? root : root + kOsPathSep;
  std::string r = root;
  for (const std::string& c : kept) r += kOsPathSep + c;
  if (trailing) r += kOsPathSep;
  return r;
}

std::string stPath(Runtime& rt, std::string_view path) {
  std::string t = truePath(rt, path);
  std::vector<std::pair<char, std::string>> drives;
  for (char l = 'A'; l <= 'Z'; ++l) {
    const char* v = std::getenv(std::string(1, l).c_str());
    if (!v || !*v) continue;
    // Values are cut to the same form as the path: "/srv/" is compared as "/srv", and "/" becomes
    // "", which fits any path starting with a separator.
    drives.emplace_back(l, cutSl(toSysSeps(v)));
  }
  // The longest directory comes first so that the most specific drive wins; the stable sort keeps
  // letter order among equal lengths.
  std::stable_sort(drives.begin(), drives.end(),
                   [](const auto& x, const auto& y) { return x.second.size() > y.second.size(); });
  for (const auto& [letter, value] : drives) {
    // Paths are case-sensitive here; the value must end at a separator so
    // that "/srv/data" does not claim "/srv/database".
    if (t.compare(0, value.size(), value) != 0) continue;
    if (t.size() > value.size() && !isPathSep(t[value.size()])) continue;
    // With D=/srv and E=/srv/data, "/srv/data/x" becomes "E:/x". The break matters, as only one
    // drive may be put in front.
    t = std::string(1, letter) + ":" + t.substr(value.size());
    break;
  }
  const char* os = std::getenv("Z_STOS");
  // An unset Z_STOS, or one without "linux" in any case, gives backslashes.
  bool linux = os && xb::lower(os).find("linux") != std::string::npos;
  return trPath(rt, t, linux ? "L" : "W");
}

// ---------------------------------------------------------------- joining

bool isBareDrive(std::string_view p) { return p.size() == 2 && hasDrive(p); }

// A name that starts with a separator or a drive stands on its own and path is ignored. A bare
// drive is joined without a separator, because "X:f" and "X:/f" are different paths; any other
// directory gets exactly one, so "dir//" and "f" give "dir/f".
std::string addPath(std::string_view name, std::string_view path, bool slash) {
  std::string n = xb::trimmed(name);
  std::string p = xb::trimmed(path);
  std::string r;
  if ((!n.empty() && isPathSep(n[0])) || hasDrive(n) || p.empty())
    r = n;
  else if (isBareDrive(p))
    r = p + n;
  else
    r = addSl(p) + n;
  if (slash) r = addSl(r);
  return toSysSeps(r);
}

std::string addSl(std::string_view path) {
  std::string p = xb::trimmed(path);
  // An empty path must stay empty, since a separator added to it would name the root; a bare drive
  // would change from its current directory to its root.
  if (p.empty() || isBareDrive(p)) return p;
  return cutSl(p) + kOsPathSep;
}

// The root is cut as well: "/" gives "". addSl turns that back into "/", but other callers must
// expect the empty text.
std::string cutSl(std::string_view path) {
  std::string p = xb::trimmed(path);
  while (!p.empty() && isPathSep(p.back())) p.pop_back();
  return toSysSeps(p);
}

// ---------------------------------------------------------------- syntax

PathCheck checkPath(std::string_view in, bool wildcards) {
  std::string p = xb::trimmed(in);
  const PathCheck bad;
  if (p.empty()) return bad;
  if (wildcards) {
    // The marks are masked in the local copy, and only after the last separator or drive; one in a
    // directory part still fails the name test.
    size_t s = lastSep(p);
    size_t from = s != std::string::npos ? s + 1 : (hasDrive(p) ? 2 : 0);
    for (size_t k = from; k < p.size(); ++k)
      if (p[k] == '*' || p[k] == '?') p[k] = '_';
  }
  const size_t n = p.size();
  size_t i = 0;
  int depth = 0;
  // One component at i: +1 a name, -1 "..", 0 not a component.
  auto component = [&]() -> int {
    // ".." must fill the whole part: "..x" and "..." are refused here and not read as names. A
    // single "." does pass as a name and counts one level.
    if (p.compare(i, 2, "..") == 0) {
      i += 2;
      return (i == n || isPathSep(p[i])) ? -1 : 0;
    }
    size_t s = i;
    while (i < n && isNameChar(p[i])) ++i;
    // An empty part, as between doubled separators, is refused, and so is a name stopped by ":" or
    // a wildcard.
    if (i == s || (i < n && !isPathSep(p[i]))) return 0;
    return 1;
  };
  auto step = [&](bool absolute) -> bool {
    int k = component();
    if (k == 0) return false;
    depth += k;
    // The depth is tested after each part and not just at the end: "/a/../../b" goes 1, 0, -1 and
    // is refused although it would end at 0.
    return !(absolute && depth < 0);
  };
  // Separator + component pairs to the end; a separator may also end the path.
  auto block = [&](bool absolute) -> bool {
    while (i < n) {
      if (!isPathSep(p[i])) return false;
      if (++i == n) return true;
      if (!step(absolute)) return false;
    }
    return true;
  };
  // After a root separator: nothing, or a component and a block.
  auto rooted = [&]() -> bool { return i == n || (step(true) && block(true)); };

  PathCheck r;
  bool ok;
  if (isNetwork(p)) {
    if (n == 2 || isPathSep(p[2])) return bad;
    i = 2;
    // Server and share are both required and neither may be "..". They are read outside step, so
    // they add no depth: the share is level 0, and the parts after it cannot climb above it.
    ok = component() == 1 && i < n && isPathSep(p[i]) && ++i < n && component() == 1;
    depth = 0;
    ok = ok && block(true);
    r.absolute = true;
  } else if (hasDrive(p)) {
    i = 2;
    if (i < n && isPathSep(p[i])) {
      ++i;
      ok = rooted();
      r.absolute = true;
    } else {
      // After a drive without a separator the path is relative, so its depth may go below zero:
      // "X:../.." is valid with level -2.
      ok = i == n || (step(false) && block(false));
    }
  } else if (isPathSep(p[0])) {
    i = 1;
    ok = rooted();
    r.absolute = true;
  } else {
    ok = step(false) && block(false);
  }
  if (!ok) return bad;
  r.valid = true;
  r.level = depth;
  return r;
}

bool valFName(std::string_view name) {
  std::string n = xb::trimmed(name);
  if (n.empty()) return false;
  return std::all_of(n.begin(), n.end(), isNameChar);
}

// ---------------------------------------------------------------- parts

std::string drive(std::string_view path) {
  std::string p = xb::trimmed(path);
  return hasDrive(p) ? p.substr(0, 2) : "";
}

std::string dirPart(std::string_view path) {
  std::string p = xb::trimmed(path);
  // A malformed path yields "", the same result as a plain name without a directory. The separator
  // is kept for "dir/f", which gives "dir/", while "X:f" gives "X:".
  if (!checkPath(p, true).valid) return "";
  size_t s = lastSep(p);
  if (s != std::string::npos) return toSysSeps(p.substr(0, s + 1));
  return drive(p);
}

bool isResource(std::string_view path) {
  std::string p = xb::trimmed(path);
  // Anything below the share counts too, not just the share itself; wildcards are refused.
  return isNetwork(p) && checkPath(p).valid;
}

std::string fileName(std::string_view path) {
  std::string p = xb::trimmed(path);
  size_t s = lastSep(p);
  // A path ending in a separator has an empty file name.
  if (s != std::string::npos) return p.substr(s + 1);
  if (hasDrive(p)) return p.substr(2);
  return p;
}

namespace {
// A leading dot marks a hidden file here, not an extension.
size_t extDot(const std::string& f) {
  if (f == "." || f == "..") return std::string::npos;
  // The last dot decides, so "a.tar.gz" splits into "a.tar" and "gz", while ".profile" has no
  // extension.
  size_t d = f.rfind('.');
  return d == 0 ? std::string::npos : d;
}
}  // namespace

std::string fileFName(std::string_view path) {
  std::string f = fileName(path);
  size_t d = extDot(f);
  return d == std::string::npos ? f : f.substr(0, d);
}

std::string fileExt(std::string_view path) {
  std::string f = fileName(path);
  size_t d = extDot(f);
  return d == std::string::npos ? "" : f.substr(d + 1);
}

std::string delToDigit(std::string_view text) {
  // Only the start is cut: "RO12A" gives "12A", and a text without digits gives "".
  size_t i = 0;
  while (i < text.size() && !isDigit(text[i])) ++i;
  return std::string(text.substr(i));
}

// ---------------------------------------------------------------- placeholders

std::string trsfFName(Runtime& rt, std::string_view name, const Value& pairsV) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (pairsV.isNil()) {
    Value d = rt.getVarOr("DATAAPPL");
    int y = 0, m = 0, day = 0;
    // Without a valid date in DATAAPPL the parts stay zero and the placeholders become "0000" and
    // "00".
    if (d.isDate() && d.asDate() != 0) xb::ymdFromJulian(d.asDate(), y, m, day);
    std::string year = zeroPad(y, 4);
    // The order matters: "aaaa" has to come before "aa", which would otherwise match twice inside
    // it and write the short year two times.
    pairs = {{"cif", delToDigit(companyFiscalCode(rt))},
             {"aaaa", year},
             {"aa", year.substr(year.size() - 2)},
             {"ll", zeroPad(m, 2)},
             {"ss", statId()}};
  } else if (!pairsV.isArray()) {
    zEnd(rt, 1, "tip parametru eronat in z_TrsfFname()");
  } else {
    for (const Value& e : pairsV.arrayPtr()->items) {
      const Value& el = e.deref();
      const Value &k = element(el, pairItem::Name), &v = element(el, pairItem::Value);
      // Given pairs are held to exactly two texts, and one bad entry ends the program instead of
      // being skipped.
      if (itemsOf(el).size() != pairItem::Value || !k.isString() || !v.isString())
        zEnd(rt, 1, "parametru eronat in z_TrsfFname()");
      pairs.emplace_back(xb::trimmed(k.asString()), xb::trimmed(v.asString()));
    }
  }
  std::string r(name);
  // Each pair works on the result of the one before, so text put in by an earlier pair can be
  // replaced by a later one. For March 2024, "jaaaall" becomes "j2024ll" and then "j202403".
  // Matching is case-sensitive and takes place anywhere in the name.
  for (const auto& [what, with] : pairs) r = replaceAll(std::move(r), what, with);
  return r;
}

// ---------------------------------------------------------------- registration

void registerPaths(Runtime& rt) {
  using xb::Args;
  auto str = [](std::string s) { return Value::string(std::move(s)); };
  rt.registerFunction("Z_MAPPATH", [str](Runtime& rt, Args& a) -> Value {
    std::string err;
    std::string r = mapPath(rt, a.str(0), a.logical(1), &err);
    // The message goes back through the third argument, which is set to "" on success, so a caller
    // can test it after each call.
    a.set(2, Value::string(err));
    return str(r);
  });
  rt.registerFunction("Z_TRPATH", [str](Runtime& rt, Args& a) -> Value {
    return str(trPath(rt, a.str(0), a[1].isNil() ? "W" : a.str(1, "?")));
  });
  rt.registerFunction("Z_OSPATH", [str](Runtime& rt, Args& a) -> Value {
    std::string err;
    std::string r = osPath(rt, a.str(0), a.logical(1), &err);
    a.set(2, Value::string(err));
    return str(r);
  });
  rt.registerFunction("Z_ABSPATH", [str](Runtime& rt, Args& a) -> Value { return str(absPath(rt, a.str(0))); });
  rt.registerFunction("Z_TRUEPATH", [str](Runtime& rt, Args& a) -> Value { return str(truePath(rt, a.str(0))); });
  rt.registerFunction("Z_STPATH", [str](Runtime& rt, Args& a) -> Value { return str(stPath(rt, a.str(0))); });
  rt.registerFunction("Z_ADDPATH",
                      [str](Runtime&, Args& a) -> Value { return str(addPath(a.str(0), a.str(1), a.logical(2))); });
  rt.registerFunction("Z_ADDSL", [str](Runtime&, Args& a) -> Value { return str(addSl(a.str(0))); });
  rt.registerFunction("Z_CUTSL", [str](Runtime&, Args& a) -> Value { return str(cutSl(a.str(0))); });
  rt.registerFunction("Z_PATHVALID", [](Runtime&, Args& a) -> Value {
    std::string opt = xb::upper(a.str(2));
    PathCheck c = checkPath(a.str(0), opt.find('G') != std::string::npos);
    // A valid path can also have level 0, as "/" does, or a negative one when relative, so only
    // the returned logical tells whether the path is good.
    a.set(1, Value::integer(c.valid ? c.level : 0));
    return Value::logical(c.valid);
  });
  rt.registerFunction("Z_VALFNAME", [](Runtime&, Args& a) -> Value { return Value::logical(valFName(a.str(0))); });
  rt.registerFunction("Z_DRIVE", [str](Runtime&, Args& a) -> Value { return str(drive(a.str(0))); });
  rt.registerFunction("Z_PATH", [str](Runtime&, Args& a) -> Value { return str(dirPart(a.str(0))); });
  rt.registerFunction("Z_RESOURCE", [](Runtime&, Args& a) -> Value { return Value::logical(isResource(a.str(0))); });
  rt.registerFunction("Z_FILENAME", [str](Runtime&, Args& a) -> Value { return str(fileName(a.str(0))); });
  rt.registerFunction("Z_FILE", [str](Runtime&, Args& a) -> Value { return str(fileName(a.str(0))); });
  rt.registerFunction("Z_FILEFNAME", [str](Runtime&, Args& a) -> Value { return str(fileFName(a.str(0))); });
  rt.registerFunction("Z_FILEEXT", [str](Runtime&, Args& a) -> Value { return str(fileExt(a.str(0))); });
  rt.registerFunction("Z_ALLF", [str](Runtime&, Args&) -> Value { return str("*.*"); });
  rt.registerFunction("Z_CURDRIVE", [str](Runtime&, Args&) -> Value { return str(curDrive()); });
  rt.registerFunction("Z_TRSFFNAME",
                      [str](Runtime& rt, Args& a) -> Value { return str(trsfFName(rt, a.str(0), a[1])); });
  rt.registerFunction("Z_DELTODIGIT", [str](Runtime&, Args& a) -> Value { return str(delToDigit(a.str(0))); });
}

}  // namespace frame
