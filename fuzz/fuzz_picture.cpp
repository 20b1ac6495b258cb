// The picture language: a picture and a value text (separated by the first
// newline) formatted as a number, a string, a date and a logical, and edited
// position by position as an input field does.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xbase/dates.h"
#include "xbase/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  std::string in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  std::string pic = in.substr(0, nl);
  std::string text = nl == std::string::npos ? std::string() : in.substr(nl + 1);
  xb::Settings s;
  xb::Picture p = xb::parsePicture(pic);
  double n = std::strtod(text.c_str(), nullptr);
  int width = text.empty() ? 0 : (unsigned char)text[0] % 24;
  int dec = text.size() < 2 ? 0 : (unsigned char)text[1] % 12;
  const xb::Value values[] = {
      xb::Value::number(n, width, dec),
      xb::Value::number(-n, 0, dec),
      xb::Value::string(text),
      xb::Value::date(xb::ctod(text, s)),
      xb::Value::date(2460000),
      xb::Value::logical(!text.empty()),
      xb::Value(),
  };
  for (const xb::Value& v : values) {
    xb::formatPicture(v, p, s);
    std::string tmpl = xb::editTemplate(p, v, s);
    std::string buf = xb::editBuffer(p, v, s);
    for (size_t i = 0; i < tmpl.size() && i < 64; ++i)
      for (char c : {'7', '-', 'a', 'T', ' ', text.empty() ? '.' : text[0]}) xb::acceptChar(p, tmpl, i, v.type(), c);
    xb::bufferValue(p, tmpl, buf, v.type(), s);
    xb::bufferValue(p, tmpl, text, v.type(), s);
  }
  return 0;
}
