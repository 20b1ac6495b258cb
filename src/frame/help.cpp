/*
 * Shows the help texts for column filters and offers two pick lists whose result reaches the
 * waiting field as typed keys. The texts are put together from a filter kind by filterHelpTitle
 * and filterHelpLines, then shown in one window. Both lists go through pick, which returns a
 * 1-based item or 0, and nothing is typed on 0. registerHelps makes all of this callable by name
 * from scripts.
 */
#include "frame/help.h"

#include "frame/records.h"

#include "console/keys.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/menus.h"
#include "frame/options.h"
#include "frame/picklist.h"
#include "frame/screen_glue.h"
#include "xbase/display.h"
#include "xbase/text.h"

namespace frame {

using xb::Args;
namespace key = con::key;

namespace {

const std::string kArrow = std::string(8, '\xC4') + ">";

// A row of the worked example: the value, and what the filter keeps of it.
std::string kept(const std::string& value, int width) {
  // Padding to width lines the arrows up under each other: "3021" with width 6 gets two blanks
  // before the gap. A value longer than width would be cut on the left side only, so width must
  // cover the longest value of the example.
  std::string v = value;
  v.resize(size_t(width), ' ');
  return "    " + v + "  " + kArrow + "  " + value;
}

std::string dropped(const std::string& value) { return "    " + value; }

// The window the pick list was asked from: it receives the typed value.
Window callingWindow(Runtime& rt) {
  Window w = activeWindow(rt);
  return w.valid() ? w : currentWindow(rt);
}

// Types ahead what a field receives from a list, over any keys left waiting.
void typeAhead(Runtime& rt, const std::string& text, bool enter) {
  console(rt).clear_typeahead();
  // The qualified name reaches the frame's own function, which takes a list of closing keys; the
  // helper here takes a flag.
  frame::typeAhead(rt, text, enter ? std::vector<int>{key::Enter} : std::vector<int>{});
}

// A pick list at row, col (kind "O", palette "HELP"); the item chosen, 0 on Esc.
int pick(Runtime& rt, const Value& row, const Value& col, const Value& title, const Value& commands, bool clicks) {
  Window p = newPulldownMenu(rt, str("O"), row, col, Value(), Value(), title, str("HELP"), commands,
                             arrayOf({Value::integer(1)}));
  Value yes = block(rt, "{|| .T.}");
  setKey(p.exitKeys(), newKey(key::Enter, "Enter      - Selectare optiune", yes));
  if (clicks)
    for (int k : {key::LeftDown, key::LeftDouble}) setKey(p.exitKeys(), newKey(k, "", yes));
  // Only the keys set above answer with a logical true through the shared block; any other result
  // counts as no choice.
  Value r = pulldownWindow(rt, p);
  return r.isLogical() && r.asBool() ? p.current() : 0;
}

// Strings keep their blanks. Other values are written with the runtime's current settings and
// trimmed, so no padding is typed into the field.
std::string shownValue(Runtime& rt, const Value& v) {
  if (v.isString()) return v.asString();
  return xb::trimmed(xb::displayText(v, rt.settings));
}

}  // namespace

std::string filterHelpTitle(FilterHelp kind) {
  switch (kind) {
    case FilterHelp::Dot:
    case FilterHelp::Car:
      return "SELECTARE DUPA MODEL";
    case FilterHelp::Date:
      return "SELECTARE DATA";
    case FilterHelp::Num:
      return "SELECTARE NUMAR";
    case FilterHelp::EqNe:
      return "SELECTARE DUPA CONDITIE";
    case FilterHelp::Code:
      return "SELECTARE COD SAU NUME";
    case FilterHelp::Name:
      return "SELECTARE NUME";
  }
  return "";
}

std::vector<std::string> filterHelpLines(FilterHelp kind, bool lastLevel) {
  switch (kind) {
    // The rows are fixed text, not computed, so they must be edited by hand if a filter's rule
    // changes. Here "A.9." fixes characters 1 and 3: AX91C and AB92X fit, XX92C fails on the
    // first.
    case FilterHelp::Dot:
      return {" Se afiseaza articolele la care valoarea coloanei incepe",
              " cu secventa tastata; caracterul \".\" tine locul oricarui",
              " caracter.",
              "",
              " Exemplu: filtrul \"A.9.\"",
              kept("AX91C", 6),
              dropped("XX92C"),
              kept("AB92X", 6)};
    case FilterHelp::Car: {
      std::vector<std::string> l = {" Se afiseaza articolele al caror cod incepe cu modelul",
                                    " tastat. In model se pot folosi caracterele speciale:",
                                    "    *  - oricare caracter", "    #  - oricare caracter, in afara de blanc"};
      if (lastLevel) l.push_back("    ~  - numai cheile de ultim nivel (fara subdiviziuni)");
      // "302#" asks for a non-blank fourth character, so 302 itself is dropped while 3021 to 3023
      // are kept; 301 already differs at the third.
      for (const std::string& s : {std::string(""), std::string(" Exemplu: filtrul \"302#\""), dropped("301"),
                                   dropped("302"), kept("3021", 6), kept("3022", 6), kept("3023", 6)})
        l.push_back(s);
      if (lastLevel) {
        l.push_back("");
        l.push_back(" Cu filtrul \"30~\" se selecteaza 301, 3021, 3022 si 3023:");
        l.push_back(" 302 are subdiviziuni si nu este selectat.");
      }
      return l;
    }
    // "../12" leaves the day open and fixes the month; with no year given, 01/12/90 and 02/12/91
    // both pass and 15/11/90 does not.
    case FilterHelp::Date:
      return {" Se afiseaza articolele la care data (zz/ll/aa) incepe cu",
              " secventa tastata; caracterul \".\" tine locul oricarui",
              " caracter. Filtre pentru:",
              "    o zi    : 02   02/   02/12   02/12/   02/12/90",
              "    o luna  : ../12   ../12/   ../12/90",
              "    un an   : ...../90",
              "",
              " Exemplu: filtrul \"../12\"",
              kept("01/12/90", 9),
              dropped("15/11/90"),
              kept("02/12/91", 9)};
    // The limit itself is dropped because ">" is strict. The values are padded on the left to four
    // characters, as in a number column.
    case FilterHelp::Num:
      return {" Se afiseaza articolele a caror valoare indeplineste",
              " conditia tastata, care incepe cu =, #, > sau <:",
              "    =100   egala cu 100",
              "    #100   diferita de 100",
              "    >100   mai mare decit 100",
              "    <100   mai mica decit 100",
              "",
              " Exemplu: filtrul \">100\"",
              dropped("  50"),
              dropped(" 100"),
              kept(" 250", 5)};
    // "SURUB M6" is dropped only because of the "="; the plain text SURUB would keep it, being a
    // match on the beginning.
    case FilterHelp::EqNe:
      return {" =text   valoarea este exact egala cu textul",
              " #text   valoarea este diferita de text",
              " text    valoarea incepe cu textul",
              "",
              " Exemplu: filtrul \"=SURUB\"",
              kept("SURUB", 9),
              dropped("SURUB M6"),
              dropped("PIULITA")};
    case FilterHelp::Code:
      return {" Se afiseaza articolele la care valoarea coloanei incepe",
              " cu textul tastat.",
              "",
              " Exemplu: filtrul \"ALB\"",
              kept("ALB", 9),
              kept("ALBASTRU", 9),
              dropped("NEGRU")};
    // Unlike the code filter, the text may stand anywhere: RES opens RESOU and lies inside PRESA.
    case FilterHelp::Name:
      return {" Se afiseaza articolele la care textul tastat apare",
              " oriunde in valoarea coloanei.",
              "",
              " Exemplu: filtrul \"RES\"",
              kept("RESOU", 6),
              kept("PRESA", 6),
              dropped("SURUB")};
  }
  return {};
}

void showFilterHelp(Runtime& rt, FilterHelp kind, const Value& row, const Value& col, bool lastLevel) {
  showHelp(rt, row, col, filterHelpTitle(kind), filterHelpLines(kind, lastLevel));
}

bool pickLogical(Runtime& rt, const Value& row, const Value& col, const Value& column, const Value& titleIn) {
  // The title given wins, then the column's first element, so "Activ  " becomes "Activ ?", then a
  // general text.
  std::string title;
  if (titleIn.isString() && !titleIn.asString().empty())
    title = titleIn.asString();
  else if (element(column, 1).isString())
    title = xb::trimmed(element(column, 1).asString()) + " ?";
  else
    title = "Selectare DA sau NU";
  Value cmds = arrayOf({newPullCommand(str("D - da"), Value(), Value(), Value::integer('d')),
                        newPullCommand(str("N - nu"), Value(), Value(), Value::integer('n'))});
  // The row order matters: item 1 types D and the other types N, without Enter.
  const int i = pick(rt, row, col, str(title), cmds, false);
  if (i == 0) return false;
  typeAhead(rt, i == 1 ? "D" : "N", false);
  return true;
}

bool pickFromList(Runtime& rt, const Value& row, const Value& col, const Value&, const Value& title,
                  const Value& choices) {
  // Taken before the list opens its own window, since the kind of the asking window decides below
  // how the value is typed.
  Window caller = callingWindow(rt);
  Value cmds = Value::newArray();
  if (choices.isArray())
    for (auto& ch : choices.arrayPtr()->items)
      cmds.arrayPtr()->items.push_back(newPullCommand(element(ch, 1), Value(), Value(), element(ch, 4)));
  // Covers both a missing array and an empty one, so from here on choices is an array with at
  // least one item.
  if (cmds.arrayPtr()->items.empty()) {
    beepKey(rt);
    return false;
  }
  const int i = pick(rt, row, col, title, cmds, true);
  if (i == 0) return false;
  // Each choice gave exactly one command, in order, so item i of the menu is choice i - 1. Element
  // 1 is the text shown, element 2 the value typed.
  const std::string value = shownValue(rt, element(choices.arrayPtr()->items[size_t(i - 1)], 2));
  // Kind 'g' also gets an Enter after the value, kind 'f' does not. For other kinds nothing is
  // typed, yet the result is still true.
  if (caller.kind() == 'f')
    typeAhead(rt, value, false);
  else if (caller.kind() == 'g')
    typeAhead(rt, value, true);
  return true;
}

void registerHelps(Runtime& rt) {
  struct H {
    const char* name;
    FilterHelp kind;
  } helps[] = {{"Z_HDOT", FilterHelp::Dot},  {"Z_HCAR", FilterHelp::Car},   {"Z_HDATE", FilterHelp::Date},
               {"Z_HNUM", FilterHelp::Num},  {"Z_HEQNE", FilterHelp::EqNe}, {"Z_HCODE", FilterHelp::Code},
               {"Z_HNAME", FilterHelp::Name}};
  for (auto& h : helps) {
    // Copied so that the registered function holds its own value; the table is gone once this
    // routine returns.
    FilterHelp kind = h.kind;
    rt.registerFunction(h.name, [kind](Runtime& rt, Args& a) {
      // The "~" rule is asked for by a logical true after the coordinates.
      bool lastLevel = (a[2].isLogical() && a[2].asBool()) || (a[3].isLogical() && a[3].asBool());
      showFilterHelp(rt, kind, a[0], a[1], lastLevel);
      return Value::logical(true);
    });
  }
  rt.registerFunction("Z_HLOGIC",
                      [](Runtime& rt, Args& a) { return Value::logical(pickLogical(rt, a[0], a[1], a[2], a[3])); });
  // The third argument is passed on but ignored, so the title is the fourth and the choices the
  // fifth.
  rt.registerFunction(
      "Z_HLIST", [](Runtime& rt, Args& a) { return Value::logical(pickFromList(rt, a[0], a[1], a[2], a[3], a[4])); });
}

}  // namespace frame
