// Tables of journal types, document types and the posting entries.
#include "dbf/table.h"
#include "frame/schema.h"
#include "scripts/tdoclib.h"

namespace scripts {

// VAL keeps three decimals because one field holds both amounts and quantities: the entry screen
// rounds it to two when neither UMDB nor UMCR is filled. AN has room for two digits only, and the
// screen puts "20" in front of it for display.
static std::vector<dbf::FieldDesc> postingFields() {
  using namespace dbf;
  return {charField("AN", 2),     charField("LUNA", 2),   charField("NRJUR", 5),   charField("CODDCM", 5),
          charField("NRDOC", 6),  dateField("DATADOC"),   charField("REF", 40),    charField("CONTDB", 11),
          charField("UMDB", 3),   charField("TITDB", 50), charField("CENTDB", 11), charField("CONTCR", 11),
          charField("UMCR", 3),   charField("TITCR", 50), charField("CENTCR", 11), numField("VAL", 15, 3),
          charField("NRCMD", 10), numField("NB_UPD", 3)};
}

void declareTemplateTables(frame::Schema& s) {
  using namespace dbf;
  s.declare({"tjur",
             "TJUR",
             "",
             "Tipuri de jurnale",
             "",
             {charField("NRJUR", 5), charField("DENUM", 30), charField("CONTBANCA", 29), charField("CONT", 11),
              charField("MONEDA", 3), charField("APLIC", 10), charField("REZ", 1), charField("ICATFIS", 20),
              charField("IAPLCOD", 1), charField("IAPLNAM", 8), memoField("DESCR"), numField("NB_UPD", 3)},
             {{"TJUR1", "NRJUR"}}});
  // TDOC1 makes an 11-character key, 5 + 5 + 1. The entry screen builds its search key by padding
  // to these same widths, so a changed width here must be changed there too.
  s.declare({"tdoc",
             "TDOC",
             "",
             "Tipuri de documente",
             "",
             {charField("NRJUR", 5), charField("COD", 5), charField("MODEL", 1), charField("DENUM", 30),
              charField("EMIT", 3), charField("EXP", 3), charField("DEST", 3), charField("OK", 10),
              logicalField("DESCH"), memoField("DESCR"), numField("NB_UPD", 3)},
             {{"TDOC1", "NRJUR+COD+MODEL"}, {"TDOC2", "COD+MODEL+NRJUR"}}});
  s.declare({"cnts",
             "CNTS",
             "",
             "Functii de conturi",
             "",
             {charField("GEST", 4), charField("GRUPA", 6), charField("TIP", 2), charField("CONT", 11),
              charField("CONTD", 11), charField("CONTV", 11), charField("CONTC", 11), charField("GESI", 11),
              charField("GESID", 11), charField("GESE", 11), charField("GESED", 11), numField("NB_UPD", 3)},
             {{"CNTS1", "GEST+GRUPA"}, {"CNTS2", "GRUPA"}}});
  // DTOS gives the date as year, month, day, so the text keys sort by date within a journal. The
  // numbers 1, 3, 4 and 5 given to the browse columns NRJUR, CONTDB, CONTCR and REF match the
  // places of the indexes that begin with those fields, so keep this order when adding an index.
  s.declare({"cexp",
             "CEXP",
             "",
             "Inregistrari contabile",
             "",
             postingFields(),
             {{"CEXP1", "NRJUR+DTOS(DATADOC)+CODDCM+NRDOC"},
              {"CEXP2", "NRJUR+DTOS(DATADOC)+REF+CODDCM+NRDOC"},
              {"CEXP3", "CONTDB+NRJUR+DTOS(DATADOC)"},
              {"CEXP4", "CONTCR+NRJUR+DTOS(DATADOC)"},
              {"CEXP5", "REF+NRJUR+DTOS(DATADOC)"}}});
}

}  // namespace scripts
