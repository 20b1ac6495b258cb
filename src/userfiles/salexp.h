// Exports of the user files: filling a destination file from the export
// definitions of others, the centralisation of a file by a list's key
// fields, and the external export to text, DBF, delimited and spreadsheet
// files.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// TRSFCOL: the spreadsheet name of column n (1 A ... 26 Z, 27 AA, ...).
std::string trsfCol(int n);
// INELIST: the field is flagged in list n (every field for list 0).
bool inEList(const Value& descriptor, int list);
// DEXTEXP, SPERIOADA: the date line and the period line of an export.
std::string dExtExp(Runtime& rt);
std::string sPerioada(Runtime& rt);
// The two-digit number of a list given as a number or a text ("" when neither).
std::string listNumber(const Value& list);

// X_EXTERN: the selected file's records to the external file of its code
// followed by "x" (or the file named), in the kind's format; list "" for
// every field. False (the user told) when nothing could be written.
bool xExtern(Runtime& rt, const std::string& kind, const std::string& fileName, const std::string& list);
// The file X_EXTERN writes for a kind and a name ("" for the catalogue's).
std::string externPath(Runtime& rt, const std::string& kind, const std::string& fileName);

// X_CENTRALIZARE: replaces the records of the file of code by one record
// per value of list n's key fields.
void xCentralizare(Runtime& rt, const std::string& code, const std::string& list);

// A field in an index key text: texts by stored name, numbers as STR with
// the field's width and decimals, dates as DTOS.
struct FieldInfo;
std::string keyPart(const FieldInfo& f);
// XINDEXKEY: the key text of the fields at these descriptor positions, joined by "+".
std::string xIndexKey(Runtime& rt, const Value& positions);

// The file an export walks: look-ups of its fields read its current record.
bool exportWalked(Runtime& rt, const std::string& code);

void registerExports(Runtime& rt);
void registerDestinationExport(Runtime& rt);

}  // namespace userfiles
