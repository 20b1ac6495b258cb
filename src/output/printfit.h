// Fitting a listing to a printer and a paper, without a screen: the choice
// of a printer and paper pair by their pairing marks, the sheet length and
// the form-feed plan for several pages per sheet, the narrowest character
// density that makes the page fit, the balancing and mirroring of margins,
// the printer initialisation string with its driver prefix, the company
// header lines and the selection title of a filtered table window.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/prtcat.h"
#include "xbase/value.h"

namespace output {

using xb::Value;

// The text with its first letter lowered when it is upper case and the second is lower case.
std::string firstLower(std::string text);

// ---- densities and lengths

// Characters across a sheet of paperWidth (counted at 10 per inch) at a
// character density; 17 stands for 16.67.
int widthAt(int paperWidth, int cpi);
// 10 always (the printer's own density); 12, 17 and 20 when the type has their sequence.
bool supportsCpi(const PrinterType& p, int cpi);
int densestCpi(const PrinterType& p);
// A requested line density the printer can give: 6 without its sequence
// becomes 8 when 8 has one, and the other way round; anything else is 6.
int usableLpi(const PrinterType& p, int lpi);
// 6 with its sequence (or a type with no line-density sequence at all), 8 with its sequence.
bool validLpi(const PrinterType& p, int lpi);
// Lines of a sheet at a line density; endless paper (9999) stays 9999.
int sheetLines(const PaperType& paper, int lpi);
constexpr int kEndless = 9999;

// The form-feed plan of pages of pageLen lines on sheets of sheetLen lines.
Value formFeedPlan(int pageLen, int sheetLen);
// The first of 10, 12, 17, 20 the printer has at which the page fits the paper; 0 when none.
int chooseCpi(const PrinterType& p, int pageWidth, int paperWidth);

// Balances the left and right margins of one page face over the spare
// columns of the paper (paper: characters at the chosen density).
void balanceMargins(int paper, int pageWidth, int totalWidth, int& left, int& right);

struct Margins {
  int leftOdd = 0, rightOdd = 0, leftEven = 0, rightEven = 0;
};
// Both faces balanced, then mirrored for paper printed on both faces or
// made equal for one-sided paper.
Margins fitMargins(int paper, int pageWidth, int totalWidth, Margins m, bool faceBack);

// ---- the dialog's acceptance, as numbers

struct PageFit {
  enum Failure { None, Length, Width } failure = None;
  std::string message;
  int sheet = 0;    // lines of a sheet
  int pageLen = 0;  // the page length after an empty one took the sheet's
  int cpi = 0;
  Value plan;
  Margins margins;
};
// pageWidth is the page with its margins, totalWidth the listing's columns.
PageFit fitPage(const PrinterType& p, const PaperType& paper, int lpi, int pageLen, int pageWidth, int totalWidth,
                const Margins& m);

// ---- printer and paper pairs

// The pairing mark "U0".."U9" a USED text is exactly, "" otherwise.
std::string pairMark(std::string_view used);
bool hasMark(std::string_view used, std::string_view mark);

struct PairChoice {
  int printer = -1, paper = -1;  // indexes into the lists, -1 none
  bool printerInvalid = false, paperInvalid = false;
  int lpi = 6;
};
// Codes given by the caller are kept when found; a missing one is taken by
// the other's mark; with neither, the first marked pair on which the page fits.
PairChoice choosePair(const std::vector<PrinterType>& printers, const std::vector<PaperType>& papers,
                      std::string_view printerCode, std::string_view paperCode, int pageWidth, int pageLen, int lpi);

// The widest listing any printer and paper in use allows.
int maxWidth(const std::vector<PrinterType>& printers, const std::vector<PaperType>& papers);

// ---- the initialisation string (hex text) and its driver prefix

struct SiniParts {
  std::string kind;   // "DOS", "WIN", "WIS" or ""
  std::string name;   // the printer named in the prefix
  std::string rest;   // the printer's own bytes, as hex text
  bool flag = false;  // Esc "p": a printer is chosen
};
SiniParts splitSini(std::string_view hex);
std::string mergeSini(const SiniParts& parts);
// The editable form: printable bytes as characters, Esc as "Esc", other bytes
// as hex, items separated by commas. False (out untouched) on a malformed item.
bool hexToEditable(std::string_view hex, std::string& out);
bool editableToHex(std::string_view text, std::string& out);

// ---- texts of the standard list

// {name} or, with the two-line header, the name and the locality and fiscal
// code, on one line when the width allows.
std::vector<std::string> companyHeader(const std::string& name, const std::string& locality,
                                       const std::string& fiscalCode, bool twoLines, int width);
// The column filters as a selection text: heading=filter joined with " si "
// (no "=" before a filter that starts with a comparison).
std::string selectionText(const std::vector<std::pair<std::string, std::string>>& filters);

}  // namespace output
