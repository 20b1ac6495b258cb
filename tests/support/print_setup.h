// The printer and the paper a listing test's print dialog offers: one
// printer "EPSON" and one paper of the code and width given, both of the
// station's use "U1", as the printer tables of a working installation hold them.
#pragma once

#include <string>

namespace testsupport {

// An expression appending them; sini: the printer's start sequence ("" none).
inline std::string printerAndPaper(const std::string& paper, int width, const std::string& sini = "") {
  return "Z_USEALIAS('prts', NIL, 'SW'), DBAPPEND(), prts->CODE := 'EPSON', prts->NAME := 'Epson',"
         " prts->USED := 'U1', " +
         (sini.empty() ? std::string() : "prts->SINI := '" + sini + "', ") +
         "DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA(), Z_USEALIAS('paps', NIL, 'SW'), DBAPPEND(), paps->CODE := '" +
         paper + "', paps->USED := 'U1', paps->LEN := 72, paps->WIDTH := " + std::to_string(width) +
         ", DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()";
}

}  // namespace testsupport
