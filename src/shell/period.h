// The working month, the current work date and the archive date, with the
// period tests every document makes and the month dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

// The current work date: DATACURENTA when set, else today clamped to the working month.
int64_t dataCurenta(Runtime& rt);
// A document date in the working month; otherwise the message and false.
bool validLuna(Runtime& rt, int64_t date);
// The month is refused when the company's VAT status for it cannot be told
// (where the installation keeps its VAT periods); message receives why.
bool tvaiSocRefused(Runtime& rt, int64_t month, std::string* message);
// STARETVA: the company's VAT-on-collection state for the month, 18 characters.
std::string stareTva(Runtime& rt, const Value& month);
// .T. when an archive date is set and date is on or before it; NIL when stat cannot be read.
Value lPerArhiva(Runtime& rt, int64_t date);
// dDate when it lies in the month "yyyy.mm", else today, clamped to the month.
int64_t calcDataC(Runtime& rt, const std::string& month, int64_t date);
// Checks a month typed as "yyyy.mm": the error text, or "" when it is right.
std::string monthError(Runtime& rt, const std::string& month, int64_t* firstDay);
// Sets DATADOLMA, DATAAPPL, DATACURENTA and DATAARHIVA after a change of month.
void setPeriod(Runtime& rt, int64_t month, int64_t current, const Value& archive);
// The current-month dialog: temporary (this run) or permanent (stat).
bool opStat(Runtime& rt, bool temporary);
// The month (and day) dialog; false on Esc.
bool getPerioada(Runtime& rt, const std::string& title, int64_t& month, int64_t& current);

// The year and month dialog; on acceptance date (when given) becomes the month's first day.
bool getAnLuna(Runtime& rt, const std::string& title, std::string& year, std::string& month, int64_t* date);
// The one-date dialog: a valid date, or empty when it came in empty.
bool getData(Runtime& rt, const std::string& title, const std::string& label, int64_t& date);

// The same dialogs as forms, when the program has a console.
bool periodForm(Runtime& rt, const std::string& title, int64_t& month, int64_t& current, bool permanent);
bool yearMonthForm(Runtime& rt, const std::string& title, std::string& year, std::string& month);
bool dateForm(Runtime& rt, const std::string& title, const std::string& label, int64_t& date);
void registerPeriodForms(Runtime& rt);

void registerPeriod(Runtime& rt);

}  // namespace shell
