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
  // The lists catalogue; the ".LST" files live in its directory.
  s.declare({"lst", "LST", "LISTE", "Catalog liste", "",
             {charField("APPL_CODE", 1), charField("LISTCODE", 8), charField("LISTNAME", 25), dateField("LDATE"),
              charField("LTIME", 5), numField("PG_WIDTH", 3), numField("PG_LEN", 3), numField("PG_NB", 5),
              charField("LPRT", 10), charField("LPAP", 10), numField("LSEQ", 5), numField("NB_UPD", 3)},
             {{"LST1", "APPL_CODE+LISTCODE"}, {"LST2", "APPL_CODE+DTOS(LDATE)+LTIME"}, {"LST3", "LISTCODE"}}});
}

}  // namespace frame
