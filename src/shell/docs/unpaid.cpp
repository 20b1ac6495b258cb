// The options of the unpaid and overdue lists: the date the list runs to
// and its kind, the quick kind only from the last document on, since the
// unpaid amounts stored on the documents are those of the latest state.
#include <algorithm>

#include "frame/fields.h"
#include "frame/forms.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "services/dates.h"
#include "shell/docs/docs.h"
#include "shell/formkit.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell::docs {

using xb::make::str;

namespace {

// The latest date of the field over the records of the table that pass keep.
template <class Keep>
int64_t latest(Runtime& rt, const std::string& alias, const char* dateField, Keep&& keep) {
  frame::OpenTables tables(rt);
  // A table that cannot be opened, a missing field and a table without matching records all give
  // 0, which ranks before any real date.
  if (!tables.tryUse(alias, "S")) return 0;
  dbf::Table& t = *xdb::workAreas(rt).current()->table;
  const int fd = t.fieldIndex(dateField);
  if (fd < 0) return 0;
  int64_t last = 0;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted() && keep(t)) last = std::max(last, xb::dateFromDtos(t.getDate(size_t(fd))));
  return last;
}

}  // namespace

// Takes the later of two dates: for kind "R" the last validated payment and the last receipt, for
// other kinds the last validated "I" record and the last invoice. With payments up to 10 March and
// receipts up to 12 March the answer is 12 March. Only the inc records are tested for 'V' in
// STARE.
int64_t lastDocumentDate(Runtime& rt, const std::string& kind) {
  const std::string tip = kind == "R" ? "P" : "I";
  const int64_t moves = latest(rt, "inc", "DATA", [&](dbf::Table& t) {
    return xb::alltrim(frame::Fields{t}.str("TIPIP")) == tip && frame::Fields{t}.str("STARE").find('V') != std::string::npos;
  });
  const int64_t docs = kind == "R" ? latest(rt, "tran", "DATAINT", [](dbf::Table&) { return true; })
                                   : latest(rt, "fac", "DATAFAC", [](dbf::Table&) { return true; });
  return std::max(moves, docs);
}

// Returns the text of the refusal, or "" when the choice holds. Kind 2 is admitted on the last
// date itself: with last on 12 March, 11 March is refused and 12 March passes.
std::string tiplError(const std::string& kind, const std::string& type, int64_t date, int64_t last) {
  if (type != "1" && type != "2") return "Tip lista eronata. Introduceti 1 sau 2 !";
  if (type == "2" && date < last)
    return std::string("Tip lista 2 admis pt.o data >= data ultimei ") +
           (kind == "R" ? "receptie/plata" : "factura/incasare") + " (" + services::formatDate(last, "zz/ll/aaaa") +
           ")";
  return "";
}

// Runs the form over two private variables and copies them to date and type after acceptance; when
// the form is left, both keep their values. The last document date is read once, before the form
// opens.
bool getDataTipl(Runtime& rt, const std::string& kind, const std::string& title, int64_t& date, std::string& type) {
  Runtime::PrivateFrame privates(rt);
  frame::NativeScope natives(rt);
  const int64_t last = lastDocumentDate(rt, kind);
  auto defaultType = [last](int64_t d) { return std::string(d >= last ? "2" : "1"); };
  rt.declarePrivate("GT_DATA", Value::date(date));
  rt.declarePrivate("GT_TIP", str(defaultType(date)));
  con::GetPtr dateField = formField(rt, 1, 17, "GT_DATA", "@D", true);
  dateField->setCargoAt(con::cargoItem::F1Action, frame::block(rt, "{|| Z_CALENDAR()}"));
  dateField->postBlock =
      frame::nativeBlock(rt, [](Runtime& rt) { return Value::logical(frame::valDate(rt, Value())); });
  con::GetPtr typeField = formField(rt, 3, 17, "GT_TIP", "9");
  typeField->postBlock = frame::nativeBlock(rt, [kind, last](Runtime& rt) {
    // The date is read from the variable at check time, so a date changed after the type was
    // filled in is the one compared; a value that is not a date counts as 0.
    const Value d = rt.getVarOr("GT_DATA");
    const std::string e = tiplError(kind, rt.getVarOr("GT_TIP", str("")).asString(), d.isDate() ? d.asDate() : 0, last);
    return Value::logical(e.empty() || frame::refuseField(rt, e));
  });
  // A new date brings the kind its default back.
  typeField->setCargoAt(con::cargoItem::Initial, frame::nativeBlock(rt, [defaultType](Runtime& rt) {
                          const Value d = rt.getVarOr("GT_DATA");
                          return str(defaultType(d.isDate() ? d.asDate() : 0));
                        }));
  // The date field's Dependents block answers with this item, which ties the type field to the
  // date.
  const Value typeItem = typeField->self();
  dateField->setCargoAt(con::cargoItem::Dependents, frame::nativeBlock(rt, [typeItem](Runtime&) { return typeItem; }));
  const bool r = kind == "R";
  Value items = frame::arrayOf(
      {sayItem(1, 3, str("Pina la data:")), dateField->self(), sayItem(1, 29, str("(inclusiv)")),
       sayItem(3, 3, str("Tip lista:")), typeField->self(),
       sayItem(5, 1, str(r ? "1 - lista pe baza de receptii si plati" : "1 - lista pe baza de facturi si incasari")),
       sayItem(6, 1,
               str(r ? "2 - lista rapida pe baza sumelor neplatite din receptii"
                     : "2 - lista rapida pe baza sumelor neincasate din facturi"))});
  // The sizes asked for, 11 rows and 59 columns, match the corners top + 10 and left + 58; change
  // them together.
  const int top = frame::wTop(rt, 11), left = frame::wLeft(rt, 59);
  if (!runForm(rt, top, left, top + 10, left + 58, title, items, "GET")) return false;
  const Value d = rt.getVarOr("GT_DATA");
  date = d.isDate() ? d.asDate() : 0;
  type = rt.getVarOr("GT_TIP", str("")).asString();
  return true;
}

}  // namespace shell::docs
