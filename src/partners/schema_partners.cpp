// Tables of the subsystem: the dictionary, the constants and functions, and
// the intervals of the functions.
#include "dbf/table.h"
#include "frame/schema.h"
#include "partners/partners.h"

namespace partners {

void declarePartnerTables(frame::Schema& s) {
  using namespace dbf;
  s.declare(
      {"dict",
       "DICT",
       "",
       "Dictionar",
       "",
       {charField("RUB", 12), charField("TERM", 30), numField("LUNG", 2), logicalField("UPPER"), charField("DEN", 60),
        charField("DEN2", 60), charField("ORD", 3), charField("TIP", 10), logicalField("REZ"), numField("NB_UPD", 3)},
       {{"DICT1", "RUB+TERM"}}});
  s.declare({"cf",
             "CF",
             "",
             "Constante si functii",
             "",
             {charField("COD", 12), charField("DENUMIRE", 50), charField("TIP", 1), numField("VALOARE", 15, 4),
              charField("VALCOD", 15), charField("TLEG", 30), charField("RARG", 30), charField("RVAL", 30),
              numField("NB_UPD", 3)},
             {{"CF1", "COD"}}});
  s.declare({"funi",
             "FUNI",
             "",
             "Functii pe intervale",
             "",
             {charField("COD", 12), numField("ARGI", 15, 2), numField("ARGS", 15, 2), numField("CFIX", 15, 2),
              numField("CPRO", 6, 2), numField("NB_UPD", 3)},
             {{"FUNI1", "COD+STR(ARGI,15,2)"}}});
  s.declare({"csch",
             "CSCH",
             "",
             "Cursuri de schimb",
             "",
             {charField("MONEDA", 3), dateField("DATAC"), numField("CURS", 12, 6), numField("CURSREV", 12, 6),
              charField("ORD", 3), numField("NB_UPD", 3)},
             {{"CSCH1", "MONEDA+DESCEND(DTOS(DATAC))"}, {"CSCH2", "DTOS(DATAC)"}}});
}

}  // namespace partners
