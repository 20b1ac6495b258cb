// The printer catalogue prts and the paper catalogue paps: their seek and
// pick-list routines, their control codes stored as hex text (two digits per
// byte, each followed by a comma; a single blank is nothing), and the list
// of installed printers.
//
// Script routines: VF_PRTS, HLP_PRTS, VF_PAPS, HLP_PAPS, X_CVSECV,
// X_GETPRTNRLIST.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "output/printobj.h"
#include "xbase/runtime.h"

namespace dbf {
class Table;
}

namespace output {

using xb::Runtime;

// "1B,40," -> Esc "@"; anything that is not a pair of hex digits is skipped.
std::string hexToBytes(std::string_view hex);
std::string bytesToHex(std::string_view bytes);

// A printer type as a row of prts holds it, its sequences as bytes.
struct PrinterType {
  std::string code, name, used;
  std::string init;       // SINI: driver prefix and the printer's own bytes
  std::string charTable;  // CVTBL: 128 bytes for 128..255 ("" none)
  std::string fontName[4], font[4];
  std::string lpi6, lpi8;
  std::string cpi10, cpi12, cpi17, cpi20;
  std::string boldOn, boldOff, italicOn, italicOff, underOn, underOff;
};
struct PaperType {
  std::string code, name, used;
  int length = 0;  // lines at 6 per inch; 9999 endless
  int width = 0;   // characters at 10 per inch
  bool faceBack = false;
};
PrinterType printerTypeOf(dbf::Table& prts);  // the current record
PaperType paperTypeOf(dbf::Table& paps);

// Puts a printer type's sequences into a print object, for a font, a line
// density (6 or 8) and a character density (10, 12, 17 or 20).
void applyPrinterType(const PrinterType& p, const PrintObject& o, int font, int lpi, int cpi);

// Seeks a code in prts (or paps), open in its catalogue work area: the
// current record when its code is the code, else the first record whose
// code begins with it. Not found (and soft seek off): the pointer goes back.
bool vfPrts(Runtime& rt, const std::string& code, std::string* name = nullptr, int* nbUpd = nullptr);
bool vfPaps(Runtime& rt, const std::string& code, std::string* name = nullptr, int* nbUpd = nullptr);

// The installed printers as X_GETPRTNRLIST gives them: {{name padded to 50, is default}, ...}.
Value printerListValue();

// Registers the VF_ and HLP_ routines of the printer and paper catalogues.
// HLP_PRTS / HLP_PAPS at a place, the code typed into the calling field.
bool pickPrinterOrPaper(Runtime& rt, bool printers, int top, int left, int bottom);
void registerPickLists(Runtime& rt);

}  // namespace output
