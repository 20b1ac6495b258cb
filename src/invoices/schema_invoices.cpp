// Tables of the subsystem: output-document headers and their lines.
#include "dbf/table.h"
#include "frame/schema.h"
#include "invoices/invoices.h"

namespace invoices {

// The order of the index lists matters: the routines pick an index by position, FAC order 2 for
// the walk by date, 4 for documents sharing an NRSEC, 5 for journal plus number, and FACR order 4
// for a document's lines. The keys join fixed-width fields, so a lookup must pass each part at
// full width: TIP+NRFAC is 5+6=11 characters. In FAC2 a document of 5 March 2024 begins with
// 2024.03.05, which sorts by date as text. NRSEC is as wide as NRFAC, so a return can hold its
// invoice's number there.
void declareInvoiceTables(frame::Schema& s) {
  using namespace dbf;
  // Output-document headers: invoices, returns, internal outputs.
  s.declare({"fac",
             "FAC",
             "",
             "Facturi",
             "",
             {charField("NRJUR", 5),      charField("TIP", 5),          charField("NRFAC", 6),       charField("MODEL", 1),
              charField("NRRS", 15),      charField("NRSEC", 6),        logicalField("FACTVA"),      dateField("DATAFAC"),
              dateField("DSCAD"),         dateField("DSCADTVA"),        charField("TIPBENEF", 1),    charField("CODBENEF", 7),
              charField("TVAIBENEF", 1),  charField("STARE", 3),        charField("NRCMD", 12),      charField("CENTDOC", 11),
              charField("DELEG", 5),      charField("CONT", 11),        charField("CODL", 5),        charField("OPTVA", 5),
              charField("MONEDA", 3),     numField("CURS", 9, 6),       numField("VALINC", 12, 2),   numField("DOLINC", 12, 2),
              numField("VALVIN", 12, 2),  numField("VALLIV", 12, 2),    numField("DOLLIV", 12, 2),   numField("VALINR", 12, 2),
              numField("VALICM", 12, 2),  numField("TVAI", 12, 2),      numField("VALACC", 12, 2),   numField("VALPLA", 12, 2),
              numField("DOLPLA", 12, 2),  numField("INCCURS", 12, 2),   numField("VALREV", 12, 2),   numField("VALREV2", 12, 2),
              numField("VALPRV2", 12, 2), memoField("TXTLIB"),          charField("EF_TIP", 2),      charField("EF_STA", 5),
              charField("ID_INC", 10),    charField("ID_DES", 10),      charField("ET_TIP", 2),      numField("ETMASA", 10, 2),
              numField("ETVLIV", 12, 2),  charField("UPD_ID", 60),      numField("NB_UPD", 3)},
             {{"FAC1", "TIP+NRFAC"},
              // The document date as "aaaa.ll.zz" leads the key.
              {"FAC2", "LEFT(DTOS(DATAFAC),4)+\".\"+SUBSTR(DTOS(DATAFAC),5,2)+\".\"+RIGHT(DTOS(DATAFAC),2)+TIP+NRFAC"},
              // A partner's documents by date: the unpaid walks start at a date.
              {"FAC3", "TIPBENEF+'-'+CODBENEF+LEFT(DTOS(DATAFAC),4)+\".\"+SUBSTR(DTOS(DATAFAC),5,2)+\".\"+RIGHT(DTOS(DATAFAC),2)"},
              {"FAC4", "NRSEC"},
              {"FAC5", "NRJUR+NRFAC"},
              {"FAC6", "NRRS"}}});

  // Output lines, one per output lot.
  s.declare({"facr",
             "FACR",
             "",
             "Loturi de iesire",
             "",
             {charField("TIP", 5),       charField("NRFAC", 6),     charField("GRUPA", 6),    charField("CODMAT", 15),
              charField("GEST", 4),      charField("NRTRAN", 6),    charField("CENT", 4),     charField("CENTLOT", 11),
              charField("DESCR", 80),    numField("CANT", 12, 3),   numField("PUCONT", 12, 2), numField("PUINI", 12, 2),
              numField("PULIV", 12, 2),  numField("PUVIN", 12, 2),  numField("PUDOL", 14, 4), numField("TVAN", 3),
              numField("ICM", 3),        charField("TVAPOZ", 3),    numField("ACC", 3),       numField("VBAZA", 12, 2),
              numField("VTVA", 12, 2),   charField("OBS1", 40),     charField("OBS2", 40),    charField("OBS3", 40),
              numField("NB_UPD", 3)},
             {{"FACR1", "TIP+NRFAC"},
              {"FACR2", "CODMAT+GEST+NRTRAN"},
              {"FACR3", "GEST+TIP+NRFAC"},
              // The lines of one document grouped by article; the group key ends at "//".
              {"FACR4", "TIP+NRFAC+CODMAT+\"//\"+GEST+NRTRAN"},
              {"FACR5", "GRUPA+CODMAT"}}});
}

}  // namespace invoices
