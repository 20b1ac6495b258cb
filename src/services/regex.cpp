/*
 * Wraps PCRE2 patterns for C++ callers and puts them behind five script functions. Matching goes
 * through search, which finds one match from a given offset; searchAll repeats it, and split and
 * replace walk the list searchAll returns. A script call first passes the withRegex wrapper, which
 * checks the two leading arguments and takes the compiled pattern from the runtime's cache,
 * compiling it on the first use. Compile failures travel as RegexError and become script argument
 * errors there.
 */
#include "services/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <unordered_map>

#include "xbase/builtins.h"
#include "xbase/error.h"

namespace services {

// Owns the compiled code and frees it once. When compilation fails code stays null, so nothing is
// freed while the constructor's exception unwinds.
struct Regex::Impl {
  pcre2_code* code = nullptr;
  ~Impl() {
    if (code) pcre2_code_free(code);
  }
};

Regex::Regex(std::string_view pattern, bool caseSensitive) : impl_(std::make_unique<Impl>()) {
  int err = 0;
  PCRE2_SIZE off = 0;
  // No UTF option is set, so offsets, lengths and a single "." all count bytes.
  uint32_t opts = caseSensitive ? 0 : PCRE2_CASELESS;
  // The length is passed along, so the pattern needs no terminating zero.
  impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), opts, &err, &off, nullptr);
  if (!impl_->code) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(err, buf, sizeof buf);
    RegexError e;
    e.message = reinterpret_cast<const char*>(buf);
    e.offset = off;
    throw e;
  }
}

// Defined here and not in the header because unique_ptr needs the complete Impl to delete it.
Regex::~Regex() = default;

namespace {

// Frees the match block on each way out of search. It is sized from the pattern, so there is an
// offset pair for each group.
struct MatchData {
  pcre2_match_data* md;
  explicit MatchData(const pcre2_code* c) : md(pcre2_match_data_create_from_pattern(c, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(md); }
};

}  // namespace

std::optional<Regex::Match> Regex::search(std::string_view text, size_t start) const {
  MatchData m(impl_->code);
  auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  // The end of the text is a valid start, since an empty match can lie there; a start beyond it
  // gives nullopt without calling PCRE2.
  for (size_t at = start; at <= text.size();) {
    // The whole text is passed with an offset, not a substring, so "^" and lookbehind still see
    // what comes before: "^b" does not match "ab" from offset 1.
    int rc = pcre2_match(impl_->code, subject, text.size(), at, 0, m.md, nullptr);
    // Both "no match" and a matching error, such as an exceeded match limit, end up as nullopt.
    if (rc < 0) return std::nullopt;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.md);
    uint32_t pairs = pcre2_get_ovector_count(m.md);
    if (ov[0] > ov[1]) {  // \K tricks can give an inverted match: skip past it
      at = ov[0] + 1;
      continue;
    }
    Match r;
    r.begin = ov[0];
    r.end = ov[1];
    uint32_t groups = 0;
    pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    // The list has one entry per group of the pattern, set or not, so indexes stay fixed:
    // "(a)|(b)" on "b" gives {"b", "", "b"}.
    for (uint32_t g = 0; g <= groups; ++g) {
      if (g < pairs && ov[2 * g] != PCRE2_UNSET && ov[2 * g] <= ov[2 * g + 1])
        r.groups.emplace_back(text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
      else
        r.groups.emplace_back();
    }
    return r;
  }
  return std::nullopt;
}

// Matches come in text order and do not share characters. "a*" on "ba" gives "" at 0, "a" at 1 and
// "" at 2; then at becomes 3 and the loop ends.
std::vector<Regex::Match> Regex::searchAll(std::string_view text) const {
  std::vector<Match> out;
  size_t at = 0;
  while (at <= text.size()) {
    auto m = search(text, at);
    if (!m) break;
    at = m->end > m->begin ? m->end : m->end + 1;  // an empty match moves on one byte
    out.push_back(std::move(*m));
  }
  return out;
}

// Returns at least one piece, so an empty text gives {""}. A comma pattern on ",a," gives "", "a",
// "", while an empty pattern on "abc" gives "a", "b", "c".
std::vector<std::string> Regex::split(std::string_view text) const {
  std::vector<std::string> pieces;
  size_t from = 0;
  for (const Match& m : searchAll(text)) {
    // An empty match next to the previous cut, or at the end, cuts nothing.
    if (m.begin == m.end && (m.begin == from || m.begin == text.size())) continue;
    pieces.emplace_back(text.substr(from, m.begin - from));
    from = m.end;
  }
  pieces.emplace_back(text.substr(from));
  return pieces;
}

// Matches are found in the original text beforehand, so inserted text is not searched again.
// "(a)(b)" with "$2$1" turns "xaby" into "xbay".
std::string Regex::replace(std::string_view text, std::string_view repl) const {
  std::string out;
  size_t from = 0;
  for (const Match& m : searchAll(text)) {
    out.append(text.substr(from, m.begin - from));
    for (size_t i = 0; i < repl.size(); ++i) {
      if (repl[i] == '$' && i + 1 < repl.size() && repl[i + 1] >= '0' && repl[i + 1] <= '9') {
        // One digit is read: "$12" is group 1 followed by "2". A group the pattern lacks inserts
        // nothing.
        size_t g = size_t(repl[++i] - '0');
        if (g < m.groups.size()) out += m.groups[g];
      } else {
        out += repl[i];
      }
    }
    from = m.end;
  }
  out.append(text.substr(from));
  return out;
}

namespace {

struct RegexCache {
  std::unordered_map<std::string, std::shared_ptr<const Regex>> entries;
};
constexpr size_t kCacheLimit = 256;

}  // namespace

std::shared_ptr<const Regex> cachedRegex(xb::Runtime& rt, std::string_view pattern, bool caseSensitive) {
  auto* cache = &rt.state<RegexCache>();
  // The leading letter keeps the two case modes of one pattern apart.
  std::string key = (caseSensitive ? "C" : "I") + std::string(pattern);
  auto it = cache->entries.find(key);
  if (it != cache->entries.end()) return it->second;
  auto re = std::make_shared<const Regex>(pattern, caseSensitive);
  // A full cache is emptied as a whole; callers still holding a pattern keep it alive through
  // their shared_ptr. Compiling comes first, so a bad pattern throws before the cache is touched.
  if (cache->entries.size() >= kCacheLimit) cache->entries.clear();
  cache->entries.emplace(std::move(key), re);
  return re;
}

void registerRegexTools(xb::Runtime& rt) {
  using xb::Args;
  using xb::Runtime;
  using xb::Value;

  // Runs body with the compiled pattern of arguments 1 and 2; a wrong
  // argument or a pattern that does not compile is an argument error.
  auto withRegex = [](const char* name, size_t caseArg, auto body) {
    return [name, caseArg, body](Runtime& rt, Args& a) -> Value {
      auto fail = [&](std::string description) {
        xb::Values v;
        for (size_t i = 0; i < a.count(); ++i) v.push_back(a[i]);
        auto e = xb::makeError(xb::EG_ARG, 3012, name, v);
        e->description = std::move(description);
        return rt.raise(e);
      };
      if (!a[0].isString() || !a[1].isString()) return fail(xb::genCodeDescription(xb::EG_ARG));
      std::shared_ptr<const Regex> re;
      try {
        // caseArg is a zero-based index: 2 normally, 3 for HB_REGEXREPLACE, whose third argument
        // is the replacement.
        re = cachedRegex(rt, a[0].asString(), a.logical(caseArg, true));
      } catch (const RegexError& e) {
        // PCRE2 counts the offset from 0, the message from 1.
        return fail("Expresie regulata eronata: " + e.message + " (pozitia " + std::to_string(e.offset + 1) + ")");
      }
      return body(rt, a, *re);
    };
  };
  auto strings = [](const std::vector<std::string>& items) {
    Value r = Value::newArray();
    for (const auto& s : items) r.arrayPtr()->items.push_back(Value::string(s));
    return r;
  };

  xb::builtin(rt, "HB_REGEXMATCH", withRegex("HB_REGEXMATCH", 2, [](Runtime&, Args& a, const Regex& re) {
                return Value::logical(re.matches(a[1].asString()));
              }));
  xb::builtin(rt, "HB_REGEXALL", withRegex("HB_REGEXALL", 2, [strings](Runtime&, Args& a, const Regex& re) {
                std::vector<std::string> all;
                for (auto& m : re.searchAll(a[1].asString())) all.push_back(m.groups[0]);
                return strings(all);
              }));
  xb::builtin(rt, "HB_REGEXSPLIT", withRegex("HB_REGEXSPLIT", 2, [strings](Runtime&, Args& a, const Regex& re) {
                return strings(re.split(a[1].asString()));
              }));
  xb::builtin(rt, "HB_REGEXREPLACE", withRegex("HB_REGEXREPLACE", 3, [](Runtime& rt, Args& a, const Regex& re) {
                // The wrapper checks just the first two arguments, so the replacement is checked
                // here.
                if (!a[2].isString()) {
                  xb::Values v;
                  for (size_t i = 0; i < a.count(); ++i) v.push_back(a[i]);
                  return rt.raise(xb::makeError(xb::EG_ARG, 3012, "HB_REGEXREPLACE", v));
                }
                return Value::string(re.replace(a[1].asString(), a[2].asString()));
              }));
  xb::builtin(rt, "HB_REGEX", withRegex("HB_REGEX", 2, [strings](Runtime&, Args& a, const Regex& re) {
                auto m = re.search(a[1].asString());
                return m ? strings(m->groups) : Value::newArray();
              }));
}

}  // namespace services
