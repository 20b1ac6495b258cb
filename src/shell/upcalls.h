// The routines the shell calls by name: they belong to higher layers (the
// scripts, the printing layer, the business subsystems) or to parts not
// built yet, which an installation may provide. Every other call of the
// shell is a C++ call. Each is made through Runtime::callUpward, where a
// routine not registered answers NIL.
#pragma once

namespace shell::up {

// Scripts: the editor of general commands and its return.
inline constexpr char OP_GCMD[] = "OP_GCMD";
inline constexpr char SET_SEDITORE[] = "SET_SEDITORE";
// Output: the memo window of the parameters editor, the file manager of path fields.
inline constexpr char Z_NEWMEMO[] = "Z_NEWMEMO";
inline constexpr char Z_FILEMAN[] = "Z_FILEMAN";
// Business subsystems: settings read again after the parameters changed,
// the unpaid-invoice sums opened at start.
inline constexpr char XR_REEVTIP[] = "XR_REEVTIP";
inline constexpr char XF_REEVTIP[] = "XF_REEVTIP";
inline constexpr char INC_LOBSFAC[] = "INC_LOBSFAC";
// Parts not built yet: the block built from a text.
inline constexpr char BLDCB[] = "BLDCB";
// Business subsystems: the importers and exporters a package code reaches.
inline constexpr char NOMM_IMPORT[] = "NOMM_IMPORT";
inline constexpr char NOMM_EXPORT[] = "NOMM_EXPORT";
inline constexpr char TRAN_JIMPORT[] = "TRAN_JIMPORT";
inline constexpr char TRAN_EXPORT[] = "TRAN_EXPORT";
inline constexpr char FAC_IMPORT[] = "FAC_IMPORT";
inline constexpr char FAC_EXPORT[] = "FAC_EXPORT";
inline constexpr char INC_JIMPORT[] = "INC_JIMPORT";
inline constexpr char INC_EXPORT[] = "INC_EXPORT";
// Scripts, not built yet: the check of the accounting product's tables.
inline constexpr char ZCONTVER[] = "ZCONTVER";
// User files: the titles of the slots from the catalogue.
inline constexpr char SAL_GETNAMEXFIS[] = "SAL_GETNAMEXFIS";
// User files: the slot of a code, its selection and its field descriptors
// (the number ranges are a user file).
inline constexpr char SAL_FINDEX[] = "SAL_FINDEX";
inline constexpr char X_SETFIS[] = "X_SETFIS";
inline constexpr char CMPS_BLDCMPLIST[] = "CMPS_BLDCMPLIST";
// Partners: a firm by its code, the fiscal-code validator.
inline constexpr char VF_FIRM[] = "VF_FIRM";
inline constexpr char Z_VALCIF[] = "Z_VALCIF";
// Constants: the value of an interval function (the ageing buckets).
inline constexpr char COFCT[] = "COFCT";
// Receipts and invoices: what is left to pay or to collect on the current
// receipt or output document, for the deletion of the settled ones.
inline constexpr char TRAN_REST[] = "TRAN_REST";
inline constexpr char FAC_REST[] = "FAC_REST";
// Dictionary: the value list of a rubric.
inline constexpr char HELP_DICT[] = "HELP_DICT";

}  // namespace shell::up
