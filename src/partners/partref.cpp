/*
 * Turns a partner reference into work on the table that its type letter stands for. vfPart is the
 * centre: it splits the reference, opens the table, lets the look-up of that type put the table on
 * the record and copies the fields from there. The view routines open the same table first, so
 * that vfPart leaves it on the partner for the catalogue window they start next. Work areas are
 * shared with the caller, so these routines note the current area at the start and select it again
 * at the end. The registered functions give scripts the same services and return their results
 * through by-reference arguments.
 */
#include "partners/partref.h"

#include <algorithm>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "partners/fields.h"
#include "partners/firm.h"
#include "partners/persons.h"
#include "partners/places.h"
#include "partners/stockplaces.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;

// The comparison is with upper-case letters, so callers pass the type through xb::upper first. "F"
// and an unknown letter both fall through to the seven-character picture.
std::string pictPart(const std::string& type) {
  if (type == "P") return "!XX!X";
  if (type == "G" || type == "S") return "!!!!";
  return "!!!!!!!";
}

// These counts equal the lengths of the pictures in pictPart and the lengths to which vfPart cuts
// a code before its look-up. A change to one has to be made in the other two.
size_t keptChars(const std::string& type) {
  if (type == "P") return 5;
  if (type == "G" || type == "S") return 4;
  return 7;
}

namespace {

// Gives null for a letter outside the four, lower case included. Callers test for that before they
// open a table.
const char* aliasOf(char type) {
  switch (type) {
    case 'F':
      return "firm";
    case 'P':
      return "per";
    case 'G':
      return "gest";
    case 'S':
      return "sect";
  }
  return nullptr;
}

bool blank(const std::string& s) { return xb::alltrim(s).empty(); }

}  // namespace

void viewChoices(Runtime& rt, const std::string& title, const std::vector<ViewChoice>& choices) {
  if (choices.empty()) {
    frame::beepKey(rt);
    return;
  }
  Value commands = Value::newArray();
  // Points into the caller's vector, which outlives the menu. The command blocks hold this
  // variable by reference and set it, and it stays null when the menu is left without a choice.
  const ViewChoice* chosen = nullptr;
  // The right edge follows the longest text, with 11 as the least width. Texts of 8 and 18
  // characters give 18, so the edge is at 20 + 18 + 3 = 41.
  size_t widest = 11;
  for (const ViewChoice& c : choices) {
    widest = std::max(widest, c.text.size());
    // The loop variable is a reference, so this is the address of the vector's own element and
    // stays good after the loop.
    const ViewChoice* at = &c;
    commands.arrayPtr()->items.push_back(frame::newPullCommand(str(c.text),
                                                               frame::nativeBlock(rt, [&chosen, at](Runtime& rt) {
                                                                 chosen = at;
                                                                 frame::closeMenu(rt, Value::logical(true));
                                                                 return Value::logical(true);
                                                               }),
                                                               Value(), Value()));
  }
  frame::Window m = frame::newPulldownMenu(rt, str(""), num(8), num(20), Value(), num(20 + int(widest) + 3), str(title),
                                           str("MENU"), commands, frame::arrayOf({num(1)}));
  // This block does not touch chosen, so Esc leads to no view.
  frame::setKey(m.exitKeys(), frame::newKey(con::key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  frame::pulldownWindow(rt, m);
  if (chosen) chosen->view(rt);
}

void viewPartner(Runtime& rt, const std::string& type, const std::string& code, const Value& date) {
  const char* alias = aliasOf(type.empty() ? ' ' : type[0]);
  if (!alias) return;
  Runtime::PrivateFrame privates(rt);
  // Declared only when a date came in; with Nil no variable is declared here.
  if (!date.isNil()) rt.declarePrivate("ZCIF_DATA", date);
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  frame::OpenTables tables(rt);
  // Opened before vfPart is called, because vfPart leaves the table on the partner only if it
  // finds it already open. The view that follows needs that record.
  tables.tryUse(alias, "S");
  PartnerData data;
  // A code that is not found opens no window and gives no beep.
  if (vfPart(rt, type + "-" + code, &data)) {
    if (type == "F") opFirm(rt, "V", "F");
    else if (type == "P") opPer(rt, "V");
    else if (type == "G") opGest(rt, "V");
    else opSect(rt, "V");
  }
  tables.close();
  areas.selectArea(caller);
}

void viewFirmPersons(Runtime& rt, const std::string& code) {
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  frame::OpenTables tables(rt);
  // Held open across both calls: vfPart puts it on the firm, and opPer in its "firm" mode reads
  // COD and INITIALE from that record.
  tables.tryUse("firm", "S");
  PartnerData data;
  // The persons' window takes its firm from the firm table's record.
  if (vfPart(rt, "F-" + code, &data)) opPer(rt, "firm");
  tables.close();
  areas.selectArea(caller);
}

// Works on a local PartnerData and copies it out whole at the end, also when nothing was found, so
// a failed look-up hands back blanks and version 0. out may be null when only the answer matters.
bool vfPart(Runtime& rt, const std::string& reference, PartnerData* out, size_t kindWidth, size_t countyWidth) {
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  PartnerData d;
  d.kind = std::string(kindWidth == 11 ? 11 : 3, ' ');
  // The caller's county is carried in, so that it comes back unchanged for a firm or person that
  // is not found or has no locality.
  if (out && countyWidth) d.county = out->county;
  const char type = reference.empty() ? ' ' : reference[0];
  // The dash is optional: "F-0000123" and "F0000123" both give "0000123". The min keeps substr
  // from throwing on an empty reference, and the fixed seven characters do the same for the substr
  // calls below.
  const std::string code = frame::padded(reference.size() > 1 && reference[1] == '-'
                                             ? reference.substr(2)
                                             : reference.substr(std::min<size_t>(1, reference.size())),
                                         7);
  const char* alias = aliasOf(type);
  bool found = false;
  if (alias && frame::slotOf(rt, alias) > 0) {
    const int slot = frame::slotOf(rt, alias);
    // Has to be read before tryUse, after which the table is open in either case.
    const bool wasOpen = areas.area(slot) != nullptr;
    frame::OpenTables tables(rt);
    if (tables.tryUse(alias, "S")) {
      dbf::Table& t = *frame::tableOf(rt, alias);
      std::string name;
      int version = 0;
      switch (type) {
        case 'F':
          // The fields below are read from the record on which this look-up leaves the table.
          found = vfFirm(rt, code, &name, &version);
          if (found) {
            const std::string tip = frame::padded(frame::fieldText(t, "TIP"), 10);
            // With TIP "ABCD" the short form is "FAB" and the long one is "FABCD" filled up to 11
            // characters.
            d.kind = "F" + (kindWidth == 11 ? tip : tip.substr(0, 2));
            d.postal = frame::fieldText(t, "CODPOSTAL");
            d.locality = frame::fieldText(t, "LOCALITATE");
            d.address1 = frame::fieldText(t, "ADRS1");
            d.address2 = frame::fieldText(t, "ADRS2");
            d.bank = frame::fieldText(t, "BANCA");
            d.account = frame::fieldText(t, "CONT");
            d.fiscalCode = frame::fieldText(t, "COD1");
            d.register_ = frame::fieldText(t, "COD2");
            d.receivable = frame::fieldText(t, "CONTDB");
            d.payable = frame::fieldText(t, "CONTCR");
          }
          break;
        case 'P':
          // A person's code has five characters, so anything in the last two refuses the
          // reference. Without this test "P-1234567" would be cut to "12345" and could find
          // another person.
          found = blank(code.substr(5, 2)) && vfPer(rt, code.substr(0, 5), &name, &version);
          if (found) {
            d.kind = "P  ";
            d.postal = frame::fieldText(t, "CODPOSTAL");
            d.locality = frame::fieldText(t, "LOCALITATE");
            d.address1 = frame::fieldText(t, "ADR1");
            d.address2 = frame::fieldText(t, "ADR2");
          }
          break;
        default:  // stock locations and sections
          // The same test for codes of four characters: the remaining three must be blank.
          found = blank(code.substr(4, 3)) && (type == 'G' ? vfGest(rt, code.substr(0, 4), &name, &version)
                                                           : vfSect(rt, code.substr(0, 4), &name, &version));
          if (found) d.kind = std::string(1, type) + "  ";
          if (countyWidth) d.county = std::string(15, ' ');
          break;
      }
      if (found) {
        d.name = frame::padded(name, 30);
        d.version = version;
        // A caller that had the table open finds it on the partner.
        if (wasOpen) tables.leaveOn(alias, t.recno());
      }
    }
  }
  // Stock places and sections had their county blanked above, so this look-up is for firms and
  // persons.
  if (found && countyWidth >= 2 && type != 'G' && type != 'S' && !blank(d.locality)) {
    frame::OpenTables tables(rt);
    std::string county = "  ";
    // An unknown locality leaves two blanks, which then replace the county carried in.
    if (tables.tryUse("loc", "S") && vfLoc(rt, d.locality)) county = frame::fieldText(*frame::tableOf(rt, "loc"), "JUD");
    if (countyWidth == 15) {
      std::string name;
      // A county code without a name in its table stays as the code, padded to 15.
      if (!blank(county) && vfJud(rt, county, &name)) county = name;
    }
    d.county = frame::padded(county, int(countyWidth));
  }
  d.account = frame::padded(d.account, 20);
  areas.selectArea(caller);
  if (out) *out = d;
  return found;
}

bool hlpPart(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const std::string& typeIn, const Value& date) {
  const std::string type = xb::upper(typeIn);
  // A browse column holds the whole reference; a form field the code alone.
  const bool partnerMode = !(enterMode.isLogical() && enterMode.asBool());
  if (type == "F") return hlpFirm(rt, top, left, bottom, enterMode, partnerMode, date);
  if (type == "P") return hlpPer(rt, top, left, bottom, enterMode, partnerMode);
  if (type == "G") return hlpGest(rt, top, left, bottom, enterMode, partnerMode);
  if (type == "S") return hlpSect(rt, top, left, bottom, enterMode, partnerMode);
  frame::beepKey(rt);
  return false;
}

void registerPartnerReferences(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("PICT_PART", [](Runtime&, xb::Args& a) {
    const std::string type = xb::upper(a.str(0));
    if (a.isRef(1) && a[1].isString()) {
      const std::string code = a[1].asString();
      // Cuts the code to what the type keeps, then pads it back to its former length so that the
      // input field keeps its width: for "P", "1234567" becomes "12345  ".
      a.set(1, str(frame::padded(code.substr(0, std::min(code.size(), keptChars(type))), int(code.size()))));
    }
    return str(pictPart(type));
  });
  reg("VF_PART", [](Runtime& rt, xb::Args& a) {
    PartnerData d;
    // The lengths of the incoming strings choose the form of the result, so both are read before
    // the arguments are overwritten. A county not passed by reference counts as width 0 and is not
    // written back.
    const size_t kindWidth = a[3].isString() ? a[3].asString().size() : 3;
    const size_t countyWidth = a.isRef(8) && a[8].isString() ? a[8].asString().size() : 0;
    if (countyWidth) d.county = a[8].asString();
    const bool found = vfPart(rt, a.str(0), &d, kindWidth, countyWidth);
    a.set(1, str(d.name));
    a.set(2, num(d.version));
    a.set(3, str(d.kind));
    a.set(4, str(d.postal));
    a.set(5, str(d.locality));
    a.set(6, str(d.address1));
    a.set(7, str(d.address2));
    if (countyWidth) a.set(8, str(d.county));
    a.set(9, str(d.bank));
    a.set(10, str(d.account));
    a.set(11, str(d.fiscalCode));
    a.set(12, str(d.register_));
    a.set(13, str(d.receivable));
    a.set(14, str(d.payable));
    return Value::logical(found);
  });
  reg("FLT_PART", [](Runtime& rt, xb::Args& a) {
    const std::string filter(xb::rtrim(a.str(1)));
    const Value& column = a[2];
    // With nothing typed, or the type letter alone, the general picture is set and the row is
    // accepted.
    if (filter.size() <= 1) {
      frame::setElement(column, frame::fileWinCol::Picture, str("!-XXXXXXX"));
      return Value::logical(true);
    }
    const std::string type = xb::upper(filter.substr(0, 1));
    if (std::string("FPGS").find(type) == std::string::npos) {
      frame::beepKey(rt);
      return Value::logical(false);
    }
    frame::setElement(column, frame::fileWinCol::Picture, str("!-" + pictPart(type)));
    // True when the row's reference begins with the filter: "P-1" accepts "P-12345" and rejects
    // "P-21345".
    return Value::logical(a.str(0).rfind(filter, 0) == 0);
  });
  reg("HLP_PART", [](Runtime& rt, xb::Args& a) {
    return Value::logical(hlpPart(rt, a[0], a[1], a[2], a[3], a.str(4), a[5]));
  });
}

}  // namespace partners
