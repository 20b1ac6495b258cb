// Settings of the tables lifted for a scope and put back when it ends: a
// work area's filter (a new record, or the record a command goes to, need
// not pass it), and SOFTSEEK for an exact look-up.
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

class ExactSeek {
 public:
  explicit ExactSeek(xb::Runtime& rt) : rt_(rt), soft_(rt.settings.softseek) { rt.settings.softseek = false; }
  ExactSeek(const ExactSeek&) = delete;
  ExactSeek& operator=(const ExactSeek&) = delete;
  ~ExactSeek() { rt_.settings.softseek = soft_; }

 private:
  xb::Runtime& rt_;
  bool soft_;
};

}  // namespace frame
