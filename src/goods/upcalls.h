// The routines the goods catalogues call by name: screens of other
// subsystems, and parts that an installation may lack. Each is made
// through Runtime::callUpward, where a routine not registered answers NIL.
#pragma once

namespace goods::up {

// Linked accounting database: the chart's check and its pick list.
inline constexpr char ZCONTVER[] = "ZCONTVER";
inline constexpr char HLP_CONT[] = "HLP_CONT";
// User-defined files: the code check and the pick list of a file (U5, the UN/ECE units).
inline constexpr char VF_SAL[] = "VF_SAL";
inline constexpr char HLP_SAL[] = "HLP_SAL";

// Goods receipts: the stocks of an article and its equivalents.
inline constexpr char HLP_LOTME[] = "HLP_LOTME";


}  // namespace goods::up
