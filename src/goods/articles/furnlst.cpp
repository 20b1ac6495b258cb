// The listing of a supplier-article or customer-article list: each row's
// firm, group and article with their names, and its two lines of notes.
#include "frame/catalogue.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/entity.h"
#include "goods/articles/articles.h"
#include "goods/catalogue.h"
#include "goods/nomm/nomm.h"
#include "goods/units/units.h"
#include "partners/firm.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace goods {

using xb::make::str;

namespace {

// A field of the current row of the list.
std::string field(Runtime& rt, bool customers, const std::string& name) {
  const frame::Entity& e = partnerArticles(rt, customers);
  xdb::Area* a = frame::areaOf(rt, e.alias);
  if (!a || a->table->eof() || a->table->fieldIndex(name) < 0) return "";
  return a->table->getString(size_t(a->table->fieldIndex(name)));
}

// "code-name" of a code, the name looked up in the catalogue of the entity
// (a blank code is looked up nowhere and leaves the dash alone).
std::string codeAndName(const std::string& code, const std::function<std::string(const std::string&)>& name) {
  const std::string c = xb::trimmed(code);
  return c + "-" + (c.empty() ? "" : xb::trimmed(name(code)));
}

std::string articleName(Runtime& rt, const std::string& code) {
  std::string name;
  vfNomm(rt, frame::padded(code, 15), &name, nullptr);
  return name;
}

}  // namespace

void printPartnerArticles(Runtime& rt, bool customers) {
  const std::string firm = customers ? "CLIE" : "FURN";
  auto firmName = [&rt](const std::string& c) {
    std::string n;
    partners::vfFirm(rt, frame::padded(c, 7), &n);
    return n;
  };
  auto groupName = [&rt](const std::string& c) {
    std::string n;
    frame::entityLookup(rt, groupEntity(rt), frame::padded(c, 6), &n, nullptr);
    return n;
  };
  auto article = [&rt](const std::string& c) { return articleName(rt, c); };
  // Headings as wide as their columns: the code, "-" and the name.
  std::vector<ListingColumn> cols = {
      {frame::padded(customers ? "Client" : "Furnizor", 39), "", "",
       [=](Runtime& rt) { return str(" " + codeAndName(field(rt, customers, firm), firmName)); }},
      {frame::padded("Grupa", 38), "", "",
       [=](Runtime& rt) { return str(codeAndName(field(rt, customers, "GRUPA"), groupName)); }},
      {frame::padded("Articol", 47), "", "",
       [=](Runtime& rt) { return str(codeAndName(field(rt, customers, "DOLMA"), article)); }},
      {frame::padded("Observatii", 50), "", "", [customers](Runtime& rt) { return str(field(rt, customers, "OBS1")); },
       "", [customers](Runtime& rt) { return str(field(rt, customers, "OBS2")); }},
  };
  output::countedList(rt, cols, " TOTAL:", 5);
}

}  // namespace goods
