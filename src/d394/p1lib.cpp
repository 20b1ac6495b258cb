// The VAT-correspondence table p1, a user file the installation fills and
// the program only reads: the document kinds active for a partner class,
// and the declaration's codes of a purchase or sales VAT operation.
#include <algorithm>

#include "d394/d394.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/fields.h"
#include "xbase/text.h"

namespace d394 {

namespace {

constexpr const char* kOpenFailed = "Eroare deschidere fisier Corespondente TVA!";

std::string rtrimmed(const std::string& s) { return std::string(xb::rtrim(s)); }

// p1 as the caller had it, or opened for the scope; null when it cannot be.
dbf::Table* correspondences(Runtime& rt, frame::OpenTables& tables) {
  // The scope gives a table the caller had open its order and record back.
  return tables.tryUse("p1", "S") ? frame::tableOf(rt, "p1") : nullptr;
}

// The row kind is told by the beginning of SP1020.
bool ofKind(dbf::Table& t, const std::string& kind) { return frame::fieldText(t, "SP1020").rfind(kind, 0) == 0; }

// A text as the row holds it, blanks and all.
bool exact(dbf::Table& t, const char* field, const std::string& value) { return frame::fieldText(t, field) == value; }

// The fields of one of the two journals.
struct Journal {
  const char* name;  // in the message of wrong arguments
  const char* rowKind;
  const char* operation;
  const char* key;
  const char* codeRows;
  const char* keys[5];
  const char* results[4];
};

const Journal kPurchases = {"d394t_opA", "JC", "SP102B", "SP1DT", "A",
                            {"SP1FA1", "SP1FA2", "SP1FA21", "SP1FA22", "SP1FA6"},
                            {"SP1FB1", "SP1FB3", "SP1FB4", "SP1FB5"}};
const Journal kSales = {"d394t_opL", "JV", "SP102A", "SP1CT", "L",
                        {"SP1EA1", "SP1EA2", "SP1EA21", "SP1EA22", "SP1EA6"},
                        {"SP1EB1", "SP1EB3", "SP1EB4", "SP1EB5"}};

bool codesOf(Runtime& rt, const Journal& j, const std::string& operation, const std::string& c2,
             const std::string& c3, const std::string& c4, const std::string& kind, D394Codes& out) {
  out = D394Codes{};
  if (xb::alltrim(operation).empty()) {
    out.message = std::string("Functia ") + j.name + "() parametri incorecti!";
    return false;
  }
  frame::OpenTables tables(rt);
  dbf::Table* t = correspondences(rt, tables);
  if (!t) {
    out.message = kOpenFailed;
    return false;
  }
  const std::string wrong = "OpTVA:" + operation + ",P" + c2 + ",TipDoc:" + kind + " corespondenta eronata";
  const std::string op = rtrimmed(operation);
  bool found = false;
  for (t->goTop(); !t->eof(); t->skip(1))
    if (ofKind(*t, j.rowKind) && frame::fieldText(*t, j.operation).rfind(op, 0) == 0) {
      found = true;
      break;
    }
  if (!found) {
    out.message = wrong;
    return false;
  }
  const std::string key = frame::fieldText(*t, j.key);
  if (xb::alltrim(key).empty()) return true;
  // Each field of the code rows is the pattern its value must match.
  // The values as given: one longer than its field, trailing blanks and all, does not match.
  const std::string values[5] = {key, c2, c3, c4, kind};
  for (t->goTop(); !t->eof(); t->skip(1)) {
    if (!ofKind(*t, j.codeRows)) continue;
    bool match = true;
    for (size_t i = 0; i < 5 && match; ++i) match = zCmpChei(values[i], frame::fieldText(*t, j.keys[i]));
    if (!match) continue;
    out.c1 = frame::fieldText(*t, j.results[0]);
    out.c3 = frame::fieldText(*t, j.results[1]);
    out.c4 = frame::fieldText(*t, j.results[2]);
    out.c5 = frame::fieldText(*t, j.results[3]);
    return true;
  }
  out.message = wrong;
  return false;
}

}  // namespace

bool d394tVDocA(Runtime& rt, const std::string& klass, const std::string& subType, const std::string& kind) {
  frame::OpenTables tables(rt);
  dbf::Table* t = correspondences(rt, tables);
  if (!t) {
    frame::bottomMessage(rt, frame::kError, kOpenFailed, 0.0);
    return false;
  }
  for (t->goTop(); !t->eof(); t->skip(1))
    if (ofKind(*t, "DA") && exact(*t, "SP1H2", klass) && exact(*t, "SP1H21", subType) && exact(*t, "SP1H6", kind))
      return true;
  return false;
}

std::vector<DocKind> d394tHDocA(Runtime& rt, const std::optional<std::string>& klass,
                                const std::optional<std::string>& subType) {
  std::vector<DocKind> kinds;
  frame::OpenTables tables(rt);
  dbf::Table* t = correspondences(rt, tables);
  if (!t) {
    frame::bottomMessage(rt, frame::kError, kOpenFailed, 0.0);
    return kinds;
  }
  for (t->goTop(); !t->eof(); t->skip(1)) {
    if (!ofKind(*t, "DA") || (klass && !exact(*t, "SP1H2", *klass)) || (subType && !exact(*t, "SP1H21", *subType)))
      continue;
    const std::string kind = frame::fieldText(*t, "SP1H6"), second = frame::fieldText(*t, "SP1H62");
    auto at = std::find_if(kinds.begin(), kinds.end(), [&](const DocKind& k) { return k.kind == kind; });
    if (at == kinds.end())
      kinds.push_back({kind, frame::fieldText(*t, "SP1H61"), second, frame::fieldText(*t, "SP1H63")});
    else if (rtrimmed(at->description2) != rtrimmed(second))
      // Rows of one kind that disagree on the second description give none.
      at->description2.clear();
  }
  const size_t width = partners::fieldWidth(*t, "SP1H62");
  for (DocKind& k : kinds) k.description2 = frame::padded(k.description2, int(std::max(width, k.description2.size())));
  std::stable_sort(kinds.begin(), kinds.end(), [](const DocKind& a, const DocKind& b) { return a.sortKey < b.sortKey; });
  return kinds;
}

bool d394tOpA(Runtime& rt, const std::string& operation, const std::string& c2, const std::string& c3,
              const std::string& c4, const std::string& kind, D394Codes& out) {
  return codesOf(rt, kPurchases, operation, c2, c3, c4, kind, out);
}

bool d394tOpL(Runtime& rt, const std::string& operation, const std::string& c2, const std::string& c3,
              const std::string& c4, const std::string& kind, D394Codes& out) {
  return codesOf(rt, kSales, operation, c2, c3, c4, kind, out);
}

}  // namespace d394
