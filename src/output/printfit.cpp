/*
 * Works out, by arithmetic and text handling alone, how a listing goes onto paper. fitPage runs
 * the main chain: sheetLines gives the sheet, formFeedPlan the page breaks, chooseCpi the density,
 * and fitMargins spreads the columns left over at that density. choosePair tests a pair only at
 * its densest pitch, so fitPage still has to settle the real one. The other functions convert the
 * printer string between hex, parts and editable text, and build the header and selection texts.
 */
#include "output/printfit.h"

#include <algorithm>
#include <cmath>

#include "output/spooler.h"
#include "xbase/text.h"
#include "xbase/numfmt.h"

namespace output {

namespace {


// The result is a reference, so the empty answer has to be a static string; a temporary would
// dangle.
const std::string& cpiSequence(const PrinterType& p, int cpi) {
  static const std::string none;
  switch (cpi) {
    case 10:
      return p.cpi10;
    case 12:
      return p.cpi12;
    case 17:
      return p.cpi17;
    case 20:
      return p.cpi20;
    default:
      return none;
  }
}

// Ascending order matters: chooseCpi takes the first fit, so the least dense type wins.
constexpr int kDensities[] = {10, 12, 17, 20};

}  // namespace

std::string firstLower(std::string s) {
  if (s.size() >= 2 && s[0] >= 'A' && s[0] <= 'Z' && s[1] >= 'a' && s[1] <= 'z') s[0] = char(s[0] + 32);
  return s;
}

// A paper 80 wide gives 80, 96, 133 and 160 characters at 10, 12, 17 and 20. The tiny addition
// keeps a product that lands just under a whole number from being floored one too low.
int widthAt(int paperWidth, int cpi) {
  double factor = cpi == 17 ? 16.67 : double(cpi);
  return int(std::floor(paperWidth * factor / 10 + 1e-9));
}

bool supportsCpi(const PrinterType& p, int cpi) { return cpi == 10 || !cpiSequence(p, cpi).empty(); }

int densestCpi(const PrinterType& p) {
  for (int cpi : {20, 17, 12})
    if (supportsCpi(p, cpi)) return cpi;
  return 10;
}

// For a request of 6 or 8 the answer is one validLpi accepts; a type with neither sequence gets 6.
int usableLpi(const PrinterType& p, int lpi) {
  if (lpi == 6 && p.lpi6.empty() && !p.lpi8.empty()) return 8;
  if (lpi == 8 && p.lpi8.empty()) return 6;
  return lpi == 8 ? 8 : 6;
}

bool validLpi(const PrinterType& p, int lpi) {
  if (lpi == 6) return !p.lpi6.empty() || p.lpi8.empty();
  return lpi == 8 && !p.lpi8.empty();
}

int sheetLines(const PaperType& paper, int lpi) {
  // Endless is caught before scaling, since 9999 at 8 would become 13332 and no longer match
  // kEndless. A length of 66 gives 88 lines at 8.
  if (paper.length == kEndless) return kEndless;
  return paper.length * lpi / 6;
}

Value formFeedPlan(int pageLen, int sheetLen) {
  if (pageLen == kEndless) return Value::integer(4);
  if (sheetLen == kEndless) return Value::logical(false);
  // Fewer than two whole pages fit, so every page feeds its own sheet.
  if (pageLen <= 0 || sheetLen - pageLen < pageLen) return Value::logical(true);
  int pages = sheetLen / pageLen;
  Value plan = Value::newArray();
  // Only the last page on a sheet feeds: 66 lines with pages of 30 give {.F., .T.}.
  for (int i = 1; i <= pages; ++i) plan.arrayPtr()->items.push_back(Value::logical(i == pages));
  return plan;
}

int chooseCpi(const PrinterType& p, int pageWidth, int paperWidth) {
  for (int cpi : kDensities)
    if (supportsCpi(p, cpi) && pageWidth <= widthAt(paperWidth, cpi)) return cpi;
  return 0;
}

// Margins grow in proportion to what they were. With paper 96, page and total 90 and both margins
// 0, each becomes 1 and spare drops to 4; left is scaled by 3, then the factor is worked out again
// with the new left and doubles right. 3 + 90 + 2 leaves one column, which goes to left: 4 and 2.
void balanceMargins(int paper, int pageWidth, int totalWidth, int& left, int& right) {
  int spare = paper - pageWidth;
  if (spare >= 1 && left == 0) {
    left = 1;
    --spare;
  }
  if (spare >= 1 && right == 0) {
    right = 1;
    --spare;
  }
  auto factor = [&] { return left + right > 0 ? int(std::lround(double(spare + left + right) / (left + right))) : 1; };
  left *= factor();
  right *= factor();
  int diff = paper - (left + totalWidth + right);
  if (diff > 0) {
    left += diff;
  } else if (diff < 0) {
    // A shortage comes out of the right margin if that can bear all of it, otherwise entirely out
    // of the left.
    if (right + diff >= 0)
      right += diff;
    else
      left += diff;
  }
  // A margin never goes below nothing, even when the listing is wider than the paper.
  left = std::max(0, left);
  // Moves columns across one by one, so the sum stays the same: 20 and 2 end as 14 and 8.
  while (left > 14 && 2 * right < left) {
    --left;
    ++right;
  }
}

Margins fitMargins(int paper, int pageWidth, int totalWidth, Margins m, bool faceBack) {
  balanceMargins(paper, pageWidth, totalWidth, m.leftOdd, m.rightOdd);
  balanceMargins(paper, pageWidth, totalWidth, m.leftEven, m.rightEven);
  if (!faceBack) {
    m.leftEven = m.leftOdd;
    m.rightEven = m.rightOdd;
  } else if (!(m.leftOdd >= m.rightOdd && m.leftEven <= m.rightEven)) {
    // Reached unless odd pages already lean left and even pages right. Odd 4 and 2 with even 4 and
    // 2 turns even into 2 and 4.
    m.leftEven = m.rightOdd;
    m.rightEven = m.leftOdd;
  }
  return m;
}

PageFit fitPage(const PrinterType& p, const PaperType& paper, int lpi, int pageLen, int pageWidth, int totalWidth,
                const Margins& m) {
  PageFit f;
  f.sheet = sheetLines(paper, lpi);
  f.pageLen = pageLen <= 0 ? f.sheet : pageLen;
  // Length is judged before width, and a failure returns at once, leaving the later fields at
  // their defaults.
  if (f.pageLen > f.sheet) {
    f.failure = PageFit::Length;
    f.message = "Lg.pagina:" + xb::formatNumber(f.pageLen, 4, 0) + " > lg.hartie:" + xb::formatNumber(f.sheet, 4, 0);
    return f;
  }
  f.plan = formFeedPlan(f.pageLen, f.sheet);
  f.cpi = chooseCpi(p, pageWidth, paper.width);
  if (f.cpi == 0) {
    f.failure = PageFit::Width;
    f.message = "Lat.pagina:" + std::to_string(pageWidth) + " > lat.hartie:" + std::to_string(paper.width);
    return f;
  }
  f.margins = fitMargins(widthAt(paper.width, f.cpi), pageWidth, totalWidth, m, paper.faceBack);
  return f;
}

// A text with several marks, such as "U3 U5", gives "": it can be found through hasMark but cannot
// lead to a partner.
std::string pairMark(std::string_view used) {
  std::string u = xb::trimmed(used);
  if (u.size() == 2 && u[0] == 'U' && u[1] >= '0' && u[1] <= '9') return u;
  return "";
}

bool hasMark(std::string_view used, std::string_view mark) {
  // Searching for an empty mark would match any text, so it is refused first.
  return !mark.empty() && used.find(mark) != std::string_view::npos;
}

PairChoice choosePair(const std::vector<PrinterType>& printers, const std::vector<PaperType>& papers,
                      std::string_view printerCodeIn, std::string_view paperCodeIn, int pageWidth, int pageLen,
                      int lpi) {
  PairChoice c;
  c.lpi = lpi == 8 ? 8 : 6;
  const std::string printerCode = xb::trimmed(printerCodeIn), paperCode = xb::trimmed(paperCodeIn);
  auto findCode = [](const auto& list, const std::string& code) {
    for (size_t i = 0; i < list.size(); ++i)
      if (xb::trimmed(list[i].code) == code) return int(i);
    return -1;
  };
  auto firstMarked = [](const auto& list, const std::string& mark) {
    for (size_t i = 0; i < list.size(); ++i)
      if (hasMark(list[i].used, mark)) return int(i);
    return -1;
  };
  // With a code given, the page is not tested against the pair. A partner that cannot be found is
  // flagged invalid too, even though the caller never named it.
  if (!printerCode.empty() || !paperCode.empty()) {
    c.printer = printerCode.empty() ? -1 : findCode(printers, printerCode);
    c.paper = paperCode.empty() ? -1 : findCode(papers, paperCode);
    if (!printerCode.empty() && !paperCode.empty()) {
      c.printerInvalid = c.printer < 0;
      c.paperInvalid = c.paper < 0;
    } else if (!printerCode.empty()) {
      if (c.printer >= 0) c.paper = firstMarked(papers, pairMark(printers[size_t(c.printer)].used));
      c.printerInvalid = c.printer < 0;
      c.paperInvalid = c.paper < 0;
    } else {
      if (c.paper >= 0) c.printer = firstMarked(printers, pairMark(papers[size_t(c.paper)].used));
      c.paperInvalid = c.paper < 0;
      c.printerInvalid = c.printer < 0;
    }
    if (c.printer >= 0) c.lpi = usableLpi(printers[size_t(c.printer)], c.lpi);
    return c;
  }
  // U0 takes part only when a page length is set. A mark on no paper is skipped, but one on a
  // paper and no printer ends the search with both flagged invalid.
  for (int m = pageLen > 0 ? 0 : 1; m <= 9; ++m) {
    const std::string mark = "U" + std::to_string(m);
    int pa = firstMarked(papers, mark);
    if (pa < 0) continue;
    int pr = firstMarked(printers, mark);
    if (pr < 0) break;
    const PrinterType& p = printers[size_t(pr)];
    int density = usableLpi(p, c.lpi);
    int width = widthAt(papers[size_t(pa)].width, densestCpi(p));
    int lines = sheetLines(papers[size_t(pa)], density);
    if (pageWidth <= width && pageLen <= lines) {
      c.printer = pr;
      c.paper = pa;
      c.lpi = density;
      return c;
    }
  }
  c.printerInvalid = c.paperInvalid = true;
  return c;
}

// Widest paper and densest printer are taken separately, so they need not share a mark. Without
// papers the result is 0.
int maxWidth(const std::vector<PrinterType>& printers, const std::vector<PaperType>& papers) {
  int widest = 0, cpi = 10;
  for (auto& p : papers) widest = std::max(widest, p.width);
  for (auto& p : printers) cpi = std::max(cpi, densestCpi(p));
  return widthAt(widest, cpi);
}

SiniParts splitSini(std::string_view hex) {
  SiniParts s;
  std::string bytes = hexToBytes(hex);
  DriverPrefix p = parseDriverPrefix(bytes);
  if (p.kind.empty()) {
    s.rest = std::string(hex);
    return s;
  }
  s.kind = p.kind;
  size_t length = p.length;
  // After WIN and WIS only Esc "p" introduces a name.
  if (p.kind != "DOS" && !p.chosen)
    length = 4;
  else {
    s.flag = p.chosen;
    s.name = p.name;
  }
  s.rest = bytesToHex(std::string_view(bytes).substr(length));
  return s;
}

// Without a kind only rest is returned, and name and flag are dropped. WIN and WIS are written
// with Esc "p" whatever the flag says.
std::string mergeSini(const SiniParts& s) {
  if (s.kind.empty()) return s.rest;
  std::string name(xb::rtrim(s.name));
  bool chosen = s.kind != "DOS" || s.flag;
  // The literal is split because "d" is a hex digit and would otherwise be read as part of the
  // \x1B escape.
  return bytesToHex("\x1B" + s.kind +
                    (chosen ? "\x1Bp"
                            : "\x1B"
                              "d") +
                    name) +
         "00," + s.rest;
}

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

// "1B,45,0A" becomes "Esc,E,0A". A trailing comma is accepted, and out is assigned only once the
// whole text has parsed.
bool hexToEditable(std::string_view hexIn, std::string& out) {
  std::string hex = xb::trimmed(hexIn);
  std::string text;
  for (size_t i = 0; i < hex.size();) {
    if (i + 1 >= hex.size() || !isHex(hex[i]) || !isHex(hex[i + 1])) return false;
    std::string item = hex.substr(i, 2);
    i += 2;
    if (i < hex.size() && hex[i++] != ',') return false;
    unsigned char b = (unsigned char)hexToBytes(item)[0];
    if (!text.empty()) text += ',';
    if (b == 27)
      text += "Esc";
    else if (b >= 32 && b <= 126)
      text += char(b);
    else
      text += xb::upper(item);
  }
  out = text;
  return true;
}

// The order of tests decides the meaning: "Esc", then two hex digits, then a single character. So
// "0A" is one byte, while "A" is the letter, and a comma can itself be an item.
bool editableToHex(std::string_view textIn, std::string& out) {
  std::string text = xb::trimmed(textIn);
  std::string bytes;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 3, "Esc") == 0 && (i + 3 == text.size() || text[i + 3] == ',')) {
      bytes += '\x1B';
      i += 3;
    } else if (i + 1 < text.size() && isHex(text[i]) && isHex(text[i + 1]) &&
               (i + 2 == text.size() || text[i + 2] == ',')) {
      bytes += hexToBytes(text.substr(i, 2));
      i += 2;
    } else if (i + 1 == text.size() || text[i + 1] == ',') {
      bytes += text[i];
      i += 1;
    } else {
      return false;
    }
    if (i < text.size()) ++i;  // the comma between items
  }
  out = bytesToHex(bytes);
  return true;
}

std::vector<std::string> companyHeader(const std::string& nameIn, const std::string& locality,
                                       const std::string& fiscalCode, bool twoLines, int width) {
  std::string name = xb::trimmed(nameIn);
  if (!twoLines) return {name};
  std::string second = xb::trimmed(locality);
  if (!xb::trimmed(fiscalCode).empty()) second += (second.empty() ? "" : ", ") + ("CIF: " + xb::trimmed(fiscalCode));
  if (second.empty()) return {name};
  // A name of 20 and a second line of 30 characters share one line from width 81 up.
  if (width >= int(name.size() + second.size()) + 31) return {name + ", " + second};
  return {name, second};
}

// Blank filters are left out, so "Cod" with "12" and "Data" with ">5" give "Cod=12 si Data>5".
std::string selectionText(const std::vector<std::pair<std::string, std::string>>& filters) {
  std::string out;
  for (auto& [headingIn, filterIn] : filters) {
    std::string filter = xb::trimmed(filterIn);
    if (filter.empty()) continue;
    if (!out.empty()) out += " si ";
    out += xb::trimmed(headingIn);
    if (filter.find_first_of("<>=#") != 0) out += "=";
    out += filter;
  }
  return out;
}

}  // namespace output
