// The table catalogue: FILES.DBF of the data directory (and a local one for
// a workstation) loaded into seven parallel public arrays, one element per
// slot; the slot number is also the table's work area.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace frame {

using xb::Runtime;
using xb::Value;

// Names of the parallel arrays, public variables that scripts read too.
inline constexpr const char* kCatalogueArrays[] = {"Z_FILEPATHES", "Z_FILENAMES", "Z_USERNAMES", "Z_INDEXFILES",
                                                   "Z_FILEKEY",    "Z_ACCESMODE", "Z_LOGKEY"};
// Slot variables of the frame's own entries.
inline constexpr const char* kLibrarySlots[] = {"FIL_FIL0", "FIL_COMP", "FIL_APL",  "FIL_DOC", "FIL_LST",  "FIL_TMP",
                                                "FIL_IMG",  "FIL_ANX",  "FIL_PRN",  "FIL_JRN", "FIL_ZLOG", "FIL_PRTS",
                                                "FIL_PAPS", "FIL_PDF",  "FIL_SCAT", "FIL_SPRO"};
constexpr int kFirstFreeArea = 201;  // areas below belong to catalogue slots

// Read access to one slot of the catalogue arrays.
struct Slot {
  std::string path;  // directory with trailing separator
  std::string name;  // directory + file name, no extension
  std::string userName;
  std::vector<std::string> indexes;  // up to the first empty one
  std::string key;
  std::string accessMode;  // "W", "R" or "A"
  Value logKey;
};

int catalogueSize(Runtime& rt);
Slot slot(Runtime& rt, int n);
void setAccessMode(Runtime& rt, int n, const std::string& mode);
// The whole entry of a slot as one array, in the order scripts keep it:
// {path, name with path, user name, index files (8), access mode, key, log key}.
Value slotEntry(Runtime& rt, int n);
// Writes an entry of that form into slot n, or appends it (returns its slot).
void putSlotEntry(Runtime& rt, int n, const Value& entry);
int appendSlotEntry(Runtime& rt, const Value& entry);
// Slot number held by fil_<alias>, 0 when the alias has none.
int slotOf(Runtime& rt, const std::string& alias);
// Sets fil_<alias> (or any slot variable), creating it public when missing.
void setSlotVar(Runtime& rt, const std::string& var, Value v);

// Slots of printer rows that name a print directory (not a device).
std::vector<int> printDirectorySlots(Runtime& rt);

// Creates the catalogue arrays empty (first start) and the slot variables.
void initCatalogue(Runtime& rt);
// Empties the arrays and clears every library slot (a reload).
void clearCatalogue(Runtime& rt);
// Loads FILES.DBF of the data directory (with trailing separator, or "" for
// the current directory) and the local catalogue.
void loadCatalogue(Runtime& rt, const std::string& baseDir);

// Adds or redefines a slot at run time.
void newAlias(Runtime& rt, const std::string& alias, const std::string& path, const std::string& name,
              const Value& userName, const Value& indexes, const Value& key, const Value& mode, const Value& logKey);

// Order (1 to 8) of the current table whose key starts with key, 0 when none.
int getIndOrd(Runtime& rt, const std::string& key);
// First free work area from 201 up, selected.
int newSelect(Runtime& rt);
// Workstation identifier: the last two characters of STATION.
std::string statId();
std::string osName(const std::string& caseLetter);
std::string stOs(const std::string& caseLetter);

void registerCatalogue(Runtime& rt);
// The opener of another installation's tables (Z_EXTUSE objects).
void registerExtUse(Runtime& rt);
// VF_APL: an application whose code begins with code in the open apl table
// (its program name and version returned); the table is left on it.
bool vfApl(Runtime& rt, const std::string& code, std::string* exe = nullptr, Value* version = nullptr);
// The applications pick list (HLP_APL, and the print utility's HLP_PRAPL):
// with colours it chooses a colour table and types nothing; otherwise the
// chosen code is typed into the calling field, an Enter after it with enter.
bool pickApplication(Runtime& rt, const Value& top, const Value& left, const Value& bottom, bool enter, bool colours);
void registerAplPickList(Runtime& rt);

}  // namespace frame
