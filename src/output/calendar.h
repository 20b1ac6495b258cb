// The month calendar: a small framed window moving through days, weeks,
// months and years by keys, buttons and clicks. Z_CALENDAR shows it (and
// types the chosen date into a date field it was opened over); Z_HCALENDAR
// is the date picker of fields and filters that carry a text format.
//
// Script routines: Z_CALENDAR, Z_HCALENDAR, Z_NEWCALENDAR, CREATE1CALENDAR,
// CREATE2CALENDAR, RUNCALENDAR, PAINTCALENDAR, PAINTDAY, FDOPM, HLPCALENDAR.
#pragma once

#include <cstdint>
#include <string>

#include "frame/window.h"

namespace output {

// Selection {today, selected date}; element 14 {row of the selected day,
// the column before its number, button letters}.
namespace cal {
inline constexpr size_t Today = 1, Selected = 2;
inline constexpr size_t Row = 1, Col = 2, Letters = 3;
}  // namespace cal

// The date accepted, or NIL.
xb::Value zCalendar(xb::Runtime& rt, const xb::Value& row, const xb::Value& col, const xb::Value& date);
void zHCalendar(xb::Runtime& rt, const xb::Value& row, const xb::Value& col, const xb::Value& date,
                const std::string& format);
frame::Window newCalendar(xb::Runtime& rt, const xb::Value& type, const xb::Value& top, const xb::Value& left,
                          const xb::Value& palette, const xb::Value& selection);

// The month step of the calendar: the anchor's day in the month months away,
// or that month's last day when it is shorter.
int64_t monthStep(int64_t anchor, int64_t shown, int months);
// The first day of the month before the date's.
int64_t firstOfPreviousMonth(int64_t date);

void registerCalendar(xb::Runtime& rt);

}  // namespace output
