// A listing as a printer shows it, compared line by line with a golden file.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace listtest {

// The lines of a listing as a printer shows them (a carriage return prints
// over the line from its start), trailing blanks cut, empty lines left out;
// the print date and time of the page header blanked.
inline std::vector<std::string> printedLines(const std::string& list) {
  std::vector<std::string> out;
  std::istringstream in(list);
  for (std::string raw; std::getline(in, raw);) {
    std::string line;
    size_t col = 0;
    for (char ch : raw) {
      if (ch == '\r') {
        col = 0;
        continue;
      }
      if (ch == '\f' || static_cast<unsigned char>(ch) < 32) continue;
      if (col >= line.size()) line.resize(col + 1, ' ');
      if (ch != ' ' || line[col] == ' ') line[col] = ch;
      ++col;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // The page header's list code and print date change from run to run.
    static const std::regex stamp("[A-Z0-9_]+ [0-9]{2}/[0-9]{2}/[0-9]{4} Pag\\.");
    line = std::regex_replace(line, stamp, "LISTA DATA Pag.");
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

inline std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream f(path);
  for (std::string l; std::getline(f, l);) out.push_back(l);
  return out;
}

// Compares with the golden file; GOLDEN_UPDATE=1 writes it instead.
inline void expectGolden(const std::string& path, const std::vector<std::string>& lines) {
  if (getenv("GOLDEN_UPDATE")) {
    std::ofstream f(path, std::ios::trunc);
    for (const std::string& l : lines) f << l << "\n";
    return;
  }
  const std::vector<std::string> want = readLines(path);
  ASSERT_FALSE(want.empty()) << "no golden file " << path;
  for (size_t i = 0; i < std::max(want.size(), lines.size()); ++i) {
    const std::string a = i < want.size() ? want[i] : "<none>", b = i < lines.size() ? lines[i] : "<none>";
    EXPECT_EQ(a, b) << path << " line " << i + 1;
    if (a != b) break;
  }
}

}  // namespace listtest
