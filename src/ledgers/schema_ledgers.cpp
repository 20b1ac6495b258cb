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
  // The partner sheets: one extraction at a time, each row carrying the
  // criteria that produced it. A group's rows run opening, movements by date
  // (invoice, receipt, revaluation), closing.
  auto sheet = [&](const char* name, const char* index, const char* caption, bool clients) {
    dbf::Structure f = {
        charField("CHEIE", 80),    charField("GRUPARE", 5),   charField("FILTRU", 58),   charField("TIPINR", 3),
        charField("TIPPART", 1),   charField("PARTENER", 7),  charField("DENUMIRE", 30), charField("LOCALITATE", 20),
        charField("CONT", 11),     charField("NRCMD", 12),    charField("JUR", 5),       charField("NR", 6),
        charField("TIPFACT", 1),   charField("TIPDOC", 5),    charField("NRDOC", 20),    dateField("DATA"),
        dateField("DATADOC"),      dateField("DATASCAD")};
    if (clients) f.push_back(dateField("DSCADTVA"));
    for (auto& d : dbf::Structure{
             charField("OPTVA", 5), charField("MONEDA", 3), numField("CURS", 12, 6), numField("VALFAC", 14, 2),
             numField("DOLFAC", 14, 2), numField("VALPLA", 14, 2), numField("DOLPLA", 14, 2),
             numField("VALTVA", 14, 2), numField(clients ? "INCTVA" : "PLATVA", 14, 2), numField("DIFCURS", 12, 6),
             numField("DIFFAV", 14, 2), numField("DIFNEF", 14, 2), numField("VALREV2", 14, 2)})
      f.push_back(d);
    if (clients) f.push_back(numField("VALPRV2", 14, 2));
    for (auto& d : dbf::Structure{charField("JURIP", 5), charField("NRFILA", 6), charField("RS", 2),
                                              numField("NB_UPD", 3)})
      f.push_back(d);
    s.declare({name, index, "", caption, "", f, {{std::string(index) + "1", "CHEIE"}}});
  };
  sheet("facf", "FACF", "Fise clienti", true);
  sheet("furf", "FURF", "Fise furnizori", false);
}

}  // namespace ledgers
