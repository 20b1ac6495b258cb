// Regular expressions for scripts and formulas, on PCRE2 (8-bit, the text's
// bytes as they are). Compiled patterns are cached per runtime.
//
// Script functions (lCaseSensitive defaults to .T.):
//   HB_REGEXMATCH(cRegex, cText [, lCase])     -> .T. when the pattern matches anywhere
//   HB_REGEXALL(cRegex, cText [, lCase])       -> array of every matched text
//   HB_REGEXSPLIT(cRegex, cText [, lCase])     -> array of the pieces between matches
//   HB_REGEXREPLACE(cRegex, cText, cRepl [, lCase]) -> every match replaced; $0..$9
//                                                 in cRepl name the groups
//   HB_REGEX(cRegex, cText [, lCase])          -> {whole match, group 1, ...}, {} when none
// A pattern that does not compile raises an argument error carrying PCRE2's message.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace services {

class Regex {
 public:
  // Throws RegexError when the pattern does not compile.
  Regex(std::string_view pattern, bool caseSensitive);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // The groups of the first match at or after start ({whole, 1, ...}; an
  // unset group is ""), with the offsets of the whole match.
  struct Match {
    std::vector<std::string> groups;
    size_t begin = 0, end = 0;
  };
  std::optional<Match> search(std::string_view text, size_t start = 0) const;
  std::vector<Match> searchAll(std::string_view text) const;

  bool matches(std::string_view text) const { return search(text).has_value(); }
  std::vector<std::string> split(std::string_view text) const;
  std::string replace(std::string_view text, std::string_view replacement) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct RegexError : std::exception {
  std::string message;
  size_t offset = 0;
  const char* what() const noexcept override { return message.c_str(); }
};

// The cached compiled pattern of this runtime.
std::shared_ptr<const Regex> cachedRegex(xb::Runtime& rt, std::string_view pattern, bool caseSensitive);

void registerRegexTools(xb::Runtime& rt);

}  // namespace services
