// The partner sheets' routines under the names scripts, templates and the
// listings call them by: the client names and their supplier counterparts,
// each the one implementation with its side.
#include "frame/catalogue.h"
#include "frame/tables.h"
#include "frame/records.h"
#include "ledgers/facf/facf.h"
#include "ledgers/facf/facflst.h"
#include "ledgers/facf/sheetrun.h"
#include "frame/fields.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

using frame::str;

using frame::tableOf;

// The criteria of the extraction held by the side's table (blank when empty).
SheetCriteria current(Runtime& rt, Side side) {
  // The criteria come from whatever record the side's table stands on, so the caller's position in
  // it matters. A table that is not open or is at end of file gives default criteria instead of a
  // read past the last record.
  dbf::Table* t = tableOf(rt, sheetAlias(side));
  if (!t || t->eof()) return {};
  frame::Fields f{*t};
  return SheetCriteria::of(f.str("FILTRU"), f.str("GRUPARE"));
}

// An argument that is not text counts as empty and is padded to width 5 like the others, so the
// key routines receive a grouping of at least five characters.
std::string groupingArg(xb::Args& a, size_t i) {
  return frame::padded(a[i].isString() ? a[i].asString() : std::string(), 5);
}
// Blank stands for "no letter given", and callers test for it. Text longer than one character
// counts by its first alone: "FC" gives 'F'.
char letterArg(xb::Args& a, size_t i) {
  const std::string s = a[i].isString() ? a[i].asString() : std::string();
  return s.empty() ? ' ' : s[0];
}

// The levels' fields, as GRC_CHEIE0 hands them back and GRC_CHEIE takes them.
Value fieldList(const std::vector<std::vector<std::string>>& fields) {
  // The outer array has one entry per level, in order, and a level without fields still gets its
  // empty inner array, so a level's position is its number for fieldsOf as well.
  Value out = Value::newArray();
  for (const auto& level : fields) {
    Value l = Value::newArray();
    for (const auto& f : level) l.arrayPtr()->items.push_back(str(f));
    out.arrayPtr()->items.push_back(l);
  }
  return out;
}
std::vector<std::vector<std::string>> fieldsOf(const Value& v) {
  // Reverses fieldList and tolerates arrays built by scripts. A level that is not an array becomes
  // an empty list and keeps its place, while a field that is not text is dropped and later ones
  // move up. For example {{"CONT"}, 5, {"NR", 7}} gives {"CONT"}, {} and {"NR"}. A value that is
  // not an array gives no levels.
  std::vector<std::vector<std::string>> out;
  if (!v.isArray()) return out;
  for (const Value& level : v.arrayPtr()->items) {
    std::vector<std::string> l;
    if (level.isArray())
      for (const Value& f : level.arrayPtr()->items)
        if (f.isString()) l.push_back(f.asString());
    out.push_back(l);
  }
  return out;
}

// Each handler captures side by value, because it is called long after this function has returned.
// The Runtime it works on is the one handed to it at the call, not the one used here to register.
void registerSide(Runtime& rt, Side side) {
  const bool clients = side == Side::Clients;
  // Names that differ between the sides by more than this prefix, such as FLDC_CHEIE and
  // FLDF_CHEIE, are spelled out in full below. A new routine has to follow one of the two ways, or
  // the second side would register over the first.
  const std::string P = clients ? "FACF_" : "FURF_";
  auto reg = [&](const std::string& name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg(clients ? "OP_FACF" : "OP_FURF",
      [side](Runtime& rt, xb::Args& a) { return Value::logical(opSheets(rt, side, a.str(0))); });
  reg(P + "ALL", [side](Runtime& rt, xb::Args&) {
    sheetsAll(rt, side);
    return Value();
  });
  reg(P + "EXTRAGE", [side](Runtime& rt, xb::Args& a) {
    return Value::logical(sheetExtrage(rt, side, letterArg(a, 0), letterArg(a, 1), letterArg(a, 2)));
  });
  reg(P + "FILT", [side](Runtime& rt, xb::Args&) { return Value::logical(sheetFilt(rt, side)); });
  reg(P + "SELECTIE", [side](Runtime& rt, xb::Args&) { return str(sheetSelection(rt, side)); });
  reg(P + "VIEW", [side](Runtime& rt, xb::Args&) {
    sheetView(rt, side);
    return Value();
  });
  reg(P + "GETS", [side](Runtime& rt, xb::Args&) {
    sheetView(rt, side);
    return Value();
  });
  reg(clients ? "FLDC_CHEIE" : "FLDF_CHEIE", [side](Runtime& rt, xb::Args& a) {
    dbf::Table* t = tableOf(rt, sheetAlias(side));
    if (!t || t->eof()) return str("");
    frame::Fields f{*t};
    // The values are matched to the members of KeyFields by position, so this order must change
    // together with that struct. The key is that of the table's current record; at end of file the
    // result is empty text.
    KeyFields k{f.str("CONT"),    f.str("MONEDA"),   f.str("NRCMD"), f.str("TIPPART"),
                f.str("PARTENER"), f.str("DENUMIRE"), f.str("NR"),    f.str("TIPFACT")};
    return str(groupKey(groupingArg(a, 0), k));
  });
  reg(clients ? "GRC_CHEIE0" : "GRF_CHEIE0", [side](Runtime& rt, xb::Args& a) {
    std::vector<std::vector<std::string>> fields;
    // This call must come before the write-backs, since it fills the fields as well as giving the
    // title. The title goes out twice, as the result and in the third argument; the fields go out
    // in the fourth, in the form GRC_CHEIE and GRF_CHEIE accept.
    const std::string title = groupTitle(side, groupingArg(a, 0), a[1].isLogical() && a[1].asBool(), &fields);
    a.set(2, str(title));
    a.set(3, fieldList(fields));
    return str(title);
  });
  reg(P + "REEV", [side](Runtime& rt, xb::Args&) { return Value::logical(sheetReev(rt, side)); });
  reg(P + "REEV1", [side](Runtime& rt, xb::Args&) { return Value::logical(sheetReev1(rt, side)); });
  reg(P + "REEV2", [side](Runtime& rt, xb::Args&) { return Value::logical(sheetReev2(rt, side)); });
  reg(P + "PENAL", [side](Runtime& rt, xb::Args&) {
    sheetPenal(rt, side);
    return Value();
  });
  // FACF_PARPEN (by reference rate, date): false on Esc.
  reg(P + "PARPEN", [side](Runtime& rt, xb::Args& a) {
    // Both arguments are passed in and out: they start the routine with the caller's values, or 0
    // where the type does not fit, and are written back even when the result is false.
    double rate = a[0].isNumber() ? a[0].asNumber() : 0;
    int64_t date = a[1].isDate() ? a[1].asDate() : 0;
    const bool done = sheetParPen(rt, side, &rate, &date);
    a.set(0, Value::number(rate, 5, 2));
    a.set(1, Value::date(date));
    return Value::logical(done);
  });
  reg(P + "ZILE", [side](Runtime& rt, xb::Args&) { return Value::number(double(sheetZile(rt, side)), 5, 0); });
  // An argument that is not an array reaches groupText as an empty list of levels.
  reg(clients ? "GRC_CHEIE" : "GRF_CHEIE",
      [side](Runtime& rt, xb::Args& a) { return str(groupText(rt, side, fieldsOf(a[0]))); });
  // The listings; "T" adds the VAT on collection (or payment) to the sheets and the balance.
  auto withVat = [](xb::Args& a) { return a[0].isString() && xb::upper(xb::trimmed(a[0].asString())) == "T"; };
  reg(P + "PRINT", [side](Runtime& rt, xb::Args&) {
    sheetsPrint(rt, side);
    return Value();
  });
  // The flag is read at each call, and withVat is captured by copy because the local goes away
  // with this function. Case does not matter, so "t" counts as "T"; other text or another type
  // leaves the VAT out.
  reg(P + "FISA", [side, withVat](Runtime& rt, xb::Args& a) {
    sheetsFisa(rt, side, withVat(a));
    return Value();
  });
  reg(P + "BALANTA", [side, withVat](Runtime& rt, xb::Args& a) {
    sheetsBalanta(rt, side, withVat(a));
    return Value();
  });
  reg(P + "BALPLREST", [side](Runtime& rt, xb::Args&) {
    sheetsBalPlRest(rt, side);
    return Value();
  });
  reg(P + "REPO", [side](Runtime& rt, xb::Args&) {
    sheetsRepo(rt, side);
    return Value();
  });
}

}  // namespace

// The per-side names are registered once for each side; the names after them exist once, so their
// handlers either fix the side or find it from the state or the arguments at the call.
void registerPartnerSheets(Runtime& rt) {
  registerSide(rt, Side::Clients);
  registerSide(rt, Side::Suppliers);
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("FACF_PROV", [](Runtime& rt, xb::Args&) { return Value::logical(facfProv(rt)); });
  // BLD_PENGRBEG (level [, continued]) / BLD_PENGREND (level): the penalties listing's group texts.
  reg("BLD_PENGRBEG", [](Runtime& rt, xb::Args& a) {
    // The name serves both sides, so the side is asked for at each call. A level that is not a
    // number counts as 1, and a fraction is cut off: 2.9 gives 2.
    const Side side = penaltySide(rt);
    return str(bldPenGrBeg(rt, side, a[0].isNumber() ? int(a[0].asNumber()) : 1, a[1].isLogical() && a[1].asBool()));
  });
  reg("BLD_PENGREND", [](Runtime& rt, xb::Args& a) {
    const Side side = penaltySide(rt);
    return str(bldPenGrEnd(rt, side, a[0].isNumber() ? int(a[0].asNumber()) : 1));
  });
  reg("PE_HLP", [](Runtime& rt, xb::Args&) { return Value::logical(peHlp(rt)); });
  // The listings' walkers, on the listing under way (nothing outside one).
  reg("FFP_SKIP", [](Runtime& rt, xb::Args& a) {
    ffpSkip(rt, a[0].isLogical() && a[0].asBool());
    return Value();
  });
  reg("FP_SKP", [](Runtime& rt, xb::Args& a) {
    fpSkp(rt, a[0].isLogical() && a[0].asBool());
    return Value();
  });
  reg("BAL_SKP", [](Runtime& rt, xb::Args&) { return Value::logical(balSkp(rt, nullptr)); });
  reg("CALC_SLD", [](Runtime& rt, xb::Args&) {
    calcSld(rt);
    return str("");
  });
  reg("SKIP_ERR", [](Runtime& rt, xb::Args&) {
    skipErr(rt);
    return Value();
  });
  reg("BLD_GROUP", [](Runtime& rt, xb::Args& a) {
    // When the argument is not an array the groups are built in a new one, which the caller gets
    // through the result alone.
    Value groups = a[0].isArray() ? a[0] : Value::newArray();
    SheetListing* l = currentListing(rt);
    // The last character of the grouping is not counted as a level: five characters give 4. The
    // test for an empty grouping matters because the size is unsigned, and 0 - 1 would wrap to a
    // huge count. With no listing under way the count is 0.
    const size_t levels = l && !l->grouping.empty() ? l->grouping.size() - 1 : 0;
    bldGroup(rt, groups, levels, a[1].isNumber() ? size_t(a[1].asInt()) : 0, {});
    return groups;
  });
  reg("SF_CAPTABEL", [](Runtime&, xb::Args& a) {
    Value cols = a[0];
    if (cols.isArray()) sfCapTabel(cols);
    return cols;
  });
  reg("PE_MULTIPLU", [](Runtime&, xb::Args& a) { return Value::logical(peMultiplu(groupingArg(a, 0))); });
  reg("DIF_FAVNEF", [](Runtime&, xb::Args& a) {
    // The two amounts go back through the second and third arguments, and the result itself is
    // empty. A first argument that is not a number is taken as 0.
    double fav = 0, nef = 0;
    difFavNef(a[0].isNumber() ? a[0].asNumber() : 0, &fav, &nef);
    a.set(1, Value::number(fav, 15, 2));
    a.set(2, Value::number(nef, 15, 2));
    return Value();
  });
  // VAR_CHEIE (grouping [, part]): the key of the current invoice, or with a
  // part letter of that part of the current goods receipt.
  reg("VAR_CHEIE", [](Runtime& rt, xb::Args& a) {
    // The presence of a part letter picks the side, and with it the table read and the criteria
    // used.
    const bool suppliers = a[1].isString() && !a[1].asString().empty();
    const Side side = suppliers ? Side::Suppliers : Side::Clients;
    SheetCriteria c = current(rt, side);
    // The grouping asked for replaces the one of the held extraction, while its other criteria
    // stay.
    c.grouping = groupingArg(a, 0);
    dbf::Table* docs = tableOf(rt, suppliers ? "tran" : "fac");
    if (!docs || docs->eof()) return str("");
    SheetRun run(rt, side, c);
    SheetDoc d;
    // The filters are called here for the values they load into d. Their verdict is not used, so a
    // document the criteria reject does not turn the result into empty text.
    if (suppliers)
      run.tranFiltru(*docs, letterArg(a, 1), d);
    else
      run.facFiltru(*docs, d);
    return str(groupKey(c.grouping, d.k));
  });
  // The supplier extraction's steps, on the run under way (nothing outside one).
  auto underWay = [](Runtime& rt, const char* alias, dbf::Table** t) {
    *t = tableOf(rt, alias);
    // The table is handed back even when the run is null, but a run that is not null guarantees a
    // table standing on a record. The callers rely on this when they test the run alone before
    // dereferencing the table.
    return *t && !(*t)->eof() ? SheetRun::current(rt) : nullptr;
  };
  // The part is loaded into the run and stays there for the steps that follow, so this comes
  // before FURF_VARIABILE, ADD_TRANSOLD, ADD_TRANRUL and INC_ADAUG. A blank or absent letter means
  // part 'F'.
  reg("TRAN_VARIABILE", [underWay](Runtime& rt, xb::Args& a) {
    dbf::Table* tran = nullptr;
    SheetRun* run = underWay(rt, "tran", &tran);
    return Value::logical(run && run->loadPart(*tran, letterArg(a, 0) == ' ' ? 'F' : letterArg(a, 0)));
  });
  // The key belongs to the part loaded last, not to the record tran stands on now.
  reg("FURF_VARIABILE", [](Runtime& rt, xb::Args&) {
    SheetRun* run = SheetRun::current(rt);
    return str(run ? run->loadedKey() : std::string());
  });
  reg("ADD_TRANSOLD", [](Runtime& rt, xb::Args&) {
    SheetRun* run = SheetRun::current(rt);
    return Value::logical(run && run->addLoadedOpening());
  });
  reg("ADD_TRANRUL", [](Runtime& rt, xb::Args&) {
    SheetRun* run = SheetRun::current(rt);
    return Value::logical(run && run->addLoadedRow());
  });
  // Works from the current record of inc rather than from the loaded part, so inc must stand on
  // the payment to add; at end of file the result is false.
  reg("ADD_INCRUL", [underWay](Runtime& rt, xb::Args&) {
    dbf::Table* inc = nullptr;
    SheetRun* run = underWay(rt, "inc", &inc);
    return Value::logical(run && run->addPayment(*inc));
  });
  // Unlike ADD_INCRUL, the position of inc is not tested, since the payments wanted are those of
  // the loaded part and not the current record. The result is the number the run returns, or 0
  // without a run or table.
  reg("INC_ADAUG", [](Runtime& rt, xb::Args&) {
    dbf::Table* inc = tableOf(rt, "inc");
    SheetRun* run = SheetRun::current(rt);
    return frame::num(run && inc ? run->addPaymentsOfLoaded(*inc) : 0);
  });
  reg("BLDPULL1", [](Runtime& rt, xb::Args&) {
    extractionsPulldown(rt, Side::Suppliers);
    return Value();
  });
  // The filters on the current record, under the criteria of the extraction held.
  reg("FAC_FILTRU", [](Runtime& rt, xb::Args&) {
    dbf::Table* fac = tableOf(rt, "fac");
    if (!fac || fac->eof()) return Value::logical(false);
    // A run is built for this one test, so the filter also answers when no extraction is under
    // way. The values loaded into d are dropped with it.
    SheetRun run(rt, Side::Clients, current(rt, Side::Clients));
    SheetDoc d;
    return Value::logical(run.facFiltru(*fac, d));
  });
  reg("TRAN_FILTRU", [](Runtime& rt, xb::Args& a) {
    dbf::Table* tran = tableOf(rt, "tran");
    if (!tran || tran->eof()) return Value::logical(false);
    SheetRun run(rt, Side::Suppliers, current(rt, Side::Suppliers));
    SheetDoc d;
    // Without a letter the part is 'F'; of longer text the first character decides.
    return Value::logical(run.tranFiltru(*tran, a[0].isString() && !a[0].asString().empty() ? a[0].asString()[0] : 'F', d));
  });
  // INC_FILTRU ([part]): a client receipt, or with a part letter a supplier payment.
  reg("INC_FILTRU", [](Runtime& rt, xb::Args& a) {
    dbf::Table* inc = tableOf(rt, "inc");
    const bool suppliers = a[0].isString() && !a[0].asString().empty();
    dbf::Table* docs = tableOf(rt, suppliers ? "tran" : "fac");
    // The record judged is that of inc, so inc must stand on one, while the documents' table need
    // only be open.
    if (!inc || inc->eof() || !docs) return Value::logical(false);
    const Side side = suppliers ? Side::Suppliers : Side::Clients;
    SheetRun run(rt, side, current(rt, side));
    SheetDoc d;
    return Value::logical(suppliers ? run.incFiltruSuppliers(*inc, *docs, a[0].asString()[0], d)
                                    : run.incFiltruClients(*inc, *docs, d));
  });
}

}  // namespace ledgers
