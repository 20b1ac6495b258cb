// Plain text lines printed page by page through an open print object: the
// page range, the header with the list name, date and page number, the
// titles on the first page, a page number at the foot when the bottom margin
// has room for it, Esc to break off. Memo and text-file printing share it.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace output {

// A print object without columns has no width until its text is printed;
// given the text's width first (widened for its header and titles), the
// print dialog fits that to the paper.
void takeTextWidth(const xb::Value& print, int width);
// The widest of the lines, their trailing blanks left out.
int widestLine(const std::vector<std::string>& lines);

class TextPages {
 public:
  // A print object without columns has no width of its own: the header,
  // titles and page numbers then use the width of the text.
  TextPages(xb::Runtime& rt, xb::Value print, bool noPageNumbers, int textWidth);
  // The first page; false when nothing is to be printed.
  bool start();
  // One line; false when the print stops (Esc, or past the page range).
  bool put(const std::string& line);
  // After the last line.
  void finish();
  // Lines still free on the page (endless paper: a large number).
  int room() const;
  // Ends the page begun and starts the next; false when the print stops.
  bool breakPage();
  int linesPrinted() const { return lines_; }

 private:
  bool newPage(bool titles);
  void footer(bool last);
  int limit() const;

  xb::Runtime& rt_;
  xb::Value o_;
  bool noNumbers_;
  bool stopped_ = false;
  bool onHeaderRow_ = false;  // the next line goes on the row the page starts on
  bool lineOnPage_ = false;
  int pagesStarted_ = 0;
  int lines_ = 0;
};

}  // namespace output
