// The routines the frame calls by name: they belong to higher layers, which
// register after the frame (or are absent from a smaller program), or to
// the installation. Every other call of the frame is a C++ call. Each is
// made through Runtime::callUpward, where a routine not registered answers NIL.
#pragma once

namespace frame::up {

// Shell: the program's own close-down, run once by the exit.
inline constexpr char X_END[] = "X_END";
// Shell: company data for the title of lists, the upper-case text helper.
inline constexpr char X_SOCDATA[] = "X_SOCDATA";
inline constexpr char Z_UCARS[] = "Z_UCARS";
// Output: the printer's error window; the desk tools a field opens.
inline constexpr char Z_PRINTERERROR[] = "Z_PRINTERERROR";
inline constexpr char Z_CALCULATOR[] = "Z_CALCULATOR";
inline constexpr char Z_CALENDAR[] = "Z_CALENDAR";
inline constexpr char Z_HCALENDAR[] = "Z_HCALENDAR";
// Scripts: the general commands of the installation and the place of a
// script's run-time error.
inline constexpr char GCMD_LIST[] = "GCMD_LIST";
inline constexpr char GCMD_EXEC[] = "GCMD_EXEC";
inline constexpr char GCMD_BEGIN[] = "GCMD_BEGIN";
inline constexpr char GCMD_RUN[] = "GCMD_RUN";
inline constexpr char GCMD_END[] = "GCMD_END";
inline constexpr char PRG_EXEC_POBJ_PLACE[] = "PRG_EXEC_POBJ_PLACE";
// Dictionary: the rubric check and its window.
inline constexpr char VF_DICT[] = "VF_DICT";
inline constexpr char OP_DICT[] = "OP_DICT";
// The idle routine around every key wait: the frame's own does nothing; a
// higher layer or a test may declare a replacement.
inline constexpr char Z_IDLE[] = "Z_IDLE";

}  // namespace frame::up
