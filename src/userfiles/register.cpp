// The subsystem's routines, registered under the names scripts and
// formulas call them by.
#include "frame/records.h"
#include "shell/mainproc.h"
#include "userfiles/cmpf.h"
#include "userfiles/cmpsfil.h"
#include "userfiles/descriptors.h"
#include "userfiles/lookups.h"
#include "userfiles/fnfis.h"
#include "userfiles/formulas.h"
#include "userfiles/salexp.h"
#include "userfiles/sallists.h"
#include "userfiles/rebuild.h"
#include "userfiles/salbuf.h"
#include "userfiles/salcalc.h"
#include "userfiles/salhlp.h"
#include "userfiles/salops.h"
#include "userfiles/salscr.h"
#include "userfiles/sallib.h"
#include "userfiles/screens.h"
#include "userfiles/slots.h"
#include "userfiles/tfllst.h"
#include "userfiles/tflops.h"
#include "userfiles/userfiles.h"
#include "xbase/text.h"

namespace userfiles {

using xb::Args;
using xb::make::num;
using xb::make::str;

namespace {

Value logical(bool b) { return Value::logical(b); }

}  // namespace

// These wrappers turn script arguments into C++ ones and results back into script values. Argument
// numbers count from 0 here, so a[1] is the second argument in a script. Where a[0] is passed
// instead of a.str(0), the routine receives the value itself and can tell its type.
void registerSlots(Runtime& rt) {
  rt.registerFunction("X_SETFIS", [](Runtime& rt, Args& a) { return num(xSetFis(rt, int(a.integer(0)))); });
  rt.registerFunction("SAL_FINDEX", [](Runtime& rt, Args& a) { return num(salFindex(rt, a.str(0))); });
  rt.registerFunction("GET_XFISOBJ",
                      [](Runtime& rt, Args& a) { return getXFisObj(rt, a.str(0), int(a.integer(1, 1))); });
  rt.registerFunction("SAL_GETNAMEXFIS", [](Runtime& rt, Args& a) { return logical(salGetNameXFis(rt, a[0])); });
  rt.registerFunction("BLDCB", [](Runtime& rt, Args& a) { return bldCb(rt, a.str(0)); });
  rt.registerFunction("CMPS_FLD", [](Runtime&, Args& a) { return str(cmpsFld(a.str(0))); });
  rt.registerFunction("CMPTIP_CLIPTIP", [](Runtime&, Args& a) { return str(cmptipClipTip(a.str(0), a.str(1))); });
  rt.registerFunction("TFL_ISGRUPEUTIL",
                      [](Runtime& rt, Args& a) { return logical(tflIsGrupeUtil(rt, a.str(0), a.str(1))); });
  rt.registerFunction("SAL_PICTURE",
                      [](Runtime& rt, Args& a) { return str(salPicture(rt, a[0], a.str(1), int(a.integer(2, 0)))); });
  rt.registerFunction("SAL_READNIVC", [](Runtime& rt, Args&) { return num(salReadNivc(rt)); });
  rt.registerFunction("SAL_MENU_CLOSED", [](Runtime&, Args& a) { return logical(salMenuClosed(a.str(0))); });
  rt.registerFunction("SAL_XFSCOUNT", [](Runtime& rt, Args& a) { return num(salXfsCount(rt, a[0])); });
  rt.registerFunction("SAL_MENU_CALC_WIDTH",
                      [](Runtime& rt, Args& a) { return num(salMenuCalcWidth(rt, a[0], int(a.integer(1, 0)))); });
  rt.registerFunction("SAL_MENUACTIV",
                      [](Runtime& rt, Args& a) { return logical(salMenuActiv(rt, int(a.integer(0)), a[1])); });
  rt.registerFunction("BLDMENU", [](Runtime& rt, Args& a) { return bldMenu(rt, a[0]); });
  // The version is answered as text, so a script has to compare it with a string and not with a
  // number.
  rt.registerFunction("VER_SALLIB", [](Runtime&, Args&) { return str("3.1"); });
  rt.registerFunction("SCH_NUMEPER", [](Runtime& rt, Args& a) {
    // The variable is set before the line is drawn, so that the redraw already finds the new
    // period name.
    rt.setVar("NUMEPERIOADA", str(a.str(0)));
    shell::showInfoLine(rt);
    return Value();
  });
  // Results beyond the found flag go back through the arguments. The third is set to an empty text
  // whether or not the file is found, and the fourth receives the version. The message goes into
  // element 1 of the fifth, provided the caller passed an array there; otherwise it is dropped.
  rt.registerFunction("VF_SAL", [](Runtime& rt, Args& a) {
    int version = 0;
    std::string message;
    const bool found = vfSal(rt, a.str(0), a[1], &version, &message);
    a.set(2, str(""));
    a.set(3, num(version));
    if (a[4].isArray()) frame::setElement(a[4], 1, str(message));
    return logical(found);
  });
}

void registerFormulas(Runtime& rt) {
  rt.registerFunction("CMPS_EXPR", [](Runtime& rt, Args& a) {
    // Without a block as second argument the text gets the standard translation, the one formulas
    // are compiled with.
    if (!a[1].isBlock()) return str(translateFormula(rt, a.str(0)));
    Value how = a[1];
    // The block is called with one identifier at a time. If AB is a slot's code and the block
    // answers "X" for ABCOD and NIL for ABNUM, then "ABCOD+ABNUM" becomes "X+ABNUM": an answer
    // that is not a string leaves the identifier as it was. The lambda holds the block by
    // reference, which works because cmpsExpr finishes before this function returns.
    return str(cmpsExpr(rt, a.str(0), [&](const std::string& id) {
      Value r = rt.evalBlock(how, {str(id)});
      return r.isString() ? r.asString() : id;
    }));
  });
  rt.registerFunction("CVIMPI", [](Runtime& rt, Args& a) { return str(cvImpI(rt, a.str(0))); });
  rt.registerFunction("SAL_TRSFALIAS",
                      [](Runtime&, Args& a) { return str(salTrsfAlias(a.str(0), a.str(1), a.str(2))); });
  rt.registerFunction("CMPS_EXPRC", [](Runtime&, Args& a) { return str(cmpsExprC(a.str(0), a.str(1), a.str(2))); });
  rt.registerFunction("CMPS_ID", [](Runtime& rt, Args& a) { return str(cmpsId(rt, a.str(0))); });
  rt.registerFunction("CMPS_FLDINCL", [](Runtime&, Args& a) { return logical(cmpsFldIncl(a.str(0), a.str(1))); });
  rt.registerFunction("CMPS_TRAN", [](Runtime&, Args& a) { return str(cmpsTran(a.str(0), a.str(1), a.str(2))); });
  rt.registerFunction("CMPS_ISIKEY", [](Runtime& rt, Args& a) { return logical(cmpsIsIKey(rt, a.str(0))); });
  rt.registerFunction("SAL_F2EXPR", [](Runtime&, Args& a) { return str(salF2Expr(a.str(0), a.str(1))); });
  rt.registerFunction("IMPI", [](Runtime& rt, Args& a) { return impI(rt, a.str(0), a.str(1), a.str(2)); });
  // The operator is handed back through the second argument.
  rt.registerFunction("BLDFVAL", [](Runtime& rt, Args& a) {
    ValidationFormula v = bldFVal(rt, a.str(0));
    // The argument is set in either case. A text without an operator therefore clears whatever the
    // caller's variable held before, and the NIL block goes with an empty operator.
    a.set(1, str(v.op));
    return v.block;
  });
}

void registerDescriptors(Runtime& rt) {
  // Called for its effect on the runtime's state; the script receives NIL and not the list.
  rt.registerFunction("CMPS_BLDCMPLIST", [](Runtime& rt, Args&) {
    cmpsBldCmpList(rt);
    return Value();
  });
  rt.registerFunction("BLDINDORD", [](Runtime& rt, Args&) {
    Value out = Value::newArray();
    // An empty name goes out as NIL instead of being left out, so the entries keep their places:
    // "ABCOD", "", "ABNUM" becomes {"ABCOD", NIL, "ABNUM"}.
    for (const std::string& c : bldIndOrd(rt)) out.arrayPtr()->items.push_back(c.empty() ? Value() : str(c));
    return out;
  });
  rt.registerFunction("Z_MODCIMP", [](Runtime& rt, Args& a) { return logical(zModCimp(rt, a.str(0))); });
}

// The one call that makes the subsystem's routines known to the runtime. The first three groups
// are defined above and the others beside the code they expose. A new group can be called from
// scripts and formulas once its register function is added to this list.
void registerUserFiles(Runtime& rt) {
  registerSlots(rt);
  registerFormulas(rt);
  registerDescriptors(rt);
  registerLookups(rt);
  registerRebuild(rt);
  registerScreens(rt);
  registerExtFunctions(rt);
  registerValueFunctions(rt);
  registerFisFunctions(rt);
  registerFillFunctions(rt);
  registerFisFill(rt);
  registerFisSequence(rt);
  registerExports(rt);
  registerDestinationExport(rt);
  registerCmpf(rt);
  registerCmpfScreens(rt);
  registerListings(rt);
  registerTflOperations(rt);
  registerTflScreens(rt);
  registerTflLists(rt);
  registerBuffer(rt);
  registerCalculation(rt);
  registerOperations(rt);
  registerBrowse(rt);
  registerForms(rt);
  registerPickList(rt);
  registerFieldEditor(rt);
}

}  // namespace userfiles
