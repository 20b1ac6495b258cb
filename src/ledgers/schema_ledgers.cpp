// Tables of the subsystem: the work tables of the stock cards.
#include "dbf/table.h"
#include "frame/schema.h"
#include "ledgers/ledgers.h"

namespace ledgers {

void declareLedgerTables(frame::Schema& s) {
  using namespace dbf;
  // The plain stock cards: one row per entry or output of a lot. A card's
  // rows stay together in date order, its entry before the outputs of the day.
  const std::string card = "CODMAT+NRTRAN+STR(PUSTOC,15,2)+DTOS(DATADOC)+IIF(CANTI=0,\"1\",\"0\")";
  s.declare({"lotf",
             "LOTF",
             "",
             "Fise de magazie",
             "",
             {charField("NRTRAN", 6), charField("GRUPA", 6), charField("CODMAT", 15), charField("GEST", 4),
              charField("NRJUR", 5), charField("CODDOC", 5), charField("NRDOC", 6), dateField("DATADOC"),
              numField("CANTI", 12, 3), numField("CANTE", 12, 3), numField("PUSTOC", 12, 2), numField("NB_UPD", 3)},
             {{"LOTF1", "GEST+GRUPA+" + card},
              {"LOTF2", "CODMAT+GEST+NRTRAN+STR(PUSTOC,15,2)+DTOS(DATADOC)+IIF(CANTI=0,\"1\",\"0\")"},
              {"LOTF3", "NRTRAN+GEST+CODMAT+STR(PUSTOC,15,2)+DTOS(DATADOC)+IIF(CANTI=0,\"1\",\"0\")"}}});
}

}  // namespace ledgers
