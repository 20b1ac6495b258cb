// The slot table of the user files (X_FISIERE, created by the main
// procedure), the selected slot (X_INDEX, X_FIL) and the small routines
// every user-file screen and formula shares.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// Elements of a slot record, as scripts index them (0-based here).
namespace slotRec {
inline constexpr size_t Code = 0;         // 2 characters, blank when unused
inline constexpr size_t Title = 1;        // catalogue USER
inline constexpr size_t RecordTitle = 2;  // catalogue USER_SG
inline constexpr size_t Fields = 3;       // descriptor list, NIL until built
inline constexpr size_t PeriodField = 4;
inline constexpr size_t MenuLevel = 9;
}  // namespace slotRec

// The slots in the order the main procedure creates them; the VAT periods L_ last.
inline constexpr const char* kSlotCodes[] = {"Q1", "C3", "F3", "C5", "F5", "F6", "F7", "N4", "N5", "N6", "N9",
                                             "X1", "X2", "X3", "J_", "U1", "U2", "U3", "U4", "U5", "L_"};

// The slot record n (1-based), NIL when there is none.
Value slotRecord(Runtime& rt, int n);
int slotCount(Runtime& rt);
// Element of slot n, NIL when absent.
Value slotElement(Runtime& rt, int n, size_t element);
void setSlotElement(Runtime& rt, int n, size_t element, Value v);
// The trimmed, upper-case code of slot n ("" unused).
std::string slotCode(Runtime& rt, int n);
std::string slotTitle(Runtime& rt, int n);
std::string recordTitle(Runtime& rt, int n);

// SAL_FINDEX: the slot of a code, 0 when absent (exact comparison).
int salFindex(Runtime& rt, const std::string& code);
// X_SETFIS: selects slot n; the work area of its table, 0 when none.
int xSetFis(Runtime& rt, int n);
// The selected slot (X_INDEX) and its code.
int selectedSlot(Runtime& rt);
std::string selectedCode(Runtime& rt);
// The work area of a slot's table (its fil_ variable), 0 when not catalogued.
int slotArea(Runtime& rt, int n);

// Holds the caller's selected slot and work area for a scope, so that a
// routine may switch to another user file and always come back.
class SlotScope {
 public:
  explicit SlotScope(Runtime& rt);
  ~SlotScope();
  SlotScope(const SlotScope&) = delete;
  SlotScope& operator=(const SlotScope&) = delete;
  // Selects the slot of a code: its work area, 0 when the file is absent.
  int select(const std::string& code);

 private:
  Runtime& rt_;
  int index_;
  int area_;
};

// SAL_GETNAMEXFIS: titles of the slots from the catalogue; false when it
// cannot be read.
bool salGetNameXFis(Runtime& rt, const Value& filter);
// GET_XFISOBJ: trimmed element of the first slot whose code begins with code.
Value getXFisObj(Runtime& rt, const std::string& code, int element);

// BLDCB: the block of a text, NIL for an empty one.
Value bldCb(Runtime& rt, const std::string& text);
// CMPS_FLD: the stored name of a field code.
std::string cmpsFld(const std::string& code);
// CMPTIP_CLIPTIP: the storage type of a field kind.
std::string cmptipClipTip(const std::string& kind, const std::string& context);
// TFL_ISGRUPEUTIL: a definition is visible to the user's groups.
bool tflIsGrupeUtil(Runtime& rt, const std::string& allowed, const std::string& denied);
// SAL_PICTURE: display picture of a field descriptor for a context ("2"
// column, "3" form, "5" listing); width 0 is the field's.
std::string salPicture(Runtime& rt, const Value& descriptor, const std::string& context, int width);
// The code length of a dictionary rubric, 0 when the rubric does not exist.
int rubricCodeLength(Runtime& rt, const std::string& rubric);

// The menu builders of a bar assembled from rows {kind, text or code, enabled, action}.
bool salMenuClosed(const std::string& title);
int salXfsCount(Runtime& rt, const Value& codes);
int salMenuCalcWidth(Runtime& rt, const Value& codes, int minimum);
bool salMenuActiv(Runtime& rt, int position, const Value& table);
Value bldMenu(Runtime& rt, const Value& table);
int salReadNivc(Runtime& rt);

void registerSlots(Runtime& rt);

}  // namespace userfiles
