// A work area's filter lifted for a scope (a new record, or the record a
// command goes to, need not pass it) and put back when the scope ends.
#pragma once

#include <string>

#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace frame {

class FilterLifted {
 public:
  FilterLifted(xb::Runtime& rt, xdb::Area& a)
      : areas_(xdb::workAreas(rt)), a_(a), text_(a.filterText), block_(a.filterBlock) {
    if (!text_.empty()) areas_.clearFilter(a_);
  }
  FilterLifted(const FilterLifted&) = delete;
  FilterLifted& operator=(const FilterLifted&) = delete;
  ~FilterLifted() {
    if (!text_.empty()) areas_.setFilter(a_, block_, text_);
  }
  // The filter's expression as it was ("" without one).
  const std::string& text() const { return text_; }

 private:
  xdb::WorkAreas& areas_;
  xdb::Area& a_;
  std::string text_;
  xb::Value block_;
};

}  // namespace frame
