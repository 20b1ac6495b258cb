// The routines these screens call by name: they belong to the subsystems
// above this layer (the dictionary, the partner code checks, stock
// locations, goods groups, the documents' posting routines). Each goes
// through Runtime::callUpward.
#pragma once

namespace typescreens::up {

inline constexpr char VF_DICT[] = "VF_DICT";
inline constexpr char HELP_DICT[] = "HELP_DICT";
inline constexpr char Z_VERIFIBAN[] = "Z_VERIFIBAN";
inline constexpr char VF_GEST[] = "VF_GEST";
inline constexpr char HLP_GEST[] = "HLP_GEST";
inline constexpr char VF_GRM[] = "VF_GRM";
inline constexpr char HLP_GRM[] = "HLP_GRM";
// Document posting routines of the receipts, output documents and payments.
inline constexpr char TRAN_CONTARE[] = "TRAN_CONTARE";
inline constexpr char FAC_CONTARE[] = "FAC_CONTARE";
inline constexpr char INC_CONTARE[] = "INC_CONTARE";

}  // namespace typescreens::up
