/*
 * Runs the table code over a whole file and drops what it returns, so that decoding and writing
 * are exercised without checking the values. readThenChange drives the rest: it walks the table
 * read-only, then opens it again, writes to it and walks the changed rows. Both walks read each
 * visited record by the type of its fields.
 */
#include "tables.h"

namespace fuzz {

void readRecord(dbf::Table& t) {
  t.deleted();
  for (size_t f = 0; f < t.fieldCount(); ++f) {
    switch (t.field(f).type) {
      case dbf::FieldType::Numeric:
        t.getNumber(f);
        break;
      case dbf::FieldType::Date:
        t.getDate(f);
        break;
      case dbf::FieldType::Logical:
        t.getLogical(f);
        break;
      case dbf::FieldType::Memo:
        t.getMemo(f);
        break;
      case dbf::FieldType::Character:
        t.getString(f);
        break;
    }
  }
}

void walk(dbf::Table& t, int limit) {
  t.goTop();
  // The limit ends the walk even when the end of the table is never reported.
  for (int i = 0; i < limit && !t.eof(); ++i) {
    readRecord(t);
    t.skip(1);
  }
  t.goBottom();
  for (int i = 0; i < limit && !t.bof(); ++i) {
    readRecord(t);
    t.skip(-1);
  }
  // Ten records give 10 / 2 + 1 = 6; an empty table gives record 1, which it does not have.
  t.goTo(t.lastRec() / 2 + 1);
  readRecord(t);
}

void writeSome(dbf::Table& t) {
  if (!t.appendBlank()) return;
  for (size_t f = 0; f < t.fieldCount(); ++f) {
    switch (t.field(f).type) {
      case dbf::FieldType::Numeric:
        t.putNumber(f, 12.5);
        break;
      case dbf::FieldType::Date:
        t.putDate(f, "20240305");
        break;
      case dbf::FieldType::Logical:
        t.putLogical(f, true);
        break;
      case dbf::FieldType::Memo:
        t.putMemo(f, std::string(700, 'm'));
        break;
      case dbf::FieldType::Character:
        t.putString(f, "fuzz");
        break;
    }
  }
  t.commit();
  t.goTo(1);
  if (!t.eof() && t.fieldCount() > 0 && t.field(0).type == dbf::FieldType::Character) t.putString(0, "first");
  t.commit();
}

void readThenChange(const std::string& dbfPath, int limit, const std::function<void(dbf::Table&)>& more) {
  try {
    dbf::Table t(dbfPath, dbf::OpenOptions{false, true});
    walk(t);
  } catch (const dbf::Error&) {}
  // The first table is gone with its scope by now, and this step runs even if the first one threw.
  try {
    dbf::Table t(dbfPath, dbf::OpenOptions{false, false});
    writeSome(t);
    if (more) more(t);
    walk(t, limit);
  } catch (const dbf::Error&) {}
}

}  // namespace fuzz
