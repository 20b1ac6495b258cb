// The pick lists of the cash and bank journals: the sheets of a journal,
// and the terms of the second remark.
#include <memory>
#include <set>

#include "frame/entity.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/dict.h"
#include "payments/inc.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::str;

// The first record of every sheet of the journal.
std::set<uint32_t> firstOfSheets(dbf::Table& t, const std::string& journal) {
  // Record numbers are kept instead of sheet numbers, so the pick can judge a row by its recno
  // alone.
  std::set<uint32_t> first;
  KeepPlace keep(t);
  t.setOrder(1);
  Fields f{t};
  // Differs from a blank sheet number, so records with an empty NRFILA also yield a first record.
  std::string sheet = "\x01";
  for (t.seek(journal, true); !t.eof() && f.str("NRJUR") == journal; t.skip(1)) {
    // Deleted records are passed over before the sheet is noted: if a sheet holds records 10
    // (deleted), 11 and 12, its first is 11.
    if (t.deleted() || f.str("NRFILA") == sheet) continue;
    sheet = f.str("NRFILA");
    first.insert(t.recno());
  }
  return first;
}

}  // namespace

bool hlpInc(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& journalIn,
            bool enter) {
  // The walk compares the whole NRJUR field, so a short code must be filled to its 5 characters.
  const std::string journal = frame::padded(journalIn, 5);
  dbf::Table* t = frame::tableOf(rt, "inc");
  frame::OpenTables tables(rt);
  if (!t && tables.tryUse("inc", "S")) t = frame::tableOf(rt, "inc");
  if (!t) return false;
  // Gathered once before the pick opens, so the row test below is a set lookup and not another
  // walk.
  const std::set<uint32_t> first = firstOfSheets(*t, journal);
  frame::PickList p;
  p.alias = "inc";
  p.title = std::string(xb::rtrim(journal)) + "/" + "Incasari si plati";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  p.columns = {{"Jurn.", "NRJUR", "", frame::kPrefixMatch, Value(), journal},
               {"Primul", "'D'", "", "", Value(), "D"},
               {" Fila ", "NRFILA"},
               {" Data fila", "LEFT(DTOS(DATA),4)+'.'+SUBSTR(DTOS(DATA),5,2)+'.'+RIGHT(DTOS(DATA),2)"}};
  p.codeField = "NRFILA";
  p.enter = enter;
  p.order = 1;
  p.startColumn = 3;
  p.where = [first](dbf::Table& t) { return first.count(t.recno()) > 0; };
  const std::string typed = frame::padded(std::string(xb::rtrim(frame::callerText(rt))), 6);
  // Order 1 begins with journal and sheet, so the two parts are joined at full width, 5 and 6
  // characters.
  p.position = [journal, typed](dbf::Table& t) {
    t.setOrder(1);
    t.seek(journal + typed, true);
  };
  return frame::pickFrom(rt, p);
}

bool hlpObs2Fac(Runtime& rt, const std::string& value, int length) {
  dbf::Table* t = frame::tableOf(rt, "inc");
  // Without a rubric of its own the column takes the plain code pick.
  auto plain = [&rt] {
    frame::showFilterHelp(rt, frame::FilterHelp::Code, Value(), Value());
    return false;
  };
  if (!t || t->eof()) return plain();
  Fields f{*t};
  const std::string kind = f.str("TIPIP");
  dbf::Table* td = frame::tableOf(rt, "tdoc");
  // Held by pointer because tdoc may not be open. The keeper lasts until the function returns, the
  // dictionary pick included.
  std::unique_ptr<KeepPlace> keep;
  if (td) keep = std::make_unique<KeepPlace>(*td);
  // The tests run from cheap to dear. A balance record, TIPIP "S", already fails the first and
  // gets the plain pick.
  const bool withRubric = (kind == "I" || kind == "P") && hasFlag(typeFlags(rt, f.str("NRJUR"), f.str("TIPDOC")), 'c') &&
                          incLobsFac(rt, kind);
  if (!withRubric) return plain();
  // Both rubric names are 12 characters long; the blanks after the second are part of it.
  const std::string rubric = kind == "I" ? "Tip incasare" : "Tip plata   ";
  return partners::helpDict(rt, frame::arrayOf({Value(), Value(), Value(), Value::logical(true), str(rubric),
                                               str(frame::padded(value, size_t(length > 0 ? length : 40))),
                                               Value::logical(true)}));
}

}  // namespace payments
