// The formula language of document types: initialisation, validation and
// posting formulas. Structure is given by indentation; a text is compiled
// once per type and its sections run many times.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "xbase/compiler.h"
#include "xbase/runtime.h"

namespace scripts::tpl {

using xb::Runtime;
using xb::Value;

enum class Language { Initialisation, Validation, Posting };

// A fault found while reading or compiling a text: the message text, the
// line (1-based) and, when one piece of a statement is concerned, its number.
struct TemplateError : std::runtime_error {
  TemplateError(std::string text, int line, int piece = 0)
      : std::runtime_error(text), text(std::move(text)), line(line), piece(piece) {}
  std::string text;
  int line;
  int piece;
};

enum class EntryKind { If, Execute, Abandon, Posting, End };

struct Entry {
  EntryKind kind = EntryKind::End;
  std::vector<std::shared_ptr<xb::CompiledExpr>> exprs;
  size_t end = 0;  // an If: the index of the end of its body
  int line = 0;
};

struct Section {
  std::string name;            // "#INCEPUT", "#RIND", "#SFIRSIT"
  std::vector<Entry> entries;  // ends with the section's own End
};

// The compiled text, kept by the callers' caches as an object value.
struct CompiledFormulas : xb::ObjectData {
  std::vector<Section> sections;
  const Section* find(const std::string& name) const;
  const char* className() const override { return "TDOCFORMULAS"; }
  Value send(Runtime& rt, const std::string& name, xb::Values& args, bool assign) override;
};

// Pieces of the posting line, in statement order.
enum PostingPiece : int {
  PP_JOURNAL,
  PP_TYPE,
  PP_NUMBER,
  PP_DATE,
  PP_REF,
  PP_DEBIT,
  PP_CREDIT,
  PP_VALUE,
  PP_DEBIT_TITLE,
  PP_CREDIT_TITLE,
  PP_DEBIT_CENTRE,
  PP_CREDIT_CENTRE,
  PP_COUNT
};

// Compiles a text; a fault throws TemplateError. With check set, the stricter
// rules of the editor's check apply as well (arguments of directives, the
// pieces a posting line needs).
std::shared_ptr<CompiledFormulas> compileFormulas(Runtime& rt, const std::string& text, Language lang,
                                                  bool check = false);

// What running a section did.
struct RunOutcome {
  bool abandoned = false;
  int lines = 0;  // posting lines written
};

// Runs one section; posting lines go to the current work area (cexp1).
RunOutcome runSection(Runtime& rt, const Section& s, Language lang);

// "  5" style place numbers of the messages: line n is on page n/100 + 1.
std::string pageOf(int line, int perPage = 100);
std::string lineOf(int line, int perPage = 100);

// The posting line being written, read by CEXP_CENTDB and CEXP_CENTCR.
struct PostingLineState {
  std::string debit, debitUnit, credit, creditUnit;
};
// The cost centre of one side of the posting line being written.
std::string costCentre(Runtime& rt, bool debit);

// The hooks of the posting run after each posting line, by code ("CEXP1 ",
// "CEXP1R", ...): their texts, loaded by the run.
struct PostingHooks {
  std::vector<std::pair<std::string, std::string>> texts;
};

// The next ";"-separated piece of text from pos (1-based, advanced past the
// ";"); false when pos is past the end.
bool nextPiece(const std::string& text, size_t& pos, std::string& piece);

}  // namespace scripts::tpl
