// A report form in the dBASE III layout (1,990 bytes), built from its parts
// for tests: expressions in the expression area with their lengths and
// offsets, field records, parameters and the two signature words.
#pragma once

#include <string>
#include <vector>

namespace testforms {

struct ReportForm {
  struct Field {
    int width, decimals;
    bool total;
    std::string content, heading;
  };
  std::string heading, group, groupHeading, subgroup, subgroupHeading;
  std::vector<Field> fields;
  int pageWidth = 80, lines = 58, left = 0, right = 0;
  bool twice = false, summary = false, breakAfterGroup = false;

  static void word(std::string& b, size_t at, int v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
  }

  std::string bytes() const {
    std::string b(1990, '\0');
    int count = 0, offset = 0;
    // Expression n: its text and a closing zero byte; 65535 for none.
    auto expr = [&](const std::string& text) {
      if (text.empty()) return 65535;
      const int n = count++;
      word(b, 4 + 2 * size_t(n), int(text.size()) + 1);
      word(b, 114 + 2 * size_t(n), offset);
      b.replace(224 + size_t(offset), text.size(), text);
      offset += int(text.size()) + 1;
      return n;
    };
    word(b, 0, 2);
    word(b, 1988, 2);
    for (size_t i = 0; i < fields.size(); ++i) {
      const size_t at = 1664 + 12 * (i + 1);
      word(b, at, fields[i].width);
      b[at + 4] = fields[i].total ? 'Y' : 'N';
      word(b, at + 5, fields[i].decimals);
      word(b, at + 7, expr(fields[i].content));
      word(b, at + 9, expr(fields[i].heading));
    }
    word(b, 1964, expr(heading));
    word(b, 1966, expr(group));
    word(b, 1968, expr(subgroup));
    word(b, 1970, expr(groupHeading));
    word(b, 1972, expr(subgroupHeading));
    word(b, 1974, pageWidth);
    word(b, 1976, lines);
    word(b, 1978, left);
    word(b, 1980, right);
    word(b, 1982, int(fields.size()));
    b[1984] = twice ? 'Y' : 'N';
    b[1985] = summary ? 'Y' : 'N';
    b[1986] = breakAfterGroup ? 'Y' : 'N';
    return b;
  }
};

}  // namespace testforms
