// The criteria of a sheet extraction as its rows store them, the grouping
// letters with their keys and titles, and the texts the headings show.
#include <algorithm>

#include "frame/catalogue.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "ledgers/facf/facf.h"
#include "payments/inc.h"
#include "frame/fields.h"
#include "services/dates.h"
#include "shell/params.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

// A zero date becomes eight blanks rather than an empty text, so a date takes eight characters
// either way and the positions after it in the stored criteria do not move.
std::string dateText(int64_t d) { return d ? xb::dtos(d) : std::string(8, ' '); }

dbf::Table* sheetTable(Runtime& rt, Side side) {
  xdb::Area* a = frame::areaOf(rt, sheetAlias(side));
  return a ? a->table.get() : nullptr;
}

}  // namespace

const char* sheetAlias(Side side) { return side == Side::Clients ? "facf" : "furf"; }

// Writes the criteria as one text of 58 characters: two dates of 8, part, partner type, then
// widths 7, 10 and 11, the currency kind, two widths of 5 and the mode. SheetCriteria::of cuts the
// text at these same positions, so a change of width or order here must be made there too.
std::string SheetCriteria::filtru() const {
  std::string f = dateText(from) + dateText(to);
  f += part;
  f += partnerType;
  f += frame::padded(partnerCode, 7) + frame::padded(firmType, 10) + frame::padded(account, 11);
  f += currencyKind;
  f += frame::padded(journal, 5) + frame::padded(docType, 5);
  f += mode;
  return f;
}

SheetCriteria SheetCriteria::of(const std::string& filtru, const std::string& grupare) {
  // Padding to the full 58 characters lets the fixed positions below exist even for a short or
  // empty text; what is missing reads as blank criteria.
  const std::string f = frame::padded(filtru, 58);
  SheetCriteria c;
  c.from = xb::dateFromDtos(f.substr(0, 8));
  c.to = xb::dateFromDtos(f.substr(8, 8));
  c.part = f[16];
  c.partnerType = f[17];
  c.partnerCode = f.substr(18, 7);
  c.firmType = f.substr(25, 10);
  c.account = f.substr(35, 11);
  c.currencyKind = f[46];
  c.journal = f.substr(47, 5);
  c.docType = f.substr(52, 5);
  c.mode = f[57];
  c.grouping = frame::padded(grupare, 5);
  return c;
}

bool SheetCriteria::filtered() const {
  const std::string f = filtru();
  // The mode letter is no criterion: it only changes the receipts' date.
  return !xb::alltrim(f.substr(16, 41)).empty();
}

bool typicalGrouping(char letter, char currencyKind, std::string* grouping, char* mode) {
  struct T {
    char letter, kind;
    const char* levels;
  };
  // The sheets and the balance in currency group by currency and invoice as well.
  const T table[] = {{'F', 'L', "E   "}, {'B', 'L', "A E "}, {'F', 'V', "EABF"}, {'B', 'V', "ABE "},
                     {'P', 'L', "  EF"}, {'D', 'L', "  EF"}, {'E', 'L', " D F"}, {'R', 'V', " B F"},
                     {'O', ' ', " B F"}, {'I', ' ', "A  F"}, {'T', ' ', "A  F"}};
  // The first row with the letter is only a fallback; a row that also matches the currency kind
  // replaces it. 'F' with 'V' ends on "EABF", while 'E' with 'V' keeps " D F", its single row.
  const T* found = nullptr;
  for (const T& t : table)
    if (t.letter == letter && (!found || t.kind == currencyKind)) found = &t;
  // For an unknown letter both outputs stay as the caller had them.
  if (!found) return false;
  *grouping = std::string(found->levels) + " ";
  *mode = letter == 'D' ? 'D' : ' ';
  return true;
}

// Tells whether no criterion occurs twice. Blank levels are skipped, so an empty grouping passes.
bool peMultiplu(const std::string& grouping) {
  std::string seen;
  for (char g : grouping) {
    if (g == ' ') continue;
    // Code and name both stand for the partner, so "DE" is refused just as "DD" is.
    const char criterion = g == 'E' ? 'D' : g;
    if (seen.find(criterion) != std::string::npos) return false;
    seen += criterion;
  }
  return true;
}

// Splits a signed difference into two amounts that are never negative, at most one of them
// nonzero: -12.5 gives 0 and 12.5, and zero gives 0 twice.
void difFavNef(double difference, double* favourable, double* unfavourable) {
  *favourable = difference > 0 ? difference : 0;
  *unfavourable = difference < 0 ? -difference : 0;
}

// Joins the parts in the order of the letters, each at a fixed width so that neighbouring values
// cannot run together. " B F" gives 3 + 7 = 10 characters; an empty grouping gives every row the
// same empty key.
std::string groupKey(const std::string& grouping, const KeyFields& k) {
  std::string key;
  for (char g : grouping) switch (g) {
      case 'A': key += frame::padded(k.account, 11); break;
      case 'B': key += frame::padded(k.currency, 3); break;
      case 'C': key += frame::padded(k.order, 12); break;
      case 'D': key += frame::padded(k.partnerType, 1) + "-" + frame::padded(k.partner, 7); break;
      case 'E': key += frame::padded(k.name, 30); break;
      case 'F': key += frame::padded(k.number, 6) + frame::padded(k.part, 1); break;
      default: break;
    }
  return key;
}

// Builds the title and, when asked, the field names of each level side by side: "DF" for clients
// gives "Partener/Factura" with {TIPPART, PARTENER} and {NR, TIPFACT}. The field lists are what
// groupText expects.
std::string groupTitle(Side side, const std::string& grouping, bool withName,
                       std::vector<std::vector<std::string>>* fields) {
  std::string title;
  if (fields) fields->clear();
  for (char g : grouping) {
    const char* word = nullptr;
    std::vector<std::string> f;
    switch (g) {
      case 'A': word = "Cont", f = {"CONT"}; break;
      case 'B': word = "Moneda", f = {"MONEDA"}; break;
      case 'C': word = "Comanda", f = {"NRCMD"}; break;
      case 'D':
        word = "Partener", f = {"TIPPART", "PARTENER"};
        if (withName) f.push_back("DENUMIRE");
        break;
      case 'E': word = "Partener", f = {"DENUMIRE"}; break;
      case 'F': word = side == Side::Clients ? "Factura" : "Receptie", f = {"NR", "TIPFACT"}; break;
      default: break;
    }
    // Blank and unknown letters add neither a word nor a field list, which keeps the two results
    // in step.
    if (!word) continue;
    title += (title.empty() ? "" : "/") + std::string(word);
    if (fields) fields->push_back(f);
  }
  return title;
}

// Reads the values from the row the table stands on, so the caller must be on a row of the wanted
// group. Levels are joined with "/" and fields with "-": C, 12, 345 and a blank part give
// "C-12/345".
std::string groupText(Runtime& rt, Side side, const std::vector<std::vector<std::string>>& fields) {
  dbf::Table* t = sheetTable(rt, side);
  if (!t || t->eof()) return "";
  frame::Fields r{*t};
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string level;
    for (size_t j = 0; j < fields[i].size(); ++j) {
      const std::string v = r.trimmed(fields[i][j].c_str());
      // The part letter of a client invoice is blank: the number stands alone.
      if (fields[i][j] == "TIPFACT" && v.empty()) continue;
      level += (j ? "-" : "") + v;
    }
    text += (i ? "/" : "") + level;
  }
  return text;
}

// Takes the criteria from the current row, not from the window, and names only those that are
// filled in; the period is always shown.
std::string sheetSelection(Runtime& rt, Side side) {
  dbf::Table* t = sheetTable(rt, side);
  if (!t || t->eof()) return "";
  frame::Fields r{*t};
  const SheetCriteria c = SheetCriteria::of(r.str("FILTRU"), r.str("GRUPARE"));
  auto dmy = [](int64_t d) { return services::formatDate(d, "zz/ll/aa"); };
  std::string s = dmy(c.from) + "-" + dmy(c.to);
  const std::string code(xb::alltrim(c.partnerCode));
  if (c.partnerType != ' ' || !code.empty()) s += " si Part=" + std::string(1, c.partnerType) + "-" + code;
  if (!xb::alltrim(c.firmType).empty()) s += " si TipFirma=" + xb::trimmed(c.firmType);
  if (!xb::alltrim(c.account).empty()) s += " si Cont=" + xb::trimmed(c.account);
  if (c.currencyKind == 'L') s += " si F.Lei";
  if (c.currencyKind == 'V') s += " si F.Valuta";
  if (!xb::alltrim(c.journal).empty()) s += " si Jurn=" + xb::trimmed(c.journal);
  if (!xb::alltrim(c.docType).empty()) s += " si TDoc=" + xb::trimmed(c.docType);
  if (c.part == 'F') s += " si F.Furn";
  if (c.part == 'V') s += " si F.Vama";
  if (c.part == 'C') s += " si F.Chel";
  return s;
}

bool sheetFilt(Runtime& rt, Side side) {
  dbf::Table* t = sheetTable(rt, side);
  if (!t || t->eof() || t->deleted()) return false;
  const bool lei = frame::Fields{*t}.trimmed("MONEDA").empty();
  const Value v = rt.getVarOr("X_FLGECRAN");
  const int view = v.isNumber() ? int(v.asInt()) : 1;
  // View 2 keeps the rows with a blank currency, view 3 those with one; another number, or a
  // variable that is not a number, keeps both.
  return view == 2 ? lei : view == 3 ? !lei : true;
}

std::string reevTip(Runtime& rt, Side side, bool reset) {
  // The cash journals keep the method; the sheets read it from there.
  return payments::reevTip(rt, side == Side::Clients, reset);
}

}  // namespace ledgers
