// The subsystem's files read and write record fields through the frame's
// Fields, under the subsystem's own namespace.
#pragma once

#include "frame/fields.h"

namespace receipts {

using frame::Fields;

}  // namespace receipts
