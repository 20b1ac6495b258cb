// The listings of document types: one type with its sections, and the
// posting formulas of every type the browse shows.
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "output/textprint.h"
#include "typescreens/common.h"
#include "typescreens/tdoc.h"
#include "scripts/tdoclib.h"
#include "services/common.h"
#include "shell/company.h"
#include "xbase/text.h"

namespace typescreens {

using xb::make::num;
using xb::make::str;

namespace {

// Splits at CR LF. A text that ends with one gives no extra empty line, while an empty line in the
// middle is kept; an empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      out.push_back(text.substr(pos));
      break;
    }
    out.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

// The record's heading: "JURNAL:" journal " DOCUMENT:" code "/" model " - " name.
std::string typeHeading(dbf::Table& t) {
  // Journal, code and model keep their full field width, so headings line up under each other;
  // only the name loses its trailing blanks.
  return "JURNAL:" + text(t, "NRJUR") + " DOCUMENT:" + text(t, "COD") + "/" + text(t, "MODEL") + " - " +
         std::string(xb::rtrim(text(t, "DENUM")));
}

// Lines printed through the print dialog as one list, as wide as the widest
// of them (at least 80, at most maxWidth), so that the dialog fits them to the paper.
void printLines(Runtime& rt, const std::string& name, const std::string& title, const std::string& header,
                std::vector<std::string> lines, int maxWidth) {
  output::NewPrintArgs p{};
  p.dest = str("P");
  p.name = str(name);
  p.title = str(title);
  p.header = frame::arrayOf({str(header)});
  p.columns = Value::newArray();
  p.groups = Value::newArray();
  p.pageLen = num(66);
  p.leftOdd = num(0);
  p.leftEven = num(0);
  Value o = output::newPrint(rt, p);
  // With maxWidth 254, a widest line of 60 gives 80, one of 120 gives 120 and one of 300 gives
  // 254. It is measured here because the lines are moved into the block just below.
  const int width = std::min(std::max(80, output::widestLine(lines)), maxWidth);
  output::takeTextWidth(o, width);
  // The block owns the lines and the print object, so it does not depend on this function's locals
  // when xList runs it.
  Value blk = frame::nativeBlock(rt, [o, width, lines = std::move(lines)](Runtime& rt) {
    output::TextPages pages(rt, o, false, width);
    // A start or a put that answers false ends the printing at once, without the finishing step.
    if (!pages.start()) return Value();
    for (const std::string& l : lines)
      if (!pages.put(l)) return Value();
    pages.finish();
    return Value();
  });
  output::xList(rt, o, Value(), blk, Value(), true);
}

}  // namespace

// The model decides the parts. "A" prints all of them; another letter prints the page format, the
// form and its formulas; a blank model prints only the posting formulas.
void listType(Runtime& rt) {
  if (!typeUsable(rt)) return;
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  if (!t || t->eof()) return;
  const std::string memo = t->getMemo(size_t(t->fieldIndex("DESCR")));
  const std::string model = text(*t, "MODEL");
  const scripts::PageValues pv = scripts::decodePageValues(frame::getSubMemo(rt, memo, "PgDescr:"));
  auto section = [&](const char* entry) { return linesOf(frame::getSubMemo(rt, memo, entry)); };
  struct Part {
    std::string head;
    std::vector<std::string> lines;
  };
  std::vector<Part> parts;
  if (model == "A") {
    parts.push_back({"FORMULE DE INITIALIZARE:", section("INITIALIZARE")});
    parts.push_back({"FORMULE DE VALIDARE:", section("VALIDARE")});
    parts.push_back({"TEXT LIBER:", section("TXTLIBER")});
  }
  if (model != " " && !model.empty()) {
    auto n3 = [](int v) {
      char b[8];
      std::snprintf(b, sizeof b, "%3d", v);
      return std::string(b);
    };
    const auto& v = pv.v;
    parts.push_back({"FORMAT PAGINA:",
                     {"Numar exemplare:" + n3(v[10]), "Pagina:  - lungime:" + n3(v[0]) + "  - latime:" + n3(v[1]),
                      "Text:    - lungime:" + n3(v[2]) + "  - latime:" + n3(v[3]),
                      "Margini: - sus:" + n3(v[4]) + "  - jos:" + n3(v[5]),
                      "         - stinga:" + n3(v[6]) + "/" + n3(v[7]) + "  - dreapta:" + n3(v[8]) + "/" + n3(v[9])}});
    // The form as it stands on its page: below the top margin, cut to the text width.
    std::vector<std::string> form(size_t(std::max(0, v[4])), "");
    // With v[4] 3 and v[3] 80 the form starts after three empty lines and each of its lines is cut
    // at 80 characters. Negative values count as 0, which keeps them from turning into huge sizes.
    for (std::string& l : section("MODEL")) form.push_back(l.substr(0, size_t(std::max(0, v[3]))));
    parts.push_back({"", form});
    parts.push_back({"FORMULE:", section("FORMULE")});
  }
  if (model == " " || model == "A" || model.empty()) parts.push_back({"FORMULE DE CONTARE:", section("CONTARE")});
  std::vector<std::string> lines;
  // A part without a heading adds only its lines; the form uses this to follow the page format
  // directly. A blank line closes each part.
  for (auto& p : parts) {
    if (!p.head.empty()) lines.push_back(p.head);
    lines.insert(lines.end(), p.lines.begin(), p.lines.end());
    lines.push_back("");
  }
  const std::string heading = typeHeading(*t);
  printLines(rt, "TIP DOCUMENT", heading, heading, std::move(lines), 254);
}

void listPostingFormulas(Runtime& rt) {
  // The listing follows the filters of the browse, so it needs that browse's window from X_WFILE;
  // without it nothing is printed.
  frame::Window w(rt.getVarOr("X_WFILE"));
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  if (!w.valid() || !t) return;
  const uint32_t rec = t->recno();
  // The types the browse shows, read before the dialog: their widest line is the listing's width.
  std::vector<std::string> lines;
  // Walks the rows through the window and not through the table, so only the types that pass its
  // filters are read. A step that does not move by exactly one row ends the walk.
  if (frame::fwGoTop(rt, w, false)) do {
      const std::string memo = t->getMemo(size_t(t->fieldIndex("DESCR")));
      lines.push_back(typeHeading(*t));
      lines.push_back(std::string(72, '-'));
      for (auto& l : linesOf(frame::getSubMemo(rt, memo, "CONTARE"))) lines.push_back(l);
      lines.push_back("");
    } while (frame::fwSkip(rt, w, 1, false) == 1);
  // The walk leaves the table on another row, so both the table and the window go back to the
  // starting record before the dialog opens.
  t->goTo(rec);
  frame::fwStartAt(w, rec);
  printLines(rt, "FORMULE DE CONTARE", "FORMULE DE CONTARE", shell::companyData(rt).owner, std::move(lines), 244);
  // Set once more because printing may have moved the table again.
  t->goTo(rec);
}

}  // namespace typescreens
