// Tables of the subsystem: the records of cash and bank journals.
#include "dbf/table.h"
#include "frame/schema.h"
#include "payments/payments.h"

namespace payments {

void declarePaymentTables(frame::Schema& s) {
  using namespace dbf;
  // Receipts, payments and the sheets' balance records of every journal.
  s.declare({"inc",
             "INC",
             "",
             "Incasari si plati",
             "",
             {charField("NRJUR", 5),       charField("NRFILA", 6),     dateField("DATA"),
              charField("TIPIP", 1),      charField("TIPDOC", 5),      charField("MODEL", 1),      charField("NRCMD", 12),
              charField("NRDOC", 20),     dateField("DATADOC"),        charField("NRFAC", 6),      charField("TIPFACT", 1),
              charField("CENTDOC", 11),   charField("OBS1FAC", 40),    charField("OBS2FAC", 40),   charField("TIPPART", 1),
              charField("PARTENER", 7),   charField("OBSPART", 40),    numField("SUMAVAL", 12, 2), charField("MONEDA", 3),
              numField("SUMA", 12, 2),    numField("SUMAREV", 12, 2),  numField("SUMAREV2", 12, 2), numField("SUMAPRV2", 12, 2),
              numField("TVAIP", 12, 2),   numField("SUMAFAC", 12, 2),  charField("STARE", 3),      charField("CODL", 10),
              charField("CONTCR", 11),    charField("UPD_ID", 60),     charField("EXREF", 20),     charField("EXDESC", 40),
              // The version last: an installation's own fields follow it.
              numField("NB_UPD", 3)},
             // A sheet's movements by date, then its balance record ("S").
             {{"INC1", "NRJUR+NRFILA+IIF(TIPIP=\"S\",\"S\",\" \")+DTOS(DATA)"},
              {"INC2", "TIPDOC+NRDOC"},
              {"INC3", "NRFAC+TIPFACT"},
              {"INC4", "TIPPART+\"-\"+PARTENER+DTOS(DATADOC)"},
              {"INC5", "LEFT(DTOS(DATA),4)+\".\"+SUBSTR(DTOS(DATA),5,2)+\".\"+RIGHT(DTOS(DATA),2)"},
              {"INC6", "NRJUR+TIPDOC+NRDOC"}}});
}

}  // namespace payments
