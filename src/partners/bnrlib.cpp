// The feed's table of published rates and the rates of a day and a month.
#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <pugixml.hpp>

#include "frame/records.h"
#include "partners/bnr.h"
#include "partners/csch.h"
#include "scripts/gcmd.h"
#include "services/common.h"
#include "shell/params.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xbase/settings.h"

namespace partners {

using xb::make::str;

// Cuts the pieces out of the yyyymmdd text: "20240305" becomes "05.03.2024".
std::string dmy(int64_t day) {
  const std::string s = xb::dtos(day);
  return s.substr(6, 2) + "." + s.substr(4, 2) + "." + s.substr(0, 4);
}

// Gives the form the month fields use: any day of March 2024 becomes "2024.03".
std::string ym(int64_t day) {
  const std::string s = xb::dtos(day);
  return s.substr(0, 4) + "." + s.substr(4, 2);
}

int yearOf(int64_t day) {
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(day, y, m, d);
  return y;
}

// The feed's table belongs to the runtime, so the routines here share it from call to call. The
// default first date is set only while the field is 0, and a date taken from the parameters is
// therefore not overwritten.
BnrFeed& bnrFeed(Runtime& rt) {
  BnrFeed& f = rt.state<BnrFeed>();
  if (f.minimumDate == 0) f.minimumDate = xb::julianFromYmd(2010, 1, 1);
  return f;
}

namespace {

// Lets zGetBnrReev compare whole months as day numbers.
int64_t firstOfMonth(int64_t day) {
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(day, y, m, d);
  return xb::julianFromYmd(y, m, 1);
}

// "yyyy-mm-dd" as a day, 0 when it is not a valid date.
int64_t isoDay(const std::string& s) {
  // The separators and digits are tested before the conversion, and the result is turned back into
  // text and compared, so "2024-02-30" gives 0 instead of some neighbouring day.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return 0;
  const std::string d = s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
  for (char c : d)
    if (c < '0' || c > '9') return 0;
  const int64_t j = xb::dateFromDtos(d);
  return j > 0 && xb::dtos(j) == d ? j : 0;
}

// libcurl expects the number of bytes taken and ends the transfer with an error when it is short,
// so a failed write makes the download fail.
size_t writeToFile(char* data, size_t size, size_t n, void* file) {
  return std::fwrite(data, size, n, static_cast<FILE*>(file)) * size;
}

// The feed's text into the file: the installation's own download command
// when it has one, else libcurl (web and local addresses only).
void download(Runtime& rt, const std::string& address, const std::string& file) {
  {
    // The private carries the address and the target file to the installation's command and ends
    // with this block. When the command exists it replaces libcurl altogether; whether it worked
    // is judged by the file it leaves.
    Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("PGETWEB", frame::arrayOf({str(address), str(file)}));
    if (scripts::gcmdBegin(rt, "GETWEB")) {
      scripts::GcmdScope open(rt);
      scripts::gcmdRun(rt, "");
      return;
    }
  }
  static std::once_flag once;
  // libcurl's global setup is to be done once per process, whichever runtime downloads first.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  FILE* out = std::fopen(file.c_str(), "wb");
  // No error is returned from here: zGetBnrXml removed the old file beforehand and reports an
  // access error when it finds none.
  if (!out) return;
  CURL* curl = curl_easy_init();
  bool ok = false;
  if (curl) {
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A local file can be read when the address names it, but a redirect cannot lead to one.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // An HTTP status of 400 or above becomes a failure, so the server's error page is not stored
    // as if it were the feed.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    xb::beforeWait();  // a network wait
    ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
  }
  std::fclose(out);
  // A broken transfer may have left part of the text. Removing the file makes it count as no
  // access rather than as a damaged feed.
  if (!ok) ::unlink(file.c_str());
}

void readParameters(Runtime& rt) {
  BnrFeed& f = bnrFeed(rt);
  if (f.parametersRead) return;
  // Set before the reading, so a missing parameter section is not looked for again and the
  // defaults stay in force.
  f.parametersRead = true;
  Value pairs = Value::newArray();
  if (!shell::xparamSct(rt, "S_PARAM", "CURS_SCHIMB", pairs)) return;
  Value v;
  // Each parameter replaces its default only when it is present with the right type; the three are
  // independent of one another.
  if (shell::xparamGv(pairs, "BNRLINKULT", &v) && v.isString())
    f.latestAddress = xb::trimmed(v.asString());
  if (shell::xparamGv(pairs, "BNRLINKAN", &v) && v.isString()) f.yearlyAddress = xb::trimmed(v.asString());
  if (shell::xparamGv(pairs, "BNRDATAMIN", &v) && v.isDate() && v.asDate() > 0) f.minimumDate = v.asDate();
}

// Empties the table but keeps the addresses, the first date and the mark that the parameters were
// read. Year 0 makes the rate routines refuse until the next initialisation.
void reset(BnrFeed& f) {
  f.year = 0;
  f.lastPublication = 0;
  f.rates.clear();
}

}  // namespace

int64_t bnrPublishingDate(const pugi::xml_document& doc) {
  // Searches the whole tree for the element, at whatever depth it stands. A missing element and an
  // invalid date both give 0, which zGetBnrXml treats as a wrong structure.
  pugi::xml_node p = doc.document_element().find_node(
      [](const pugi::xml_node& n) { return std::string(n.name()) == "PublishingDate"; });
  return p ? isoDay(xb::trimmed(p.child_value())) : 0;
}

constexpr off_t kMaxFeedBytes = 64 << 20;

std::unique_ptr<pugi::xml_document> zGetBnrXml(Runtime& rt, const std::string& addressIn, std::string* message) {
  const std::string address(xb::alltrim(addressIn));
  // One file per station, removed before the download: a text left by an earlier run would
  // otherwise pass for the new feed when the download fails.
  const std::string file = services::joinPath(services::tempDir(rt), "BNRSTRING" + services::stationId(rt) + ".TXT");
  ::unlink(file.c_str());
  download(rt, address, file);
  std::string text;
  // The yearly feed is a few hundred kilobytes: a file far larger is no feed and is not read.
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && st.st_size > kMaxFeedBytes) {
    *message = "Fisier prea mare(" + address + "): " + std::to_string(st.st_size >> 20) + " MB, cel mult " +
               std::to_string(kMaxFeedBytes >> 20) + " MB !";
    return nullptr;
  }
  // A file that is absent and one that is empty are reported alike, as an address that could not
  // be read.
  if (!xb::readWholeFile(file, text) || text.empty()) {
    *message = "Eroare acces(" + address + ") !";
    return nullptr;
  }
  auto doc = std::make_unique<pugi::xml_document>();
  pugi::xml_node root;
  // The parser works on its own copy of the text, so the document may outlive it. If parsing fails
  // the root stays empty, and the test below reports the structure.
  if (doc->load_buffer(text.data(), text.size())) root = doc->document_element();
  // An XML text of another kind, such as a well-formed web page, is refused by its root name, its
  // namespace or the lack of a publishing date.
  if (!root || std::string(root.name()) != "DataSet" || std::string(root.attribute("xmlns").value()) != kBnrNamespace ||
      bnrPublishingDate(*doc) == 0) {
    *message = "Eroare structura(" + address + ")!";
    return nullptr;
  }
  return doc;
}

namespace {

// The largest rate the rates table holds (CURS, 12 digits with 6 decimals).
constexpr double kMaxRate = 99999.999999;

// A number of the feed as the bank writes it: digits with at most one "." between them, blanks
// around. Anything else ("5,09", "1e308", "0x10", "nan", "-") is no rate: -1.
double feedNumber(const std::string& textIn) {
  const std::string text(xb::alltrim(textIn));
  size_t digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.')
      ++points;
    else
      return -1;
  }
  // The count of digits is tested first, so an empty text leaves before its first and last
  // characters are asked for. The limit on length bounds the number handed to the conversion.
  if (digits == 0 || points > 1 || text.front() == '.' || text.back() == '.' || text.size() > 20) return -1;
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

void zBnrIncCurs(Runtime& rt, const pugi::xml_node& cube) {
  const int64_t day = isoDay(cube.attribute("date").value());
  // A Cube without a valid date cannot be placed in the table and is passed over.
  if (day <= 0) return;
  BnrFeed& f = bnrFeed(rt);
  const std::string key = xb::dtos(day);
  if (f.rates.count(key)) return;  // the first source read wins
  // The day is entered before its rates are read, so it counts as a publication day even with no
  // currency in it; asking for one then gives an error instead of falling back to an earlier day.
  auto& day_rates = f.rates[key];
  for (pugi::xml_node r : cube.children()) {
    pugi::xml_attribute cur = r.attribute("currency");
    if (!cur) continue;
    pugi::xml_attribute m = r.attribute("multiplier");
    // Some currencies are quoted for several units: 1.2345 with a multiplier of 100 is stored as
    // 0.012345 for one unit. Without the attribute the divisor is 1, and an invalid multiplier
    // leads to 0.
    double multiplier = m ? feedNumber(m.value()) : 1;
    double v = multiplier > 0 ? feedNumber(r.child_value()) / multiplier : 0;
    // A rate or multiplier that is not a plain positive number, or a rate the rates table
    // cannot hold, is kept as 0, which is refused where the rate is asked for.
    if (!std::isfinite(v) || v <= 0 || v > kMaxRate) v = 0;
    // Rounded to the six decimals csch keeps, so the imports compare like with like. Codes are
    // stored in capitals, the form in which readyFeed asks for them.
    day_rates[xb::upper(xb::trimmed(cur.value()))] = std::round(v * 1e6) / 1e6;
  }
}

namespace {

void addCubes(Runtime& rt, const pugi::xml_document& doc, bool firstOnly) {
  // Matches the element by its local name, whatever its prefix, and only where it has a date.
  for (const pugi::xpath_node& x : doc.document_element().select_nodes("//*[local-name()='Cube'][@date]")) {
    zBnrIncCurs(rt, x.node());
    if (firstOnly) break;
  }
}

}  // namespace

// Adds a year's publications to whatever the table holds. It neither empties the table nor sets
// the year it stands for, so zInitBnrCurs has to come first for the rates to be asked.
bool zGetBnrAnual(Runtime& rt, int year, std::string* message) {
  readParameters(rt);
  std::string address = bnrFeed(rt).yearlyAddress;
  char y[8];
  std::snprintf(y, sizeof y, "%04d", year);
  // The year takes the place of "aaaa" wherever it occurs: "nbrfxratesaaaa.xml" for 2024 becomes
  // "nbrfxrates2024.xml". The digits put in cannot match again, so the loop ends.
  for (size_t at; (at = address.find("aaaa")) != std::string::npos;) address.replace(at, 4, y);
  auto doc = zGetBnrXml(rt, address, message);
  if (!doc) return false;
  addCubes(rt, *doc, false);
  return true;
}

// Empties the table and fills it from the latest feed, the year's feed and the feed of the year
// before. A failure after the emptying leaves the table uninitialised, not half filled.
bool zInitBnrCurs(Runtime& rt, int year, int64_t* firstDate, int64_t* lastPublication, std::string* message) {
  BnrFeed& f = bnrFeed(rt);
  message->clear();
  // Refused before the reset, so rates already loaded stay usable.
  if (year <= 0) {
    *message = "Parametrii incorecti !";
    return false;
  }
  reset(f);
  f.year = year;
  readParameters(rt);
  // Both dates are optional. They are given as soon as they are known, so they may be set even
  // when the call then fails.
  if (firstDate) *firstDate = f.minimumDate;
  auto fail = [&](const std::string& m) {
    *message = m;
    reset(f);
    return false;
  };
  auto latest = zGetBnrXml(rt, f.latestAddress, message);
  if (!latest) return fail(*message);
  f.lastPublication = bnrPublishingDate(*latest);
  if (lastPublication) *lastPublication = f.lastPublication;
  if (year > yearOf(f.lastPublication))
    return fail("An " + std::to_string(year) + " > ultima publicare:" + dmy(f.lastPublication) + " !");
  if (year < yearOf(f.minimumDate))
    return fail("An " + std::to_string(year) + " < data minima:" + dmy(f.minimumDate) + " !");
  // The latest feed matters only for its own year. It is added before the yearly one, and since a
  // date already held is kept, its rates win for that day.
  if (year == yearOf(f.lastPublication)) addCubes(rt, *latest, true);
  if (!zGetBnrAnual(rt, year, message)) return fail(*message);
  // December's rates for the first days of the year.
  if (year > 2007 && !zGetBnrAnual(rt, year - 1, message)) return fail(*message);
  return true;
}

namespace {

// The rate published on the day, when the table holds the day.
std::optional<double> rateOn(BnrFeed& f, int64_t day, const std::string& currency, std::string* message) {
  // Three answers are told apart: nothing for a day without publication, so the caller tries an
  // earlier one; 0 with a message for a published day lacking a usable rate, which ends the
  // search; otherwise the rate.
  auto it = f.rates.find(xb::dtos(day));
  if (it == f.rates.end()) return std::nullopt;
  auto r = it->second.find(currency);
  if (r == it->second.end()) {
    *message = currency + " absenta in " + dmy(day) + "!";
    return 0.0;
  }
  if (r->second == 0) *message = currency + " in " + dmy(day) + " are curs 0!";
  return r->second;
}

// The feed a rate is asked of, the answers cleared and the currency read;
// null with the message when the feed was never initialised.
BnrFeed* readyFeed(Runtime& rt, const std::string& currencyIn, int64_t* rateDate, std::string* message,
                   std::string* currency) {
  BnrFeed& f = bnrFeed(rt);
  message->clear();
  if (rateDate) *rateDate = 0;
  *currency = xb::upper(xb::trimmed(currencyIn));
  // The year is 0 before the first initialisation and after a failed one.
  if (f.year == 0) {
    *message = "Cursuri BNR neinitializate !";
    return nullptr;
  }
  return &f;
}

}  // namespace

double zGetBnrCurs(Runtime& rt, int64_t date, const std::string& currencyIn, int64_t* rateDate, std::string* message) {
  std::string currency;
  BnrFeed* feed = readyFeed(rt, currencyIn, rateDate, message, &currency);
  if (!feed) return 0;
  BnrFeed& f = *feed;
  if (date <= 0 || currency.empty()) {
    *message = "Parametrii incorecti !";
    return 0;
  }
  // The table also holds the year before, but only as a source for the first days of the
  // initialised year.
  if (yearOf(date) != f.year) {
    *message = "An " + dmy(date) + " # anul initializat:" + std::to_string(f.year) + " !";
    return 0;
  }
  if (date < f.minimumDate) {
    *message = "Data " + dmy(date) + " < data minima:" + dmy(f.minimumDate) + " !";
    return 0;
  }
  // One day after the last publication is the furthest day whose rate is certain; for later ones a
  // newer publication may still appear.
  if (date > f.lastPublication + 1) {
    *message = "Data " + dmy(date) + " > ultima publicare+1 zile!";
    return 0;
  }
  // Starts a day back, so the day's own publication is not used. For Monday 11.03.2024 it passes
  // Sunday and Saturday without entries and takes Friday 08.03. Six days without a publication are
  // treated as a gap in the feed.
  for (int back = 1; back <= 6; ++back) {
    std::optional<double> r = rateOn(f, date - back, currency, message);
    if (!r) continue;
    // A day that was published without this currency stops the search; going further back would
    // give an outdated rate without notice.
    if (!message->empty()) return 0;
    if (rateDate) *rateDate = date - back;
    return *r;
  }
  *message = "Date absente(" + dmy(date - 6) + "-" + dmy(date - 1) + "), incoerenta structura cursuri!";
  return 0;
}

double zGetBnrReev(Runtime& rt, const std::string& month, const std::string& currencyIn, int64_t* rateDate,
                   std::string* message) {
  std::string currency;
  BnrFeed* feed = readyFeed(rt, currencyIn, rateDate, message, &currency);
  if (!feed) return 0;
  BnrFeed& f = *feed;
  const std::string m(xb::alltrim(month));
  int64_t first = 0;
  // The month is rewritten as the ISO date of its first day, so isoDay does the checking:
  // "2024.13" becomes "2024-13-01" and gives 0.
  if (m.size() == 7 && m[4] == '.') first = isoDay(m.substr(0, 4) + "-" + m.substr(5, 2) + "-01");
  if (first <= 0 || currency.empty()) {
    *message = "Parametrii incorecti !";
    return 0;
  }
  if (yearOf(first) != f.year) {
    *message = "An " + m + " # anul initializat:" + std::to_string(f.year) + " !";
    return 0;
  }
  // Whole months are compared, so the month of the first allowed date is accepted even when that
  // date falls in the middle of it.
  if (first < firstOfMonth(f.minimumDate)) {
    *message = "Luna " + m + " < luna datei minime:" + ym(f.minimumDate) + " !";
    return 0;
  }
  // The month of the last publication is refused, because its last banking day may be still to
  // come.
  if (first >= firstOfMonth(f.lastPublication)) {
    *message = "Luna " + m + " >= luna ultimei publicari:" + ym(f.lastPublication) + " !";
    return 0;
  }
  int y = 0, mo = 0, d = 0;
  xb::ymdFromJulian(first, y, mo, d);
  // The day before the next month's first day gives the month's length without a table: for
  // 2024.02 it is 29.02.2024. December takes the first day of the next year.
  const int64_t last = (mo == 12 ? xb::julianFromYmd(y + 1, 1, 1) : xb::julianFromYmd(y, mo + 1, 1)) - 1;
  // A month without any publication stops at its first day.
  for (int64_t day = last; day >= first; --day) {
    std::optional<double> r = rateOn(f, day, currency, message);
    if (!r) continue;
    if (!message->empty()) return 0;
    // Reports the banking day found, which the revaluation import uses as the date of its row.
    if (rateDate) *rateDate = day;
    return *r;
  }
  *message = "Date absente(" + m + "), incoerenta structura cursuri!";
  return 0;
}

bool validStrMonezi(Runtime& rt, const std::string& list) {
  bool any = false;
  for (size_t at = 0; at < list.size(); at += 4) {
    const std::string code(xb::alltrim(list.substr(at, 3)));
    // Blank slots may stand anywhere in the list. The first unknown code refuses the whole list,
    // and a list of blanks alone is refused at the end.
    if (code.empty()) continue;
    if (!currencyTerm(rt, code, nullptr)) return false;
    any = true;
  }
  return any;
}

}  // namespace partners

namespace partners {

void registerBnrFeed(Runtime& rt) {
  using xb::Args;
  // An argument that is not a date becomes 0, which zGetBnrCurs answers with its parameter
  // message.
  auto day = [](const Value& v) { return v.isDate() ? v.asDate() : int64_t(0); };
  rt.registerFunction("Z_INITBNRCURS", [](Runtime& rt, Args& a) {
    int64_t first = 0, last = 0;
    std::string m;
    const bool ok = zInitBnrCurs(rt, a[0].isNumber() ? int(a[0].asNumber()) : 0, &first, &last, &m);
    // The answers are put back into the arguments after the inputs, on failure too, so a script
    // finds the message there whatever the result.
    a.set(1, Value::date(first));
    a.set(2, Value::date(last));
    a.set(3, str(m));
    return Value::logical(ok);
  });
  rt.registerFunction("Z_GETBNRCURS", [=](Runtime& rt, Args& a) {
    int64_t at = 0;
    std::string m;
    const double r = zGetBnrCurs(rt, day(a[0]), a.str(1), &at, &m);
    a.set(2, Value::date(at));
    a.set(3, str(m));
    return Value::number(r, 0, 6);
  });
  rt.registerFunction("Z_GETBNRREEV", [](Runtime& rt, Args& a) {
    int64_t at = 0;
    std::string m;
    const double r = zGetBnrReev(rt, a.str(0), a.str(1), &at, &m);
    a.set(2, Value::date(at));
    a.set(3, str(m));
    return Value::number(r, 0, 6);
  });
  rt.registerFunction("Z_GETBNRANUAL", [](Runtime& rt, Args& a) {
    std::string m;
    const bool ok = zGetBnrAnual(rt, a[0].isNumber() ? int(a[0].asNumber()) : 0, &m);
    a.set(1, str(m));
    return Value::logical(ok);
  });
  // For scripts the parsed document is only good or not.
  rt.registerFunction("Z_GETBNRXML", [](Runtime& rt, Args& a) {
    std::string m;
    const bool ok = zGetBnrXml(rt, a.str(0), &m) != nullptr;
    a.set(1, str(m));
    return Value::logical(ok);
  });
  rt.registerFunction("VALID_STRMONEZI",
                      [](Runtime& rt, Args& a) { return Value::logical(validStrMonezi(rt, a.str(0))); });
  rt.registerFunction("HLP_CSCHPER",
                      [](Runtime& rt, Args& a) { return Value::logical(hlpCschPer(rt, a[0], a[1], a[2], a[3])); });
  rt.registerFunction("CSCH_BNROPE", [](Runtime& rt, Args&) { return Value::logical(cschBnrOpe(rt)); });
  rt.registerFunction("CSCH_BNRREV", [](Runtime& rt, Args&) { return Value::logical(cschBnrRev(rt)); });
}

}  // namespace partners
