/*
 * Turns the text of a print form into sections of entries, and the text of its field definitions
 * into script arrays, then renders one section at a time to a string with CRLF line ends. Lines
 * are split into literals and placeholders once, at compile time; rendering looks up each
 * placeholder in the definitions held by the print state and evaluates its block. The state array
 * is changed in place, so page, row and use counts carry over from one rendered section to the
 * next. A field expression cannot break the page itself: it sets a flag in the runtime, and the
 * renderer fills the page once the line or directive is finished.
 */
#include "scripts/templates/printform.h"

#include "frame/frame.h"
#include "frame/records.h"
#include "scripts/templates/upcalls.h"
#include "xbase/convert.h"
#include "xbase/error.h"
#include "xbase/memoline.h"
#include "xbase/text.h"
#include "xbase/make_value.h"

namespace scripts::tpl {

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The index is 1-based, as in the item enums; a must be an array of at least i items. The
// reference points into the array, so assigning to it changes the print state or definition
// itself.
Value& item(const Value& a, int i) { return a.arrayPtr()->items[size_t(i - 1)]; }
// An item that is not a number reads as 0.
int num(const Value& a, int i) {
  const Value& v = item(a, i);
  return v.isNumber() ? int(v.asInt()) : 0;
}
using xb::make::textOf;

std::vector<std::string> textLines(const std::string& s, int width, int tab) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < s.size()) {
    std::string l;
    pos = xb::memoLineAt(s, pos, width, tab, false, &l);
    out.push_back(l);
  }
  // The loop stops at the end of the text, so the empty line after a closing CRLF is added here:
  // it is a line of the form and prints as one.
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) out.push_back("");
  return out;
}

// Placeholders and literals of a line.
std::vector<FormPart> parseParts(const std::string& s) {
  // "Total {suma} lei" gives the literal "Total ", the field SUMA of width 6 (braces included) and
  // the literal " lei".
  std::vector<FormPart> parts;
  std::string lit;
  size_t i = 0;
  while (i < s.size()) {
    size_t open = s.find('{', i);
    if (open == std::string::npos) break;
    size_t close = s.find('}', open + 1);
    if (close == std::string::npos) break;
    size_t inner = s.find('{', open + 1);
    std::string name(xb::alltrim(std::string_view(s).substr(open + 1, close - open - 1)));
    // A second "{" before the "}" makes the first one plain text: "{a{b}" gives the literal "{a"
    // and the field B of width 3. An empty "{}" is kept as text with its braces.
    if ((inner != std::string::npos && inner < close) || name.empty()) {
      size_t upto = inner != std::string::npos && inner < close ? inner : close + 1;
      lit += s.substr(i, upto - i);
      i = upto;
      continue;
    }
    lit += s.substr(i, open - i);
    if (!lit.empty()) parts.push_back({false, lit, 0});
    lit.clear();
    // Inner spaces become underscores, so "{nr doc}" looks for the definition NR_DOC.
    for (char& c : name)
      if (c == ' ') c = '_';
    parts.push_back({true, xb::upper(name), int(close - open + 1)});
    i = close + 1;
  }
  // A "{" without a "}" after it ends up here, as literal text.
  lit += s.substr(std::min(i, s.size()));
  if (!lit.empty()) parts.push_back({false, lit, 0});
  return parts;
}

// Per render: the new page a field expression asked for.
struct FormRun {
  // Kept in the Runtime because requestNewPage is called from script and has no Renderer at hand.
  // It stays set until line or afterEntry clears it.
  bool newPage = false;
};

// The definition of a name, or NIL.
Value findField(const Value& state, const std::string& name) {
  // The first definition of a name wins; case does not matter.
  const Value& fields = item(state, PS_FIELDS);
  if (!fields.isArray()) return {};
  for (auto& f : fields.arrayPtr()->items)
    if (f.isArray() && xb::upperEquals(textOf(item(f, FD_NAME)), name)) return f;
  return {};
}

// With nothing set, the expression gave NIL and the whole print line is dropped. A non-empty
// breaks means the text may flow over several lines.
struct FieldValue {
  bool nothing = true;
  std::string text;
  bool numeric = false;
  bool raw = false;  // "@...T" picture: appended as it is
  std::string breaks;
};

FieldValue evalField(Runtime& rt, const Value& state, const FormPart& p) {
  FieldValue out;
  Value def = findField(state, p.text);
  if (!def.isArray()) {
    // An undefined name prints as blanks of the placeholder's width, which keeps the columns after
    // it in place.
    out.nothing = false;
    out.text.assign(size_t(p.width), ' ');
    return out;
  }
  // Counted before the block runs, so the expression sees its own use number in PS_USE: 1 the
  // first time, 2 the second.
  Value& uses = item(def, FD_USES);
  uses = Value::integer(double(uses.isNumber() ? uses.asInt() + 1 : 1));
  item(state, PS_USE) = uses;
  item(state, PS_WIDTH) = Value::integer(p.width);
  item(state, PS_BREAKS) = item(def, FD_BREAKS);
  // The state reaches the expression twice: as the block's argument, and as the private FCALL,
  // which requestNewPage looks up by name. The private lasts until this function returns.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("FCALL", state);
  const Value& block = item(def, FD_EXPR);
  Value v = block.isBlock() ? rt.evalBlock(block, {state}) : Value();
  if (v.isNil()) return out;
  out.nothing = false;
  std::string type = textOf(item(def, FD_TYPE));
  std::string picture = textOf(item(def, FD_PICTURE));
  out.numeric = v.isNumber();
  // A picture takes precedence over the type; the type counts only when the picture is empty.
  if (!picture.empty()) {
    out.text = xb::transformText(rt, v, picture);
    if (picture[0] == '@') {
      size_t sp = picture.find(' ');
      // The function letters are what stands between "@" and the first space: "@!T 999" gives
      // "!T", which holds a T, so the text is raw.
      std::string fn = xb::upper(picture.substr(1, sp == std::string::npos ? std::string::npos : sp - 1));
      out.raw = fn.find('T') != std::string::npos;
    }
  } else if (!type.empty() && xb::upperChar(type[0]) == 'D') {
    out.text = xb::dtocText(rt, v);
  } else if (!type.empty() && xb::upperChar(type[0]) == 'N' && v.isNumber()) {
    // "N10.2" gives width 10 and 2 decimals; "N8" gives width 8 and none.
    std::string len = type.substr(1);
    size_t dot = len.find('.');
    int width = atoi(len.substr(0, dot).c_str());
    int dec = dot == std::string::npos ? 0 : atoi(len.substr(dot + 1).c_str());
    out.text = xb::strOf(rt, v, width, dec);
  } else if (v.isString()) {
    out.text = v.asString();
  } else if (v.isLogical()) {
    out.text = v.asBool() ? "T" : "F";
  } else {
    out.text = v.isNumber() ? xb::strOf(rt, v) : xb::transformText(rt, v, "");
  }
  out.breaks = textOf(item(def, FD_BREAKS));
  return out;
}

// The first piece of text that fits the width; text keeps the rest.
std::string cutLine(Runtime& rt, std::string& t, int width, const std::string& breaks) {
  // The text is passed by reference: the routine returns the first piece, and what it leaves in
  // the cell becomes the rest.
  auto cell = std::make_shared<Value>(Value::string(t));
  Value r = rt.callUpward(up::Z_STRLINE, {Value::ref(cell), Value::integer(width), Value::string(breaks)});
  if (r.isString()) {
    t = textOf(*cell);
    return r.asString();
  }
  // without the printing layer: a plain cut
  std::string first = t.substr(0, size_t(width));
  // A placeholder is at least 3 wide ("{a}"), so this cut shortens a non-empty text every time,
  // and the loop in line that waits for an empty rest comes to its end.
  t.erase(0, first.size());
  return first;
}

// Made for one section and used once. It holds the state by reference, so the state must outlive
// it.
class Renderer {
 public:
  Renderer(Runtime& rt, const Value& state) : rt_(rt), st_(state) {}

  std::string run(const FormSection& s) {
    const auto& en = s.entries;
    for (size_t i = 0; i < en.size();) {
      const FormEntry& e = en[i];
      switch (e.kind) {
        case FormKind::Line:
          line(e.parts);
          break;
        case FormKind::If: {
          bool on = false;
          // The condition is the first part and must be a defined field. It is evaluated directly
          // and not through evalField, so no use is counted; NIL or a non-logical value counts as
          // false.
          if (!e.parts.empty() && e.parts[0].field) {
            Value def = findField(st_, e.parts[0].text);
            if (def.isArray()) {
              Runtime::PrivateFrame privates(rt_);
              rt_.declarePrivate("FCALL", st_);
              Value v = rt_.evalBlock(item(def, FD_EXPR), {st_});
              on = v.isLogical() && v.asBool();
            }
          }
          // Needed here because the jump below skips the call at the foot of the loop.
          afterEntry();
          if (!on) {
            i = e.end + 1;
            continue;
          }
          break;
        }
        case FormKind::Execute:
          // Evaluated for its effects; the resulting text is dropped and literals are ignored.
          for (auto& p : e.parts)
            if (p.field) evalField(rt_, st_, p);
          break;
        case FormKind::End:
          break;
      }
      afterEntry();
      ++i;
    }
    return out_;
  }

 private:
  // The current row is included: row 58 of 60 leaves 3.
  int linesLeft() { return num(st_, PS_LINES) - num(st_, PS_ROW) + 1; }
  // Turns at most one page, back to row 1. That is enough for the callers, which pass 1 or the
  // lines left.
  void advance(int n) {
    int row = num(st_, PS_ROW) + n;
    if (row > num(st_, PS_LINES)) {
      item(st_, PS_PAGE) = Value::integer(num(st_, PS_PAGE) + 1);
      row = 1;
    }
    item(st_, PS_ROW) = Value::integer(row);
  }
  // From row 58 of 60 this writes three line ends, and advance(3) reaches 61, so the state moves
  // to row 1 of the next page.
  void fillPage() {
    int n = std::max(linesLeft(), 0);
    for (int i = 0; i < n; ++i) out_ += "\r\n";
    advance(n);
  }
  void afterEntry() {
    FormRun& r = rt_.state<FormRun>();
    if (r.newPage) {
      r.newPage = false;
      fillPage();
    }
  }

  // The rest of a flowing field, and the offset in the first line under which its further pieces
  // go.
  struct Pending {
    size_t column;
    int width;
    std::string rest, breaks;
  };

  void line(const std::vector<FormPart>& parts) {
    std::string l;
    std::vector<Pending> pending;
    bool suppressed = false;
    for (auto& p : parts) {
      if (!p.field) {
        l += p.text;
        continue;
      }
      FieldValue v = evalField(rt_, st_, p);
      if (v.nothing) {
        // The loop goes on after a NIL, so the later fields still count their use and may still
        // ask for a new page.
        suppressed = true;
        continue;
      }
      if (v.breaks.empty()) {
        // A number too long is shown as asterisks, since cutting it would print a wrong amount.
        if (v.numeric && int(v.text.size()) > p.width) {
          frame::showError(rt_, "spatiul insuficient pt.cimpul " + p.text + " !");
          l += std::string(size_t(p.width), '*');
        } else if (v.raw) {
          // Not padded or cut, so a raw text may shift what follows it.
          l += v.text;
        } else {
          l += frame::padded(v.text, p.width);
        }
      } else {
        std::string rest = v.text;
        size_t col = l.size();
        l += frame::padded(cutLine(rt_, rest, p.width, v.breaks), p.width);
        if (!rest.empty()) pending.push_back({col, p.width, rest, v.breaks});
      }
    }
    if (suppressed) return;
    FormRun& r = rt_.state<FormRun>();
    out_ += l;
    // No line end is written for the line here: fillPage counts the current row, so its first CRLF
    // closes this line. With pieces pending, the flag stays set and afterEntry fills the page
    // after the last continuation line.
    if (r.newPage && pending.empty()) {
      r.newPage = false;
      fillPage();
      return;
    }
    out_ += "\r\n";
    advance(1);
    // One more printed line per pass, with the next piece of each unfinished field under its own
    // column, until no field has text left.
    while (!pending.empty()) {
      std::string c(l.size(), ' ');
      for (auto& p : pending) {
        std::string piece = frame::padded(cutLine(rt_, p.rest, p.width, p.breaks), p.width);
        if (c.size() < p.column + piece.size()) c.resize(p.column + piece.size(), ' ');
        c.replace(p.column, piece.size(), piece);
      }
      // These two bytes are repeated from the first line at the same offsets, so a column drawn
      // with them runs on beside the flowing text.
      for (size_t i = 0; i < l.size() && i < c.size(); ++i)
        if (l[i] == '\xB3' || l[i] == '\xBA') c[i] = l[i];
      out_ += c + "\r\n";
      advance(1);
      std::erase_if(pending, [](const Pending& p) { return p.rest.empty(); });
    }
  }

  Runtime& rt_;
  const Value& st_;
  std::string out_;
};

}  // namespace

// The pointer leads into this form's sections and is valid only while the form lives and they are
// unchanged. Gives nullptr when no name matches.
const FormSection* CompiledForm::find(const std::string& name) const {
  for (auto& s : sections)
    if (xb::upperEquals(s.name, name)) return &s;
  return nullptr;
}

// Scripts can hold a compiled form but not talk to it: every message ends in a no-method error.
Value CompiledForm::send(Runtime& rt, const std::string& name, xb::Values&, bool) { rt.fail(xb::EG_NOMETHOD, 0, name); }

std::shared_ptr<CompiledForm> compileForm(const std::string& src, int tab, const std::vector<std::string>* names) {
  auto out = std::make_shared<CompiledForm>();
  std::vector<std::string> lines = textLines(src, 999, tab);
  // Heads are searched for first, because the text before the first head depends on them: without
  // heads the whole text is one "#RIND" section, with heads those lines go to lost and are not
  // printed.
  bool heads = false;
  auto isDirective = [](std::string_view t) {
    return startsWith(t, "#DACA ") || startsWith(t, "#SFIRSITDACA") || startsWith(t, "#EXECUTA ") ||
           startsWith(t, "# ") || t == "#DACA" || t == "#EXECUTA" || t == "#";
  };
  for (auto& l : lines)
    if (!l.empty() && l[0] == '#' && !isDirective(xb::rtrim(l))) heads = true;
  FormSection lost;
  // Points into the sections vector, so it must be taken again after each push_back, which may
  // move the elements.
  FormSection* cur = &lost;
  if (!heads) {
    out->sections.push_back({"#RIND", {}, 0});
    cur = &out->sections.back();
  }
  std::vector<size_t> open;  // the #DACA entries not yet closed
  int lastIf = 0;
  auto check = [&](const std::vector<FormPart>& parts, int n) {
    if (!names) return;
    for (auto& p : parts) {
      if (!p.field) continue;
      bool known = false;
      for (auto& nm : *names) known = known || xb::upperEquals(nm, p.text);
      if (!known) throw TemplateError(p.text + " nedef. in formule.", n);
    }
  };
  // A condition cannot run over into the next section. The End added here closes the section,
  // after the ends of its conditions.
  auto closeSection = [&](int n) {
    if (!open.empty()) throw TemplateError("#DACA  fara pereche.", lastIf ? lastIf : n);
    cur->entries.push_back({FormKind::End, {}, 0});
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    int n = int(i) + 1;
    std::string l(xb::rtrim(lines[i]));
    std::string_view t = xb::ltrim(l);
    if (startsWith(t, "//")) continue;
    if (isDirective(t)) {
      std::string tt(xb::rtrim(t));
      if (tt == "#DACA" || tt == "#EXECUTA" || tt == "#") throw TemplateError(tt + "  fara parametru.", n);
      if (startsWith(tt, "#SFIRSITDACA")) {
        if (open.empty()) throw TemplateError("#SFIRSITDACA fara pereche.", n);
        // The end gets an entry of its own and the If stores its index: for a line, an If, a line
        // and this end at 0 to 3, the If holds 3 and a false condition goes on at 4.
        cur->entries.push_back({FormKind::End, {}, 0});
        cur->entries[open.back()].end = cur->entries.size() - 1;
        open.pop_back();
        continue;
      }
      bool isIf = startsWith(tt, "#DACA ");
      // Skips the directive word and its space: 6 for "#DACA ", 2 for "# ", 9 for "#EXECUTA ". The
      // bare "# " is a short form of #EXECUTA.
      std::string arg = tt.substr(isIf ? 6 : startsWith(tt, "# ") ? 2 : 9);
      FormEntry e{isIf ? FormKind::If : FormKind::Execute, parseParts(std::string(xb::ltrim(arg))), 0};
      check(e.parts, n);
      if (isIf) {
        open.push_back(cur->entries.size());
        lastIf = n;
      }
      cur->entries.push_back(std::move(e));
      continue;
    }
    if (!l.empty() && l[0] == '#') {
      if (cur != &lost || heads) closeSection(n);
      size_t sp = l.find(' ');
      // "#SFIRSIT 5" gives the name "#SFIRSIT" and 5 lines needed; without a number it needs 0.
      FormSection s{l.substr(0, sp), {}, 0};
      if (sp != std::string::npos) s.linesNeeded = atoi(xb::trimmed(l.substr(sp)).c_str());
      out->sections.push_back(std::move(s));
      cur = &out->sections.back();
      continue;
    }
    // Leading spaces stay, as they place the text on the page. An empty line gives an entry
    // without parts, which prints a blank line.
    FormEntry e{FormKind::Line, parseParts(l), 0};
    check(e.parts, n);
    cur->entries.push_back(std::move(e));
  }
  closeSection(int(lines.size()));
  return out;
}

// A definition begins in the first column and goes on over lines that start with a space; a blank
// or "//" line ends it. Lines are joined without a space: "TOTAL;Suma;" followed by " X+Y;N12.2"
// gives name TOTAL, description Suma, expression X+Y and type N12.2.
Value buildDefinitions(Runtime& rt, const std::string& src, bool check) {
  Value list = Value::newArray();
  std::vector<std::string> lines = textLines(src, 999, 4);
  std::string def;
  int last = 0;
  auto finish = [&] {
    if (def.empty()) return;
    std::vector<std::string> p;
    size_t pos = 1;
    std::string piece;
    while (nextPiece(def, pos, piece)) p.push_back(xb::trimmed(piece));
    // Pads missing pieces with empty texts, so that all six can be read below; further ones are
    // dropped.
    p.resize(6);
    def.clear();
    std::string name = xb::upper(p[0]), type = xb::upper(p[3]);
    if (check) {
      if (name.empty()) throw TemplateError("lipseste denumirea de cimp.", last);
    }
    Value block;
    try {
      // The block's parameter is the print state. An empty expression becomes NIL, which drops any
      // line that uses the field.
      block = xb::compileBlock(rt, "{|FCall| " + (p[2].empty() ? std::string("NIL") : p[2]) + "}");
    } catch (xb::XbError& e) {
      if (e.err->genCode != xb::EG_SYNTAX) throw;
      throw TemplateError("de sintaxa.", last);
    }
    if (check && !type.empty()) {
      char k = type[0];
      if (k != 'C' && k != 'D' && k != 'N' && k != 'L') throw TemplateError("tip cimp inexistent.", last);
      std::string len = type.substr(1);
      bool digits = !len.empty();
      // Each type needs a length, so "D" alone is refused; only N may contain a point.
      for (char c : len) digits = digits && (isdigit((unsigned char)c) || (k == 'N' && c == '.'));
      if (!digits) throw TemplateError("lungime cimp.", last);
      size_t dot = len.find('.');
      int whole = atoi(len.substr(0, dot).c_str());
      // The length must cover the placeholder, which is at least the name and two braces wide:
      // TOTAL needs 7.
      if (whole < int(name.size()) + 2) throw TemplateError("lungime cimp insuficienta.", last);
      if (k == 'N' && dot != std::string::npos && whole <= atoi(len.substr(dot + 1).c_str()))
        throw TemplateError("lungime incorecta. Lung. <= Part. zeci.", last);
    }
    Value breaks;
    // The last piece is itself an expression, evaluated once here and not at each use.
    if (!p[5].empty()) breaks = rt.evalText(p[5]);
    Value d = Value::newArray();
    auto& it = d.arrayPtr()->items;
    // A type or picture the text does not give is nothing, not an empty text.
    auto given = [](const std::string& piece) { return piece.empty() ? Value() : Value::string(piece); };
    // The order must match FieldDefItem; the last item is the use count, starting at 0.
    it = {Value::string(name), Value::string(p[1]), block, given(type), given(p[4]), breaks, Value::integer(0)};
    list.arrayPtr()->items.push_back(d);
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    std::string_view t = xb::alltrim(l);
    if (t.empty() || startsWith(t, "//")) {
      finish();
      continue;
    }
    if (l[0] != ' ') finish();
    def += std::string(t);
    last = int(i) + 1;
  }
  finish();
  return list;
}

Value newPrintState(int lines, int chars, const Value& fields, int tab) {
  Value s = Value::newArray();
  // The order must match PrintStateItem: use 0, then page, row and column 1, and NIL for the
  // width, the breaks and the spare item.
  s.arrayPtr()->items = {
      Value::integer(0),     Value::integer(1),     Value::integer(1), Value::integer(1), Value::integer(0),
      Value::integer(lines), Value::integer(chars), Value(),           Value(),           fields,
      Value::integer(tab)};
  return s;
}

std::string renderSection(Runtime& rt, const FormSection& s, const Value& state) { return Renderer(rt, state).run(s); }

void requestNewPage(Runtime& rt, const Value& n) {
  // Without a print state in FCALL, that is outside a field expression, the request is ignored.
  Value st = rt.getVarOr("FCALL");
  if (!st.isArray() || st.arrayPtr()->items.size() < size_t(PS_COUNT)) return;
  int left = num(st, PS_LINES) - num(st, PS_ROW) + 1;
  // Without a number the page ends in any case; with one, only when fewer lines are left, the
  // current one included. At row 58 of 60, asking for 3 does nothing and asking for 4 ends the
  // page.
  if (!n.isNumber() || n.asNumber() > left) rt.state<FormRun>().newPage = true;
}

}  // namespace scripts::tpl
