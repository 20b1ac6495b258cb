// Tables of the script layer: the general commands.
#include "dbf/table.h"
#include "frame/schema.h"
#include "scripts/scripts.h"

namespace scripts {

// Adds the single table gcmd to the schema passed in. Its one index, GCMD1, orders the records on
// COD, the six-character code, so a search key must be padded to that width.
void declareScriptTables(frame::Schema& s) {
  using namespace dbf;
  s.declare({"gcmd",
             "GCMD",
             "",
             "Comenzi generale",
             "",
             {charField("COD", 6), charField("NUME", 30), charField("APLIC", 10), charField("EXPL1", 50),
              charField("EXPL2", 50), charField("EXPL3", 50), charField("EXPL4", 50), logicalField("DESCH"),
              memoField("CMD"), numField("NB_UPD", 3)},
             {{"GCMD1", "COD"}}});
}

}  // namespace scripts
