// What the stock cards' listings share: the current row of `lotf`, look-ups
// that give the table back where it was, and the listing's plumbing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cmath>

#include "dbf/table.h"
#include "console/getfield.h"
#include "frame/entity.h"
#include "frame/native.h"
#include "frame/records.h"
#include "shell/params.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "output/report.h"
#include "xbase/runtime.h"

namespace ledgers {

using xb::Runtime;
using xb::Value;

dbf::Table* cardTable(Runtime& rt, const char* alias);

// The document date of a card row as the windows show it: "yy.mm.dd".
inline constexpr const char* kCardDate =
    "SUBSTR(DTOS(DATADOC),3,2)+\".\"+SUBSTR(DTOS(DATADOC),5,2)+\".\"+RIGHT(DTOS(DATADOC),2)";

// The current row of `lotf`.
struct CardRow {
  std::string receipt, group, article, place, journal, type, number;
  int64_t date = 0;
  double in = 0, out = 0, price = 0;
};
CardRow cardRow(Runtime& rt);
// A card: article, location, receipt and accounting price.
std::string cardKey(const CardRow& r);

// A table walked on an order and given back where it was.
struct Kept {
  dbf::Table& t;
  size_t order;
  uint32_t rec;
  explicit Kept(dbf::Table& t) : t(t), order(t.order()), rec(t.recno()) {}
  ~Kept() {
    t.setOrder(order);
    t.goTo(rec);
  }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
};
// The table on that order at the key: false when the order is missing, the
// key not found or its record deleted.
inline bool seekOn(dbf::Table& t, size_t order, const std::string& key) {
  if (t.indexCount() < order) return false;
  t.setOrder(order);
  return t.seek(key) && !t.deleted();
}

// A record of an open catalogue sought on an order; the table gets its
// order and record back when the look-up ends.
class Lookup {
 public:
  Lookup(Runtime& rt, const char* alias, const std::string& key, size_t order = 1);
  ~Lookup();
  Lookup(const Lookup&) = delete;
  Lookup& operator=(const Lookup&) = delete;
  bool found() const { return found_; }
  std::string str(const char* field) const;
  std::string trimmed(const char* field) const;
  double num(const char* field) const;

 private:
  dbf::Table* t_ = nullptr;
  size_t order_ = 0;
  uint32_t rec_ = 0;
  bool found_ = false;
};

// The article's name, "???" when it is missing.
std::string articleName(Runtime& rt, const std::string& code, bool* found = nullptr);
// The window's filters from its fourth column on, joined with " si ".
std::string selectionText(Runtime& rt);

// The width of an article's unit (`nomm`'s UM): the listings' unit columns
// hold it whole, so that the columns after it keep their places.
inline constexpr int kUnitWidth = 3;

// A listing column whose heading is as wide as its values (the picture's
// template, else width) and one blank before it.
Value printColumn(Runtime& rt, const Value& heading, std::function<Value(Runtime&)> value, const std::string& picture,
                  int width = 0);
// A column of two sub-lines, one value above the other.
Value printPair(Runtime& rt, const Value& heading, std::function<Value(Runtime&)> above, const std::string& abovePicture,
                std::function<Value(Runtime&)> below, const std::string& belowPicture);
// Group totals summing the given columns (1-based).
Value zeroTotals(size_t columns, const std::vector<size_t>& summed, int decimals);
// A listing run with the print access tested (X_OPER "P").
void printAllowed(Runtime& rt, const std::function<void(Runtime&)>& list);
// On leaving the cards: "Golire fise de magazie ? [D,N]:", and the table
// emptied inside one log entry on "D".
void emptyCardsOnLeaving(Runtime& rt);

// The card window of a form: its entity (the view of a row), described
// once, and its columns and menus, built again after every command.
struct CardWindow {
  using Step = void (*)(Runtime&, frame::Entity&);
  Step describe = nullptr, prepare = nullptr;
  frame::Entity e = {};
  bool described = false;
  frame::Entity& entity(Runtime& rt);
  // The window until it is left, then the question of emptying the table.
  void run(Runtime& rt);
  // The view of the current row; nothing when the table is empty.
  void view(Runtime& rt);
};
// What the view of a row is in both forms: the table, its names, its access.
void describeCardRow(frame::Entity& e);
// The window of a form ('P' plain, 'K' keyed), made on first use.
CardWindow& cardWindow(Runtime& rt, char form, CardWindow::Step describe, CardWindow::Step prepare);
// A command of the window's menus: the window is built again after it.
frame::EntityCommand cardCommand(const std::string& text, std::function<void(Runtime&)> action, bool onRecord = false);
frame::EntityCommand cardSeparator(size_t width);
// A field of a criteria form over the variable var, filled in (the form may
// be accepted as it stands), with its check and its value list.
con::GetPtr criteriaField(Runtime& rt, int row, int col, const char* var, const std::string& picture,
                          std::function<bool(Runtime&, const Value&)> valid, std::function<void(Runtime&)> f1);
// A pull-down of texts at a place: the chosen one (1-based), 0 on Esc.
int pulldownChoice(Runtime& rt, int top, int left, const std::string& title, const std::vector<std::string>& texts);

// The print object in X_OPRINT, listed over the window's rows after the print dialog.
void runListing(Runtime& rt, const output::NewPrintArgs& a);

// The inventory list's columns over the figures of the line being printed.
struct InventoryLine {
  double stock = 0, value = 0, price = 0;
  int counter = 0;
};
Value inventoryColumns(Runtime& rt, const std::shared_ptr<InventoryLine>& inv);
// A date written "zz l..l aaaa".
std::string longDate(int64_t day);

// ---- what the listings of both forms of the cards share

inline Value text(Runtime& rt, std::function<std::string(Runtime&)> f) {
  return frame::nativeBlock(rt, [f](Runtime& rt) { return frame::str(f(rt)); });
}
inline Value heading2(const std::string& a, const std::string& b) { return frame::arrayOf({frame::str(a), frame::str(b)}); }
inline Value amount(double v, int dec) { return Value::number(xb::roundHalfAway(v, dec), 0, dec); }

inline bool cardsEof(Runtime& rt) {
  const Value e = rt.evalText("EOF()");
  return e.isLogical() && e.asBool();
}
inline void skipOne(Runtime& rt) { rt.evalText("DBSKIP(1)"); }
inline uint32_t recnoOf(Runtime& rt) { return uint32_t(rt.evalText("RECNO()").asInt()); }
inline void goTo(Runtime& rt, uint32_t rec) { rt.evalText("DBGOTO(" + std::to_string(rec) + ")"); }

inline double tolerance(Runtime& rt, const char* key) {
  const Value v = shell::xparamV(rt, "FISE_MAGAZIE", key, frame::num(0));
  return v.isNumber() ? std::fabs(v.asNumber()) : 0;
}

inline bool zero3(double q) { return xb::roundHalfAway(q, 3) == 0; }

// The rows one printed line stands for, gathered while a key holds: before
// the line is printed (BEFORE and the per-line step), then stepped past.
struct Condensed {
  // The tolerance the line's figures are kept against, which a step called
  // by name may set.
  std::shared_ptr<double> tol = std::make_shared<double>(0);
  std::function<std::string(Runtime&)> key;
  std::function<void(Runtime&, const CardRow&)> add;
  std::function<void()> reset;
  std::function<bool()> keep;

  void gather(Runtime& rt) {
    reset();
    const uint32_t start = recnoOf(rt);
    const std::string k = key(rt);
    for (; !cardsEof(rt) && key(rt) == k; skipOne(rt)) add(rt, cardRow(rt));
    goTo(rt, start);
  }
  void past(Runtime& rt) {
    const std::string k = key(rt);
    while (!cardsEof(rt) && key(rt) == k) skipOne(rt);
  }
  // From the current row to the first line that is kept, gathered.
  void landOnKept(Runtime& rt) {
    while (!cardsEof(rt)) {
      gather(rt);
      if (keep()) return;
      past(rt);
    }
  }
  Value before(Runtime& rt) {
    auto self = this;
    return frame::nativeBlock(rt, [self](Runtime& rt) {
      self->landOnKept(rt);
      return Value();
    });
  }
  Value perLine(Runtime& rt) {
    auto self = this;
    return frame::nativeBlock(rt, [self](Runtime& rt) {
      self->past(rt);
      self->landOnKept(rt);
      return Value();
    });
  }
};

// The steps of the listing under way (LOTF_SKIPBAL, LOTF_SKIPSIN,
// LOTF_SKIPINV), reachable by name while it runs.
struct CardSteps {
  std::weak_ptr<Condensed> bal, sin, inv;
};
class StepsScope {
 public:
  StepsScope(Runtime& rt, std::weak_ptr<Condensed> CardSteps::*which, const std::shared_ptr<Condensed>& c)
      : s_(rt.state<CardSteps>()), saved_(s_) {
    s_.*which = c;
  }
  ~StepsScope() { s_ = saved_; }
  StepsScope(const StepsScope&) = delete;
  StepsScope& operator=(const StepsScope&) = delete;

 private:
  CardSteps& s_;
  CardSteps saved_;
};
// Steps past the current line of the listing under way to the next one kept:
// false outside such a listing.
inline bool cardStep(Runtime& rt, std::weak_ptr<Condensed> CardSteps::*which, const Value& tolerance) {
  std::shared_ptr<Condensed> c = (rt.state<CardSteps>().*which).lock();
  if (!c) return false;
  if (tolerance.isNumber()) *c->tol = std::fabs(tolerance.asNumber());
  c->past(rt);
  c->landOnKept(rt);
  return true;
}

// The listing of one line per card (or per article and price) that the
// walk gathers, its steps reachable by name while it runs; margin 0 keeps
// the print dialog's. run lists it (the keyed form checks the cards' sequence).
using ListingRun = void (*)(Runtime&, const output::NewPrintArgs&);
void runCondensed(Runtime& rt, output::NewPrintArgs a, const std::shared_ptr<Condensed>& c,
                  std::weak_ptr<Condensed> CardSteps::*which, int margin, ListingRun run);
// The inventory list's groups: the whole list's total with two lines of the
// "IV" signature block, to which the caller adds its own.
Value inventoryGroups(Runtime& rt);
// The inventory list run: from the location seek gives (none: from the
// first card) while its cards last; afterwards the table's filter is
// cleared and its order and record given back.
void runInventory(Runtime& rt, output::NewPrintArgs a, const std::shared_ptr<Condensed>& c, const std::string& seek,
                  std::function<std::string(Runtime&)> placeOf, int margin, ListingRun run);

inline std::string placeName(Runtime& rt, const std::string& code) {
  Lookup g(rt, "gest", code);
  return g.found() ? g.trimmed("DENUM") : std::string("???");
}
inline std::string groupName(Runtime& rt, const std::string& code) {
  Lookup g(rt, "grm", code);
  if (g.found()) return g.trimmed("DENUM");
  Lookup c(rt, "cont", frame::padded(code, 11));
  return c.found() ? c.trimmed("DENUM").substr(0, 30) : std::string();
}

}  // namespace ledgers
