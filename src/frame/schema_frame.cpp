// Tables and directories of the frame: the temporary and journal
// directories and the events list.
#include "dbf/table.h"
#include "frame/schema.h"

namespace frame {

void declareFrameTables(Schema& s) {
  using namespace dbf;
  s.declare({"tmp", "", "TMP", "Fisiere temporare", "", {}, {}});
  s.declare({"jrn", "", "JURNAL", "Jurnal tranzactii", "", {}, {}});
  s.declare({"zlog", "ZLOG", "", "Lista evenimente", "",
             {charField("SA00", 10), charField("SA01", 1), charField("SA021", 10), dateField("SA022"),
              dateField("SA03"), charField("SA04", 8), charField("SB01", 2), charField("SB02", 20),
              charField("SB03", 20), charField("SC01", 10), charField("SC011", 30), charField("SC02", 40),
              charField("SC03", 10), numField("SC04", 3), charField("SD01", 1), charField("SD02", 1),
              charField("SD03", 60)},
             {}});
}

}  // namespace frame
