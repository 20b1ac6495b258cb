/*
 * Gathers the registrations of the memo editor, text viewer and memo windows into one call.
 */
#include "output/textwindows.h"

#include "output/memoedit.h"
#include "output/memowin.h"
#include "output/viewer.h"

namespace output {

void registerTextWindows(xb::Runtime& rt) {
  registerMemoEdit(rt);
  registerTextViewer(rt);
  registerMemoWindows(rt);
}

}  // namespace output
