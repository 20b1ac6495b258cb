// The listing columns of the journal prints: headings framed with the code
// page's single-line box characters, numbers set to the right of their
// column, texts after the frame's opening bar.
#include "frame/catalogue.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/report.h"
#include "payments/inc.h"
#include "xbase/dates.h"
#include "xbase/text.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

// A picture opening with "@" keeps its functions before the first blank and its template after it,
// so "@Z 9999999999.99" measures 13. Functions with no blank after them measure 0.
int templateWidth(const std::string& picture) {
  if (picture.empty() || picture[0] != '@') return int(picture.size());
  const size_t blank = picture.find(' ');
  return blank == std::string::npos ? 0 : int(picture.size() - blank - 1);
}

// The template widened on the left to the column's width.
std::string widenedPicture(const std::string& picture, int width) {
  // A 13-character template in a column of 14 gains one blank; one wider than the column gains
  // none and is not cut.
  const int pad = std::max(0, width - templateWidth(picture));
  if (picture.empty() || picture[0] != '@') return std::string(size_t(pad), ' ') + picture;
  const size_t blank = picture.find(' ');
  if (blank == std::string::npos) return picture;
  return picture.substr(0, blank + 1) + std::string(size_t(pad), ' ') + picture.substr(blank + 1);
}

}  // namespace

// Draws the right-hand bar of each column and the left-hand bar of the first one alone, so
// neighbours share a bar: a width of 14 gives lines of 15 characters, or 16 in the first column.
Value framedColumns(Runtime& rt, const std::vector<PrintCol>& cols) {
  using namespace frame::box;
  size_t height = 0;
  // Shorter headings are filled up with blank lines to the tallest one, so that the lower rules
  // meet at one height.
  for (const PrintCol& c : cols) height = std::max(height, c.heading.size());
  Value out = Value::newArray();
  for (size_t i = 0; i < cols.size(); ++i) {
    const PrintCol& c = cols[i];
    const bool first = i == 0, last = i + 1 == cols.size();
    const std::string rule(size_t(c.width), HLine);
    std::vector<std::string> lines;
    lines.push_back((first ? "\xDA" : "") + rule + (last ? '\xBF' : TeeDown));
    for (size_t k = 0; k < height; ++k)
      lines.push_back((first ? std::string(1, VLine) : "") +
                      frame::padded(k < c.heading.size() ? c.heading[k] : std::string(), c.width) + VLine);
    lines.push_back((first ? "\xC0" : "") + rule + (last ? '\xD9' : TeeUp));
    Value heading = Value::newArray();
    for (const std::string& l : lines) heading.arrayPtr()->items.push_back(str(l));
    // The block runs after this pass of the loop has ended, so it holds copies instead of a
    // reference to c.
    auto fn = c.value;
    const bool text = c.picture.empty();
    Value value = frame::nativeBlock(rt, [fn, first, text](Runtime& rt) {
      Value v = fn(rt);
      if (!text || !v.isString()) return v;
      // Under the opening bar of the first column stays a blank.
      return str((first ? " " : "") + v.asString());
    });
    out.arrayPtr()->items.push_back(output::newColumn(heading, value,
                                                      text ? Value() : str(widenedPicture(c.picture, c.width)),
                                                      c.wrap.empty() ? Value() : str(c.wrap)));
  }
  return out;
}

// One slot per column, in column order; setElement counts from 1, hence i + 1. A 0 marks a column
// to be summed.
Value totalsOf(const std::vector<PrintCol>& cols) {
  Value t = Value::newArray(cols.size());
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].summed) frame::setElement(t, i + 1, Value::number(0, 0, 2));
  return t;
}

std::string journalName(Runtime& rt, const std::string& journal) {
  dbf::Table* t = frame::tableOf(rt, "tjur");
  if (!t) return "";
  KeepPlace keep(*t);
  t->setOrder(1);
  if (!t->seek(std::string(xb::rtrim(journal))) || t->deleted()) return "";
  Fields f{*t};
  // The seek key is trimmed, so a longer number with the same beginning could be found; the full
  // comparison turns it down.
  if (f.trimmed("NRJUR") != xb::trimmed(journal)) return "";
  return f.trimmed("DENUM");
}

// A zero date gives blanks around the slashes at the width of a real one, 8 or 10 characters.
// 20240305 becomes 05/03/24 or 05/03/2024.
std::string dayMonthYear(int64_t d, bool shortYear) {
  if (!d) return shortYear ? "  /  /  " : "  /  /    ";
  const std::string s = xb::dtos(d);
  return s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + (shortYear ? s.substr(2, 2) : s.substr(0, 4));
}

}  // namespace payments
