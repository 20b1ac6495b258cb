/*
 * Finds printer and paper types by code, reads a catalogue row into a PrinterType or PaperType,
 * and copies a printer type's sequences into the slots of a print object. Control codes are hex
 * text in the table and turn into raw bytes while the row is read, so applyPrinterType already
 * works with bytes. The two catalogues share one seek and one pick list and differ by alias and
 * title. The script routines registered at the end wrap the same functions that C++ callers use,
 * handing results back through their arguments.
 */
#include "output/prtcat.h"

#include <algorithm>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "output/spooler.h"
#include "services/text.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace output {

namespace {

using xb::Args;

using xb::make::num;
using xb::make::str;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A column the table lacks reads as empty text, so a row still loads from a table with fewer
// fields.
std::string text(dbf::Table& t, const char* name) {
  int f = t.fieldIndex(name);
  if (f < 0) return "";
  const dbf::FieldDesc& d = t.field(size_t(f));
  return d.type == dbf::FieldType::Memo ? t.getMemo(size_t(f)) : t.getString(size_t(f));
}

std::string trimmed(dbf::Table& t, const char* name) { return xb::trimmed(text(t, name)); }
std::string codes(dbf::Table& t, const char* name) { return hexToBytes(text(t, name)); }

// The seek of VF_PRTS and VF_PAPS over the catalogue open in its slot's area.
bool seekCode(Runtime& rt, const char* alias, const std::string& codeIn, std::string* name, int* nbUpd) {
  // The outputs are cleared before the early returns, so a failed call leaves no values from an
  // earlier seek.
  if (name) name->clear();
  if (nbUpd) *nbUpd = 0;
  auto& w = xdb::workAreas(rt);
  int n = frame::slotOf(rt, alias);
  if (n <= 0) return false;
  xdb::Area* a = w.area(n);
  if (!a) {
    // The caller's current work area is selected again whether or not the open succeeded.
    int keep = w.currentArea();
    bool ok = frame::useAlias(rt, str(alias), Value(), "RS", Value());
    w.selectArea(keep);
    if (!ok || !(a = w.area(n))) return false;
  }
  dbf::Table& t = *a->table;
  w.prepare(*a);
  int fc = t.fieldIndex("CODE");
  if (fc < 0) return false;
  std::string code(xb::rtrim(codeIn));
  auto fill = [&] {
    if (name) *name = text(t, "NAME");
    int f = t.fieldIndex("NB_UPD");
    if (nbUpd) *nbUpd = f < 0 ? 0 : int(t.getNumber(size_t(f)));
  };
  // The current record is tried first, on the whole code without trailing blanks. A match keeps
  // the pointer there even when an earlier row begins with the same code.
  if (!t.eof() && !t.deleted() && std::string(xb::rtrim(t.getString(size_t(fc)))) == code) {
    fill();
    return true;
  }
  // Order 0 walks the table in record order, whatever index was selected; the record and the order
  // are kept to be put back.
  uint32_t rec = t.recno();
  size_t order = t.order();
  t.setOrder(0);
  bool found = false;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    // A prefix is enough: "A1" stops at a row coded "A10" if that comes first, and an empty code
    // stops at the first row that is not deleted.
    if (t.getString(size_t(fc)).compare(0, code.size(), code) == 0) {
      found = true;
      break;
    }
  }
  // The position is noted before the order is put back and then reached by record number, so
  // changing the order cannot lose the row.
  uint32_t at = t.recno();
  t.setOrder(order);
  t.goTo(at);
  // With soft seek on, a failed walk leaves the pointer at the end of the table and fills the
  // outputs from there, yet still returns false.
  if (found || rt.settings.softseek) {
    fill();
    return found;
  }
  t.goTo(rec);
  return false;
}

}  // namespace

std::string hexToBytes(std::string_view hex) {
  std::string out;
  // In "1B,40," the pair 1B gives a byte, ",4" fails and moves on by one character, then 40 gives
  // the next byte. A single digit left at the end is dropped.
  for (size_t i = 0; i + 1 < hex.size();) {
    int h = hexDigit(hex[i]), l = hexDigit(hex[i + 1]);
    if (h < 0 || l < 0) {
      ++i;
      continue;
    }
    out += char(h * 16 + l);
    i += 2;
  }
  return out;
}

std::string bytesToHex(std::string_view bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes from 128 up from becoming negative indexes. Byte 27 gives "1B,".
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
    out += ',';
  }
  return out;
}

PrinterType printerTypeOf(dbf::Table& t) {
  PrinterType p;
  p.code = text(t, "CODE");
  p.name = trimmed(t, "NAME");
  p.used = trimmed(t, "USED");
  p.init = codes(t, "SINI");
  p.charTable = codes(t, "CVTBL");
  // Columns are numbered from 1 and the arrays from 0, so NF1 and SF1 land at index 0.
  for (int i = 0; i < 4; ++i) {
    std::string k = std::to_string(i + 1);
    p.fontName[i] = trimmed(t, ("NF" + k).c_str());
    p.font[i] = codes(t, ("SF" + k).c_str());
  }
  p.lpi6 = codes(t, "S6LPI");
  p.lpi8 = codes(t, "S8LPI");
  p.cpi10 = codes(t, "S10CPI");
  p.cpi12 = codes(t, "S12CPI");
  p.cpi17 = codes(t, "S17CPI");
  p.cpi20 = codes(t, "S20CPI");
  p.boldOn = codes(t, "SBLD1");
  p.boldOff = codes(t, "SBLD0");
  p.italicOn = codes(t, "SITL1");
  p.italicOff = codes(t, "SITL0");
  p.underOn = codes(t, "SUND1");
  p.underOff = codes(t, "SUND0");
  return p;
}

PaperType paperTypeOf(dbf::Table& t) {
  PaperType p;
  p.code = text(t, "CODE");
  p.name = trimmed(t, "NAME");
  p.used = trimmed(t, "USED");
  // A missing numeric column counts as 0 and a missing FACEBACK as false.
  int f = t.fieldIndex("LEN");
  p.length = f < 0 ? 0 : int(t.getNumber(size_t(f)));
  f = t.fieldIndex("WIDTH");
  p.width = f < 0 ? 0 : int(t.getNumber(size_t(f)));
  f = t.fieldIndex("FACEBACK");
  p.faceBack = f >= 0 && t.getLogical(size_t(f));
  return p;
}

void applyPrinterType(const PrinterType& p, const PrintObject& o, int font, int lpi, int cpi) {
  auto arr = [](std::initializer_list<Value> items) {
    Value a = Value::newArray();
    a.arrayPtr()->items = items;
    return a;
  };
  o.set(PO_PRINTER, str(p.code));
  o.set(PO_INIT, str(p.init));
  o.set(PO_CHARTABLE, str(p.charTable));
  // The current font number comes first, held within 1 to 4, then the four sequences: font 7 is
  // stored as 4.
  o.set(PO_FONTS, arr({num(std::clamp(font, 1, 4)), str(p.font[0]), str(p.font[1]), str(p.font[2]), str(p.font[3])}));
  // A density other than 8 gets the 6 lpi sequence, though the number is stored as given; cpi
  // falls back to the 10 cpi sequence in the same way.
  o.set(PO_LPI, arr({num(lpi), str(lpi == 8 ? p.lpi8 : p.lpi6)}));
  const std::string& c = cpi == 12 ? p.cpi12 : cpi == 17 ? p.cpi17 : cpi == 20 ? p.cpi20 : p.cpi10;
  o.set(PO_CPI, arr({num(cpi), str(c)}));
  // Emphasis slots hold {is on, on sequence, off sequence}. They start as off, and translate in
  // report.cpp flips the first item as it meets the codes.
  o.set(PO_BOLD, arr({Value::logical(false), str(p.boldOn), str(p.boldOff)}));
  o.set(PO_ITALIC, arr({Value::logical(false), str(p.italicOn), str(p.italicOff)}));
  o.set(PO_UNDERLINE, arr({Value::logical(false), str(p.underOn), str(p.underOff)}));
}

bool vfPrts(Runtime& rt, const std::string& code, std::string* name, int* nbUpd) {
  return seekCode(rt, "prts", code, name, nbUpd);
}

bool vfPaps(Runtime& rt, const std::string& code, std::string* name, int* nbUpd) {
  return seekCode(rt, "paps", code, name, nbUpd);
}

Value printerListValue() {
  Value out = Value::newArray();
  for (auto& p : installedPrinters()) {
    Value row = Value::newArray();
    row.arrayPtr()->items = {str(frame::padded(p.name, 50)), Value::logical(p.isDefault)};
    out.arrayPtr()->items.push_back(row);
  }
  return out;
}

namespace {

// HLP_PRTS and HLP_PAPS (top, left, bottom, lEnter).
bool pickCatalogue(Runtime& rt, const char* alias, const char* title, const Args& a) {
  frame::PickList p;
  p.alias = alias;
  p.title = title;
  p.columns = {{"   Cod    ", "CODE"}, {"        Denumire         ", "NAME"}};
  // Without arguments the list opens at row 2, column 2 and ends at row 14, since the bottom
  // follows the top.
  int top = int(a.integer(0, 2)), left = int(a.integer(1, 2)), bottom = int(a.integer(2, top + 12));
  p.top = num(top);
  p.left = num(left);
  p.bottom = num(bottom);
  // Ten characters of code, 25 of name and three more columns: a left edge of 2 gives a right edge
  // of 40.
  p.right = num(left + 10 + 1 + 25 + 1 + 1);
  p.shadow = false;
  p.enter = a.logical(3, false) && rt.settings.confirm;
  return frame::pickFrom(rt, p);
}

}  // namespace

bool pickPrinterOrPaper(Runtime& rt, bool printers, int top, int left, int bottom) {
  xb::Values v{num(top), num(left), num(bottom), Value::logical(false)};
  Args a(v);
  return printers ? pickCatalogue(rt, "prts", "Tipuri imprimante", a) : pickCatalogue(rt, "paps", "Tipuri hartie", a);
}

void registerPickLists(Runtime& rt) {
  // Wraps a seek for scripts: the name and update count go back through the second and third
  // arguments, also when the seek fails.
  auto vf = [](bool (*seek)(Runtime&, const std::string&, std::string*, int*)) {
    return [seek](Runtime& rt, Args& a) {
      std::string name;
      int nb = 0;
      bool ok = seek(rt, a.str(0), &name, &nb);
      a.set(1, str(name));
      a.set(2, num(nb));
      return Value::logical(ok);
    };
  };
  rt.registerFunction("VF_PRTS", vf(vfPrts));
  rt.registerFunction("VF_PAPS", vf(vfPaps));
  rt.registerFunction("HLP_PRTS", [](Runtime& rt, Args& a) {
    return Value::logical(pickCatalogue(rt, "prts", "Tipuri imprimante", a));
  });
  rt.registerFunction(
      "HLP_PAPS", [](Runtime& rt, Args& a) { return Value::logical(pickCatalogue(rt, "paps", "Tipuri hartie", a)); });
  rt.registerFunction("X_CVSECV", [](Runtime&, Args& a) { return str(hexToBytes(a.str(0))); });
  rt.registerFunction("X_GETPRTNRLIST", [](Runtime&, Args&) { return printerListValue(); });
}

}  // namespace output
