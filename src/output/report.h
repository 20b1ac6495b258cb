// The listing engine: print jobs with listing columns and nested groups,
// printed over the records of the current work area with group titles,
// detail lines (several sub-lines, word-wrapped texts), group totals, page
// headers and column headings, pages broken by a line budget, a page range,
// inline emphasis and font codes turned into printer sequences and national
// characters mapped through a table. Output goes to a list file of the lists
// directory or to a printer device (see spooler.h).
// In three files: report.cpp the print run and its device, report_walk.cpp the
// walk over the records and the page breaks, print_objects.cpp the objects the
// scripts build and the helpers their lines are cut and formatted with.
//
// Script routines: Z_NEWPRINT, Z_NEWPCOLUMN, Z_NEWGROUP, Z_BEGPRINT, Z_REPORT,
// Z_ENDPRINT, Z_NEWPG, Z_EJECT, Z_PDEVOUT, Z_PGOFFSET, Z_PRINISEQ, Z_STRLINE,
// Z_PRINTWCB, Z_STESCSECV, Z_ESCSECV, Z_PRINTTEST, Z_PRNSTATUS, Z_PDEVICE,
// Z_NULPRN, X_TRANSFORM, Z_PRINTERERROR, and PROW, PCOL, SETPRC, DEVPOS and
// DEVOUT for the printer while a print is open.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "output/channel.h"
#include "output/printobj.h"
#include "xbase/runtime.h"

namespace output {

using xb::Runtime;
using xb::Values;

// Print status: 0 normal, 1 no further page to end, 10 abandon requested.
constexpr int kStatusNormal = 0;
constexpr int kStatusNoEject = 1;
constexpr int kStatusAbandon = 10;

struct NewPrintArgs {
  Value dest, name, title, header, titles, pageStart, columns, groups, pageLen, topRow, bottomLines, leftOdd, leftEven,
      formFeed, perLine, whileAction, before, after;
};
Value newPrint(Runtime& rt, const NewPrintArgs& a);
Value newColumn(const Value& heading, const Value& value, const Value& picture = {}, const Value& wrap = {});
Value newGroup(const Value& title, const Value& totalTitle, const Value& key, const Value& pageBreak = {},
               const Value& totals = {}, const Value& spaceLines = {});
// The first of the columns counts the rows as they print; the group of the
// whole list, totalled " TOTAL:" with the count. count, when given,
// receives the counter for the caller's own groups.
Value countedTotal(Runtime& rt, const Value& columns, std::shared_ptr<int>* count = nullptr);

// Widths, positions and the total width, after the caller changed columns.
void printWcb(const PrintObject& o);
// Widths and positions before a print; the total width grows to the columns' but a wider one
// the caller gave is kept.
void layForPrint(const PrintObject& o);
int pgOffset(const PrintObject& o);
std::string priniSeq(const PrintObject& o);
// At most 8 upper-case characters; anything but letters, digits and $%'_@{}!#()& becomes "_".
std::string normaliseListName(std::string_view name);

bool begPrint(Runtime& rt, const Value& o);
// The last begin was refused because no print service answers (a disc or screen list still can be made).
bool printServiceRefused(Runtime& rt);
void report(Runtime& rt, const Value& o, bool summary);
void endPrint(Runtime& rt, const Value& o);
// need < 0: no lines asked for. Returns true when a new page was started.
bool newPg(Runtime& rt, const Value& o, int need = -1, bool titles = false, const Value& info = {});
void eject(Runtime& rt, const Value& o);
void pDevOut(Runtime& rt, const Value& text, const std::string& picture = "", bool raw = false);
void escSecv(Runtime& rt, const Value& o, std::string_view code);
// Sets the switch of a part (prefix compare); none: every switch on. Returns the previous state.
bool stEscSecv(Runtime& rt, const Value& part = {}, const Value& on = {});

// The next line of a text cut at width (break characters default " .,;");
// the rest stays in text.
std::string strLine(std::string& text, int width, std::string_view breaks = " .,;");
// Lines a text needs at that width.
int lineCount(std::string text, int width, std::string_view breaks);
std::string xTransform(Runtime& rt, const Value& v, const std::string& picture);
// Decimals of the template of a picture (-1 when it has no template).
int pictureDecimals(std::string_view picture);

bool printTest(Runtime& rt, bool force = false);
int prnStatus(Runtime& rt, std::optional<int> set = std::nullopt);
// cSet "-": the cached name, forgotten; another text replaces it. Mode NIL
// or "<": a name with the extension LST ends in "~~~" instead; ">": as cached.
std::string pDevice(Runtime& rt, const Value& set = {}, const Value& mode = {}, const Value& o = {});
// The printer-error decision of the run-time error handler.
Value printerError(Runtime& rt, const Value& error, bool nested);

// The open print's object (NIL when none) and its channel.
Value currentPrint(Runtime& rt);
PrintChannel& channel(Runtime& rt);

// Listing lines of a print utility run: raw lines moved by their endings.
void devPos(Runtime& rt, int row, int col);

// True, with the key taken, when the next key waiting is Esc.
bool takeEsc(Runtime& rt);

// The abort of a listing (Esc, end of the page range, abandoned output): a
// BREAK that Z_REPORT and the print utility stop.
[[noreturn]] void abortListing();
bool isAbort(const Value& breakValue);

void registerReport(Runtime& rt);

}  // namespace output
