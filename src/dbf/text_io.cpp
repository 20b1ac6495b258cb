/*
 * Moves records between a table and a text file, in fixed-width or delimited form. Both directions
 * resolve their columns through pickFields first, so a value is matched to a field by its position
 * in that list, and memo fields take no column. Export walks the visible records in the
 * controlling order and leaves the table at its end; import appends one record for each non-empty
 * line and converts the values by field type in putText.
 */
#include "dbf/text_io.h"

#include <cstring>
#include <string_view>

#include "dbf/dbf_format.h"
#include "dbf/fields.h"
#include "dbf/table.h"

namespace dbf {

namespace {

// Named fields keep the caller's order and repeats; a named memo is dropped without an error. Both
// callers run this before touching the text file, so an unknown name throws while an existing
// export target is still intact.
std::vector<size_t> pickFields(Table& t, const std::vector<std::string>& names, const std::string& path) {
  std::vector<size_t> out;
  if (names.empty()) {
    for (size_t i = 0; i < t.fieldCount(); ++i)
      if (t.field(i).type != FieldType::Memo) out.push_back(i);
    return out;
  }
  for (const auto& n : names) {
    int i = t.fieldIndex(n);
    if (i < 0) throw Error(ErrorCode::Argument, path, "no field " + n + " in " + t.path());
    if (t.field(static_cast<size_t>(i)).type != FieldType::Memo) out.push_back(static_cast<size_t>(i));
  }
  return out;
}

std::string_view trimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

std::string_view trimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

void putText(Table& t, size_t f, std::string_view v) {
  const FieldDesc& d = t.field(f);
  switch (d.type) {
    case FieldType::Character:
      t.putString(f, v);
      break;
    case FieldType::Numeric:
      t.putNumber(f, parseNumber(v));
      break;
    case FieldType::Date: {
      std::string_view s = trimLeft(trimRight(v));
      // putDate throws on a malformed date, so one that fails validDate is stored as an empty date
      // and the import goes on.
      t.putDate(f, validDate(s) ? s : std::string_view());
      break;
    }
    case FieldType::Logical: {
      std::string_view s = trimLeft(v);
      t.putLogical(f, !s.empty() && logicalTrue(s[0]));
      break;
    }
    case FieldType::Memo:
      break;
  }
}

}  // namespace

size_t copyToText(Table& t, const std::string& path, const TextFormat& fmt, const std::vector<std::string>& names) {
  std::vector<size_t> fields = pickFields(t, names, path);
  File out = File::create(path);
  std::string buf;
  uint64_t pos = 0;
  size_t n = 0;
  auto drain = [&] {
    out.writeAt(buf.data(), buf.size(), pos);
    pos += buf.size();
    buf.clear();
  };
  for (t.goTop(); !t.eof(); t.skip(1)) {
    for (size_t k = 0; k < fields.size(); ++k) {
      size_t f = fields[k];
      std::string_view r = t.raw(f);
      if (!fmt.delimited) {
        // The padding stays: the fixed-width import cuts columns by field length alone.
        buf.append(r);
        continue;
      }
      if (k > 0) buf.push_back(fmt.separator);
      switch (t.field(f).type) {
        case FieldType::Character:
          buf.push_back(fmt.quote);
          buf.append(trimRight(r));
          buf.push_back(fmt.quote);
          break;
        case FieldType::Numeric:
          buf.append(trimLeft(trimRight(r)));
          break;
        case FieldType::Date:
          buf.append(t.getDate(f));
          break;
        case FieldType::Logical:
          buf.push_back(t.getLogical(f) ? 'T' : 'F');
          break;
        case FieldType::Memo:
          break;
      }
    }
    buf.append("\r\n");
    ++n;
    if (buf.size() > (1 << 16)) drain();
  }
  buf.push_back(dbflayout::kEofMark);
  drain();
  return n;
}

size_t appendFromText(Table& t, const std::string& path, const TextFormat& fmt, const std::vector<std::string>& names) {
  std::vector<size_t> fields = pickFields(t, names, path);
  File in = File::open(path, true);
  std::string data(in.size(), '\0');
  in.readExact(data.data(), data.size(), 0, "the text");
  // Text from the first 0x1A byte on is ignored, even if more lines follow.
  size_t eofAt = data.find('\x1A');
  if (eofAt != std::string::npos) data.resize(eofAt);
  size_t n = 0, pos = 0;
  std::vector<std::string_view> values;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) nl = data.size();
    std::string_view line(data.data() + pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    values.clear();
    if (fmt.delimited) {
      size_t i = 0;
      // The bound includes line.size() so that a trailing separator yields a last empty value:
      // "a," gives "a", then at i = 2 an empty one.
      while (i <= line.size()) {
        if (i < line.size() && line[i] == fmt.quote) {
          size_t close = line.find(fmt.quote, i + 1);
          if (close == std::string_view::npos) close = line.size();
          values.push_back(line.substr(i + 1, close - i - 1));
          // The search starts at the closing quote, so separators inside quotes are kept: "a,b",5
          // gives a,b and 5.
          size_t sep = line.find(fmt.separator, close);
          i = sep == std::string_view::npos ? line.size() + 1 : sep + 1;
        } else {
          size_t sep = line.find(fmt.separator, i);
          if (sep == std::string_view::npos) sep = line.size();
          values.push_back(line.substr(i, sep - i));
          i = sep + 1;
        }
      }
    } else {
      size_t at = 0;
      for (size_t f : fields) {
        size_t len = t.field(f).length;
        // substr throws when it starts past the end, hence the test. With lengths 10 and 5, a
        // 12-byte line gives the second field 2 bytes.
        values.push_back(at < line.size() ? line.substr(at, len) : std::string_view());
        at += len;
      }
    }
    if (!t.appendBlank()) throw Error(ErrorCode::AppendLock, t.path(), "cannot lock the table for appending");
    // Surplus values are ignored; fields without a value stay blank.
    for (size_t k = 0; k < fields.size() && k < values.size(); ++k) putText(t, fields[k], values[k]);
    ++n;
  }
  // The last record is still in the buffer, with no later append to write it back.
  t.commit();
  return n;
}

}  // namespace dbf
