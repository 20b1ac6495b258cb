// The listings of a user file by its list definitions: plain lists and
// centralisers through the listing engine, spreadsheets through the
// external export, documents through the document types and programmed
// lists through a general command.
#include <unistd.h>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "scripts/gcmd.h"
#include "services/common.h"
#include "shell/access.h"
#include "shell/company.h"
#include "shell/params.h"
#include "userfiles/fielddesc.h"
#include "userfiles/fnlib.h"
#include "userfiles/formulas.h"
#include "userfiles/salexp.h"
#include "userfiles/sallists.h"
#include "userfiles/saltot.h"
#include "userfiles/salutil.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::Args;
using xb::make::logical;
using xb::make::str;

namespace {

// The single-line box characters of the console code page.
constexpr char kH = '\xC4', kV = '\xB3', kTopLeft = '\xDA', kBottomLeft = '\xC0', kTopRight = '\xBF',
               kBottomRight = '\xD9', kDownTee = '\xC2', kUpTee = '\xC1';

Value lines(const std::vector<std::string>& ls) {
  Value a = Value::newArray();
  for (const std::string& l : ls) a.arrayPtr()->items.push_back(str(l));
  return a;
}

// Line n of the signature block in that layout, as wide as the listing.
Value signatureLine(Runtime& rt, const std::string& layout, int n) {
  // The width is read when the block runs, not here: the blocks are built before X_OPRINT is
  // declared. Without a positive width the signature is laid out on 80 columns.
  return frame::nativeBlock(rt, [layout, n](Runtime& rt) {
    const int width = output::PrintObject(rt.getVarOr("X_OPRINT")).width();
    return str(shell::semnatura(rt, layout, width > 0 ? width : 80, n));
  });
}

// A listed field's value: running numbers, texts of a centraliser's numbers,
// dates as day/month/year, the others as stored.
Value listValue(Runtime& rt, const Value& d, const std::string& code, const ListDef& def, char flag, int* running) {
  dbf::Table* t = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)))->table.get();
  const std::string c = descCode(d), kind = descKind(d);
  // Field 02 advances the shared counter at each evaluation, so three records give 1, 2, 3, and
  // evaluating it twice for one record would skip a number. Y2 repeats the count as it stands
  // without moving it.
  if (c == code + "02") return Value::integer(++*running);
  if (c == code + "Y2") return Value::integer(*running);
  const int f = t->fieldIndex(cmpsFld(c));
  if (f < 0) return Value();
  const Value v = xdb::fieldValue(*t, size_t(f));
  // These two cases return text instead of the stored value, and salPrintLc chooses its X pictures
  // by the same conditions. Change both places together, or a text value would meet a numeric or
  // date picture.
  if (kind == "N" && def.kind == "C" && flag == 'X')
    return str(xb::make::textOf(rt.evalText("STR(" + cmpsFld(c) + "," + std::to_string(descWidth(d)) + "," +
                                            std::to_string(descDecimals(d)) + ")")));
  if (kind == "D" && (def.kind == "C" || flag == 'T'))
    return str(v.asDate() ? xb::make::textOf(rt.evalText("DTOC(" + cmpsFld(c) + ")")) : std::string(10, ' '));
  return v;
}

// SAL_PRINTLC: the listing engine over the records, one column per listed field.
void salPrintLc(Runtime& rt, const ListDef& def) {
  const std::string code = selectedCode(rt);
  const int n = std::stoi(def.nr);
  std::vector<Value> fields;
  size_t depth = 0;
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    if (!descOpen(d) || descFlag(d, fieldDesc::Lists, n) == ' ') continue;
    fields.push_back(d);
    // depth becomes the highest title line used by a listed field, not the number of titles. If
    // one field fills only TL3, depth is 3 and each column head gets three title lines, blank ones
    // included, so the box lines meet.
    for (size_t i = 0; i < 4 && depth < 4; ++i)
      if (!xb::alltrim(descText(d, fieldDesc::ListTitle1 + i)).empty()) depth = std::max(depth, i + 1);
  }
  if (fields.empty()) return;
  // One counter is shared by the value blocks, which count with it, and the group titles, which
  // set it back to 0. The shared pointer keeps it alive as long as a block holds it.
  auto running = std::make_shared<int>(0);
  Value cols = Value::newArray();
  std::vector<std::string> border{std::string(1, kTopLeft)};
  for (size_t i = 0; i < depth; ++i) border.push_back(std::string(1, kV));
  border.push_back(std::string(1, kBottomLeft));
  cols.arrayPtr()->items.push_back(output::newColumn(lines(border), frame::block(rt, "{|| ''}")));
  Value totals = Value::newArray();
  // The left border is a column of its own, so totals starts with a NIL for it. The two arrays
  // must stay in step, one entry a column.
  totals.arrayPtr()->items.push_back(Value());
  bool anyTotal = false;
  // Where the first total column starts, from the page's left offset.
  int before = 1, firstTotalAt = -1;
  for (size_t k = 0; k < fields.size(); ++k) {
    const Value d = fields[k];
    const char flag = descFlag(d, fieldDesc::Lists, n);
    const std::string kind = descKind(d);
    std::vector<std::string> titles;
    size_t w = size_t(descWidth(d));
    // Only the text width is capped at 50; a longer title still widens the column afterwards. A
    // text field of width 80 with a title of 60 characters gets w = 60.
    if (kind == "T" && w > 50) w = 50;
    for (size_t i = 0; i < 4; ++i) {
      titles.push_back(xb::trimmed(descText(d, fieldDesc::ListTitle1 + i)));
      w = std::max(w, titles.back().size());
    }
    const bool last = k + 1 == fields.size();
    std::vector<std::string> head{std::string(w, kH) + (last ? kTopRight : kDownTee)};
    for (size_t i = 0; i < depth; ++i) head.push_back(centred(titles[i], int(w)) + kV);
    head.push_back(std::string(w, kH) + (last ? kBottomRight : kUpTee));
    // Wrapping depends on the field's own width, not on w. A wrapped column has an empty picture
    // and passes the characters a line may break at; the others pass NIL there.
    const bool wraps = kind == "M" || (kind == "T" && descWidth(d) > 50);
    std::string picture = (kind == "N" && def.kind == "C" && flag == 'X') ? std::string(size_t(descWidth(d)), 'X')
                          : (kind == "D" && (def.kind == "C" || flag == 'T')) ? "XXXXXXXXXX"
                                                                             : salPicture(rt, d, "5", int(w));
    if (wraps) picture = "";
    const ListDef defCopy = def;
    // The block holds copies of the descriptor, code and definition, because it runs later for
    // each value and must not depend on this function's references.
    Value value = frame::nativeBlock(rt, [d, code, defCopy, flag, running](Runtime& rt) {
      return listValue(rt, d, code, defCopy, flag, running.get());
    });
    cols.arrayPtr()->items.push_back(output::newColumn(lines(head), value, str(picture),
                                                       wraps ? str(" .,;-") : Value()));
    const TotalKind tk = xTipTot(def.kind, flag, kind);
    anyTotal = anyTotal || tk != TotalKind::None;
    // before counts the left border and, for each earlier column, its width plus one for its right
    // border. With a first column of width 5 and a total in the second, firstTotalAt is 1 + 5 + 1
    // = 7.
    if (tk != TotalKind::None && firstTotalAt < 0) firstTotalAt = before;
    before += int(w) + 1;
    totals.arrayPtr()->items.push_back(tk == TotalKind::Sum      ? Value::integer(0)
                                       : tk == TotalKind::Equal  ? str("A ")
                                       : tk == TotalKind::Unique ? str("U")
                                                                 : Value());
  }
  // Each group needs an array of its own: array values are shared by reference, so handing out
  // totals itself would make the groups add into the same entries.
  auto copyTotals = [&] {
    Value t = Value::newArray();
    for (const Value& v : frame::itemsOf(totals)) t.arrayPtr()->items.push_back(v);
    return t;
  };
  Value groups = Value::newArray();
  // " TOTAL:" over its own line (two when the totals begin under it), or two
  // empty lines; then the signatures.
  std::vector<std::string> footerLines = anyTotal ? std::vector<std::string>{" TOTAL:", ""}
                                                  : std::vector<std::string>{"", ""};
  // " TOTAL:" takes 7 characters, so a total column starting before offset 8 would crowd it. The 7
  // of the example above therefore gets the extra line.
  if (anyTotal && firstTotalAt < 8) footerLines.push_back("");
  Value reportFooter = Value::newArray();
  for (const std::string& l : footerLines)
    reportFooter.arrayPtr()->items.push_back(frame::nativeBlock(rt, [l](Runtime&) { return str(l); }));
  for (int line : {1, 2}) reportFooter.arrayPtr()->items.push_back(signatureLine(rt, "IV", line));
  // The first group has the constant key 1, which does not change between records, so its footer
  // closes the whole report and its totals are the grand totals.
  groups.arrayPtr()->items.push_back(output::newGroup(Value(), reportFooter, frame::block(rt, "{|| 1}"), Value(),
                                                      anyTotal ? copyTotals() : Value()));
  const std::string gr[3] = {def.gr1, def.gr2, def.gr3};
  const bool ff[3] = {def.ff1, def.ff2, def.ff3};
  std::vector<Value> levels;
  for (int level = 0; level < 3; ++level) {
    const Value gd = gr[level].empty() ? Value() : descriptorOf(rt, gr[level]);
    // A group that is empty or has no descriptor drops out, so the last entry of levels is the
    // innermost group whichever of GR1 to GR3 it came from.
    if (!gd.isNil()) levels.push_back(gd);
  }
  const bool centraliser = def.kind == "C";
  // Element 2 is the first listed field, counting from 1, since element 1 belongs to the border.
  const bool firstTotalled = !frame::element(totals, 2).isNil();
  for (size_t level = 0; level < levels.size(); ++level) {
    const Value gd = levels[level];
    const bool inner = level + 1 == levels.size();
    const std::string name = cmpsFld(descCode(gd));
    const std::string form = salPicture(rt, gd, "3", 0);
    const std::string ftitle(xb::alltrim(descText(gd, fieldDesc::RecordTitle)));
    // The group's value is its key, handed to the title and the total line.
    auto text = [form](Runtime& rt, Args& a) { return output::xTransform(rt, a[1], form); };
    Value title = frame::nativeBlock(rt, [ftitle, text, running](Runtime& rt, Args& a) {
      *running = 0;
      // a[1] carries the group's value. A logical false in a[0] marks a group carried on from
      // before and adds "(continuare)". Evaluating the title also restarts the running number, so
      // the next record counts as 1.
      return str(" " + ftitle + ": " + text(rt, a) + (a[0].isLogical() && !a[0].asBool() ? " (continuare)" : ""));
    });
    Value footer = frame::nativeBlock(rt, [text, anyTotal](Runtime& rt, Args& a) {
      return anyTotal ? str(" Total " + text(rt, a) + ":") : Value();
    });
    if (centraliser) {
      // One line a group of the innermost level: its totals, under the group's own value
      // when the group field is the first listed field.
      const bool first = descCode(gd) == descCode(fields[0]);
      if (inner && first) {
        title = Value();
        // Without a total in the first column, the group's value is written there, as " 12:" for
        // 12; with one, the label is left empty to keep that column free. Dropping the title also
        // drops its counter reset, so numbering runs on across groups.
        footer = frame::nativeBlock(rt, [text, firstTotalled](Runtime& rt, Args& a) {
          return str(firstTotalled ? "" : " " + text(rt, a) + ":");
        });
      } else if (!inner) {
        footer = frame::nativeBlock(rt, [](Runtime&, Args&) { return str(""); });
      }
    }
    // The group breaks on the raw field value, while its texts show that value through the form
    // picture.
    groups.arrayPtr()->items.push_back(output::newGroup(title, footer, frame::block(rt, "{|| " + name + "}"),
                                                        Value::logical(ff[level]), anyTotal ? copyTotals() : Value()));
  }
  std::vector<std::string> header;
  header.push_back(xb::trimmed(shell::socData(rt)));
  for (const std::string& h : def.heading) header.push_back(h);
  output::NewPrintArgs a{};
  a.name = str(code + def.nr);
  a.title = str(slotTitle(rt, selectedSlot(rt)));
  a.titles = frame::arrayOf({str(def.name + " - " + xb::trimmed(rt.getVarOr("NUMEPERIOADA"))),
                             signatureLine(rt, "I", 0)});
  a.header = lines(header);
  a.columns = cols;
  a.groups = groups;
  a.leftOdd = Value::integer(10);
  a.leftEven = Value::integer(10);
  Runtime::PrivateFrame privates(rt);
  // X_OPRINT must exist before xList runs, since the signature blocks ask it for the width. The
  // private frame removes it when the function returns.
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  // A centraliser prints its group lines only.
  if (def.kind == "C") frame::setElement(rt.getVar("X_OPRINT"), output::PO_SUMMARY, Value::logical(true));
  if (def.density == "8") {
    Value o = rt.getVar("X_OPRINT");
    frame::setElement(frame::element(o, output::PO_LPI), 1, Value::integer(8));
  }
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), rt.getVarOr("X_WFILE"), true);
}

// SAL_PRINTX: the list in spreadsheet XML, then opened by the command RUND.
void salPrintX(Runtime& rt, const ListDef& def) {
  const std::string code = selectedCode(rt);
  const int ext = frame::slotOf(rt, xb::lower(code) + "x");
  // The export needs its own catalogue entry, named by the code in lower case plus x: for AB it is
  // abx. That entry's name also gives the XML file name passed in X_1.
  if (ext <= 0) {
    frame::showError(rt, xb::lower(code) + "x -nedefinit in Catalogul fisierelor!");
    return;
  }
  xExtern(rt, "XLSXML", "", def.nr);
  rt.setVar("X_1", str(frame::slot(rt, ext).name + ".XML"));
  scripts::gcmdExec(rt, "RUND");
}

// SAL_PRINTP: the general command of the list.
bool salPrintP(Runtime& rt, const ListDef& def) {
  Runtime::PrivateFrame privates(rt);
  // NRLIST tells the command which list was asked for and lasts only until this function returns.
  rt.declarePrivate("NRLIST", str(def.nr));
  if (frame::slotOf(rt, "gcmd") <= 0) {
    frame::showError(rt, "Comenzi generale nedefinite !");
    return false;
  }
  // Code AB with list 07 gives ABL07; the one-letter code A gives AL07, padded to five characters
  // and stored as AL07_.
  std::string cmd = selectedCode(rt) + "L" + def.nr;
  cmd = frame::padded(cmd, 5);
  for (char& c : cmd)
    if (c == ' ') c = '_';
  return scripts::gcmdExec(rt, cmd);
}

// SAL_PRINTD: a document type's print, only while document types are edited.
void salPrintD(Runtime& rt, const ListDef& def) {
  const Value mode = rt.getVarOr("TDOC_MODE");
  if (!mode.isLogical() || !mode.asBool()) return;
  std::string journal;
  {
    frame::OpenTables tables(rt);
    if (tables.tryUse("tjur", "R")) {
      dbf::Table& t = *frame::areaOf(rt, "tjur")->table;
      const std::string app = xb::make::textOf(rt.getVarOr("Z_APPLCODE"));
      // The first tjur record whose APLIC contains the application code anywhere supplies the
      // journal, so the order of the table decides between several matches.
      for (t.goTop(); !t.eof(); t.skip(1))
        if (t.getString(size_t(t.fieldIndex("APLIC"))).find(app) != std::string::npos) {
          journal = xb::trimmed(t.getString(size_t(t.fieldIndex("NRJUR"))));
          break;
        }
    }
  }
  if (journal.empty()) {
    frame::showError(rt, "Aplicatia nu are tip jurnal asociat !");
    return;
  }
  const Value manevra = shell::xparamV(rt, "TIPURI_DOCUMENTE", "MANEVRA", str("M"));
  // Code AB with list 07 gives "AB07 A" as id and "AB07_A" as plain. Only the first is prefixed
  // with the journal, and it keeps its blanks.
  std::string id = frame::padded(selectedCode(rt) + def.nr, 5) + "A";
  std::string plain = id;
  for (char& c : plain)
    if (c == ' ') c = '_';
  // The document printer belongs to the document types, a layer above.
  rt.callUpward("TDOC_PDHM2", {str(journal + id), str(plain), manevra, str(def.density)});
}

}  // namespace

// TRANSFORM makes the part text, so numeric, date and text groups can be joined by + in one index
// key. The quoted empty string for an unknown code keeps the joined expression valid.
std::string salIFld(Runtime& rt, const std::string& code) {
  const Value d = descriptorOf(rt, code);
  if (d.isNil()) return "\"\"";
  return "TRANSFORM(" + cmpsFld(descCode(d)) + ",'" + salPicture(rt, d, "3", 0) + "')";
}

// Narrows the selected file to the list's records, sorts it by the group fields in a temporary
// index, hands it to the printer for the list's kind and then gives the browse its state back. A
// refused access, an unknown list or a closed file answers true without printing; only a
// programmed list can answer false.
bool salPrint(Runtime& rt, const std::string& nrIn, const Value& action) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  if (!shell::accessTest(rt, str("P"), Value())) return true;
  const std::string code = selectedCode(rt);
  const ListDef def = readListDef(rt, code, listNumber(str(nrIn)));
  if (!def.found) return true;
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = areas.area(slotArea(rt, selectedSlot(rt)));
  if (!a) return true;
  // Record and filter are taken before setFilter and goTop change them; the restore at the end
  // depends on both.
  const uint32_t rec = a->table->recno();
  const std::string browseFilter = a->filterText;
  std::string filter;
  if (!browseFilter.empty()) filter += "(" + browseFilter + ").AND.";
  if (!def.filter.empty()) filter += "(" + storedNames(rt, def.filter) + ").AND.";
  // The records the browse's column filters admit, when printed from the browse of this file.
  const frame::Window browse(rt.getVarOr("X_WFILE"));
  const bool fromBrowse = browse.valid() && frame::intOf(frame::element(browse.selection(), 1)) == a->number;
  if (fromBrowse) rt.declarePrivate("MY_WFILE", browse.value());
  // Each stored filter is bracketed so that an .OR. inside it cannot escape the .AND. chain.
  // Browse filter F and list filter L, printed from the browse, give
  // (F).AND.(L).AND.zf_Filter(My_wFile) .AND.!DELETED(). MY_WFILE is declared first because the
  // filter looks it up by name.
  filter += fromBrowse ? "zf_Filter(My_wFile) .AND.!DELETED()" : "!DELETED()";
  areas.setFilter(*a, rt.evalText("{|| " + filter + " }"), filter);
  std::string key;
  for (const std::string& g : {def.gr1, def.gr2, def.gr3})
    if (!g.empty()) key += (key.empty() ? "" : "+") + salIFld(rt, g);
  const std::string order2 = a->keys.size() >= 2 && a->keys[1] ? a->keys[1]->text : "";
  // The file's second order key comes last and sorts the records inside the innermost group. With
  // no groups and no second order the key stays empty, no index is built and the current order
  // holds.
  if (!order2.empty()) key += (key.empty() ? "" : "+") + order2;
  const std::string tmp = services::tempDir(rt) + "MAN" + frame::statId() + ".NTX";
  const size_t order = a->table->order();
  if (!key.empty()) areas.createIndex(*a, tmp, key, false);
  areas.prepare(*a);
  // The move to the top follows the filter and the index, so that the run starts at the first
  // record both admit.
  a->table->goTop();
  bool result = true;
  const bool logged = frame::logVpState(rt) && frame::logActive(rt, "P");
  bool go = true;
  // With logging on, the "<" entry must be written or nothing is printed. The lock is given up
  // before printing, so it is not held for the whole run, and is taken again for the closing ">"
  // entry.
  if (logged) go = frame::logLock(rt) && frame::zLog(rt, "<", Value(), str(def.name));
  if (logged) frame::logUnlock(rt);
  if (go) {
    if (action.isBlock())
      rt.evalBlock(action);
    else if (def.kind == "D")
      salPrintD(rt, def);
    else if (def.kind == "X")
      salPrintX(rt, def);
    else if (def.kind == "P")
      result = salPrintP(rt, def);
    else if (def.kind == "E")
      salPrintF(rt, def);
    else
      salPrintLc(rt, def);
    if (logged && frame::logLock(rt)) {
      frame::zLog(rt, ">");
      frame::logUnlock(rt);
    }
  }
  // The file opened again as the browse had it: its filter, order and record.
  a = areas.area(slotArea(rt, selectedSlot(rt)));
  // The area is looked up again because a printer may have closed or reopened the file, which
  // would leave the earlier pointer stale.
  if (a) {
    a->table->setOrder(order);
    RunHold h;
    releaseForRun(rt, h);
    // releaseForRun is called while the list's filter is still set, so the hold gets the browse's
    // text and block before the file is reopened. The record is restored last, once the file is
    // open again.
    h.filterText = browseFilter;
    h.filterBlock = browseFilter.empty() ? Value() : rt.evalText("{|| " + browseFilter + " }");
    reopenForRun(rt, h);
    if (xdb::Area* b = areas.area(h.area)) b->table->goTo(rec);
  }
  // The temporary index is deleted only after the file has been released from it, and only when
  // one was asked for.
  if (!key.empty()) ::unlink(tmp.c_str());
  return result;
}

void registerListings(Runtime& rt) {
  rt.registerFunction("SAL_PRINT", [](Runtime& rt, Args& a) {
    return logical(salPrint(rt, a[0].isNumber() ? listNumber(a[0]) : a.str(0), a[2]));
  });
  // Each kind alone, on list n of the selected file as it stands.
  auto byKind = [&rt](const char* name, std::function<Value(Runtime&, const ListDef&)> fn) {
    // These entries call the printers directly: the filter, temporary index, access test and log
    // entries of salPrint are not applied, so the caller prepares the file. An unknown list
    // answers .F.
    rt.registerFunction(name, [fn](Runtime& rt, Args& a) {
      const ListDef def = readListDef(rt, selectedCode(rt), listNumber(a[0]));
      return def.found ? fn(rt, def) : logical(false);
    });
  };
  byKind("SAL_PRINTLC", [](Runtime& rt, const ListDef& d) { return salPrintLc(rt, d), Value(); });
  byKind("SAL_PRINTF", [](Runtime& rt, const ListDef& d) { return salPrintF(rt, d), Value(); });
  byKind("SAL_PRINTX", [](Runtime& rt, const ListDef& d) { return salPrintX(rt, d), Value(); });
  byKind("SAL_PRINTP", [](Runtime& rt, const ListDef& d) { return logical(salPrintP(rt, d)); });
  rt.registerFunction("SAL_PRINTD", [](Runtime& rt, Args&) {
    // The definition tfl stands on.
    xdb::Area* t = frame::areaOf(rt, "tfl");
    // The list number comes from the tfl record, not from an argument, and the answer is .T. even
    // when nothing was printed.
    if (!t || t->table->eof()) return logical(true);
    salPrintD(rt, readListDef(rt, selectedCode(rt), t->table->getString(size_t(t->table->fieldIndex("NR")))));
    return logical(true);
  });
  rt.registerFunction("SAL_IFLD", [](Runtime& rt, Args& a) { return str(salIFld(rt, a.str(0))); });
  rt.registerFunction("SAL_BLDANTET", [](Runtime& rt, Args& a) {
    const ListDef def = readListDef(rt, selectedCode(rt), listNumber(a[0]));
    // An unknown list and a blank heading both answer NIL instead of an empty array.
    if (def.heading.empty()) return Value();
    return lines(def.heading);
  });
}

}  // namespace userfiles
