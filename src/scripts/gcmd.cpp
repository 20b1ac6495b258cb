/*
 * Finds general commands in table gcmd by code, keeps the open one in per-runtime state and hands
 * its text, or one named section of it, to the script interpreter. Opening a command pushes the
 * one already open onto a stack and ending it pops that one back, so each successful begin needs
 * one end. Sections are searched in the open command's own copy of the text, so the table is
 * needed just while records are sought. Without the table, a command is built from the caller's
 * arguments.
 */
#include "scripts/gcmd.h"

#include <algorithm>
#include <cctype>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "scripts/prg_exec.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace scripts {

namespace {

// The cache fields keep the last named section looked up for a run, a missing one included. They
// are part of the command, so they travel to the stack and back with it.
struct OpenCommand {
  std::string code, name;
  std::vector<std::string> expl = std::vector<std::string>(4);
  std::string text;
  std::string cachedSection, cachedText;
  int cachedOffset = 0;
  bool cacheValid = false;
  bool cachedFound = false;
  Value ask;
  bool wait = false;
};

// cur is an empty command while open is false; stack holds the commands suspended beneath it, the
// innermost last.
struct GcmdState {
  bool open = false;
  OpenCommand cur;
  std::vector<OpenCommand> stack;
};

GcmdState& gstate(Runtime& rt) { return rt.state<GcmdState>(); }

// Codes are compared at full width, so "vnomm" becomes "VNOMM ". A code longer than six characters
// is left uncut.
std::string padCode(const std::string& c) {
  std::string u = xb::upper(c);
  if (u.size() < 6) u.resize(6, ' ');
  return u;
}

bool haveTable(Runtime& rt) { return frame::slotOf(rt, "gcmd") > 0; }

// A record of gcmd valid for this application.
bool validRecord(Runtime& rt, dbf::Table& t) {
  if (t.deleted()) return false;
  int f = t.fieldIndex("DESCH");
  // A table without DESCH counts its records as open; with it, a false value closes the record.
  if (f >= 0 && !t.getLogical(size_t(f))) return false;
  std::string aplic(xb::alltrim(frame::Fields{t}.str("APLIC")));
  Value code = rt.getVarOr("Z_APPLCODE");
  std::string app = xb::trimmed(code);
  // A blank APLIC admits every application. Otherwise the application's code must occur in it as a
  // substring, and an empty code matches no such list.
  return aplic.empty() || (!app.empty() && aplic.find(app) != std::string::npos);
}

// Runs f with gcmd open read-only and shared, then gives the caller its view back.
template <class F>
void withTable(Runtime& rt, F&& f) {
  frame::OpenTables tables(rt);
  // The caller's recovery handles a table that cannot be opened.
  if (!tables.use("gcmd", "RS")) throw xb::BreakException{Value::string("gcmd")};
  f(*xdb::workAreas(rt).current()->table);
}

// Finds the first valid record with exactly this (padded) code.
bool seekCode(Runtime& rt, dbf::Table& t, const std::string& code) {
  int fc = t.fieldIndex("COD");
  if (fc < 0) return false;
  t.setDeletedHidden(false);
  if (t.indexCount() > 0) {
    t.setOrder(1);
    if (!t.seek(code)) return false;
    // Several records may carry the code, so the walk goes on past invalid ones until the code
    // changes.
    for (; !t.eof() && t.getString(size_t(fc)) == code; t.skip(1))
      if (validRecord(rt, t)) return true;
    return false;
  }
  for (t.goTop(); !t.eof(); t.skip(1))
    if (t.getString(size_t(fc)) == code && validRecord(rt, t)) return true;
  return false;
}

void loadRecord(dbf::Table& t, OpenCommand& c) {
  c.name = frame::Fields{t}.str("NUME");
  for (int i = 0; i < 4; ++i)
    c.expl[size_t(i)] = std::string(xb::rtrim(frame::Fields{t}.str(("EXPL" + std::to_string(i + 1)).c_str())));
  int f = t.fieldIndex("CMD");
  c.text = f < 0 ? std::string()
                 : (t.field(size_t(f)).type == dbf::FieldType::Memo ? t.getMemo(size_t(f)) : t.getString(size_t(f)));
}

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the sought text
  // cannot loop for ever.
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

// "DOC_RIND"/"PAC_RIND" and "DOC_URM"/"PAC_URM" name the same sections.
std::string synonym(OpenCommand& c, const std::string& name) {
  // Both names of a pair have the same length, which lets one substr cut either: "DOC_RIND2" and
  // "PAC_RIND2" both give "PAC_RIND2". The heads in the text are rewritten to match, so this must
  // run before the text is searched.
  for (auto [doc, pac] : {std::pair{"DOC_RIND", "PAC_RIND"}, std::pair{"DOC_URM", "PAC_URM"}}) {
    if (startsWith(name, doc) || startsWith(name, pac)) {
      replaceAll(c.text, std::string("#") + doc, std::string("#") + pac);
      return std::string(pac) + name.substr(std::char_traits<char>::length(doc));
    }
  }
  return name;
}

}  // namespace

std::string findSection(const std::string& text, const std::string& name, int* lineOffset, bool* found) {
  if (lineOffset) *lineOffset = 0;
  if (found) *found = false;
  std::string head = "#" + name;
  size_t p = std::string::npos;
  if (startsWith(text, head)) {
    p = 0;
  } else {
    size_t q = text.find("\r\n" + head);
    if (q != std::string::npos) p = q + 2;
  }
  if (p == std::string::npos) return "";
  if (found) *found = true;
  size_t start = p + head.size();
  // A head found by its prefix ("INIT" for "#INITIALIZARI"): the rest of
  // its name is still the head, not the first statement of the section.
  while (start < text.size() && (std::isalnum((unsigned char)text[start]) || text[start] == '_')) ++start;
  if (lineOffset) {
    int n = 0;
    for (size_t i = 0; i + 1 < start; ++i)
      if (text[i] == '\r' && text[i + 1] == '\n') ++n;
    *lineOffset = n;
  }
  // Without a closing line the section runs to the end of the text, over any heads that follow.
  size_t end = text.find("\r\n#SFIRSIT_", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool gcmdBegin(Runtime& rt, const std::string& code, const Value& name, const Value& explanations, const Value& script,
               const Value& ask, const Value& wait) {
  GcmdState& g = gstate(rt);
  if (g.open) g.stack.push_back(g.cur);
  OpenCommand c;
  c.code = padCode(code);
  // Each opening turns the Esc check off; a script that may be interrupted turns it on with
  // GCMD_ESC.
  setEscapeSwitch(rt, false);
  bool found = true;
  if (!haveTable(rt)) {
    c.name = name.isString() ? name.asString() : "";
    if (explanations.isArray()) {
      auto& it = explanations.arrayPtr()->items;
      for (size_t i = 0; i < 4 && i < it.size(); ++i) c.expl[i] = it[i].isString() ? it[i].asString() : "";
    }
    c.text = script.isString() ? script.asString() : "";
  } else {
    found = false;
    withTable(rt, [&](dbf::Table& t) {
      if (seekCode(rt, t, c.code)) {
        loadRecord(t, c);
        found = true;
      }
    });
  }
  c.ask = ask;
  c.wait = wait.isLogical() && wait.asBool();
  g.cur = c;
  g.open = true;
  // The failed command is already in place as cur, so ending it brings the previous one back, and
  // the caller must not end it again.
  if (!found) {
    gcmdEnd(rt);
    return false;
  }
  return true;
}

void gcmdEnd(Runtime& rt) {
  GcmdState& g = gstate(rt);
  if (!g.stack.empty()) {
    g.cur = g.stack.back();
    g.stack.pop_back();
    g.open = true;
  } else {
    g.cur = OpenCommand();
    g.open = false;
  }
}

bool gcmdIsOpen(Runtime& rt) { return gstate(rt).open; }

bool gcmdRun(Runtime& rt, const std::string& sectionIn, std::string* resultCode, bool required) {
  // A run refused at the question, or with no command open, returns false with the code still "R".
  if (resultCode) *resultCode = "R";
  GcmdState& g = gstate(rt);
  if (!g.open) return false;
  OpenCommand& c = g.cur;
  bool anyExpl =
      std::any_of(c.expl.begin(), c.expl.end(), [](const std::string& l) { return !xb::alltrim(l).empty(); });
  // A true value or "D" asks each time, "E" only when at least one explanation line is not blank;
  // letter case does not matter.
  bool ask = (c.ask.isLogical() && c.ask.asBool()) || (c.ask.isString() && xb::upper(c.ask.asString()) == "D") ||
             (c.ask.isString() && xb::upper(c.ask.asString()) == "E" && anyExpl);
  if (ask) {
    std::vector<std::string> lines;
    for (auto& l : c.expl)
      if (!xb::alltrim(l).empty()) lines.push_back(l);
    lines.push_back("");
    lines.push_back("Executati ?");
    if (frame::ui(rt).choose(xb::trimmed(c.name), lines, {" Da ", " Nu "}, 2) != 1) return false;
  }
  if (c.wait) {
    Value w = rt.getVarOr("Z_MESWAIT");
    frame::ui(rt).showBottom(w.isString() ? w.asString() : "Asteptati !");
  }
  std::string section = xb::trimmed(sectionIn);
  std::string text = c.text;
  int offset = 0;
  if (!section.empty()) {
    section = synonym(c, xb::upper(section));
    // A repeated section is not searched for again; cachedFound remembers a missing one as well.
    if (!c.cacheValid || c.cachedSection != section) {
      c.cachedText = findSection(c.text, section, &c.cachedOffset, &c.cachedFound);
      c.cachedSection = section;
      c.cacheValid = true;
    }
    // A missing section fails with an empty code when required; otherwise its empty text is run
    // below like any other.
    if (!c.cachedFound && required) {
      if (resultCode) *resultCode = "";
      return false;
    }
    text = c.cachedText;
    offset = c.cachedOffset;
  }
  initMsg(rt, xb::trimmed(c.name));
  RunResult r = prgExec(rt, text, RunContext{c.code, section, offset});
  if (resultCode) *resultCode = r.code;
  return r.ok;
}

bool gcmdExec(Runtime& rt, const std::string& code, const std::string& section) {
  if (!gcmdBegin(rt, code)) {
    frame::showError(rt, code + " - comanda generala inexistenta sau inchisa !");
    return false;
  }
  // Created only after a successful begin, since a failed one has already undone itself.
  GcmdScope open(rt);
  return gcmdRun(rt, section);
}

bool gcmdAvailable(Runtime& rt, const std::string& code) {
  // Without the table gcmdBegin would accept whatever code it is given, so the answer is settled
  // here.
  if (!haveTable(rt)) return false;
  if (!gcmdBegin(rt, code, Value(), Value(), Value(), Value::logical(false), Value::logical(false))) return false;
  gcmdEnd(rt);
  return true;
}

bool gcmdExSect(Runtime& rt, const std::string& name) {
  // A blank name stands for the whole text, so it exists even with no command open.
  if (xb::alltrim(name).empty()) return true;
  GcmdState& g = gstate(rt);
  if (!g.open) return false;
  bool found = false;
  std::string n = synonym(g.cur, xb::upper(xb::trimmed(name)));
  std::string t = findSection(g.cur.text, n, nullptr, &found);
  // A section whose closing line follows its head directly has an empty text and counts as absent.
  return found && !t.empty();
}

std::string gcmdGetSection(Runtime& rt, const std::string& name, int* lineOffset) {
  if (lineOffset) *lineOffset = 0;
  GcmdState& g = gstate(rt);
  if (!g.open) return "";
  std::string n = synonym(g.cur, xb::upper(xb::trimmed(name)));
  return findSection(g.cur.text, n, lineOffset);
}

// Reads the text without opening the command, so the open one and its stack stay as they are. A
// code that is not text or has no valid record ends the program.
std::string gcmdGetCmd(Runtime& rt, const Value& code) {
  if (!code.isString()) frame::zEnd(rt, 1, "parametru gcmd_GetCmd()");
  std::string text;
  bool found = false;
  if (haveTable(rt)) {
    withTable(rt, [&](dbf::Table& t) {
      if (seekCode(rt, t, padCode(code.asString()))) {
        OpenCommand c;
        loadRecord(t, c);
        text = c.text;
        found = true;
      }
    });
  }
  if (!found) frame::zEnd(rt, 1, code.asString() + " - comanda generala inexistenta sau inchisa !");
  return text;
}

std::vector<GcmdEntry> gcmdList(Runtime& rt, const std::string& prefix, const std::string& defCode,
                                const std::string& defName, const std::string& defExpl) {
  std::vector<GcmdEntry> out;
  std::string pre = xb::upper(prefix);
  if (!haveTable(rt)) {
    if (!defCode.empty() && startsWith(xb::upper(defCode), pre))
      out.push_back({padCode(defCode), defName, {defExpl, "", "", ""}, "e"});
    return out;
  }
  // Codes are collected first and the table given back before the loop, since gcmdBegin opens it
  // again and WHEN sections run scripts.
  std::vector<std::string> codes;
  withTable(rt, [&](dbf::Table& t) {
    int fc = t.fieldIndex("COD");
    if (fc < 0) return;
    t.setDeletedHidden(false);
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip(1)) {
      std::string c = t.getString(size_t(fc));
      if (startsWith(c, pre) && validRecord(rt, t) && std::find(codes.begin(), codes.end(), c) == codes.end())
        codes.push_back(c);
    }
  });
  std::sort(codes.begin(), codes.end());
  // WHEN sections answer through this private, which hides a caller's variable of the same name
  // and ends with the listing.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("GCMD_OF10_WHEN", Value::logical(true));
  for (const std::string& c : codes) {
    if (!gcmdBegin(rt, c)) continue;
    GcmdState& g = gstate(rt);
    GcmdEntry e{g.cur.code, g.cur.name, g.cur.expl, "e"};
    bool listed = true;
    bool hasWhen = false;
    findSection(g.cur.text, "WHEN", nullptr, &hasWhen);
    {
      GcmdScope open(rt);
      if (hasWhen) {
        e.kind = "w";
        bool hasExec = false;
        findSection(g.cur.text, "EXECUTE", nullptr, &hasExec);
        // A WHEN without an EXECUTE section is left out without being run; one whose run fails is
        // left out too.
        listed = hasExec && gcmdRun(rt, "WHEN");
        if (listed) {
          Value v = rt.getVar("GCMD_OF10_WHEN");
          if (!v.isLogical())
            frame::zEnd(rt, 2, "Variabila gcmd_OF10_when setata in sectiunea WHEN nu este de tip logic!");
          listed = v.asBool();
        }
      }
    }
    if (listed) out.push_back(e);
  }
  return out;
}

// The answer comes from a real listing, so the command's WHEN section is run and can hide it.
bool gcmdListed(Runtime& rt, const std::string& code) { return !gcmdList(rt, padCode(code)).empty(); }

void registerGeneralCommands(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("GCMD_BEGIN", [](Runtime& rt, Args& a) {
    return Value::logical(gcmdBegin(rt, a.str(0), a[1], a[2], a[3], a[4], a[5]));
  });
  rt.registerFunction("GCMD_RUN", [](Runtime& rt, Args& a) {
    std::string code;
    bool ok = gcmdRun(rt, a.str(0), &code, a.logical(2));
    a.set(1, Value::string(code));
    return Value::logical(ok);
  });
  rt.registerFunction("GCMD_END", [](Runtime& rt, Args&) {
    gcmdEnd(rt);
    return Value::logical(true);
  });
  rt.registerFunction("GCMD_EXEC",
                      [](Runtime& rt, Args& a) { return Value::logical(gcmdExec(rt, a.str(0), a.str(1))); });
  rt.registerFunction("GCMD_LIST", [](Runtime& rt, Args& a) {
    Value out = Value::newArray();
    const bool table = haveTable(rt);
    for (auto& e : gcmdList(rt, a.str(0), a.str(1), a.str(2), a.str(3))) {
      // Without the table the caller's own entry: {code, name, explanation}.
      if (!table) {
        out.arrayPtr()->items.push_back(frame::arrayOf(
            {Value::string(e.code), Value::string(e.name), Value::string(e.explanations.front())}));
        continue;
      }
      Value row = Value::newArray(4);
      auto& it = row.arrayPtr()->items;
      it[0] = Value::string(e.code);
      it[1] = Value::string(e.name);
      Value ex = Value::newArray();
      for (auto& l : e.explanations) ex.arrayPtr()->items.push_back(Value::string(xb::trimmed(l)));
      it[2] = ex;
      it[3] = Value::string(e.kind);
      out.arrayPtr()->items.push_back(row);
    }
    return out;
  });
  rt.registerFunction("GCMD_EXSECT", [](Runtime& rt, Args& a) { return Value::logical(gcmdExSect(rt, a.str(0))); });
  rt.registerFunction("GCMD_GETSECTION", [](Runtime& rt, Args& a) {
    int off = 0;
    std::string t = gcmdGetSection(rt, a.str(0), &off);
    a.set(1, Value::integer(off));
    return Value::string(t);
  });
  rt.registerFunction("GCMD_GETCMD", [](Runtime& rt, Args& a) { return Value::string(gcmdGetCmd(rt, a[0])); });
  rt.registerFunction("GCMD_DESCR", [](Runtime& rt, Args&) {
    GcmdState& g = gstate(rt);
    Value r = Value::newArray(3);
    auto& it = r.arrayPtr()->items;
    it[0] = Value::string(g.cur.code);
    it[1] = Value::string(g.cur.name);
    it[2] = Value::string(g.cur.cacheValid ? g.cur.cachedSection : "");
    return r;
  });
  rt.registerFunction("GCMD_ESC", [](Runtime& rt, Args& a) {
    // The old setting is returned so that a script can put it back; without a logical argument it
    // is only read.
    bool old = escapeSwitch(rt);
    if (a[0].isLogical()) setEscapeSwitch(rt, a[0].asBool());
    return Value::logical(old);
  });
}

}  // namespace scripts
