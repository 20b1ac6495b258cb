// Plain-letter tables of the DOS and Windows code pages the data may come in.
#pragma once

namespace services::cptables {

// Plain ASCII of bytes 128-255 (index byte - 128): letters without accents
// (case kept), line characters as '-', '|' or '+', blocks and shades as '#',
// bytes the page leaves undefined as a blank.
extern const char kPlain852[129];
extern const char kPlain437[129];
extern const char kPlain1250[129];

}  // namespace services::cptables
