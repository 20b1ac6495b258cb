// The extracts of a user file: one framed box a record, the list's "X"
// fields above and its "1" and "2" fields side by side below, several boxes
// across the page.
#include <algorithm>

#include "frame/native.h"
#include "frame/records.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "output/textprint.h"
#include "shell/company.h"
#include "userfiles/fielddesc.h"
#include "userfiles/sallists.h"
#include "userfiles/salutil.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::str;

namespace {

// Single-line frame characters of the DOS code pages, one byte each, so a string's size is also
// its width in columns.
constexpr char kH = '\xC4', kV = '\xB3', kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0',
               kBottomRight = '\xD9', kLeftTee = '\xC3', kRightTee = '\xB4';

// One set of an extract's fields with the width its values take.
struct FieldSet {
  std::vector<Value> fields;
  int width = 0;
  int numberWidth = 0, decimals = 0;
};

// Sets the column width the set's values share. A date counts 10 whatever its descriptor says. For
// numbers 10 wide with 2 decimals and 8 wide with none, the integer parts are 7 and 8, so
// numberWidth is 8 + 2 + 1 = 11, wider than either field alone.
void measure(FieldSet& s) {
  int integers = 0;
  bool numbers = false;
  for (const Value& d : s.fields) {
    if (descKind(d) == "N") {
      numbers = true;
      const int dec = descDecimals(d);
      integers = std::max(integers, descWidth(d) - (dec > 0 ? dec + 1 : 0));
      s.decimals = std::max(s.decimals, dec);
    } else {
      s.width = std::max(s.width, descKind(d) == "D" ? 10 : descWidth(d));
    }
  }
  // Numbers line up on their decimal point: the widest integer part and the most decimals.
  if (numbers) s.numberWidth = integers + s.decimals + 1;
  s.width = std::max(s.width, s.numberWidth);
}

// A field's label and value in its form picture, labels 20 wide.
std::string fieldText(Runtime& rt, const Value& d, const FieldSet& s) {
  // The value comes from the current record of the selected file, so the caller must have
  // positioned it. A field the table lacks gives Nil and prints as blanks.
  dbf::Table* t = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)))->table.get();
  const int f = t->fieldIndex(cmpsFld(descCode(d)));
  const Value v = f < 0 ? Value() : xdb::fieldValue(*t, size_t(f));
  std::string value;
  // A memo must stay on one line of the box, so its line breaks become blanks. It bypasses the
  // picture.
  if (descKind(d) == "M" && v.isString()) {
    value = v.asString();
    std::replace(value.begin(), value.end(), '\r', ' ');
    std::replace(value.begin(), value.end(), '\n', ' ');
  } else if (!v.isNil()) {
    value = output::xTransform(rt, v, salPicture(rt, d, "3", 0));
  }
  if (descKind(d) == "N") {
    // Right-aligned so that the decimal points of the set meet.
    const int dec = descDecimals(d);
    // Blanks stand in for the decimals the field lacks, and for the point too when it has none. In
    // a set with 2 decimals, a field with 2 shifts by 0, one with 1 by 1, and one with none by 3.
    const int shift = s.decimals - dec + (dec == 0 && s.decimals > 0 ? 1 : 0);
    value = xb::trimmed(value) + std::string(size_t(std::max(0, shift)), ' ');
    if (int(value.size()) < s.numberWidth) value = std::string(size_t(s.numberWidth) - value.size(), ' ') + value;
  }
  // The label and colon take 22 columns; layoutOf and the filler in recordBox count on that
  // number.
  return frame::padded(xb::trimmed(descText(d, fieldDesc::RecordTitle)), 20) + ": " +
         frame::padded(value, size_t(s.width));
}

// box is the full width with both frame columns; gap is the run of blanks between the two lower
// columns.
struct Layout {
  FieldSet upper, left, right;
  int box = 0, gap = 0;
};

// The box of the current record, line by line.
std::vector<std::string> recordBox(Runtime& rt, const Layout& l, const std::string& company,
                                   const std::string& period) {
  // The two frame columns come off. The box must be at least 2 wide, which salPrintF ensures by
  // leaving when no field is listed.
  const size_t inner = size_t(l.box - 2);
  std::vector<std::string> out;
  auto line = [&](const std::string& s) { out.push_back(kV + frame::padded(s, inner) + kV); };
  out.push_back(kTopLeft + std::string(inner, kH) + kTopRight);
  // Company and period share a line if at least one blank fits between them, besides the frame and
  // a blank at each side. With a box of 60 and texts of 20 and 15, 36 is within 56 and 21 blanks
  // part them.
  if (int(company.size() + period.size()) + 1 <= l.box - 4) {
    line(" " + company + std::string(inner - 2 - company.size() - period.size(), ' ') + period);
  } else {
    line(" " + company);
    line(" " + period);
  }
  for (const Value& d : l.upper.fields) line(" " + fieldText(rt, d, l.upper));
  const size_t lower = std::max(l.left.fields.size(), l.right.fields.size());
  if (lower > 0) out.push_back(kLeftTee + std::string(inner, kH) + kRightTee);
  for (size_t i = 0; i < lower; ++i) {
    // When the left column runs out first, blanks of its full width hold the right column in
    // place. With no left fields at all nothing is filled in.
    const std::string a = i < l.left.fields.size() ? fieldText(rt, l.left.fields[i], l.left)
                          : l.left.fields.empty()  ? ""
                                                   : std::string(size_t(22 + l.left.width), ' ');
    const std::string b = i < l.right.fields.size() ? fieldText(rt, l.right.fields[i], l.right) : "";
    line(" " + a + std::string(size_t(std::max(0, l.gap)), ' ') + b);
  }
  out.push_back(kBottomLeft + std::string(inner, kH) + kBottomRight);
  return out;
}

// Sorts the open fields into the three sets by their flag for list n, then derives the box from
// the widest part. Fields with another flag are not printed.
Layout layoutOf(Runtime& rt, int n) {
  Layout l;
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    if (!descOpen(d)) continue;
    switch (descFlag(d, fieldDesc::Lists, n)) {
      case 'X': l.upper.fields.push_back(d); break;
      case '1': l.left.fields.push_back(d); break;
      case '2': l.right.fields.push_back(d); break;
      default: break;
    }
  }
  measure(l.upper);
  measure(l.left);
  measure(l.right);
  const int upper = l.upper.fields.empty() ? 0 : 26 + l.upper.width;
  const int left = l.left.fields.empty() ? 0 : 22 + l.left.width;
  const int right = l.right.fields.empty() ? 0 : 22 + l.right.width;
  const bool both = left > 0 && right > 0;
  int lower = left + right;
  if (left > 0) lower += 2;
  if (right > 0) lower += 2;
  if (left > 0 || right > 0) lower += 2;
  // With left and right values 10 and 12 wide, the columns take 32 and 34 and the lower part needs
  // 72. An upper part of 56 leaves the box at 72 and the gap at 2; one of 86 widens the box to 86
  // and the gap to 16.
  l.box = std::max(upper, lower);
  // The lower line: a blank, the left column, the gap, the right column.
  l.gap = l.box - 2 - left - right - (both ? 2 : 1);
  return l;
}

// The value of a page-break group field of the current record.
std::string groupValue(Runtime& rt, const std::string& code, bool breaks) {
  if (!breaks || code.empty()) return "";
  return xb::make::textOf(rt.evalText(salIFld(rt, code)));
}

}  // namespace

void salPrintF(Runtime& rt, const ListDef& def) {
  const int across = def.across;
  if (across < 1) return;
  // The list number, as text, also picks the flag position in each field's descriptor, so def.nr
  // has to begin with digits.
  const Layout l = layoutOf(rt, std::stoi(def.nr));
  if (l.upper.fields.empty() && l.left.fields.empty() && l.right.fields.empty()) return;
  const std::string code = selectedCode(rt);
  const int width = (l.box + 2) * across;
  output::NewPrintArgs a{};
  a.name = str(code + def.nr);
  a.title = str(slotTitle(rt, selectedSlot(rt)));
  a.columns = Value::newArray();
  a.groups = Value::newArray();
  a.leftOdd = Value::integer(0);
  a.leftEven = Value::integer(0);
  Value o = output::newPrint(rt, a);
  output::takeTextWidth(o, width);
  if (def.density == "8") frame::setElement(frame::element(o, output::PO_LPI), 1, Value::integer(8));
  const std::string company(xb::alltrim(xb::make::textOf(shell::socData(rt))));
  const std::string period(xb::alltrim(xb::make::textOf(rt.getVarOr("NUMEPERIOADA"))));
  // The spare width of the page spread evenly around the boxes of a full row.
  const int margin = (width - l.box * across) / (across + 1);
  // The block captures copies, so it does not depend on this function's locals. It ends early,
  // without finish, as soon as a page call returns false.
  Value body = frame::nativeBlock(rt, [o, l, def, across, width, margin, company, period](Runtime& rt) {
    output::TextPages pages(rt, o, false, width);
    if (!pages.start()) return Value();
    dbf::Table& t = *xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)))->table;
    std::string group;
    bool first = true;
    // The walk begins where the table stands when it is reached; this loop does not go to the top
    // itself.
    while (!t.eof()) {
      // A row: up to `across` records of one page group.
      const std::string g = groupValue(rt, def.gr1, def.ff1) + "\x01" + groupValue(rt, def.gr2, def.ff2);
      if (!first && g != group && !pages.breakPage()) return Value();
      group = g;
      std::vector<std::vector<std::string>> boxes;
      while (!t.eof() && int(boxes.size()) < across) {
        // Tested before the box is built and the record skipped, so a record of the next group
        // stays current and opens the next row.
        if (!boxes.empty() &&
            groupValue(rt, def.gr1, def.ff1) + "\x01" + groupValue(rt, def.gr2, def.ff2) != group)
          break;
        boxes.push_back(recordBox(rt, l, company, period));
        t.skip(1);
      }
      size_t height = 0;
      for (const auto& b : boxes) height = std::max(height, b.size());
      // A row of boxes is not split if it would overrun the page: the page is broken first. The
      // first row is exempt because the report has only just started.
      if (!first && pages.room() < int(height) && !pages.breakPage()) return Value();
      first = false;
      for (size_t i = 0; i < height; ++i) {
        std::string s;
        for (const auto& b : boxes)
          s += std::string(size_t(margin), ' ') + (i < b.size() ? b[i] : std::string(size_t(l.box), ' '));
        if (!pages.put(s)) return Value();
      }
      if (!pages.put("")) return Value();
    }
    pages.finish();
    return Value();
  });
  output::xList(rt, o, Value(), body, rt.getVarOr("X_WFILE"), true);
}

}  // namespace userfiles
