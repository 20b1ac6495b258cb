/*
 * Compiles the formula text of a template into sections and runs them. Reader splits the text into
 * lines with their indentation, classify recognises the directives, and Compiler builds each
 * section as one flat list of entries, nested blocks included. runSection walks that list and
 * hands posting entries to postLine, which adds a record to the current work area. The accounts of
 * the line being posted are kept in the runtime's PostingLineState, where costCentre reads them.
 * Mistakes in the text are thrown as TemplateError with the line number.
 */
#include "scripts/templates/formula.h"

#include <cmath>
#include <cstdio>

#include "dbf/table.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "scripts/prg_exec.h"
#include "xbase/error.h"
#include "xbase/memoline.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace scripts::tpl {

namespace {

// A text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// One line of the text as the reader sees it.
struct Line {
  std::string text;  // comment removed
  int column = 0;    // 1-based first non-blank; 0 for a line that is skipped
};

// Other covers whatever is no directive; the compiler takes it as a posting line.
enum class LineKind { If, Execute, Abandon, Head, Other };

struct Directive {
  LineKind kind = LineKind::Other;
  std::string arg;    // the argument, trimmed
  std::string name;   // of a head; the directive with its blank otherwise
  bool bare = false;  // written without its blank and argument
};

// The first group of words needs a blank or the end of the line after it, so "#DACAX" is no
// condition. "#" alone is a short form of "#EXECUTA".
Directive classify(std::string_view t) {
  Directive d;
  auto directive = [&](std::string_view word, LineKind k) {
    // "#DACA x" or "#DACA" alone (an argument missing)
    if (t == word) {
      d = {k, "", std::string(word) + " ", true};
      return true;
    }
    if (startsWith(t, std::string(word) + " ")) {
      d = {k, xb::trimmed(t.substr(word.size() + 1)), std::string(word) + " ", false};
      return true;
    }
    return false;
  };
  if (directive("#DACA", LineKind::If) || directive("#EXECUTA", LineKind::Execute) || directive("#", LineKind::Execute))
    return d;
  // These are tested as prefixes only: "#RIND 2" is still the head "#RIND", and the rest of the
  // line is ignored.
  if (startsWith(t, "#ABANDON")) return {LineKind::Abandon, "", "#ABANDON", false};
  for (const char* h : {"#INCEPUT", "#RIND", "#SFIRSIT"})
    if (startsWith(t, h)) return {LineKind::Head, "", h, false};
  return d;
}

class Reader {
 public:
  // All lines are prepared at once, which lets hasHeads look ahead on a copy while this reader
  // keeps its place.
  Reader(const std::string& text) {
    size_t pos = 0, n = text.size();
    while (pos < n) {
      std::string raw;
      pos = xb::memoLineAt(text, pos, 254, 4, false, &raw);
      lines_.push_back(prepare(raw));
    }
  }
  bool atEnd() const { return next_ >= lines_.size(); }
  // Valid only while atEnd is false.
  const Line& peek() const { return lines_[next_]; }
  void take() { ++next_; }
  int lineNo() const { return int(next_) + 1; }  // of the line peek() shows

 private:
  static Line prepare(std::string raw) {
    Line l;
    std::string_view t = xb::ltrim(raw);
    // Blank and comment lines stay in the list with column 0, so that line numbers in messages
    // match the text.
    if (t.empty() || startsWith(t, "//")) return l;
    size_t c = raw.find("//");
    if (c != std::string::npos) raw.erase(c);
    // The column is taken before trimming, since indentation decides which block a line belongs
    // to: four blanks in front give column 5.
    l.column = int(raw.find_first_not_of(' ')) + 1;
    l.text = xb::trimmed(raw);
    return l;
  }
  std::vector<Line> lines_;
  size_t next_ = 0;
};

// One statement as read.
struct Statement {
  Directive d;
  std::string text;  // a posting line: its lines joined
  int line = 0;
};

// Recursive reader of the indented text. The top level starts at column 1, and the body of a head
// or of a condition lies four columns further in.
class Compiler {
 public:
  Compiler(Runtime& rt, Language lang, bool check, const std::string& text)
      : rt_(rt), lang_(lang), check_(check), in_(text) {}

  std::shared_ptr<CompiledFormulas> run() {
    auto out = std::make_shared<CompiledFormulas>();
    // A text without heads is one section named "#RIND", with its statements at column 1.
    if (!hasHeads()) {
      Section s{"#RIND", {}};
      block(1, s.entries);
      if (!in_.atEnd()) throw TemplateError("structura.", in_.lineNo());
      out->sections.push_back(std::move(s));
      return out;
    }
    // Statements before the first head belong to no section.
    Section lost;
    // They are compiled all the same, so a mistake among them still stops the compilation.
    block(1, lost.entries);
    while (!in_.atEnd()) {
      const Line& l = in_.peek();
      if (l.column == 0) {
        in_.take();
        continue;
      }
      Directive d = classify(l.text);
      // A block stops at the first line indented less than itself. Here only a head in column 1
      // may follow: a statement at column 3 under a head ends the block of column 5 and fails
      // here.
      if (d.kind != LineKind::Head || l.column != 1) throw TemplateError("de structura.", in_.lineNo());
      in_.take();
      Section s{d.name, {}};
      block(5, s.entries);
      out->sections.push_back(std::move(s));
    }
    return out;
  }

 private:
  bool hasHeads() {
    // Works on a copy of the reader. A head at a wrong column counts too, and statement then
    // reports it.
    Reader r = in_;
    for (; !r.atEnd(); r.take())
      if (r.peek().column && classify(r.peek().text).kind == LineKind::Head) return true;
    return false;
  }

  // Reads the next statement at column c; false at the end of the block.
  bool statement(int c, Statement& st) {
    while (!in_.atEnd() && in_.peek().column == 0) in_.take();
    if (in_.atEnd()) return false;
    const Line& l = in_.peek();
    // The line is not taken, so the enclosing block can read it at its own column.
    if (l.column < c) return false;
    Directive d = classify(l.text);
    if (d.kind == LineKind::Head) {
      // a head belongs at the top; at the top of a text with heads the
      // block of statements before it ends there
      if (l.column != 1) throw TemplateError("structura.", in_.lineNo());
      return false;
    }
    // Deeper indentation is allowed only under a condition or as the continuation of a posting
    // line.
    if (l.column > c) throw TemplateError("structura.", in_.lineNo());
    st = {d, "", in_.lineNo()};
    // Directives take one line; only posting lines can continue.
    if (d.kind != LineKind::Other) {
      in_.take();
      return true;
    }
    st.text = l.text;
    in_.take();
    // Deeper lines belong to the same posting line. A blank or comment line ends it and is used
    // up, so a deeper line after that is a structure error.
    while (!in_.atEnd()) {
      const Line& n = in_.peek();
      if (n.column == 0) {
        in_.take();
        break;
      }
      if (n.column <= c) break;
      if (classify(n.text).kind != LineKind::Other) throw TemplateError("structura.", in_.lineNo());
      // Joined with nothing between: "A;B" followed by "C;D" becomes "A;BC;D".
      st.text += n.text;
      in_.take();
    }
    return true;
  }

  void block(int c, std::vector<Entry>& out) {
    Statement st;
    while (statement(c, st)) {
      Entry e;
      e.line = st.line;
      switch (st.d.kind) {
        case LineKind::If: {
          if (st.d.arg.empty()) throw TemplateError(st.d.name + " fara parametru.", st.line);
          e.kind = EntryKind::If;
          e.exprs.push_back(compile(st.d.arg, st.line, 1));
          // The entry is remembered by index because the nested block appends to the same vector,
          // which may move its elements.
          size_t at = out.size();
          out.push_back(std::move(e));
          block(c + 4, out);
          // The nested block finishes with an End entry, and that is the one marked. A condition
          // at 0 with one statement at 1 has its End at 2, so a false condition continues at 3.
          out[at].end = out.size() - 1;
          break;
        }
        case LineKind::Execute: {
          if (st.d.arg.empty()) throw TemplateError(st.d.name + " fara parametru.", st.line);
          e.kind = EntryKind::Execute;
          std::vector<std::string> pieces = split(st.d.arg);
          // Empty pieces are skipped but still counted, so an error names the piece as written.
          for (size_t i = 0; i < pieces.size(); ++i)
            if (!xb::alltrim(pieces[i]).empty()) e.exprs.push_back(compile(pieces[i], st.line, int(i) + 1));
          out.push_back(std::move(e));
          break;
        }
        case LineKind::Abandon:
          // posting formulas accept it and never stop on it
          if (lang_ != Language::Posting) {
            e.kind = EntryKind::Abandon;
            out.push_back(std::move(e));
          }
          break;
        default:
          if (lang_ != Language::Posting) throw TemplateError("linie de expresii in formule de validare.", st.line);
          out.push_back(posting(st));
          break;
      }
    }
    // Written for every block, an empty one too, so a condition always has an entry to mark as its
    // end.
    out.push_back(Entry{EntryKind::End, {}, 0, in_.lineNo()});
  }

  Entry posting(const Statement& st) {
    // Used for empty or missing pieces and indexed by the PP_ constants, so both must keep the
    // same order. An empty default is compiled as the literal ''.
    static const char* const defaults[PP_COUNT] = {
        "", "", "", "CTOD('')", "", "", "", "0", "", "", "CEXP_CENTDB()", "CEXP_CENTCR()"};
    std::vector<std::string> pieces = split(st.text);
    // Without the check a short line is accepted and completed from the defaults.
    if (check_) {
      if (pieces.size() < 8) throw TemplateError("numar insuficient de expresii.", st.line);
      for (int i : {PP_JOURNAL, PP_DEBIT, PP_CREDIT, PP_VALUE})
        if (xb::alltrim(pieces[i]).empty()) throw TemplateError("expresie vida.", st.line, i + 1);
    }
    Entry e;
    e.kind = EntryKind::Posting;
    e.line = st.line;
    // Gives each posting entry exactly PP_COUNT expressions, which postLine relies on when it
    // indexes them; further pieces are ignored.
    for (int i = 0; i < PP_COUNT; ++i) {
      std::string p = i < int(pieces.size()) ? xb::trimmed(pieces[i]) : "";
      e.exprs.push_back(p.empty() ? compile(*defaults[i] ? defaults[i] : "''", st.line, i + 1)
                                  : compile(p, st.line, i + 1));
    }
    return e;
  }

  // Keeps empty pieces, so positions hold: "a;;b" gives "a", "" and "b". There is always at least
  // one piece.
  static std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
      size_t semi = s.find(';', start);
      out.push_back(s.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    return out;
  }

  std::shared_ptr<xb::CompiledExpr> compile(const std::string& text, int line, int piece) {
    try {
      // With the check on, the text must also compile as the body of a code block; that result is
      // dropped.
      if (check_) rt_.compile("{||" + text + "}");
      return rt_.compile(text);
    } catch (xb::XbError& e) {
      // Only syntax errors become template errors with line and piece; others pass on unchanged.
      if (e.err->genCode != xb::EG_SYNTAX) throw;
      throw TemplateError("de sintaxa.", line, piece);
    }
  }

  Runtime& rt_;
  Language lang_;
  bool check_;
  Reader in_;
};

std::string asText(const Value& v) { return v.isString() ? v.asString() : std::string(); }

void putField(Runtime& rt, xdb::WorkAreas& w, int area, const char* name, const Value& v) {
  // A field the work area does not have is skipped silently.
  int pos = w.fieldPos(area, name);
  if (pos > 0) w.fieldPut(area, pos, v);
}

// Whether an account takes a cost centre by the run's two prefix lists.
bool inCentreLists(const Value& lists, const std::string& account) {
  if (!lists.isArray()) return false;
  auto& items = lists.arrayPtr()->items;
  auto matches = [&](size_t i) {
    if (i >= items.size() || !items[i].isArray()) return false;
    for (auto& p : items[i].arrayPtr()->items) {
      std::string prefix(xb::alltrim(asText(p)));
      // An empty prefix is passed over because it would match every account.
      if (!prefix.empty() && startsWith(account, prefix)) return true;
    }
    return false;
  };
  // The first list admits and the second excludes: with "6" in the first and "66" in the second,
  // "601" qualifies and "665" does not.
  return matches(0) && !matches(1);
}

int postLine(Runtime& rt, const Entry& e) {
  auto evalAt = [&](int piece) { return rt.eval(*e.exprs[size_t(piece)]); };
  auto side = [&](int piece, std::string& account, std::string& unit) {
    std::string t = asText(evalAt(piece));
    // The first 11 characters are the account and the rest its unit; a text of up to 11 characters
    // gets a blank unit.
    if (t.size() > 11) {
      account = t.substr(0, 11);
      unit = t.substr(11);
    } else {
      account = t;
      unit = "   ";
    }
  };
  // Filled before the other pieces are evaluated, because costCentre reads the accounts and units
  // from here.
  PostingLineState& line = rt.state<PostingLineState>();
  side(PP_DEBIT, line.debit, line.debitUnit);
  side(PP_CREDIT, line.credit, line.creditUnit);
  Value v = evalAt(PP_VALUE);
  bool units = !xb::alltrim(line.debitUnit).empty() || !xb::alltrim(line.creditUnit).empty();
  // Three decimals when either side has a unit, otherwise two: 12.3456 becomes 12.346 or 12.35.
  double value = xb::roundHalfAway(v.isNumber() ? v.asNumber() : 0.0, units ? 3 : 2);
  // Tested after rounding, so 0.004 without a unit adds no record. The remaining pieces are then
  // not evaluated either.
  if (value == 0 || (xb::alltrim(line.debit).empty() && xb::alltrim(line.credit).empty())) return 0;

  auto& w = xdb::workAreas(rt);
  int area = w.currentArea();
  if (!frame::addRec(rt, Value())) throw TemplateError("Adaugare nereusita in fisierul de contare", e.line);
  putField(rt, w, area, "CONTDB", Value::string(line.debit));
  putField(rt, w, area, "UMDB", Value::string(line.debitUnit));
  putField(rt, w, area, "CONTCR", Value::string(line.credit));
  putField(rt, w, area, "UMCR", Value::string(line.creditUnit));
  putField(rt, w, area, "VAL", Value::number(value, 0, units ? 3 : 2));
  static const std::pair<int, const char*> rest[] = {{PP_JOURNAL, "NRJUR"},
                                                     {PP_TYPE, "CODDCM"},
                                                     {PP_NUMBER, "NRDOC"},
                                                     {PP_DATE, "DATADOC"},
                                                     {PP_REF, "REF"},
                                                     {PP_DEBIT_TITLE, "TITDB"},
                                                     {PP_CREDIT_TITLE, "TITCR"},
                                                     {PP_DEBIT_CENTRE, "CENTDB"},
                                                     {PP_CREDIT_CENTRE, "CENTCR"}};
  for (auto& [piece, field] : rest) {
    Value x = evalAt(piece);
    // a piece that gives nothing leaves the field blank
    if (!x.isNil()) putField(rt, w, area, field, x);
  }
  // The order number is copied only when the run's switch asks for it.
  if (rt.getVarOr("CEXP_CONTNRCMD").asBool()) putField(rt, w, area, "NRCMD", rt.getVarOr("CEXP_NRCMD"));

  // the run's hooks after every line, the general one first
  if (PostingHooks* hooks = rt.extension<PostingHooks>()) {
    std::string kind = asText(rt.getVarOr("X_SUBOP")).substr(0, 2);
    // An unknown kind gives an empty code, which the loop skips, so only the general hook runs.
    std::string byKind = kind == "MR" ? "CEXP1R" : kind == "MV" ? "CEXP1V" : kind == "MI" ? "CEXP1I" : "";
    for (const std::string& code : {std::string("CEXP1 "), byKind}) {
      if (code.empty()) continue;
      for (auto& [c, text] : hooks->texts)
        if (c == code && !xb::alltrim(text).empty()) {
          RunContext ctx{code, "", 0};
          prgExec(rt, text, ctx);
        }
    }
    // A hook may have selected another work area, and the next line is added to the current one.
    w.selectArea(area);
  }
  return 1;
}

}  // namespace

// The name includes its "#". With two sections of one name the first is returned; null means there
// is none.
const Section* CompiledFormulas::find(const std::string& name) const {
  for (auto& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

// The object takes no messages; any name sent to it raises the no-method error.
Value CompiledFormulas::send(Runtime& rt, const std::string& name, xb::Values&, bool) {
  rt.fail(xb::EG_NOMETHOD, 0, name);
}

std::shared_ptr<CompiledFormulas> compileFormulas(Runtime& rt, const std::string& text, Language lang, bool check) {
  return Compiler(rt, lang, check, text).run();
}

RunOutcome runSection(Runtime& rt, const Section& s, Language lang) {
  RunOutcome out;
  const auto& en = s.entries;
  for (size_t i = 0; i < en.size();) {
    const Entry& e = en[i];
    switch (e.kind) {
      case EntryKind::If:
        // A false condition jumps past the End entry of its block, a true one steps into it. Both
        // set the position themselves and so bypass the increment below.
        if (xb::truth(rt, rt.eval(*e.exprs[0]), "#DACA"))
          ++i;
        else
          i = e.end + 1;
        continue;
      case EntryKind::Execute:
        // Evaluated for their effects; the results are dropped.
        for (auto& x : e.exprs) rt.eval(*x);
        break;
      case EntryKind::Abandon:
        if (lang != Language::Posting) {
          // Leaves the rest of the section unrun and tells the caller through the outcome.
          out.abandoned = true;
          return out;
        }
        break;
      case EntryKind::Posting:
        // Counts records added; a line left out as zero or without accounts adds 0.
        out.lines += postLine(rt, e);
        break;
      case EntryKind::End:
        break;
    }
    ++i;
  }
  return out;
}

std::string pageOf(int line, int perPage) { return frame::alignedRight(line / perPage + 1, 3); }
std::string lineOf(int line, int perPage) { return frame::alignedRight(line % perPage, 3); }

// Answers for the line postLine is working on, so it has a meaning only after that line's accounts
// are stored.
std::string costCentre(Runtime& rt, bool debit) {
  const PostingLineState& line = rt.state<PostingLineState>();
  const std::string& account = debit ? line.debit : line.credit;
  const std::string& unit = debit ? line.debitUnit : line.creditUnit;
  // An account with a unit takes a cost centre only when CEXP_CENTUM allows it.
  bool unitOk = xb::alltrim(unit).empty() || rt.getVarOr("CEXP_CENTUM").asBool();
  if (unitOk && inCentreLists(rt.getVarOr(debit ? "CEXP_CENTDB" : "CEXP_CENTCR"), account))
    return asText(rt.getVarOr("CEXP_CENTRU"));
  return "";
}

// Steps through a text by a 1-based position that the caller keeps and starts at 1. For "A;B" it
// gives "A" and moves to 3, then "B" and moves to 4, past the end, where the next call returns
// false. An empty piece after a final semicolon is not returned.
bool nextPiece(const std::string& text, size_t& pos, std::string& piece) {
  if (pos < 1 || pos > text.size()) return false;
  size_t semi = text.find(';', pos - 1);
  piece = text.substr(pos - 1, semi == std::string::npos ? std::string::npos : semi - (pos - 1));
  pos = semi == std::string::npos ? text.size() + 1 : semi + 2;
  return true;
}

}  // namespace scripts::tpl
