// The listing of the journal types the screen shows.
#include "typescreens/common.h"
#include "output/countedlist.h"
#include "typescreens/screens.h"

namespace typescreens {

// Hands output::countedList seven pairs of padded heading and expression, a total label and the
// number 5. The last column is computed: DA when REZ is 'D' or ICATFIS is not empty, otherwise NU.
void listJournals(Runtime& rt) {
  output::countedList(rt,
                      {{"Jurn. ", "NRJUR"},
                       {"Denumire                       ", "DENUM"},
                       {"Cont Banca                    ", "CONTBANCA"},
                       {"Cont        ", "CONT"},
                       {"Moneda ", "MONEDA"},
                       {"Aplicatii  ", "APLIC"},
                       {"Rezervat", "IF(REZ == 'D' .OR. !EMPTY(ICATFIS), 'DA', 'NU')"}},
                      " TOTAL:", 5);
}

}  // namespace typescreens
