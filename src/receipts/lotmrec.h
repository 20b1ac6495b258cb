// The lot form LOTM_GETS with its four price layouts run as a dependency
// network, and the lot operations of a receipt: view, add, edit, delete,
// delete all lines, each saved under the receipt's version.
#pragma once

#include <string>

#include "frame/entity.h"
#include "receipts/lotm_prices.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// The lot entity of a lot type ("I", "C", "P", "S"); adding: the form of a
// new lot; enterLocation: of one added to a receipt without a location,
// which asks for it.
const frame::Entity& lotEntity(Runtime& rt, char type, bool adding = false, bool enterLocation = false);
// The entity of an operation on the current receipt's lot.
const frame::Entity& lotEntityFor(Runtime& rt, char op);
// The type of the lot the operation works on: the current record's, or the
// template's first flag for a new one.
char lotTypeFor(Runtime& rt, char op);

// LOTM_INIT, LOTM_READ, LOTM_WRITE on the buffer of the operation under way.
void lotmInit(Runtime& rt);
void lotmRead(Runtime& rt);
void lotmWrite(Runtime& rt);
// The buffer's prices and what the formulas read, and back.
LotPrices lotPricesFromBuffer(Runtime& rt);
void lotPricesToBuffer(Runtime& rt, const LotPrices& p);

// The operations on the current lot of the open lotm table (the receipt
// current in tran). fromBrowse: called from the lots browse, not a receipt.
bool lotmView(Runtime& rt);
bool lotmAdd(Runtime& rt);
bool lotmEdit(Runtime& rt, bool fromBrowse = false);
bool lotmDelete(Runtime& rt);
bool lotmDeleteAll(Runtime& rt);

}  // namespace receipts
