// Code pages 852, 437 and 1250: the plain ASCII letter or mark of bytes 128-255.
#include "services/codepage_tables.h"

namespace services::cptables {

const char kPlain852[129] =
    "CueaauccleOoiZACELlooLlSsOUTtLxc"     // 80
    "aiouAaZzEe-zCs<>###|+AAES+|++Zz+"     // A0
    "++++-+Aa+++++-+odDDEdNIIe++##TU#"     // C0
    "OsONnnSsRUrUyYt'-\",^^S/,o\".uRr# ";  // E0

const char kPlain437[129] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 80
    "aiounNao?--24!<>###|++++++|+++++"   // A0
    "++++-++++++++-+++++++++++++#####"   // C0
    "asGpSsutFOOd8fen=+><||/~o..vn2# ";  // E0

const char kPlain1250[129] =
    "E , \".++ %S<STZZ ''\"\"*-- Ts>stzz"  // 80
    " ^^LoA|S\"CS<--RZo+,l'uP.,as>L\"lz"   // A0
    "RAAAALCCCEEEEIIDDNNOOOOxRUUUUYTs"     // C0
    "raaaalccceeeeiiddnnoooo/ruuuuyt.";    // E0

}  // namespace services::cptables
