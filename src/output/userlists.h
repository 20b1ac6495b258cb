// User lists: report-form files (.FRM, the dBASE III report-form layout)
// that users drop in the directory of the catalogue entry frm, offered by
// the screen that owns their name prefix and turned into a print job of the
// listing engine (columns with framed headings, totals, a group and a
// subgroup) printed over the screen's table window.
//
// Script routines: X_REPO, FRM_LOAD, GET_EXPR, GET_FIELD, WORD_2_NUM,
// X_FRAGCB, X_FRAGS, XPICTURE, XTR, XX_VARNAME, X_VARIABILE, CAPTABEL.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace output {

using xb::Runtime;
using xb::Value;

// The number of a 2-byte word, low byte first.
int word2Num(const std::string& two);
// Expression n (0-based) of a form's bytes; "" for none or a single blank.
std::string formExpr(const std::string& form, int n);
// Title lines of a page heading: an empty line, each ";"-separated part (60
// "X" leave a slot, NIL, for the selection line), an empty line.
Value fragCb(Runtime& rt, const std::string& text);
// Heading lines split at ";", trailing empty ones dropped, each padded to
// the larger of width and the longest line, which becomes width.
std::vector<std::string> frags(const std::string& text, int& width);
// "9" digits for a totalled field, "#" otherwise, with the decimals.
std::string xPicture(const std::string& totals, int width, int decimals);
// A group key as text.
std::string xTr(Runtime& rt, const Value& key);
// The expression without a leading call of the current table's variables
// routine; had tells whether it began with one.
std::string xxVarName(Runtime& rt, const std::string& expr, bool* had = nullptr);
// Runs the variables routine of the current table, when it has one.
void xVariabile(Runtime& rt);
// Frames the column headings (equal heights, border lines, vertical bars).
void capTabel(const Value& columns);
// Fills a print job from a form's bytes; false ("Fisier .FRM eronat") for a
// file that is not a report form.
bool frmLoad(Runtime& rt, const Value& print, const std::string& form);
// The user lists of a screen: pick list of the forms whose names begin with
// the prefix, then the chosen one printed over X_WFILE.
bool xRepo(Runtime& rt, const std::string& prefix, const std::string& listName, const std::string& title);

void registerUserLists(Runtime& rt);

}  // namespace output
