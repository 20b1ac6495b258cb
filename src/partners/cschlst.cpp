// The listings of the rates window: the rates of the rows the browse shows.
#include "frame/records.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "partners/csch.h"

namespace partners {

using frame::str;

void cschList(Runtime& rt, bool revaluation) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  const std::string field = revaluation ? "CURSREV" : "CURS";
  Value cols = frame::arrayOf(
      {output::newColumn(str("Data                "), frame::block(rt, "{|| '       ' + DTOC(DATAC)}")),
       output::newColumn(str(revaluation ? "Curs de schimb reevaluare" : "Curs de schimb operatii"),
                         frame::block(rt, "{|| '      1 ' + MONEDA + ' = ' + STR(" + field + ", 9, 6) + ' LEI'}"))});
  output::xSelList(rt, cols, Value(), Value(), Value(), Value(), false);
}

}  // namespace partners
