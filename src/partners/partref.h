// Partner references: a type letter ("F" firm, "P" person, "G" stock
// location, "S" section) and a code in that table, joined as "F-0000123".
// The look-up of the partner's data, the pick list, the browse-column filter
// and the input picture of the code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace partners {

using xb::Runtime;
using xb::Value;

// PICT_PART: the picture of the code of a type; the characters of a code
// that type keeps.
std::string pictPart(const std::string& type);
size_t keptChars(const std::string& type);

// What VF_PART hands back, each of its width.
struct PartnerData {
  std::string name = std::string(30, ' ');
  int version = 0;
  std::string kind, postal = std::string(7, ' '), locality = std::string(20, ' '), address1 = std::string(40, ' '),
                    address2 = std::string(40, ' '), county, bank = std::string(35, ' '),
                    account = std::string(20, ' '), fiscalCode = std::string(15, ' '), register_ = std::string(15, ' '),
                    receivable = std::string(11, ' '), payable = std::string(11, ' ');
};
// VF_PART: kindWidth 11 asks for the whole firm kind; countyWidth 0 leaves the
// county alone, 2 asks for its code, 15 for its name.
bool vfPart(Runtime& rt, const std::string& reference, PartnerData* out, size_t kindWidth = 3, size_t countyWidth = 0);

// HLP_PART: the pick list of a type's partners ("F" firms, "P" persons, "G"
// stock places, "S" sections; a beep for another). A form field (enterMode
// true) takes the code alone, a browse column the whole reference; date is
// the firms' state date. True when one was chosen.
bool hlpPart(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const std::string& type, const Value& date = Value());

// F10 of a document's free text: a pull-down of the choices under the
// title; the chosen one's view runs once it is closed. A beep for none.
struct ViewChoice {
  std::string text;
  std::function<void(Runtime&)> view;
};
void viewChoices(Runtime& rt, const std::string& title, const std::vector<ViewChoice>& choices);
// The partner's record viewed in its catalogue (firm, person, stock
// location or section); a firm's state as at the date when one is given.
void viewPartner(Runtime& rt, const std::string& type, const std::string& code, const Value& date = Value());
// The persons of a firm in their window.
void viewFirmPersons(Runtime& rt, const std::string& code);

void registerPartnerReferences(Runtime& rt);

}  // namespace partners
