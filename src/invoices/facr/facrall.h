// The lines of all output documents browsed together as output lots, and
// their listings.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace invoices {

using xb::Runtime;
using xb::Value;

// The document of a line (TIP + NRFAC, read through VF_FAC) as the window
// and the listings show it; found false (blanks) when it is missing.
struct OutputDocument {
  bool found = false;
  std::string journal, state, order, delegate, partner, locality, county;
  int64_t date = 0;
};
const OutputDocument& outputDocument(Runtime& rt, const std::string& key);
void forgetOutputDocuments(Runtime& rt);

// FACR_ALL: the output-lot window, until left.
bool facrAll(Runtime& rt, const std::string& mode);
// FACR_PRINT, FACR_REPO, FACR_IES (grouping kind 1: the group outside the centre).
bool facrPrint(Runtime& rt);
bool facrRepo(Runtime& rt);
bool facrIes(Runtime& rt, int kind);

void registerFacrAll(Runtime& rt);

}  // namespace invoices
