// Packages: documents and catalogue rows travelling between installations
// as text files. A general command carries the script sections that read or
// write the files; the program does the database work. Both sides talk
// through the package record PAC_REC, a private list of {name, value} pairs.
//
// The import driver here is the protocol every importer follows (each adds
// the checks and writes of its own table); the export driver runs over the
// current table. A section that stops abandons the package: "R" keeps what
// was written, "A" and "C" roll the open journal transaction back.
//
// Script routines: PAC_READFLD, PAC_WRITEFLD, GCMDRUN, NEW_PAC_REC,
// PAC_EXPORT, FURF_EXPORT, FACF_EXPORT, LOTF_EXPORT, BLDIEMENU, B_IMPORT,
// B_EXPORT, LOTM_PRET.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

// Declares the private PAC_REC of the running routine with these names (values NIL).
void declarePacRec(Runtime& rt, const std::vector<std::string>& names);
// NIL when the record has no such name (or there is no record).
Value pacReadFld(Runtime& rt, const std::string& name);
// A name the record lacks is ignored.
void pacWriteFld(Runtime& rt, const std::string& name, Value v);
// The names of the export record.
const std::vector<std::string>& exportRecordNames();

// Runs a section of the open general command; a run that stops throws the
// abandon value {section, rollback} as a BREAK.
void pacRunSection(Runtime& rt, const std::string& section);
// The abandon value of a BREAK, when it is one.
bool isAbandonValue(const Value& v, std::string* section = nullptr, bool* rollback = nullptr);

// One importer's part of the import protocol.
struct PackageImport {
  std::string code;                 // the package code, naming the general command
  std::vector<std::string> names;   // of its package record
  std::vector<std::string> tables;  // opened shared for the package
  std::string target;               // locked for the whole package
  std::vector<std::string> locked;  // also locked whole for the package
  std::string journal;              // named in the operation log after the code and "/"
  bool rows = false;                // a row importer ("PAC_RIND" / "PAC_URM")
  // The numeric columns the program reads of a header (of a row, for row importers) and of a
  // line, refused by pacNotNumber's rule before anything of their document is written.
  std::vector<const char*> headerNumbers = {}, lineNumbers = {};
  // Check and write the header, a line, or a row from the record. False
  // abandons with rollback; the check writes its message into PAC_ERRMSG.
  std::function<bool(Runtime&)> header = {}, line = {}, row = {};
  // A document (or row) this importer passes over: its "DOC_URM" ("PAC_URM") runs, nothing else.
  std::function<bool(Runtime&)> pass = {};
  // A document is over: after its "DOC_SFIRSIT2", and on a stop before the end sections run.
  std::function<void(Runtime&)> documentOver = {};
};
// The import protocol; true when the package ran to its end.
bool pacImport(Runtime& rt, const PackageImport& p);

// PAC_EXPORT over the current table; true when the package ran to its end.
bool pacExport(Runtime& rt, const std::string& code, const std::string& journal = "");

// Whether the last package of this process was abandoned (batch exit level).
bool lastPackageFailed(Runtime& rt);
void clearPackageFailure(Runtime& rt);
// A package that could not start (its tables refused) fails all the same.
void markPackageFailed(Runtime& rt);

// What importers read of the package record: a field as text, whether it
// holds a value (a blank text or empty date holds none), and the refusal
// of a check (its message into PAC_ERRMSG, false).
std::string pacText(Runtime& rt, const std::string& name);
bool pacGiven(Runtime& rt, const std::string& name);
bool pacRefuse(Runtime& rt, const std::string& message);
// The refusal of a value too wide for its field, naming both.
std::string pacTooWide(const std::string& field, const std::string& value);
// The refusal of the first value that does not fit its numeric field of t (fields t lacks
// pass), "" when all fit.
std::string pacUnfit(const dbf::Table& t, const std::vector<std::pair<const char*, double>>& values);
// A package value as a number: a finite number itself; a text holding a plain decimal number
// (a sign, digits, one point) its value; anything else 0.
double pacNumber(Runtime& rt, const std::string& name);
// The refusal of the first of these values that is given but is no number by that rule ("-",
// "nan", "inf", "0x10", "1e308", a NaN or an infinity), "" when all are numbers or absent.
std::string pacNotNumber(Runtime& rt, const std::vector<const char*>& names);
// Two package values as the lines of one document compare them: texts
// without their trailing blanks, a blank the same as NIL.
bool pacSameValue(const Value& a, const Value& b);
// The aliases of the list the catalogue holds.
std::vector<std::string> catalogued(Runtime& rt, const std::vector<std::string>& aliases);

// The menu-bar command of the open package commands of a suffix, NIL when none.
Value bldIeMenu(Runtime& rt, const std::string& suffix, const Value& arg = {});
// The action of one package item.
Value packageAction(Runtime& rt, bool import, const std::string& code, const Value& arg);

void registerPackages(Runtime& rt);

}  // namespace shell
