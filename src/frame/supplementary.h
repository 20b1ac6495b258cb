// Supplementary fields: the fields an installation adds to a table after
// NB_UPD. They are described from the table's structure and the dictionary,
// and the descriptions give the form items and the table-window columns
// that show and edit them, so that entity screens need no code of their own.
#pragma once

#include <string>

#include "frame/window.h"

namespace frame {

// Field descriptor, 1-based as scripts index it.
namespace sd {
inline constexpr size_t Name = 1, Type = 2, Length = 3, Position = 4, Label = 5, Value = 6, Picture = 7, Rubric = 8,
                        Upper = 9, CodeLen = 10, Order = 11;
inline constexpr size_t Count = 11;
}  // namespace sd

// Descriptors of the current table's supplementary fields. A numeric window
// width asks for the pictures of text fields (they scroll past width - 16).
Value supplementaryFields(Runtime& rt, const Value& windowWidth);

// Appends to a form's items the label and the input field of descriptor n
// at row; status is a number, or {status, status of single-code dictionary fields}.
void supplementaryGet(Runtime& rt, int n, int row, const Value& status, const Value& items, const Value& descriptors);
// Appends the count of fields left off the form at row, column 1.
void hiddenFieldsSay(Runtime& rt, int count, int row, const Value& items);
// Appends the descriptors' fields from row on, one a row, in at most rows
// rows; when they do not all fit, the last of those rows gives the count left off.
void supplementaryRows(Runtime& rt, const Value& descriptors, int row, int rows, const Value& status,
                       const Value& items);

// Table-window columns of the descriptors; from a numeric start column they
// stop at the first that would pass the screen's last column.
Value supplementaryColumns(Runtime& rt, const Value& descriptors, const Value& startCol);
// Appends the columns whose heading is among names, while they fit the screen.
void appendNamedColumns(Runtime& rt, const Value& descriptors, const Value& names, const Value& columns);
// Removes columns, lowest priority number first, until the rest fit the screen.
void dropColumns(Runtime& rt, const Value& columns, const Value& priorities);
// Moves every item from the position indexes[1] on one row up and drops
// that index: true when something moved.
bool compressRow(const Value& items, const Value& indexes);

// Descriptor number of a field (1-based), 0 when there is none.
int descriptorIndex(const Value& descriptors, const std::string& name);
Value descriptorValue(const Value& descriptors, const std::string& name);
bool setDescriptorValue(const Value& descriptors, const std::string& name, const Value& v);

void registerSupplementary(Runtime& rt);

}  // namespace frame
