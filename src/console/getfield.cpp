/*
 * Edits fields on the screen and runs a list of them as one read. While a field has focus its
 * value lives as text in buffer_, matched position by position with the template tmpl_; keys
 * change that text, and assign turns it back into a value and stores it through the field's block.
 * getReader takes one field through WHEN, focus, keys and VALID until its exitState says how it
 * was left. readModal repeats this over the list, with Settler turning that exit state into the
 * next position. The active field, the kill and updated flags and the console sit in one ReadState
 * per runtime, which nested reads save and restore. xBase code gets in through GetField::send and
 * the functions set up by registerGets.
 */
#include "console/getfield.h"

#include <algorithm>
#include <cstdlib>

#include "console/console.h"
#include "console/keys.h"
#include "xbase/compiler.h"
#include "xbase/text.h"

namespace con {

using xb::Type;
using xb::Value;
using xb::Values;

namespace {

constexpr size_t npos = std::string::npos;

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// A WHEN or VALID result: only a logical false refuses.
bool passes(const Value& v) {
  const Value& r = v.deref();
  return !r.isLogical() || r.asBool();
}

// Pair i of a colour spec, or def when the pair is missing or not a colour.
Attr colourPair(const std::string& spec, size_t index, Attr def) {
  // Steps past index commas, then takes the text up to the next one: in "W/N,N/W" index 1 starts
  // after the comma and gives "N/W". In "W/N" index 1 finds no comma, so def is the answer.
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = spec.find(',', start);
    if (start == npos) return def;
    ++start;
  }
  size_t end = spec.find(',', start);
  std::string_view pair = xb::alltrim(std::string_view(spec).substr(start, end == npos ? npos : end - start));
  if (pair.empty()) return def;
  return parse_colour(pair).value_or(def);
}

// The type a value is edited as. Nil stands for a value with no edit form, such as an array or
// NIL; prepare then leaves the template empty, so the field has no editable position.
Type editType(const Value& v) {
  switch (v.deref().type()) {
    case Type::Character:
    case Type::Number:
    case Type::Date:
    case Type::Logical:
      return v.deref().type();
    default:
      return Type::Nil;
  }
}

}  // namespace

// The cargoItem numbers count from 1, as xBase arrays do, hence the -1 on each index.
Value newGetCargo() {
  Value c = Value::newArray(cargoItem::Count);
  auto& it = c.arrayPtr()->items;
  it[cargoItem::Info - 1] = Value::string("");
  it[cargoItem::ErrorText - 1] = Value::string("");
  it[cargoItem::Status - 1] = Value::integer(kGetNew);
  it[cargoItem::Blind - 1] = Value::logical(false);
  return c;
}

// Answers null for a value that is not an object, or is an object of another class, so it doubles
// as the test for a field.
GetPtr getOf(const Value& v) {
  const Value& o = v.deref();
  if (!o.isObject()) return nullptr;
  return std::dynamic_pointer_cast<GetField>(o.objectShared());
}

// ------------------------------------------------------------ the field

GetField::GetField(xb::Runtime& rt, int r, int c, Value b, std::string n, std::string pict, std::string colours)
    : row(r),
      col(c),
      name(std::move(n)),
      colorSpec(std::move(colours)),
      block(std::move(b)),
      cargo(newGetCargo()),
      rt_(&rt),
      picture_(std::move(pict)) {
  // Fixes the console's present colours as "unselected,enhanced", the two pairs that
  // unselectedColour and selectedColour pick out by index 0 and 1. Without a console the spec
  // stays empty and both fall back to the console's colours when drawing.
  if (colorSpec.empty()) {
    if (Console* con = getConsole(rt))
      colorSpec = colour_to_string(con->colours().get(Slot::Unselected)) + "," +
                  colour_to_string(con->colours().get(Slot::Enhanced));
  }
}

std::shared_ptr<GetField> GetField::make(xb::Runtime& rt, int r, int c, Value b, std::string n, std::string pict,
                                         std::string colours) {
  return std::make_shared<GetField>(rt, r, c, std::move(b), std::move(n), std::move(pict), std::move(colours));
}

// Calling the block without an argument reads the variable; varPut calls the same block with one
// argument to store. A field without a block reads as NIL and drops what is put.
Value GetField::varGet() {
  if (!block.isBlock()) return Value();
  return rt_->evalBlock(block).deref();
}

void GetField::varPut(const Value& v) {
  if (block.isBlock()) rt_->evalBlock(block, {v.deref()});
}

// Sets the picture, type and template that editable, layout and untransform work from, so it has
// to run before them whenever the value's type changes. It leaves buffer_ alone; the caller must
// rebuild it.
void GetField::prepare(const Value& v) {
  pic_ = xb::parsePicture(picture_);
  etype_ = editType(v);
  typeLetter_ = v.deref().typeLetter();
  tmpl_ = etype_ == Type::Nil ? std::string() : xb::editTemplate(pic_, v, rt_->settings);
}

std::string GetField::layout(const Value& v) const {
  // Blanks of the present width stand in for a value that does not fit the prepared type, which
  // keeps the buffer's length.
  if (etype_ == Type::Nil || editType(v) != etype_) return std::string(buffer_.size(), ' ');
  return xb::editBuffer(pic_, v, rt_->settings);
}

Value GetField::untransform() const {
  // With no edit form there is no text to convert, so assign puts back the value found at
  // setFocus.
  if (etype_ == Type::Nil) return original_;
  Value v = xb::bufferValue(pic_, tmpl_, buffer_, etype_, rt_->settings);
  if (etype_ == Type::Character && original_.isString()) {
    // A template shorter than the value edits its head; the rest is kept.
    const std::string& orig = original_.asString();
    // With original "ABCDEFGH" and a buffer that yields the five characters "XYZ  ", the result is
    // "XYZ  FGH".
    if (orig.size() > v.asString().size()) return Value::string(v.asString() + orig.substr(v.asString().size()));
  }
  return v;
}

// Without focus the text is built afresh from the variable, using a local picture so that the
// state kept for editing is not touched.
std::string GetField::buffer() {
  if (focus_) return buffer_;
  Value v = varGet();
  xb::Picture p = xb::parsePicture(picture_);
  if (editType(v) == Type::Nil) return "";
  return xb::editBuffer(p, v, rt_->settings);
}

void GetField::setBuffer(std::string b) {
  if (!focus_) return;
  std::string before = buffer_;
  // Cut or padded to the old length, because the positions in buffer_ must keep matching those in
  // tmpl_.
  b.resize(buffer_.size(), ' ');
  buffer_ = std::move(b);
  edited(before);
}

char GetField::type() { return focus_ ? typeLetter_ : varGet().typeLetter(); }

bool GetField::minus() const { return focus_ && etype_ == Type::Number && buffer_.find('-') != npos; }

// A date left entirely blank is accepted as empty. Once an editable position is filled, a text
// that converts to day 0 counts as bad, and getPostValidate refuses it before storing.
bool GetField::badDate() const {
  if (!focus_ || etype_ != Type::Date) return false;
  bool blank = true;
  for (size_t i = 0; i < buffer_.size(); ++i)
    if (editable(i) && buffer_[i] != ' ') blank = false;
  return !blank && xb::bufferValue(pic_, tmpl_, buffer_, etype_, rt_->settings).asDate() == 0;
}

size_t GetField::decPos() const { return etype_ == Type::Number ? xb::decimalPosition(tmpl_) : npos; }

// Columns taken on screen: 30 characters with a scroll width of 10 give 10, while a scroll width
// of 0 or of 30 and more gives the full 30.
size_t GetField::width() {
  size_t n = focus_ ? buffer_.size() : buffer().size();
  xb::Picture p = xb::parsePicture(picture_);
  return p.scroll > 0 && (size_t)p.scroll < n ? (size_t)p.scroll : n;
}

// ---- positions

bool GetField::editable(size_t i) const { return i < buffer_.size() && xb::isEditable(tmpl_, i, etype_); }

size_t GetField::firstEditable() const {
  for (size_t i = 0; i < buffer_.size(); ++i)
    if (editable(i)) return i;
  return npos;
}

size_t GetField::lastEditable() const {
  // The test comes before the decrement, so the unsigned index stops at 0 instead of wrapping
  // round.
  for (size_t i = buffer_.size(); i-- > 0;)
    if (editable(i)) return i;
  return npos;
}

size_t GetField::nextEditable(size_t i) const {
  for (size_t j = i + 1; j < buffer_.size(); ++j)
    if (editable(j)) return j;
  return npos;
}

// Looks strictly before i. An i beyond the end is first brought down to the buffer size, so the
// search then starts at the last character.
size_t GetField::prevEditable(size_t i) const {
  for (size_t j = std::min(i, buffer_.size()); j-- > 0;)
    if (editable(j)) return j;
  return npos;
}

// First position from i on that is not editable, or i itself if it is not. Runs are the stretches
// between fixed template characters; inserting and deleting shift text within one run only.
size_t GetField::runEnd(size_t i) const {
  while (editable(i)) ++i;
  return i;
}

size_t GetField::runStart(size_t i) const {
  while (i > 0 && editable(i - 1)) --i;
  return i;
}

void GetField::setPos(size_t p) {
  if (!focus_) return;
  moved();
  // A fixed character cannot hold the cursor: the next editable position is taken, else the one
  // before. With neither, pos_ stays as it was.
  if (editable(p)) {
    pos_ = p;
    return;
  }
  size_t n = nextEditable(p);
  if (n == npos) n = prevEditable(p);
  if (n != npos) pos_ = n;
}

// ---- focus and the variable

void GetField::setFocus() {
  // A second call must not get past here: it would overwrite original_, which undo puts back, with
  // a later value.
  if (focus_) return;
  original_ = varGet();
  prepare(original_);
  buffer_ = etype_ == Type::Nil ? std::string() : xb::editBuffer(pic_, original_, rt_->settings);
  focus_ = true;
  changed = false;
  rejected = false;
  offset_ = 0;
  // Numbers are typed afresh, as are fields with @K.
  clear = pic_.has('K') || etype_ == Type::Number;
  size_t f = firstEditable();
  // With nothing to edit the field counts as typed out at once, and getReader uses that to pass
  // over it.
  typeOut = f == npos;
  pos_ = f == npos ? 0 : f;
  display();
}

// Does not store the text; getPostValidate has to call assign first. focus_ is cleared before
// drawing, so display shows the variable in the unselected colour.
void GetField::killFocus() {
  if (!focus_) return;
  focus_ = false;
  clear = false;
  offset_ = 0;
  display();
}

// Throws away the typed text and reloads it from the variable, with the cursor back at the start.
// changed is left alone; undo clears it itself.
void GetField::reset() {
  if (!focus_) return;
  Value v = varGet();
  if (editType(v) != etype_) prepare(v);
  buffer_ = layout(v);
  offset_ = 0;
  clear = pic_.has('K') || etype_ == Type::Number;
  size_t f = firstEditable();
  typeOut = f == npos;
  pos_ = f == npos ? 0 : f;
  display();
}

void GetField::undo() {
  if (!focus_) return;
  // The variable is restored first because reset reads it to fill the buffer.
  varPut(original_);
  reset();
  changed = false;
}

// Reloads the text as reset does, but keeps the scroll offset and clear, and moves the cursor only
// if its position is no longer editable.
void GetField::updateBuffer() {
  if (focus_) {
    Value v = varGet();
    if (editType(v) != etype_) prepare(v);
    buffer_ = layout(v);
    if (!editable(pos_)) setPos(pos_);
  }
  display();
}

void GetField::assign() {
  if (focus_) varPut(untransform());
}

// ---- drawing

Attr GetField::unselectedColour(const Console& c) const {
  // With intensity off, focused and unfocused fields share the standard colour and the field's own
  // spec is ignored.
  if (!rt_->settings.intensity) return c.colours().get(Slot::Standard);
  return colourPair(colorSpec, 0, c.colours().get(Slot::Unselected));
}

Attr GetField::selectedColour(const Console& c) const {
  if (!rt_->settings.intensity) return c.colours().get(Slot::Standard);
  return colourPair(colorSpec, 1, c.colours().get(Slot::Enhanced));
}

void GetField::display() {
  // Without a console drawing is skipped, and the calls that change the buffer still do their
  // work.
  if (Console* c = getConsole(*rt_)) display(*c);
}

void GetField::display(Console& c) {
  std::string text;
  if (focus_) {
    size_t n = buffer_.size();
    size_t w = pic_.scroll > 0 && (size_t)pic_.scroll < n ? (size_t)pic_.scroll : n;
    if (w < n) {
      // @S: the window follows the cursor.
      if (pos_ < offset_) offset_ = pos_;
      // With 30 characters, a window of 10 and the cursor at 12, the offset becomes 12 - 10 + 1 =
      // 3, showing 3 to 12. The cap below is 30 - 10 = 20, so the window never runs past the text.
      if (pos_ >= offset_ + w) offset_ = pos_ - w + 1;
      offset_ = std::min(offset_, n - w);
    } else {
      offset_ = 0;
    }
    text = buffer_.substr(offset_, w);
  } else {
    text = xb::formatPicture(varGet(), xb::parsePicture(picture_), rt_->settings);
  }
  if (hideInput)
    for (char& ch : text)
      if (ch != ' ') ch = style;
  // The shown form may be wider than the edit buffer (" CR", parentheses):
  // blank what the last drawing left beyond it.
  size_t shown = text.size();
  if (text.size() < drawn_ && drawnRow_ == row && drawnCol_ == col) text.resize(drawn_, ' ');
  // Records the length before padding. If 10 columns were drawn and the text is now 7, it is
  // padded to 10 this time, but the next drawing at this place needs to cover only 7.
  drawn_ = shown;
  drawnRow_ = row;
  drawnCol_ = col;
  c.dispbegin();
  c.say(row, col, text, focus_ ? selectedColour(c) : unselectedColour(c));
  // Set after the text is written, at the cursor's place within the window: position 12 with
  // offset 3 in a field at column 5 lands on column 14.
  if (focus_) c.setpos(row, col + (int)(pos_ - offset_));
  c.dispend();
}

// ---- typing

bool GetField::put(char c, bool insertMode) {
  if (!focus_) return false;
  typeOut = false;
  rejected = false;
  // acceptChar gives the character to store, or 0 to refuse. The refusal is settled before clear
  // is looked at, so a wrong key does not wipe the old value.
  char ch = editable(pos_) ? xb::acceptChar(pic_, tmpl_, pos_, etype_, c) : 0;
  if (!ch) {
    rejected = true;
    return false;
  }
  std::string before = buffer_;
  // The first accepted character replaces the old value: a number is blanked whole, with its group
  // commas, other types from the cursor onward.
  if (clear) {
    if (etype_ == Type::Number) {
      blankAll();
    } else {
      for (size_t i = pos_; i < buffer_.size(); ++i)
        if (editable(i)) buffer_[i] = ' ';
    }
    clear = false;
  }
  if (insertMode) {
    // Dropping the run's last character makes room, so fixed characters after the run stay in
    // place: inserting X at 1 in "ABCD" gives "ABC", then "AXBC". The run holds at least pos_
    // itself, since the character was accepted there.
    size_t e = runEnd(pos_);
    buffer_.erase(e - 1, 1);
    buffer_.insert(pos_, 1, ch);
  } else {
    buffer_[pos_] = ch;
  }
  edited(before);
  size_t n = nextEditable(pos_);
  // After the last editable position the cursor stays there, and typeOut tells typeChar that the
  // field is full.
  if (n == npos)
    typeOut = true;
  else
    pos_ = n;
  display();
  return true;
}

bool GetField::insert(char c) { return put(c, true); }
bool GetField::overStrike(char c) { return put(c, false); }

// ---- cursor

void GetField::home() {
  if (!focus_) return;
  moved();
  size_t f = firstEditable();
  if (f != npos) pos_ = f;
  display();
}

// Goes just behind the last non-blank: in "AB   " that is position 2. A full field keeps the
// cursor on its last character, and a blank one sends it to the first position.
void GetField::end() {
  if (!focus_) return;
  moved();
  size_t last = npos;
  for (size_t i = buffer_.size(); i-- > 0;)
    if (editable(i) && buffer_[i] != ' ') {
      last = i;
      break;
    }
  if (last == npos) {
    size_t f = firstEditable();
    if (f != npos) pos_ = f;
  } else {
    size_t n = nextEditable(last);
    pos_ = n == npos ? last : n;
  }
  display();
}

void GetField::left() {
  if (!focus_) return;
  moved();
  size_t p = prevEditable(pos_);
  // At the edge the cursor does not move and typeOut reports the attempt; right and the word moves
  // do the same.
  if (p == npos)
    typeOut = true;
  else
    pos_ = p;
  display();
}

void GetField::right() {
  if (!focus_) return;
  moved();
  size_t n = nextEditable(pos_);
  if (n == npos)
    typeOut = true;
  else
    pos_ = n;
  display();
}

void GetField::wordLeft() {
  if (!focus_) return;
  moved();
  // Skips blanks, then the word before them: in "AB CD" position 3 leads to 0 and position 4 to 3.
  // A stop on a fixed character is moved forward to an editable one, which must still lie left of
  // the cursor to count.
  size_t i = pos_;
  while (i > 0 && buffer_[i - 1] == ' ') --i;
  while (i > 0 && buffer_[i - 1] != ' ') --i;
  if (!editable(i)) i = nextEditable(i);
  if (i == npos || i >= pos_)
    typeOut = true;
  else
    pos_ = i;
  display();
}

void GetField::wordRight() {
  if (!focus_) return;
  moved();
  // Leaves the word, then the blanks behind it: in "AB CD" position 0 leads to 3. Running off the
  // end reports typeOut instead of moving.
  size_t i = pos_, n = buffer_.size();
  while (i < n && buffer_[i] != ' ') ++i;
  while (i < n && buffer_[i] == ' ') ++i;
  if (i < n && !editable(i)) i = nextEditable(i);
  if (i >= n || i == npos)
    typeOut = true;
  else
    pos_ = i;
  display();
}

void GetField::toDecPos() {
  if (!focus_ || etype_ != Type::Number) return;
  typeOut = false;
  size_t dot = xb::decimalPosition(tmpl_);
  // Without a decimal point in the template the cursor stays, but clear is dropped, so the next
  // digit no longer blanks the old value.
  if (dot == npos || dot > buffer_.size()) {
    clear = false;
    return;
  }
  std::string before = buffer_;
  // A point typed as the first key starts a new number, so the old value goes, just as with a
  // digit in put.
  if (clear) {
    blankAll();
    clear = false;
  }
  // The integer part typed so far, right-justified with its sign and marks.
  std::string digits;
  bool neg = false;
  size_t lastSlot = npos;
  for (size_t i = 0; i < dot; ++i) {
    if (!editable(i)) continue;
    lastSlot = i;
    if (isDigitChar(buffer_[i]))
      digits += buffer_[i];
    else if (buffer_[i] == '-')
      neg = true;
  }
  std::string part;
  if (digits.empty()) {
    // With no digits the part is blank, except that a typed minus is kept in the last slot before
    // the point.
    part.assign(dot, ' ');
    if (neg && lastSlot != npos) part[lastSlot] = '-';
  } else {
    xb::Picture ip;
    // Formats the digits through the template left of the point. With "99999.99" and "12" typed at
    // the left, "12   " becomes "   12". Of the picture functions just E, L and 0 are carried
    // over.
    ip.tmpl = tmpl_.substr(0, dot);
    for (char f : pic_.functions)
      if (f == 'E' || f == 'L' || f == '0') ip.functions += f;
    double v = std::strtod(digits.c_str(), nullptr);
    part = xb::formatPicture(Value::number(neg ? -v : v), ip, rt_->settings);
    // The part must fill exactly the columns before the point, or the decimals would shift; if the
    // width differs, the text stays as typed.
    if (part.size() != dot) part = buffer_.substr(0, dot);
  }
  buffer_.replace(0, dot, part);
  size_t n = nextEditable(dot);
  if (n != npos) pos_ = n;
  edited(before);
  display();
}

// ---- deleting

void GetField::deleteAt(size_t i, size_t count) {
  if (!editable(i) || count == 0) return;
  // The gap closes within the run and blanks fill its end, so later fixed characters do not move:
  // taking 2 at position 1 from "ABCDE" gives "ADE", then "ADE  ". Callers still have to report
  // the edit and redraw.
  size_t e = runEnd(i);
  count = std::min(count, e - i);
  buffer_.erase(i, count);
  buffer_.insert(e - count, count, ' ');
}

void GetField::blankAll() {
  // Commas of a number's template are blanked although they are not typed, so that none is left
  // standing among blanks.
  for (size_t i = 0; i < buffer_.size(); ++i)
    if (editable(i) || (etype_ == Type::Number && i < tmpl_.size() && tmpl_[i] == ',')) buffer_[i] = ' ';
}

void GetField::backSpace() {
  if (!focus_) return;
  moved();
  // The previous editable position may lie across a fixed character; the deletion then happens in
  // that earlier run. On the first position nothing is deleted.
  size_t p = prevEditable(pos_);
  if (p == npos) return;
  std::string before = buffer_;
  pos_ = p;
  deleteAt(p);
  edited(before);
  display();
}

void GetField::del() {
  if (!focus_) return;
  moved();
  std::string before = buffer_;
  deleteAt(pos_);
  edited(before);
  display();
}

void GetField::delEnd() {
  if (!focus_) return;
  moved();
  std::string before = buffer_;
  // Goes on to the end of the buffer, through later runs too, and leaves fixed characters
  // standing.
  for (size_t i = pos_; i < buffer_.size(); ++i)
    if (editable(i)) buffer_[i] = ' ';
  edited(before);
  display();
}

void GetField::delLeft() { backSpace(); }

void GetField::delRight() {
  if (!focus_) return;
  moved();
  // Takes the character after the cursor, while del takes the one under it.
  size_t n = nextEditable(pos_);
  if (n == npos) return;
  std::string before = buffer_;
  deleteAt(n);
  edited(before);
  display();
}

void GetField::delWordLeft() {
  if (!focus_) return;
  moved();
  // Stays within the cursor's run, unlike wordLeft. In "AB CD" from position 3 it finds i = 0,
  // deletes 3 characters and leaves "CD   " with the cursor at 0.
  size_t s = runStart(pos_), i = pos_;
  while (i > s && buffer_[i - 1] == ' ') --i;
  while (i > s && buffer_[i - 1] != ' ') --i;
  if (i == pos_) return;
  std::string before = buffer_;
  deleteAt(i, pos_ - i);
  pos_ = i;
  edited(before);
  display();
}

void GetField::delWordRight() {
  if (!focus_) return;
  moved();
  // Takes the rest of the word and the blanks after it, up to the run's end: "AB CD" at position 0
  // becomes "CD   ". The cursor does not move.
  size_t e = runEnd(pos_), i = pos_;
  while (i < e && buffer_[i] != ' ') ++i;
  while (i < e && buffer_[i] == ' ') ++i;
  std::string before = buffer_;
  deleteAt(pos_, i - pos_);
  edited(before);
  display();
}

void GetField::clearBuffer() {
  if (!focus_) return;
  moved();
  std::string before = buffer_;
  blankAll();
  size_t f = firstEditable();
  if (f != npos) pos_ = f;
  edited(before);
  display();
}

// ---- cargo

Value GetField::cargoAt(size_t i) const {
  const Value& c = cargo.deref();
  if (!c.isArray() || i == 0 || i > c.arrayPtr()->items.size()) return Value();
  return c.arrayPtr()->items[i - 1];
}

void GetField::setCargoAt(size_t i, Value v) {
  if (i == 0) return;
  // A cargo that is no array is dropped for a fresh one, and a short array is grown to at least
  // the standard items.
  if (!cargo.deref().isArray()) cargo = newGetCargo();
  auto& it = cargo.deref().arrayPtr()->items;
  if (it.size() < std::max(i, cargoItem::Count)) it.resize(std::max(i, cargoItem::Count));
  it[i - 1] = std::move(v);
}

int GetField::status() const {
  Value s = cargoAt(cargoItem::Status);
  return s.isNumber() ? (int)s.asInt() : kGetNew;
}

std::string GetField::infoText() const {
  Value s = cargoAt(cargoItem::Info);
  return s.isString() ? s.asString() : "";
}

std::string GetField::errorText() const {
  Value s = cargoAt(cargoItem::ErrorText);
  return s.isString() ? s.asString() : "";
}

bool GetField::blind() const { return cargoAt(cargoItem::Blind).asBool(); }

// ---- the xBase object

Value GetField::send(xb::Runtime& rt, const std::string& member, Values& args, bool assigning) {
  const std::string m = xb::upper(member);
  xb::Args a(args);
  const bool set = assigning && !args.empty();
  const Value& arg = set ? a[0] : Value::nil();
  auto me = [&] { return self(); };
  // These helpers store the argument when assigning and in both cases answer the present value, so
  // reading and setting share one line per member.
  auto intMember = [&](int& f) {
    if (set) f = (int)arg.asInt();
    return Value::integer(f);
  };
  auto strMember = [&](std::string& f) {
    if (set) f = arg.asString();
    return Value::string(f);
  };
  auto logMember = [&](bool& f) {
    if (set) f = arg.asBool();
    return Value::logical(f);
  };
  auto valMember = [&](Value& f) {
    if (set) f = arg;
    return f;
  };

  // Members.
  if (m == "ROW") return intMember(row);
  if (m == "COL") return intMember(col);
  if (m == "NAME") return strMember(name);
  if (m == "COLORSPEC") return strMember(colorSpec);
  if (m == "PICTURE") {
    if (set) setPicture(arg.isString() ? arg.asString() : "");
    return Value::string(picture_);
  }
  if (m == "BLOCK") return valMember(block);
  if (m == "PREBLOCK") return valMember(preBlock);
  if (m == "POSTBLOCK") return valMember(postBlock);
  if (m == "READER") return valMember(reader);
  if (m == "CARGO") return valMember(cargo);
  if (m == "SUBSCRIPT") return valMember(subscript);
  if (m == "EXITSTATE") return intMember(exitState);
  if (m == "CHANGED") return logMember(changed);
  if (m == "CLEAR") return logMember(clear);
  if (m == "TYPEOUT") return logMember(typeOut);
  if (m == "REJECTED") return Value::logical(rejected);
  if (m == "HIDEINPUT") return logMember(hideInput);
  if (m == "STYLE") {
    if (set && arg.isString() && !arg.asString().empty()) style = arg.asString()[0];
    return Value::string(std::string(1, style));
  }
  if (m == "BUFFER") {
    if (set) setBuffer(arg.asString());
    return Value::string(buffer());
  }
  if (m == "POS") {
    // xBase positions count from 1: POS := 5 calls setPos(4). Values below 1 are ignored, and a
    // field without focus answers 0.
    if (set && arg.isNumber() && arg.asInt() >= 1) setPos(size_t(arg.asInt() - 1));
    return Value::integer(focus_ ? double(pos_ + 1) : 0);
  }
  // Assigning to this or to the members below, down to DECPOS, changes nothing and answers the
  // present value.
  if (m == "ORIGINAL") return original_;
  if (m == "HASFOCUS") return Value::logical(focus_);
  if (m == "TYPE") return Value::string(std::string(1, type()));
  if (m == "MINUS") return Value::logical(minus());
  if (m == "BADDATE") return Value::logical(badDate());
  if (m == "DECPOS") {
    size_t d = decPos();
    return Value::integer(d == npos ? 0 : double(d + 1));
  }
  // Has to stand between members and methods: an assignment that matched no member ends here as an
  // error instead of running a method.
  if (assigning) rt.fail(xb::EG_NOVARMETHOD, 1005, m);

  // Methods; most answer the field itself.
  if (m == "VARGET") return varGet();
  if (m == "VARPUT") {
    varPut(a[0]);
    return a[0];
  }
  if (m == "UNTRANSFORM") return untransform();
  if (m == "INSERT" || m == "OVERSTRIKE") {
    // Goes straight to put, so the bell, the exit on a full field and the jump on a point, all in
    // typeChar, do not happen. A refused character is skipped and the rest still go in.
    for (char c : a.str(0)) put(c, m == "INSERT");
    return me();
  }
  if (m == "COLORDISP") {
    if (a[0].isString()) colorSpec = a[0].asString();
    display();
    return me();
  }
  struct Method {
    const char* name;
    // This pointer type also picks the display without arguments from its two overloads.
    void (GetField::*fn)();
  };
  static const Method methods[] = {
      {"SETFOCUS", &GetField::setFocus},
      {"KILLFOCUS", &GetField::killFocus},
      {"DISPLAY", &GetField::display},
      {"UNDO", &GetField::undo},
      {"RESET", &GetField::reset},
      {"UPDATEBUFFER", &GetField::updateBuffer},
      {"ASSIGN", &GetField::assign},
      {"HOME", &GetField::home},
      {"END", &GetField::end},
      {"LEFT", &GetField::left},
      {"RIGHT", &GetField::right},
      {"WORDLEFT", &GetField::wordLeft},
      {"WORDRIGHT", &GetField::wordRight},
      {"TODECPOS", &GetField::toDecPos},
      {"BACKSPACE", &GetField::backSpace},
      {"DELETE", &GetField::del},
      {"DELEND", &GetField::delEnd},
      {"DELLEFT", &GetField::delLeft},
      {"DELRIGHT", &GetField::delRight},
      {"DELWORDLEFT", &GetField::delWordLeft},
      {"DELWORDRIGHT", &GetField::delWordRight},
      {"CLEARBUFFER", &GetField::clearBuffer},
  };
  for (const Method& x : methods)
    if (m == x.name) {
      (this->*x.fn)();
      return me();
    }
  rt.fail(xb::EG_NOMETHOD, 1004, m);
}

// ------------------------------------------------------------ keystrokes

void typeChar(GetField& g, char c) {
  xb::Settings& s = g.runtime().settings;
  // In a number a point or comma is not stored as text but moves on to the decimals.
  if (g.type() == 'N' && g.hasFocus() && (c == '.' || c == ',')) {
    g.toDecPos();
    return;
  }
  if (s.insert)
    g.insert(c);
  else
    g.overStrike(c);
  if (g.typeOut) {
    if (s.bell)
      if (Console* con = getConsole(g.runtime())) con->tone(800, 0);
    // Unless confirm is set, filling the last position leaves the field as Enter would, because a
    // set exitState ends the key loop in getReader.
    if (!s.confirm) g.exitState = GE_ENTER;
  }
}

// Answers whether the key was used. Keys that leave a field are handled earlier, in applyKey.
bool editKey(GetField& g, int k) {
  switch (k) {
    case key::Left:
      g.left();
      return true;
    case key::Right:
      g.right();
      return true;
    case key::Home:
      g.home();
      return true;
    case key::End:
      g.end();
      return true;
    case key::CtrlLeft:
      g.wordLeft();
      return true;
    case key::CtrlRight:
      g.wordRight();
      return true;
    case key::Backspace:
      g.backSpace();
      return true;
    case key::Del:
      g.del();
      return true;
    case key::CtrlBackspace:
      g.delWordLeft();
      return true;
    case key::ctrl_letter('T'):
      g.delWordRight();
      return true;
    case key::ctrl_letter('U'):
      g.undo();
      return true;
    case key::ClearField:
      g.clearBuffer();
      return true;
    // Insert mode belongs to the runtime's settings, so it carries over to the next field; the
    // cursor shape is 2 for insert and 1 for overstrike.
    case key::Ins: {
      xb::Settings& s = g.runtime().settings;
      s.insert = !s.insert;
      if (Console* con = getConsole(g.runtime())) con->setcursor(s.insert ? 2 : 1);
      return true;
    }
    default:
      break;
  }
  if (k >= 32 && k <= 255 && k != key::CtrlBackspace) {
    typeChar(g, static_cast<char>(k));
    return true;
  }
  return false;
}

void applyKey(GetField& g, int k) {
  switch (k) {
    case key::Up:
    case key::ShiftTab:
      g.exitState = GE_UP;
      return;
    case key::Down:
    case key::Tab:
      g.exitState = GE_DOWN;
      return;
    case key::Enter:
      g.exitState = GE_ENTER;
      return;
    case key::PgUp:
    case key::PgDn:
    case key::CtrlEnd:
    case key::ctrl_letter('W'):
      // Settler ends the whole read on this state, but getPostValidate still stores and checks the
      // present field first.
      g.exitState = GE_WRITE;
      return;
    case key::CtrlHome:
      g.exitState = GE_TOP;
      return;
    case key::Esc:
      // Undo writes the original value back before leaving, and getPostValidate then skips storing
      // and VALID. With the escape setting off the key does nothing.
      if (g.runtime().settings.escape) {
        g.undo();
        g.exitState = GE_ESCAPE;
      }
      return;
    default:
      editKey(g, k);
  }
}

// ------------------------------------------------------------ the reader

ReadState& readState(xb::Runtime& rt) {
  // The state is made on first use and handed to the runtime, so later calls find the same one.
  ReadState* s = rt.extension<ReadState>();
  if (!s) {
    auto p = std::make_shared<ReadState>();
    s = p.get();
    rt.setExtension(p);
  }
  return *s;
}

void setGetConsole(xb::Runtime& rt, Console* c) { readState(rt).console = c; }
Console* getConsole(xb::Runtime& rt) { return readState(rt).console; }

bool getPreValidate(GetField& g) {
  ReadState& st = readState(g.runtime());
  bool when = true;
  if (g.preBlock.isBlock()) {
    when = passes(g.runtime().evalBlock(g.preBlock, {g.self()}));
    // Redrawn because the WHEN block may have changed the variable.
    g.display();
  }
  if (st.killRead) {
    g.exitState = GE_ESCAPE;
    return false;
  }
  // GE_NOEXIT lets the key loop start; GE_WHEN tells Settler to pass over the field.
  g.exitState = when ? GE_NOEXIT : GE_WHEN;
  return when;
}

bool getPostValidate(GetField& g) {
  ReadState& st = readState(g.runtime());
  if (g.exitState == GE_ESCAPE) return true;
  if (g.badDate()) {
    g.home();
    return false;
  }
  if (g.changed) {
    // The order matters: reset discards the buffer, so the text must be stored first. After it the
    // buffer shows the variable as stored, which is what the VALID block then meets.
    g.assign();
    st.updated = true;
  }
  g.reset();
  bool valid = true;
  if (g.postBlock.isBlock()) {
    valid = passes(g.runtime().evalBlock(g.postBlock, {g.self()}));
    // The VALID may have changed the variable.
    g.updateBuffer();
  }
  if (st.killRead) {
    g.exitState = GE_ESCAPE;
    // True here means done, not valid: it lets getReader leave its loop, with the escape state
    // ending the read.
    return true;
  }
  return valid;
}

void getReader(GetField& g) {
  xb::Runtime& rt = g.runtime();
  ReadState& st = readState(rt);
  if (!getPreValidate(g)) return;
  Console* con = st.console;
  if (!con) rt.fail(xb::EG_UNSUPPORTED, 0, "READ");
  // Focus comes after WHEN, so the original value that Esc restores includes whatever WHEN stored.
  g.setFocus();
  con->setcursor(rt.settings.insert ? 2 : 1);
  // A field with nothing to edit is passed at once; only the first time, so
  // that a refusing VALID waits for a key instead of looping.
  if (g.typeOut) g.exitState = GE_ENTER;
  for (;;) {
    while (g.exitState == GE_NOEXIT) {
      applyKey(g, con->inkey(0));
      if (st.killRead) g.exitState = GE_ESCAPE;
    }
    if (getPostValidate(g)) break;
    // A refused field keeps its focus and goes back to waiting for keys.
    g.exitState = GE_NOEXIT;
  }
  g.killFocus();
}

namespace {

// Where the exit state of the field just read leads: its 1-based position,
// or 0 to end the read.
struct Settler {
  const std::vector<GetPtr>& gets;
  bool readExit;
  // Direction of travel, followed when a WHEN refuses a field.
  int lastExit = GE_DOWN;
  // Last position whose field was not refused; 0 until there is one. A move off either end returns
  // to it.
  size_t lastPos = 0;
  // Set once the search has turned at that end. Reaching the other end with only refusals in
  // between then ends the read instead of bouncing for ever.
  bool bumpTop = false, bumpBottom = false;

  size_t next(size_t pos) {
    const size_t n = gets.size();
    // Position 0 stands before the first field, so next(0) leads to 1.
    int exit = pos == 0 ? GE_DOWN : gets[pos - 1]->exitState;
    if (exit == GE_ESCAPE || exit == GE_WRITE) return 0;
    if (exit == GE_WHEN) {
      // A refused field is passed over in the direction of travel.
      exit = lastExit;
    } else {
      lastPos = pos;
      bumpTop = bumpBottom = false;
    }
    size_t p = pos;
    switch (exit) {
      case GE_UP:
        p = pos == 0 ? 0 : pos - 1;
        break;
      case GE_DOWN:
      case GE_ENTER:
        p = pos + 1;
        break;
      case GE_TOP:
        // The direction turns forward, so if the first field refuses, the search goes on to the
        // second. GE_BOTTOM mirrors this from the last field.
        p = 1;
        bumpTop = true;
        exit = GE_DOWN;
        break;
      case GE_BOTTOM:
        p = n;
        bumpBottom = true;
        exit = GE_UP;
        break;
      default:
        break;  // the same field again
    }
    if (p == 0) {
      // Before the first field: stay (turning forward) unless READEXIT.
      if (!readExit && !bumpBottom) {
        bumpTop = true;
        p = lastPos;
        exit = GE_DOWN;
      }
    } else if (p > n) {
      // Past the last: Enter leaves; other moves stay unless READEXIT.
      if (!readExit && exit != GE_ENTER && !bumpTop) {
        bumpBottom = true;
        p = lastPos;
        exit = GE_UP;
      } else {
        p = 0;
      }
    }
    lastExit = exit;
    // Hands the direction to the next field, so a reader block can see it; if the block leaves
    // exitState alone, travel goes on the same way.
    if (p != 0) gets[p - 1]->exitState = exit;
    return p;
  }
};

// Saves the reader state of an enclosing read and restores it at the end.
class ReadScope {
 public:
  // The copy is taken before the flags are cleared. A WHEN or VALID block can start another read,
  // and its kill and updated flags must not mix with those of the outer one.
  explicit ReadScope(ReadState& st) : st_(st), saved_(st) {
    st_.killRead = false;
    st_.updated = false;
    ++st_.depth;
  }
  ~ReadScope() {
    bool updated = st_.updated;
    int depth = --st_.depth;
    if (depth > 0) {
      Console* c = st_.console;
      st_ = saved_;
      // A console set during the inner read stays in force; the rest returns to the outer read's
      // state.
      st_.console = c;
    } else {
      st_.active = nullptr;
      st_.killRead = false;
      st_.updated = updated;  // UPDATED() after the read answers for it
    }
  }

 private:
  ReadState& st_;
  ReadState saved_;
};

}  // namespace

bool readModal(xb::Runtime& rt, const std::vector<GetPtr>& gets, size_t start) {
  ReadState& st = readState(rt);
  // The format block runs before the list is checked, so it runs even when there are no fields.
  if (st.format.isBlock()) rt.evalBlock(st.format);
  if (gets.empty()) return false;
  bool updated = false;
  {
    ReadScope scope(st);
    Settler settle{gets, rt.settings.exitKeys};
    size_t pos;
    // start counts from 0; a value past the end means the first field. Here next() has not run
    // yet, so the position to return to is set by hand.
    if (start < gets.size()) {
      pos = start + 1;
      settle.lastPos = pos;
      gets[start]->exitState = GE_DOWN;
    } else {
      pos = settle.next(0);
    }
    while (pos != 0) {
      GetField& g = *gets[pos - 1];
      // Set before the field is read, so that GETACTIVE and READVAR answer for it inside its
      // blocks.
      st.active = gets[pos - 1];
      // A reader block replaces getReader entirely; the exitState it leaves decides the next
      // position.
      if (g.reader.isBlock())
        rt.evalBlock(g.reader, {g.self()});
      else
        getReader(g);
      pos = settle.next(pos);
    }
    // Must be read inside the braces: when scope ends, a nested read gets the outer read's flag
    // back.
    updated = st.updated;
  }
  // Leaves the cursor at the start of the last row but one: row 23 when maxrow is 24.
  if (st.console) st.console->setpos(st.console->maxrow() - 1, 0);
  return updated;
}

// ------------------------------------------------------------ xBase names

namespace {

// A value that is no field goes to rt.fail, which is why callers use the result without a test.
GetPtr needGet(xb::Runtime& rt, const xb::Args& a, size_t i, const char* op) {
  GetPtr g = getOf(a[i]);
  if (!g) rt.fail(xb::EG_ARG, 3012, op, {a[i]});
  return g;
}

std::vector<GetPtr> getList(const Value& v) {
  std::vector<GetPtr> out;
  const Value& a = v.deref();
  if (!a.isArray()) return out;
  // Entries that are no fields are left out, so positions in the read, the start position
  // included, count fields alone.
  for (const Value& x : a.arrayPtr()->items)
    if (GetPtr g = getOf(x)) out.push_back(g);
  return out;
}

}  // namespace

void registerGets(xb::Runtime& rt) {
  using xb::Args;
  using xb::Runtime;
  auto cursorRow = [](Runtime& rt) { return getConsole(rt) ? getConsole(rt)->row() : 0; };
  auto cursorCol = [](Runtime& rt) { return getConsole(rt) ? getConsole(rt)->col() : 0; };

  rt.registerFunction("GETNEW", [=](Runtime& rt, Args& a) -> Value {
    int r = a[0].isNumber() ? (int)a[0].asInt() : cursorRow(rt);
    int c = a[1].isNumber() ? (int)a[1].asInt() : cursorCol(rt);
    return GetField::make(rt, r, c, a[2], a.str(3), a.str(4), a.str(5))->self();
  });
  // @ ... GET: a field at the cursor; without a block, one for the named variable.
  rt.registerFunction("__GET", [=](Runtime& rt, Args& a) -> Value {
    Value block = a[0];
    std::string name = a.str(1);
    std::string_view n = xb::alltrim(name);
    if (!block.isBlock() && !n.empty()) {
      std::string v(n);
      // For the name cName this compiles {|x| IIF(x == NIL, cName, cName := x)}: varGet passes
      // nothing and reads, varPut passes a value and stores. Putting NIL therefore just reads.
      block = xb::compileBlock(rt, "{|x| IIF(x == NIL, " + v + ", " + v + " := x)}");
    }
    GetPtr g = GetField::make(rt, cursorRow(rt), cursorCol(rt), block, name, a.str(2));
    g->postBlock = a[3];
    g->preBlock = a[4];
    return g->self();
  });
  rt.registerFunction("READMODAL", [](Runtime& rt, Args& a) -> Value {
    // Turns a position counted from 1 into one from 0, so 3 becomes 2. Without a usable number it
    // passes the largest size_t, which readModal takes as the first field.
    size_t start = a[1].isNumber() && a[1].asInt() >= 1 ? size_t(a[1].asInt() - 1) : size_t(-1);
    return Value::logical(readModal(rt, getList(a[0]), start));
  });
  rt.registerFunction("GETREADER", [](Runtime& rt, Args& a) -> Value {
    getReader(*needGet(rt, a, 0, "GETREADER"));
    return Value();
  });
  rt.registerFunction("GETAPPLYKEY", [](Runtime& rt, Args& a) -> Value {
    applyKey(*needGet(rt, a, 0, "GETAPPLYKEY"), (int)a.integer(1));
    return Value();
  });
  rt.registerFunction("GETPREVALIDATE", [](Runtime& rt, Args& a) -> Value {
    return Value::logical(getPreValidate(*needGet(rt, a, 0, "GETPREVALIDATE")));
  });
  rt.registerFunction("GETPOSTVALIDATE", [](Runtime& rt, Args& a) -> Value {
    return Value::logical(getPostValidate(*needGet(rt, a, 0, "GETPOSTVALIDATE")));
  });
  rt.registerFunction("GETACTIVE", [](Runtime& rt, Args& a) -> Value {
    ReadState& st = readState(rt);
    Value old = st.active ? st.active->self() : Value();
    // An argument that is no field leaves the active one in place, so the call serves as a plain
    // query.
    if (GetPtr g = getOf(a[0])) st.active = g;
    return old;
  });
  rt.registerFunction("UPDATED", [](Runtime& rt, Args&) -> Value { return Value::logical(readState(rt).updated); });
  rt.registerFunction("READEXIT", [](Runtime& rt, Args& a) -> Value {
    bool old = rt.settings.exitKeys;
    // Without a logical argument this just answers the setting; READINSERT works the same way.
    if (a[0].isLogical()) rt.settings.exitKeys = a[0].asBool();
    return Value::logical(old);
  });
  rt.registerFunction("READINSERT", [](Runtime& rt, Args& a) -> Value {
    bool old = rt.settings.insert;
    if (a[0].isLogical()) rt.settings.insert = a[0].asBool();
    return Value::logical(old);
  });
  rt.registerFunction("__KILLREAD", [](Runtime& rt, Args&) -> Value {
    // Only raises the flag. The running getReader and the validators notice it and leave with
    // GE_ESCAPE; a new read clears it at the start.
    readState(rt).killRead = true;
    return Value();
  });
  rt.registerFunction("__SETFORMAT", [](Runtime& rt, Args& a) -> Value {
    // The block stays for later reads until it is replaced; an argument that is no block removes
    // it.
    readState(rt).format = a[0].isBlock() ? a[0] : Value();
    return Value();
  });
  rt.registerFunction("READVAR", [](Runtime& rt, Args&) -> Value {
    ReadState& st = readState(rt);
    return Value::string(st.active ? xb::upper(st.active->name) : "");
  });
}

}  // namespace con
