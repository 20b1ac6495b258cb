// The print-form language of document types: a page image with {field}
// placeholders and a few directives, the fields defined by their own text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scripts/templates/formula.h"

namespace scripts::tpl {

// Items of a field definition (1-based, as scripts index it).
enum FieldDefItem : int { FD_NAME = 1, FD_DESCR, FD_EXPR, FD_TYPE, FD_PICTURE, FD_BREAKS, FD_USES, FD_COUNT = FD_USES };

// Items of the print state (FCALL), 1-based.
enum PrintStateItem : int {
  PS_USE = 1,
  PS_PAGE,
  PS_ROW,
  PS_COLUMN,
  PS_WIDTH,
  PS_LINES,
  PS_CHARS,
  PS_BREAKS,
  PS_UNUSED,
  PS_FIELDS,
  PS_TAB,
  PS_COUNT = PS_TAB
};

// A piece of a print line: literal text, or a placeholder (name in capitals).
struct FormPart {
  bool field = false;
  std::string text;  // the literal, or the field's name
  int width = 0;     // of a placeholder, braces included
};

enum class FormKind { Line, If, Execute, End };

struct FormEntry {
  FormKind kind = FormKind::Line;
  std::vector<FormPart> parts;
  size_t end = 0;  // an If: the index of its end
};

struct FormSection {
  std::string name;
  std::vector<FormEntry> entries;
  int linesNeeded = 0;
};

struct CompiledForm : xb::ObjectData {
  std::vector<FormSection> sections;
  const FormSection* find(const std::string& name) const;
  const char* className() const override { return "TDOCFORM"; }
  Value send(Runtime& rt, const std::string& name, xb::Values& args, bool assign) override;
};

// Compiles a form; faults throw TemplateError. With names given, every
// placeholder must name one of them ("<name> nedef. in formule.").
std::shared_ptr<CompiledForm> compileForm(const std::string& text, int tab = 4,
                                          const std::vector<std::string>* names = nullptr);

// The field definitions of a definitions text (Z_BLDDSCROBJ), as arrays of
// FD_COUNT items. With check set, faults throw TemplateError with the
// definition's last line.
Value buildDefinitions(Runtime& rt, const std::string& text, bool check = false);

// A new print state for the page values, holding the definitions.
Value newPrintState(int lines, int chars, const Value& fields, int tab = 4);

// Renders one section with the print state; returns the text produced.
std::string renderSection(Runtime& rt, const FormSection& s, const Value& state);

// Asks for a new page from a field expression (XF_NEWPG and its twins).
void requestNewPage(Runtime& rt, const Value& n);

}  // namespace scripts::tpl
