// Document-number ranges of the user file X2: the range that holds a
// document (by journal, date, series and numbers), the last number of a
// range left open at its end, the message for a number outside every
// range, and the pick list of ranges.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

// The dictionary rubric of the range types.
inline constexpr const char* kRangeTypeRubric = "Tip plaja   ";

// X2_1SRINT: a range of the journal with the series whose validity holds the
// date; x2 is left on it. flags gains "s" and "d" for the tests a range passed.
bool x2Search1(Runtime& rt, std::string& flags, const std::string& journal, int64_t date, const std::string& series);
// X2_2SRINT: as x2Search1, and the special-regime and invoice numbers lie in
// the range; flags gains "r" for a special-regime number inside a range.
bool x2Search2(Runtime& rt, std::string& flags, const std::string& journal, int64_t date, const std::string& docType,
               const std::string& series, const std::string& nrRs, const std::string& nrFac);
// VAL_1X2 / VAL_2X2: the tests of the two searches on the current range.
bool val1X2(Runtime& rt, std::string& flags, int64_t date, const std::string& series);
bool val2X2(Runtime& rt, std::string& flags, int64_t date, const std::string& docType, const std::string& series,
            const std::string& nrRs, const std::string& nrFac);
// X2_MAXNRRS / X2_MAXNRDOC: the last special-regime and invoice number of the
// current range; an open end stops before the next range of the file.
std::string x2MaxNrRs(Runtime& rt);
std::string x2MaxNrDoc(Runtime& rt);
// X2_MESERR_NRDOC: the message for a failed x2Search2.
std::string x2MesErrNrDoc(const std::string& flags, int64_t date, const std::string& series);
// X_DECRNRDOC: the last group of digits less one, width kept.
std::string xDecrNrDoc(std::string_view number);

// HLP_NRRS: the ranges valid for a query's date; enter NIL types nothing.
bool hlpNrrs(Runtime& rt, const Value& query, const Value& enter);

void registerSeries(Runtime& rt);

}  // namespace shell
