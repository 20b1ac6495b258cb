// Prints this month's developer code, the one Ctrl-F5 asks for on the main
// menu, for the installation's secret in DOLMA_DEVSECRET (none when unset).
// The argument is the code's first four characters: "D", two digits, then
// "*" or a lower-case letter ("D00*" when none is given).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "shell/access.h"
#include "xbase/dates.h"

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "D00*";
  auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(first[i])) != 0; };
  if (argc > 2 || first.size() != 4 || first[0] != 'D' || !digit(1) || !digit(2) ||
      !(first[3] == '*' || (first[3] >= 'a' && first[3] <= 'z'))) {
    std::fprintf(stderr, "usage: devcode [D<two digits><* or a-z>]\n");
    return 2;
  }
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const char* secret = std::getenv("DOLMA_DEVSECRET");
  const int64_t month = xb::julianFromYmd(today.tm_year + 1900, today.tm_mon + 1, 1);
  std::printf("%s%s\n", first.c_str(), shell::developerCheck(first, month, secret ? secret : "").c_str());
  return 0;
}
