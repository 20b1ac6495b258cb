// The browse of a user file and its value lists, pull-downs and forms.
#pragma once

#include <functional>
#include <string>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// SAL_ALL: the browse of the selected file (open).
bool salAll(Runtime& rt);
// SAL_BLDCOLO: the columns of file window n into columns (an array); the
// window's condition field and value (trimmed, "" without) come back.
bool salBldColo(Runtime& rt, int window, const Value& columns, bool first, std::string& filc, std::string& filv);
// EXISTSPULLDWN: the letters among F V E A D O L that have a definition.
std::string existsPullDwn(Runtime& rt);
// F10 of a form: the read-only operations on the record in the form; a beep when none.
void salFormF10(Runtime& rt);
// SAL_VIEW, SAL_EDIT, SAL_ADD, SAL_DELETE on record window n; mode 2 goes on.
bool salView(Runtime& rt, int window, const std::string& title = "");
bool salEdit(Runtime& rt, int mode, int window, const std::string& title = "");
bool salAdd(Runtime& rt, int mode, int window, const std::string& title = "");
bool salDelete(Runtime& rt, int window, const std::string& title = "");
// SAL_RELLOCK / SAL_RELUNLOCK: the related files of the slot (element 6).
bool salRelLock(Runtime& rt);
void salRelUnlock(Runtime& rt);
// VAL_GET: an input's own check combined with its field's validation formula.
bool valGet(Runtime& rt, const std::function<bool()>& own, const std::string& op, const Value& formula);

void registerBrowse(Runtime& rt);
void registerForms(Runtime& rt);

}  // namespace userfiles
