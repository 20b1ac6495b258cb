// The lines of an output document: the line entity and its buffer, the line
// form with its price rows, the operations on the lines of the current `fac`
// row, the return work table and the description hook.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/entity.h"
#include "invoices/facr/facr_prices.h"
#include "receipts/worktable.h"

namespace invoices {

using xb::Runtime;
using xb::Value;

// The document the lines belong to: the current `fac` row, with the
// header's buffer (FAC_*) where the header's screen holds one.
struct LineHeader {
  bool found = false;
  std::string journal, type, number, state, partner, optva, currency, reference, centre;
  int64_t date = 0;
  double rate = 0;
  bool vat = false;
  int version = 0;
  std::string flags;
  bool invoice() const { return journal.rfind("MVF", 0) == 0; }
  bool returnDoc() const { return journal.rfind("MVR", 0) == 0; }
  bool validated() const { return state.find('V') != std::string::npos; }
};
LineHeader currentHeader(Runtime& rt);
// The buffer's flags, as the operation under way read them.
LineFlags bufferFlags(Runtime& rt);

// The line entity of the flags and of a return line's form.
const frame::Entity& facrEntity(Runtime& rt);
// FACR_READ (from the return work table with fromReturns), FACR_INIT, FACR_WRITE.
void facrRead(Runtime& rt, bool fromReturns = false);
void facrInit(Runtime& rt);
void facrWrite(Runtime& rt);
// What a read adds to the record's values: the header (once a buffer), the
// unit, the lot's values, FACR_CALCUL and the description hook.
void facrAfterRead(Runtime& rt);
// FACR_CALCUL on the buffer.
void facrCalculBuffer(Runtime& rt);
// The buffer's prices, and back.
LinePrices pricesFromBuffer(Runtime& rt);
void pricesToBuffer(Runtime& rt, const LinePrices& p);
// The header read for the operation: flags, version, state, date into the buffer.
bool readHeader(Runtime& rt);
bool headerUnchanged(Runtime& rt);
// Chooses the lot of the buffer's store and receipt: "" or the refusal.
std::string chooseLot(Runtime& rt);
// The article of the buffer accepted: description, group, prices.
void acceptArticle(Runtime& rt);
// A form opens: the hook "RFACR " counts its changes of article and lot anew.
void newLineForm(Runtime& rt);

// FACR_GETS: the form of the operation in X_OPER; true when accepted.
bool facrGets(Runtime& rt, char op);

// The operations on the current line of the open facr table.
bool facrView(Runtime& rt);
bool facrAdd(Runtime& rt, bool returnLine);
bool facrEdit(Runtime& rt, bool changeVat = false, bool fromOutputs = false);
bool facrDelete(Runtime& rt);
bool facrDeleteAll(Runtime& rt);
// OP_FACR.
bool opFacr(Runtime& rt, const std::string& mode, const std::string& arg);
// X_NRRIND: the number the new line will have.
std::string xNrRind(Runtime& rt);

// The split of the buffer's quantity over the article's lots in its store,
// written as lines; false when stopped (message shown). Called under the
// header's lock. Returns the records written in *written.
bool splitOverStoreLots(Runtime& rt, std::vector<uint32_t>* written);

// The customer's earlier output lines of an article (FACRR_EXTCLIENT).
class ReturnTable {
 public:
  // Builds the table for the customer and article ("" when already built for them).
  bool build(Runtime& rt, const std::string& partner, const std::string& article);
  void remove();
  bool ready() const { return table_ && table_->ok(); }
  receipts::WorkTable& table() { return *table_; }

 private:
  std::unique_ptr<receipts::WorkTable> table_;
  std::string partner_, article_;
};
ReturnTable& returnTable(Runtime& rt);
// FACRR_EXTCLIENT("C" build for the buffer's customer and article, "D" remove).
bool facrrExtClient(Runtime& rt, const std::string& mode);
// The return line's store field: the customer's earlier lines of the
// article; the chosen one copied into the buffer. "" or the refusal.
std::string pickReturnedLine(Runtime& rt, bool list);
// The line of the returned invoice a return copies (false: none chosen).
bool pickInvoiceLine(Runtime& rt, const LineHeader& h);

// RUN_FACRD: "<" before a line is read, "A" after an article change, ">" forgets the hook.
void runFacrd(Runtime& rt, const std::string& mode);
// The hooks' commands were read and are kept (until RUN_FACRD(">")).
bool facrHooksHeld(Runtime& rt);
// The remark fields' shape and checks (GET_OBS).
void remarkFields(Runtime& rt, std::vector<frame::EntityField>& f, int row, std::function<bool(Runtime&)> editable);

}  // namespace invoices
