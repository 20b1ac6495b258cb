// The excise positions, each with its rate.
#include "frame/records.h"
#include "goods/catalogue.h"
#include "goods/customs/customs.h"

namespace goods {

using xb::make::num;
using xb::make::str;

namespace {

// The commands made here keep a reference to e, so e must be the lasting object that exciseEntity
// returns, not a temporary.
void build(Runtime&, frame::Entity& e) {
  e.alias = "acc";
  e.prefix = "ACC";
  e.name = "Acciza";
  e.emptyKeyText = "Pozitie vida !";
  e.title = "ACCIZA";
  e.caption = "Accize";
  e.logText = "Accize";
  e.keyField = "ACCPOZ";
  e.nameField = "DENUM";
  e.formHeight = 8;
  e.formWidth = 74;
  catalogueAccess(e);
  // The rate's label starts at column 20 and leaves a gap for the entry: the three digits of "###"
  // fill columns 26 to 28, and the percent sign stands at 30.
  e.fields = {{"DENUM", 1, 11, "Denumire:"},
              {"ACCPOZ", 2, 11, "Pozitia:", 1, "@!", frame::kKeyField},
              {"ACC", 2, 26, "Cota:     %", 20, "###"}};
  using frame::Match;
  // A filter on the name finds text anywhere in it, while position and rate are matched from their
  // start.
  e.columns = {{"Pozitia", "ACCPOZ", "@!", "", Match::Begins, 1},
               {"                          Denumire                          ", "DENUM", "", "", Match::Contains},
               {"Cota", "ACC", "###", "", Match::Begins}};
  catalogueCommands(e, {"Vizualizare ", "Modificare ", "Adaugare ", "Stergere ", "Listare selectiva ", "Esc-revenire"},
                    false);
  e.print = [](Runtime& rt) {
    output::countedList(rt,
                        {{"Pozitia", "' ' + ACCPOZ"},
                         {"                          Denumire                           ", "DENUM"},
                         {"Cota", "ACC", "###"}},
                        "");
  };
}

}  // namespace

const frame::Entity& exciseEntity(Runtime& rt) { return frame::describedOnce<build>(rt); }

// registerCatalogue and registerBrowse store the getter, not the description, so registering these
// routines does not by itself build the entity.
void registerExcise(Runtime& rt) {
  registerCatalogue(rt, "ACC", exciseEntity);
  registerBrowse(rt, "ACC", exciseEntity);
  rt.registerFunction("VF_ACC", frame::entityLookupRoutine(exciseEntity));
  rt.registerFunction("HLP_ACC", [](Runtime& rt, xb::Args& a) {
    return Value::logical(frame::entityPick(rt, exciseEntity(rt), a[0], a[1], a[2], a[3]));
  });
}

}  // namespace goods
