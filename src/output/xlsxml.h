// Spreadsheet files in the XML spreadsheet format of 2003, written
// directly: a header, column headings, rows of the current record, groups
// with subtotal formulas and a grand total, frozen panes. One export is
// open at a time; the calls must come in their order.
//
// Script routines: Z_EXPXLSXML, Z_DBF2XLSXML and the module's helpers
// EXP_MEMO, MAX_CAR, EXP_PICT, EXP_DATA, EXP_CELL, ERR_SECVAPEL, EXP_ERR,
// Z_OSNEWLINE.
#pragma once

#include <string>
#include <string_view>

#include "xbase/runtime.h"

namespace output {

// One call of the export protocol: mode "<" open, "-" a row of the current
// record, "_" an empty row, "[" and "]" a group, ">" close, "" the whole
// current table. False with the message in error when something failed.
bool expXlsXml(xb::Runtime& rt, const std::string& mode, const xb::Value& header, const xb::Value& columns,
               const std::string& file, std::string& error, const xb::Value& codePage = {});

// A whole table (alias or work area, the current one when NIL) with all its
// fields or the named ones.
bool dbf2XlsXml(xb::Runtime& rt, const std::string& file, const xb::Value& area, const xb::Value& fields,
                std::string& error, const xb::Value& codePage = {});

// The message of an error code.
std::string xlsErrorText(int code, const std::string& file);
// The error code of a mode called in the wrong place (0 when it may come now).
int xlsSequenceError(xb::Runtime& rt, const std::string& mode);

void registerXlsXml(xb::Runtime& rt);

}  // namespace output
