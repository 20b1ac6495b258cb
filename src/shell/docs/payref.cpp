// Payment reference numbers: 23 digits whose eighth to eleventh give the
// month and year, and whose last two check the first twenty-one.
#include <cctype>

#include "services/dates.h"
#include "shell/docs/docs.h"
#include "xbase/dates.h"
#include "xbase/text.h"

namespace shell::docs {

// Recognises a likely payment reference without checking it: after trimming it needs at least 21
// characters, no blank inside, and 21 or more digits, with the letters O and o counted as digits.
bool estEnRevid(const std::string& textIn) {
  const std::string text(xb::alltrim(textIn));
  if (text.size() < 21 || text.find(' ') != std::string::npos) return false;
  size_t digits = 0;
  for (char c : text)
    if (std::isdigit((unsigned char)c) || c == 'O' || c == 'o') ++digits;
  return digits >= 21;
}

bool verifNrEvid(const std::string& referenceIn, std::string& period, std::string& check, std::string& message) {
  // Set first so that each early return already reports an error; success clears it.
  message = "Nr.evidenta a platii eronat";
  const std::string ref(xb::alltrim(referenceIn));
  if (ref.size() != 23) return false;
  for (char c : ref)
    if (!std::isdigit((unsigned char)c)) return false;
  // The text holds digits alone here, so stoi cannot fail; "0524" at offsets 7 to 10 gives month 5
  // and yy 24.
  const int month = std::stoi(ref.substr(7, 2)), yy = std::stoi(ref.substr(9, 2));
  if (month < 1 || month > 12) return false;
  int sum = 0;
  for (size_t i = 0; i < 21; ++i) sum += ref[i] - '0';
  // The sum is at most 21 * 9 = 189, so two digits always hold the remainder: 189 gives "89", 107
  // gives "07".
  const int tail = sum % 100;
  const char right[3] = {char('0' + tail / 10), char('0' + tail % 10), 0};
  check = right;
  if (ref.substr(21, 2) != right) {
    message += ": cifre control";
    if (ref.substr(21, 2) == "00") message += std::string(", corect:") + right;
    return false;
  }
  const int year = yy < 50 ? 2000 + yy : 1900 + yy;
  period = services::formatDate(xb::julianFromYmd(year, month, 1), "l..l aaaa");
  message.clear();
  return true;
}

}  // namespace shell::docs
