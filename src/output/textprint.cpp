/*
 * Prints lines of text through a print object, a page at a time. The caller creates a TextPages,
 * calls start, then put for each line and finish at the end; a false return means the print has
 * stopped, and later calls of put print nothing. newPage lets the report layer draw the header and
 * titles, while the flags for the current row and for the stop are what put, breakPage and finish
 * go by.
 */
#include "output/textprint.h"

#include "frame/messages.h"
#include "output/report.h"
#include "xbase/text.h"

namespace output {

namespace {

// An array counts as empty only when it has no items; one with blank strings is still a header.
bool emptyHeader(const Value& h) {
  if (h.isNil()) return true;
  if (h.isString()) return std::string_view(xb::alltrim(h.asString())).empty();
  if (h.isArray()) return h.arrayPtr()->items.empty();
  return false;
}

}  // namespace

void takeTextWidth(const xb::Value& print, int width) {
  PrintObject o(print);
  if (!o.valid() || o.width() > 0) return;
  // The header and the titles are lines of the listing too: the first header
  // line keeps room for the list's name (up to 8), the date and the page number.
  auto text = [](const Value& v) { return v.isString() ? int(xb::rtrim(v.asString()).size()) : 0; };
  const Value& h = o.at(PO_HEADER);
  const Value first = h.isArray() ? (h.arrayPtr()->items.empty() ? Value() : h.arrayPtr()->items[0]) : h;
  // A first header line of 20 characters and a name of 3 need 20 + 1 + 8 + 1 + 10 + 1 + 7 = 48
  // columns.
  width = std::max(width, text(first) + 1 + std::max(8, int(xb::trimmed(o.name()).size())) + 1 + 10 + 1 + 7);
  if (h.isArray())
    for (const Value& l : h.arrayPtr()->items) width = std::max(width, text(l));
  if (const Value& t = o.at(PO_TITLES); t.isArray())
    for (const Value& l : t.arrayPtr()->items) width = std::max(width, text(l));
  o.set(PO_WIDTH, Value::integer(width));
}

int widestLine(const std::vector<std::string>& lines) {
  size_t w = 0;
  for (const std::string& l : lines) w = std::max(w, xb::rtrim(l).size());
  return int(w);
}

TextPages::TextPages(xb::Runtime& rt, xb::Value print, bool noPageNumbers, int textWidth)
    : rt_(rt), o_(std::move(print)), noNumbers_(noPageNumbers) {
  PrintObject o(o_);
  if (o.valid() && o.width() <= 0) o.set(PO_WIDTH, Value::integer(textWidth));
}

int TextPages::limit() const {
  PrintObject o(o_);
  return o.pageLength() - o.bottomLines();
}

bool TextPages::newPage(bool titles) {
  PrintObject o(o_);
  bool empty = emptyHeader(o.at(PO_HEADER));
  try {
    newPg(rt_, o_, -1, titles, empty ? Value::logical(false) : Value());
  } catch (xb::BreakException& b) {
    // An abort is simply the end of the print here; other breaks belong to the caller and go on.
    if (!isAbort(b.value)) throw;
    stopped_ = true;
    return false;
  }
  ++pagesStarted_;
  lineOnPage_ = false;
  bool titled =
      titles && !o.at(PO_TITLES).isNil() && !(o.at(PO_TITLES).isArray() && o.at(PO_TITLES).arrayPtr()->items.empty());
  // With neither header nor titles the page's first row is still free, so the first line goes
  // there instead of one row down.
  onHeaderRow_ = empty && !titled;
  return true;
}

bool TextPages::start() { return newPage(true); }

void TextPages::footer(bool last) {
  PrintObject o(o_);
  if (o.bottomLines() < 3 || noNumbers_ || (last && o.page() <= 1)) return;
  std::string text = "- " + std::to_string(o.page()) + ". -";
  int width = std::max(o.width(), int(text.size()));
  PrintChannel& ch = channel(rt_);
  // Centred in the width: at 80 columns the 6 characters of "- 2. -" start 37 columns after the
  // left offset.
  ch.devPos(o.pageLength() - o.bottomLines() + 1, pgOffset(o) + (width - int(text.size())) / 2);
  pDevOut(rt_, Value::string(text));
}

bool TextPages::put(const std::string& line) {
  if (stopped_) return false;
  PrintObject o(o_);
  PrintChannel& ch = channel(rt_);
  if (takeEsc(rt_)) {
    ch.devPos(ch.row() + 2, pgOffset(o));
    pDevOut(rt_, Value::string("Listare intrerupta !"));
    frame::bottomMessage(rt_, frame::kWarning, "Listare intrerupta !", 1.0);
    stopped_ = true;
    return false;
  }
  // A page length of 0 or less is endless paper, not a page per line.
  if (lineOnPage_ && o.pageLength() > 0 && ch.row() + 1 >= limit()) {
    footer(false);
    if (!newPage(false)) return false;
  }
  // The block runs after a page change, so it goes with the line about to be printed.
  const Value& perLine = o.at(PO_PERLINE);
  if (perLine.isBlock()) rt_.evalBlock(perLine, {o_});
  int row = onHeaderRow_ ? ch.row() : ch.row() + 1;
  ch.devPos(row, pgOffset(o));
  pDevOut(rt_, Value::string(std::string(xb::rtrim(line))));
  onHeaderRow_ = false;
  lineOnPage_ = true;
  ++lines_;
  return true;
}

int TextPages::room() const {
  PrintObject o(o_);
  if (o.pageLength() <= 0) return 1 << 20;
  return limit() - channel(rt_).row() - (onHeaderRow_ ? 0 : 1);
}

bool TextPages::breakPage() {
  if (stopped_) return false;
  // A page without a line is already fresh; starting another would leave it empty.
  if (!lineOnPage_) return true;
  footer(false);
  return newPage(false);
}

void TextPages::finish() {
  if (stopped_ || !lineOnPage_) return;
  footer(true);
}

}  // namespace output
