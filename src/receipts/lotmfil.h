// The lines window of a receipt and the open routine of the lots.
#pragma once

#include "frame/window.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// LOTM_WFILE: the lines window of the current tran record, from the row to
// the bottom of the screen, 80 columns wide, also left in X_WFILE. Its keys
// follow the operation in X_OPER ("A", "E", "V") and the receipt's state.
// Enter and Tab, Shift Tab end its run with .T. (the key in its last key), Esc with .F.
frame::Window lotmWFile(Runtime& rt, int row);
// The same for the receipt of this number, whatever record the table is on
// (a new receipt not yet saved has none).
frame::Window lotmWFileOf(Runtime& rt, int row, const std::string& number);

// OP_LOTM(mode, kind): one operation on the current lot ("V", "A", "E",
// "D", "d" all lines of the receipt).
bool opLotm(Runtime& rt, const std::string& mode, const std::string& kind);

}  // namespace receipts
