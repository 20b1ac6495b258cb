// The partner's status at the tax authority: through the installation's
// command "Q_ANAF", and the authority's VAT-status web service reached by an
// outside tool that reads a request file and writes the answer file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "scripts/gcmd.h"
#include "services/common.h"
#include "services/programs.h"
#include "shell/company.h"
#include "shell/params.h"
#include "shell/tvai.h"
#include "shell/upcalls.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell {

using xb::make::num;
using xb::make::str;

namespace {

// Given by serviceReady and getCifAnafWs once the service is Disabled. The user has then already
// seen the more exact cause, either an error window or the messages of the failed calls.
const char* const kNoService = "Acces nereusit la pagina ANAF/Internet nefunctional!";

// serviceReady moves NotTried to Usable or Disabled, and getAnafWs moves Usable to Disabled at the
// third counted error. Nothing leads out of Disabled, so that verdict holds for the rest of the
// run.
enum class Service { NotTried, Usable, Disabled };

// One remembered reply. getCifAnafWs reuses it when the digits and the date both match and it is
// less than an hour old.
struct Answer {
  std::string code;  // digits
  // The day the status was asked for, not the day of the call.
  int64_t date = 0;
  Value answer;
  // Monotonic clock reading in seconds, so a change of the wall clock cannot make an old answer
  // look fresh.
  double at = 0;
};

// State of the web service kept on the Runtime: serviceReady fills the verdict and the tool's
// settings, callService uses them and records the answers, getAnafWs counts the errors.
struct WsState {
  Service service = Service::NotTried;
  // Counted failures over the whole run; a successful call does not set it back to zero.
  int errors = 0;
  bool called = false;
  // Holds a real time only after called is set; callService tests that flag first.
  double lastCall = 0;
  std::deque<Answer> last;  // the last three answers
  std::string tool, params, script;
};

WsState& ws(Runtime& rt) { return rt.state<WsState>(); }

// Keeps the ASCII digits and drops prefix, blanks and punctuation: "RO 1234" gives "1234", and a
// text without digits gives "".
std::string digitsOf(const std::string& s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

// Relies on the eight characters yyyymmdd from dtos: "20240305" becomes "2024-03-05", the form in
// which dates are sent to the service and compared with its replies.
std::string isoDate(int64_t day) {
  const std::string s = xb::dtos(day);
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

// True for anything stat can reach, a directory included; it says nothing about read or execute
// rights.
bool exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// --- Q_ANAF

struct QAnaf {
  // Three texts read back from Z_QANAF. A state of "9" is set here when the command could not
  // begin, and callers test it before they look at the letters.
  std::string answer, message, state;
};

// Runs the installation's command with the request in Z_QANAF; a command the
// installation lacks gives no answer.
QAnaf askQAnaf(Runtime& rt, const std::string& digits, int64_t date) {
  // Bounds the life of Z_QANAF, so the variable does not outlast this call.
  Runtime::PrivateFrame privates(rt);
  // First the list of queries, here a single pair of digits and date, then the options, then three
  // empty texts. The last three are the places where the command leaves its answer, message and
  // state.
  Value request = frame::arrayOf({frame::arrayOf({frame::arrayOf({str(digits), Value::date(date)})}),
                                  frame::arrayOf({str("A"), str("1"), str("TXT")}), str(""), str(""), str("")});
  rt.declarePrivate("Z_QANAF", request);
  QAnaf out;
  if (!scripts::gcmdBegin(rt, "Q_ANAF")) {
    out.state = "9";
    return out;
  }
  {
    // The inner block ends the scope of the command before its result is read.
    scripts::GcmdScope open(rt);
    scripts::gcmdRun(rt, "");
  }
  // Read again by name instead of from request, so that an array newly assigned by the command is
  // seen too.
  Value r = rt.getVarOr("Z_QANAF");
  // Positions count from 1, so 3, 4 and 5 are the three texts sent empty. Anything but a string
  // there reads as "".
  auto at = [&](size_t i) {
    const Value& v = frame::element(r, i);
    return v.isString() ? v.asString() : std::string();
  };
  out.answer = at(3);
  out.message = at(4);
  out.state = at(5);
  return out;
}

// A letter of the answer, " " when it has none there.
char answerLetter(const std::string& answer, size_t i) { return i < answer.size() ? answer[i] : ' '; }

}  // namespace

// Finds the VAT-on-collection mark, "D" or "N", of the supplier's latest earlier receipt. False
// means that the form's variables or the table were not usable or that no receipt qualified;
// status is then empty.
bool getTvaiRecPrec(Runtime& rt, std::string* status) {
  if (status) status->clear();
  const Value supplierType = rt.getVarOr("TRAN_TIPFURN"), supplier = rt.getVarOr("TRAN_FURNIZOR"),
              dateV = rt.getVarOr("TRAN_DATAINT");
  if (!supplier.isString() || !dateV.isDate()) return false;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  frame::OpenTables tables(rt);
  const int slot = frame::slotOf(rt, "tran");
  // When the form already has the table open, that same area is scanned, which is why its record
  // must be put back afterwards.
  const bool open = slot > 0 && areas.area(slot);
  if (slot <= 0 || (!open && !tables.tryUse("tran", "S"))) return false;
  dbf::Table& t = *areas.area(slot)->table;
  // The position before the scan, restored by goTo at the end.
  const uint32_t rec = t.recno();
  // The receipt the form shows is not its own predecessor.
  const uint32_t self = open && !t.eof() ? rec : 0;
  // A field the table lacks reads as "", so without STARE or TVAIFURN no record can qualify.
  auto get = [&](const char* f) {
    const int i = t.fieldIndex(f);
    return i >= 0 ? t.getString(size_t(i)) : std::string();
  };
  const std::string type = supplierType.isString() ? std::string(xb::rtrim(supplierType.asString())) : "F";
  const std::string code(xb::rtrim(supplier.asString()));
  // The receipts of the supplier, latest first, dated on or before this one.
  bool found = false;
  // Kept as yyyymmdd text, in which alphabetical order is also date order.
  std::string bestDate;
  // The walk follows whatever order is active and assumes none by date; the latest receipt is
  // found by comparing, so the loop cannot stop at the first match.
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.recno() == self || std::string(xb::rtrim(get("FURNIZOR"))) != code) continue;
    // Compares the first letter of the type alone, and skips the test when the table has no
    // TIPFURN or the form's type is blank.
    if (t.fieldIndex("TIPFURN") >= 0 && !type.empty() && get("TIPFURN").substr(0, 1) != type.substr(0, 1)) continue;
    const std::string d = get("DATAINT");
    // A receipt of the same day still counts, a later one does not, and STARE must contain a "V".
    if (d > xb::dtos(dateV.asDate()) || get("STARE").find('V') == std::string::npos) continue;
    const std::string mark = get("TVAIFURN");
    // A receipt without a usable mark is passed over, so it does not hide an older one that has
    // it.
    if (mark != "D" && mark != "N") continue;
    // With ">=" the last one met wins among equal dates: marks N on 1 March, then D and N on 10
    // March, give N.
    if (!found || d >= bestDate) {
      found = true;
      bestDate = d;
      if (status) *status = mark;
    }
  }
  t.goTo(rec);
  areas.selectArea(caller);
  return found;
}

// True does not mean that a status was found: a partner who is no Romanian firm also returns true,
// with the reason in out.message. False stands for wrong arguments, a missing firm, a message from
// the company's side or the command, or a receipt without a predecessor.
bool getAnafWsStatus(Runtime& rt, const Value& reference, const Value& dateV, PartnerStatus& out) {
  out = PartnerStatus{};
  if (!reference.isString() || !dateV.isDate() || dateV.asDate() <= 0) {
    out.message = "Functia get_ANAFWSStatus() argument eronat";
    return false;
  }
  const std::string ref(xb::alltrim(reference.asString()));
  const int64_t date = dateV.asDate();
  // References look like "F-123"; the part after the dash goes to the firm lookup. Another letter
  // is a valid partner of another kind, hence the true result.
  if (ref.size() < 3 || xb::upper(ref.substr(0, 1)) != "F" || ref[1] != '-') {
    out.message = ref + " nu este de tip firma !";
    return true;
  }
  std::string companyMessage;
  // Fetched now, but its message is weighed only after the command has been asked.
  const std::string company = getTvaiSoc(rt, date, &companyMessage);
  // The firm and its fiscal code (the partners are a higher layer).
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  frame::OpenTables tables(rt);
  const int slot = frame::slotOf(rt, "firm");
  if (slot > 0 && !areas.area(slot)) tables.tryUse("firm", "S");
  // COD1 is read below from the firm table's current record, so this lookup has to leave the table
  // on the firm it found.
  Value found = rt.callUpward(up::VF_FIRM, {str(ref.substr(2))});
  xdb::Area* firm = slot > 0 ? areas.area(slot) : nullptr;
  if (!(found.isLogical() && found.asBool()) || !firm || firm->table->fieldIndex("COD1") < 0) {
    areas.selectArea(caller);
    out.message = ref + " firma absenta";
    return false;
  }
  // Copied out before the caller's work area is selected again.
  const std::string cod1(xb::alltrim(firm->table->getString(size_t(firm->table->fieldIndex("COD1")))));
  areas.selectArea(caller);
  const std::string digits = digitsOf(cod1);
  if (digits.size() < 2 || digits.size() > 12) {
    out.message = ref + " nu este persoana juridica";
    return true;
  }
  // Passed by reference for the validator to fill; of the three, the prefix alone is used
  // afterwards.
  auto prefix = std::make_shared<Value>(str("")), dig = std::make_shared<Value>(str("")),
       msg = std::make_shared<Value>(str(""));
  Value valid = rt.callUpward(up::Z_VALCIF, {str(cod1), Value::ref(prefix), Value::ref(dig), Value::ref(msg)});
  const std::string pre = prefix->isString() ? xb::upper(xb::trimmed(prefix->asString())) : "";
  // A code without prefix or with "RO" goes on; any other prefix, such as "BG", marks a foreign
  // firm.
  if (!(valid.isLogical() && valid.asBool()) || (!pre.empty() && pre != "RO")) {
    out.message = ref + " nu este persoana juridica romana";
    return true;
  }
  // The calling form is recognised by which of its variables exists. A receipt takes precedence
  // when both do.
  const bool receipt = rt.isVariable("TRAN_FURNIZOR");
  const bool invoice = !receipt && rt.isVariable("FAC_CODBENEF");
  // Provisional values drawn from the prefix alone. They stay in force when the command is
  // switched off or absent, and the letters of an answer replace them.
  out.active = "D";
  if (pre == "RO") {
    out.vatPayer = "D";
    out.vatOnCollection = invoice && company == "N" ? "N" : "D";
  } else {
    out.vatPayer = "N";
    out.vatOnCollection = "N";
  }
  const std::string section = receipt ? "INTRARI" : "IESIRI";
  bool lettersCame = false;
  // The check is on unless the section's VALID_ANAF parameter says otherwise.
  if (xparamGdaNu(rt, section, "VALID_ANAF", str("DA"))) {
    const QAnaf q = askQAnaf(rt, digits, date);
    // Without the installation's command the provisional values stand, with no message and no
    // claim that they were checked.
    if (q.state == "9") {
      out.message.clear();
      return true;
    }
    if (!xb::alltrim(q.answer).empty() && q.message.empty() && companyMessage.empty()) {
      // An unknown letter leaves that status unknown (blank), never "inactive".
      auto status = [](char c) { return c == 'D' ? std::string("D") : c == 'N' ? std::string("N") : " "; };
      // The first letter tells whether the firm is inactive, so it is turned round for active.
      // "NDD" gives active D, payer D, collection D; "DN" gives active N, payer N and a blank for
      // collection.
      const char inactive = answerLetter(q.answer, 0);
      out.active = inactive == 'D' ? "N" : inactive == 'N' ? "D" : " ";
      out.vatPayer = status(answerLetter(q.answer, 1));
      out.vatOnCollection = status(answerLetter(q.answer, 2));
      out.checked = true;
      lettersCame = true;
    } else if (!q.message.empty()) {
      out.message = q.message;
    }
  }
  // Placed after the command's branch so that the company's own message replaces the partner's.
  if (!companyMessage.empty()) {
    out.message = companyMessage;
    return false;
  }
  // No letters came for a receipt from a VAT payer, so the mark of the previous receipt decides.
  // Finding one also clears the command's message; finding none leaves the status unchecked.
  if (receipt && !lettersCame && out.vatPayer == "D" && (out.vatOnCollection == "D" || out.vatOnCollection == "N")) {
    std::string earlier;
    if (!getTvaiRecPrec(rt, &earlier)) {
      out.checked = false;
      return false;
    }
    out.vatOnCollection = earlier;
    out.checked = true;
    out.message.clear();
    return true;
  }
  return out.message.empty();
}

// Folds the three letters into one. A single unfavourable letter is enough for "N", while "D"
// needs all three: "NDD" gives "D", "NDN" gives "N", and "ND" gives "?" because the third letter
// is missing.
std::string getRTvai(Runtime& rt, const std::string& fiscalCode, int64_t date) {
  const QAnaf q = askQAnaf(rt, digitsOf(fiscalCode), date);
  if (q.state == "9" || xb::alltrim(q.answer).empty()) return "?";
  const char a = answerLetter(q.answer, 0), b = answerLetter(q.answer, 1), c = answerLetter(q.answer, 2);
  if (a == 'D' || b == 'N' || c == 'N') return "N";
  if (a == 'N' && b == 'D' && c == 'D') return "D";
  return "?";
}

// --- the web service

namespace {

// The fiscal code passes the validator and fits the service's number.
bool codeAccepted(Runtime& rt, const std::string& code) {
  Value ok = rt.callUpward(up::Z_VALCIF, {str(code)});
  const std::string d = digitsOf(code);
  // The length is tested before stoll, which would throw on a number too long for it. Ten digits
  // can still exceed a signed 32-bit integer, so 4000000000 is refused.
  return ok.isLogical() && ok.asBool() && !d.empty() && d.size() <= 10 && std::stoll(d) <= 2147483647LL;
}

// The tool and its script, read once a run.
bool serviceReady(Runtime& rt, std::string* message) {
  WsState& s = ws(rt);
  // After the first attempt the stored verdict answers at once, with no file looked at again.
  if (s.service == Service::Usable) return true;
  if (s.service == Service::Disabled) {
    *message = kNoService;
    return false;
  }
  // Defaults for an installation without D394.INI or without the two settings in it.
  s.tool = "phantomjs";
  s.params = "--ssl-protocol=any";
  s.script = "anafrestv2.js";
  const std::string e5p = services::catalogueDir(rt, "FIL_E5P");
  if (!e5p.empty()) {
    std::string ini = services::joinPath(services::joinPath(e5p, "D394"), "D394.INI");
    // The folder the catalogue names may carry the work month, year and the company's fiscal code;
    // the data directory above it keeps its own name, whatever letters it holds.
    const std::string day =
        xb::dtos(rt.getVarOr("DATACURENTA").isDate() ? rt.getVarOr("DATACURENTA").asDate() : rt.clock().today());
    const std::string data = services::catalogueDir(rt, "FIL_FILE");
    // Where replacing may start: behind the data directory if the path begins with it, otherwise
    // at the beginning. With data "/srv/all" and March 2024, "/srv/all/aaaa/ll" becomes
    // "/srv/all/2024/03" and the "ll" of "all" survives.
    const size_t from = !data.empty() && ini.rfind(data, 0) == 0 ? data.size() : 0;
    auto replace = [&](const std::string& what, const std::string& with) {
      // Moving past the inserted text keeps it from being searched again.
      for (size_t at = from; (at = ini.find(what, at)) != std::string::npos; at += with.size())
        ini.replace(at, what.size(), with);
    };
    replace("aaaa", day.substr(0, 4));
    replace("ll", day.substr(4, 2));
    Value cf = socData(rt, "COD_FISCAL");
    if (cf.isString()) replace("cif", digitsOf(cf.asString()));
    std::string text;
    if (exists(ini) && xb::readWholeFile(ini, text)) {
      Value pairs = Value::newArray();
      parseSection(rt, text, "ANAFWS", pairs);
      Value v;
      // A blank PHANTOM_PARAM is accepted and means no options, whereas a blank PHANTOM_SCRIPT
      // leaves the default name.
      if (xparamGv(pairs, "PHANTOM_PARAM", &v) && v.isString()) s.params = v.asString();
      if (xparamGv(pairs, "PHANTOM_SCRIPT", &v) && v.isString() && !xb::alltrim(v.asString()).empty())
        s.script = xb::trimmed(v.asString());
    }
  }
  // Both are looked up from the current directory, unless the script setting holds an absolute
  // path.
  const bool tool = exists("./" + s.tool), script = exists(s.script);
  if (!tool || !script) {
    std::string what = !tool && !script ? s.script + " si " + s.tool : !tool ? s.tool : s.script;
    // Shown once a run, since the Disabled verdict set next ends later calls before they reach
    // this point.
    frame::showError(rt, "Nu este instalat " + what + " !");
    s.service = Service::Disabled;
    *message = kNoService;
    return false;
  }
  s.service = Service::Usable;
  return true;
}

// Converts recursively: objects become hashes, arrays become arrays and null becomes NIL. Integers
// are tested before the general number case, which would match them as well.
Value jsonToValue(const nlohmann::json& j) {
  if (j.is_boolean()) return Value::logical(j.get<bool>());
  if (j.is_number_integer() || j.is_number_unsigned()) return Value::number(double(j.get<int64_t>()));
  if (j.is_number()) return Value::number(j.get<double>());
  if (j.is_string()) return str(j.get<std::string>());
  if (j.is_object()) {
    Value h = Value::newHash(true);
    for (auto it = j.begin(); it != j.end(); ++it) h.hashPtr()->at(str(it.key())) = jsonToValue(it.value());
    return h;
  }
  if (j.is_array()) {
    Value a = Value::newArray();
    for (auto& e : j) a.arrayPtr()->items.push_back(jsonToValue(e));
    return a;
  }
  return Value();
}

// Gives yyyymmddhhmmss; 45296 seconds after midnight end it with "123456". The remainder by 24
// keeps the hour at two digits.
std::string stamp(Runtime& rt) {
  const double secs = rt.clock().seconds();
  const int s = int(secs);
  char hms[16];
  std::snprintf(hms, sizeof hms, "%02d%02d%02d", (s / 3600) % 24, (s / 60) % 60, s % 60);
  return xb::dtos(rt.clock().today()) + hms;
}

// A file that cannot be opened reads as "", so callers need no separate test. Binary mode keeps
// the bytes as they are.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One call of the tool; the failures that count as errors set counted.
bool callService(Runtime& rt, const Value& queries, bool erase, std::string* message, bool* counted) {
  WsState& s = ws(rt);
  *counted = false;
  const std::string dir = services::tempDir(rt);
  // Request and answer share station and second, so a pair is recognisable by name.
  const std::string suffix = services::stationId(rt) + "_" + stamp(rt) + ".JSON";
  const std::string request = services::joinPath(dir, "I_ANAFWS_" + suffix),
                    answer = services::joinPath(dir, "O_ANAFWS_" + suffix);
  // Two calls within one second get the same names, and an old answer left in place would be taken
  // for the new reply.
  for (const std::string& f : {request, answer})
    if (exists(f) && ::unlink(f.c_str()) != 0) {
      *message = "Nu se poate sterge " + f + " !";
      return false;
    }
  nlohmann::json body = nlohmann::json::array();
  // Relies on the checks in getAnafWs: each row is an array of at least two, with a text code that
  // has digits. The date may be a date value or yyyymmdd text.
  for (const Value& q : queries.arrayPtr()->items) {
    const auto& e = q.arrayPtr()->items;
    const Value& d = e[1];
    const int64_t day = d.isDate() ? d.asDate() : xb::dateFromDtos(d.isString() ? d.asString() : "");
    body.push_back({{"cui", std::stoll(digitsOf(e[0].asString()))}, {"data", isoDate(day)}});
  }
  const std::string text = body.dump();
  {
    std::ofstream out(request, std::ios::binary);
    out << text;
  }
  // Reading the file back catches a failed open or a short write before the tool is started. Such
  // local failures leave counted false and do not count against the service.
  if (readAll(request) != text) {
    *message = "Nu se poate crea " + request + " !";
    return false;
  }
  // Calls at least one second apart.
  if (s.called) {
    // 0.4 seconds after the previous call, this waits the remaining 0.6.
    const double since = rt.clock().monotonic() - s.lastCall;
    if (since < 1) rt.clock().sleep(1 - since);
  }
  s.called = true;
  // Taken after the wait and before the tool starts, so the gap is measured from start to start.
  s.lastCall = rt.clock().monotonic();
  services::CommandLine cmd;
  cmd.argv.push_back("./" + s.tool);
  // Options are split at white space, and quotes have no special meaning. The tool gets them
  // first, then the script, the request file and the answer file.
  std::istringstream words(s.params);
  for (std::string w; words >> w;) cmd.argv.push_back(w);
  cmd.argv.push_back(s.script);
  cmd.argv.push_back(request);
  cmd.argv.push_back(answer);
  const pid_t pid = services::startCommand(cmd, true);
  // The exit status is not looked at; the answer file decides. A tool that did not start therefore
  // ends as a missing answer, which counts as an error.
  if (pid > 0) services::waitCommand(pid);
  ::unlink(request.c_str());
  *counted = true;
  if (!exists(answer)) {
    *message = "Interogare WS ANAF nereusita !";
    return false;
  }
  // Done on the raw text before parsing; the replacements are plain letters, so they do not
  // disturb the JSON punctuation.
  std::string reply = plainTwiceEncoded(readAll(answer));
  // Without erase the answer file stays in the temporary directory.
  if (erase) ::unlink(answer.c_str());
  // Parsing without exceptions: malformed text yields a discarded value, which is not an object
  // and so fails the shape test below.
  nlohmann::json j = nlohmann::json::parse(reply, nullptr, false);
  // The order of the tests matters, as each key is confirmed before it is read. The message may go
  // on after "SUCCES" and be in either case.
  const bool shaped = j.is_object() && j.contains("message") && j["message"].is_string() &&
                      xb::upper(j["message"].get<std::string>()).rfind("SUCCES", 0) == 0 && j.contains("found") &&
                      j["found"].is_array();
  // The whole list is checked before any query row is filled, so a reply refused here leaves the
  // rows untouched.
  if (shaped)
    for (auto& f : j["found"])
      if (!f.is_object()) {
        *message = "Structura raspuns WS ANAF incorecta !";
        return false;
      }
  if (!shaped) {
    *message = "Structura raspuns WS ANAF incorecta !";
    return false;
  }
  // An entry without a numeric cui or a text date is passed over without failing the call.
  for (auto& f : j["found"]) {
    if (!f.contains("cui") || !f["cui"].is_number() || !f.contains("data") || !f["data"].is_string()) continue;
    const std::string code = std::to_string(f["cui"].get<int64_t>()), day = f["data"].get<std::string>();
    // Replies are matched by code and day, not by position, so the service may answer in any order
    // and a repeated query is filled twice.
    for (const Value& q : queries.arrayPtr()->items) {
      auto& e = q.arrayPtr()->items;
      const int64_t qd = e[1].isDate() ? e[1].asDate() : xb::dateFromDtos(e[1].isString() ? e[1].asString() : "");
      if (digitsOf(e[0].asString()) != code || isoDate(qd) != day) continue;
      Value h = jsonToValue(f);
      while (e.size() < 3) e.push_back(Value());
      // The third element of the caller's own row carries the result back.
      e[2] = h;
      s.last.push_back({code, qd, h, rt.clock().monotonic()});
      while (s.last.size() > 3) s.last.pop_front();
    }
  }
  // Also true when the service knew none of the codes, so a caller has to check the third element
  // of each row.
  return true;
}

}  // namespace

// Sends the whole list in one call. Arguments, codes and tool are checked in that order, and
// nothing is sent if one check fails.
bool getAnafWs(Runtime& rt, const Value& queries, bool erase, std::string* message) {
  message->clear();
  const xb::ArrayData* list = queries.arrayPtr();
  bool argsOk = list != nullptr;
  // Each row needs a nonblank text code and either a date above zero or a nonblank text date.
  if (list)
    for (const Value& q : list->items) {
      const xb::ArrayData* a = q.arrayPtr();
      if (!a || a->items.size() < 2 || !a->items[0].isString() || xb::alltrim(a->items[0].asString()).empty() ||
          !(a->items[1].isDate() ? a->items[1].asDate() > 0
                                 : a->items[1].isString() && !xb::alltrim(a->items[1].asString()).empty()))
        argsOk = false;
    }
  if (!argsOk) {
    *message = "Functia get_ANAFWS() argument eronat";
    return false;
  }
  // One code the validator refuses stops the whole list.
  for (const Value& q : list->items)
    if (!codeAccepted(rt, q.arrayPtr()->items[0].asString())) {
      *message = "Functia get_ANAFWS() exista CIF-uri incorecte";
      return false;
    }
  if (!serviceReady(rt, message)) return false;
  bool counted = false;
  if (callService(rt, queries, erase, message, &counted)) return true;
  WsState& s = ws(rt);
  // Failures before the tool was started do not count. The third counted one disables the service
  // for the rest of the run.
  if (counted && ++s.errors > 2) s.service = Service::Disabled;
  return false;
}

bool getCifAnafWs(Runtime& rt, const Value& fiscalCode, const Value& date, Value* answer, std::string* message) {
  message->clear();
  if (!fiscalCode.isString() || xb::alltrim(fiscalCode.asString()).empty() || !date.isDate() || date.asDate() <= 0) {
    *message = "Functia get_CIFANAFWS() argument eronat";
    return false;
  }
  const std::string code(xb::alltrim(fiscalCode.asString()));
  if (!codeAccepted(rt, code)) {
    *message = "CIF " + code + " incorect!";
    return false;
  }
  WsState& s = ws(rt);
  const std::string digits = digitsOf(code);
  // Searched from the newest, and before the Disabled test, so a recent answer is still served
  // after the service has been given up.
  for (auto it = s.last.rbegin(); it != s.last.rend(); ++it)
    if (it->code == digits && it->date == date.asDate() && rt.clock().monotonic() - it->at < 3600) {
      *answer = it->answer;
      return true;
    }
  if (s.service == Service::Disabled) {
    *message = kNoService;
    return false;
  }
  // The NIL is the place for the reply, which callService fills in this same row.
  Value queries = frame::arrayOf({frame::arrayOf({str(code), date, Value()})});
  if (!getAnafWs(rt, queries, true, message)) return false;
  const Value& got = queries.arrayPtr()->items[0].arrayPtr()->items[2];
  // The call succeeded but returned no entry for this code and day.
  if (!got.isHash()) {
    *message = "Interogare WS ANAF nereusita !";
    return false;
  }
  *answer = got;
  return true;
}

// Replaces the listed sequences by unaccented letters and leaves other bytes alone, so the names
// come out without diacritics.
std::string plainTwiceEncoded(std::string text) {
  // Each letter's UTF-8 bytes read as Windows-1252 and encoded in UTF-8 again.
  static const std::pair<const char*, const char*> kLetters[] = {
      {"\xC3\x85\xC5\xBE", "S"}, {"\xC3\x85\xC5\xB8", "s"},     {"\xC3\x85\xC2\xA2", "T"},
      {"\xC3\x85\xC2\xA3", "t"}, {"\xC3\x83\xE2\x80\x9A", "A"}, {"\xC3\x83\xC2\xA2", "a"},
      {"\xC3\x83\xC5\xBD", "I"}, {"\xC3\x83\xC2\xAE", "i"},     {"\xC3\x84\xE2\x80\x9A", "A"},
      {"\xC3\x84\xC6\x92", "a"}, {"\xC3\x83\xE2\x80\xB0", "E"}, {"\xC3\x83\xC2\xA9", "e"},
      {"\xC3\x83\xC2\x81", "A"}, {"\xC3\x83\xC2\xA1", "a"},     {"\xC3\x85\xC2\xB0", "U"},
      {"\xC3\x85\xC2\xB1", "u"}, {"\xC3\x85\xC2\x90", "O"},     {"\xC3\x85\xE2\x80\x98", "o"},
      {"\xC3\x83\xC5\xA1", "U"}, {"\xC3\x83\xC2\xBA", "u"},     {"\xC3\x83\xC5\x93", "U"},
      {"\xC3\x83\xC2\xBC", "u"}, {"\xC3\x83\xE2\x80\x9C", "O"}, {"\xC3\x83\xC2\xB3", "o"},
      {"\xC3\x83\xC2\x8D", "I"}, {"\xC3\x83\xC2\xAD", "i"},
  };
  for (auto [from, to] : kLetters) {
    const std::string f(from);
    for (size_t at = 0; (at = text.find(f, at)) != std::string::npos; at += std::char_traits<char>::length(to))
      text.replace(at, f.size(), to);
  }
  return text;
}

// Builds the printable sheet from one reply. A value that is no hash gives "" and no message; a
// missing key or a wrong type gives "" with a message, so a half-filled sheet is not returned.
std::string getAnafWsText(const Value& answer, std::string* messageOut) {
  std::string scratch;
  std::string& message = messageOut ? *messageOut : scratch;
  message.clear();
  if (!answer.isHash()) return "";
  xb::HashData& h = *answer.hashPtr();
  bool wrong = false;
  // The key has to be present even if its value is NIL; the helpers below decide which types they
  // accept.
  auto get = [&](const char* key) -> Value {
    Value* v = h.find(str(key));
    if (!v) wrong = true;
    return v ? *v : Value();
  };
  // A JSON null arrives as NIL and prints as blank, so dates that do not apply are no error.
  auto text = [&](const char* key) {
    Value v = get(key);
    if (v.isNil() || v.isString()) return v.isString() ? v.asString() : std::string();
    wrong = true;
    return std::string();
  };
  // Stricter than text: a null is wrong here, because it could not be told from "NU".
  auto yesNo = [&](const char* key) {
    Value v = get(key);
    if (!v.isLogical()) wrong = true;
    return std::string(v.isLogical() && v.asBool() ? "DA" : "NU");
  };
  Value cui = get("cui");
  if (!cui.isNumber()) wrong = true;
  const std::string eol = "\r\n";
  std::string out;
  auto line = [&](const std::string& s) { out += s + eol; };
  // At most two lines of 68 characters, the second indented by the nine columns of the label. Of a
  // 150-character address the last 14 are dropped.
  auto wrapped = [&](const std::string& label, const std::string& value) {
    line(label + value.substr(0, 68));
    if (value.size() > 68) line(std::string(9, ' ') + value.substr(68, 68));
  };
  line("Date ANAF");
  // Converted to an integer first, since to_string on a double would add decimals.
  line("CIF     :" + (cui.isNumber() ? std::to_string(int64_t(cui.asNumber())) : std::string()));
  line("Data    :" + text("data"));
  wrapped("Denumire:", text("denumire"));
  wrapped("Adresa  :", text("adresa"));
  line("");
  line("PLATITOR TVA    :" + yesNo("scpTVA"));
  line("Data inceput    :" + text("data_inceput_ScpTVA"));
  line("Data sfarsit    :" + text("data_sfarsit_ScpTVA"));
  line("Data anularii   :" + text("data_anul_imp_ScpTVA"));
  line("Mesaj           :" + text("mesaj_ScpTVA"));
  line("");
  line("APLICA TVAI     :" + yesNo("statusTvaIncasare"));
  line("Data inceput    :" + text("dataInceputTvaInc"));
  line("Data sfarsit    :" + text("dataSfarsitTvaInc"));
  line("Data actualizare:" + text("dataActualizareTvaInc"));
  line("Data publicare  :" + text("dataPublicareTvaInc"));
  line("Tip Act         :" + text("tipActTvaInc"));
  line("");
  line("INACTIV         :" + yesNo("statusInactivi"));
  line("Data inactivare :" + text("dataInactivare"));
  line("Data reactivare :" + text("dataReactivare"));
  line("Data publicare  :" + text("dataPublicare"));
  line("Data radiere    :" + text("dataRadiere"));
  line("");
  // Tested last because the helpers set wrong while the lines are being built.
  if (wrong) {
    message = "Raspuns ANAFWS structura incorecta";
    return "";
  }
  return out;
}

void listRTvai(Runtime& rt, const std::string& fiscalCode, const Value& rows) {
  if (!rows.isArray() || rows.arrayPtr()->items.empty()) return;
  Runtime::PrivateFrame privates(rt);
  // The column blocks are compiled from text and reach the rows through this name, so it has to
  // exist until the window closes.
  rt.declarePrivate("ZW_RTVAI", rows);
  // Formats a date as yyyy.mm.dd and an empty date as ten blanks; values that are neither date nor
  // string give "".
  auto cell = [](const Value& r, size_t i) -> std::string {
    const Value& v = frame::element(r, i);
    if (v.isDate()) {
      const std::string s = xb::dtos(v.asDate());
      return v.asDate() > 0 ? s.substr(0, 4) + "." + s.substr(4, 2) + "." + s.substr(6, 2) : std::string(10, ' ');
    }
    return v.isString() ? v.asString() : std::string();
  };
  const Value first = rows.arrayPtr()->items[0];
  // The title's date comes from the first row alone.
  const std::string when = cell(first, 1);
  const std::string title = "Registru RTVAI local din " + when + " pentru CIF:" + fiscalCode;
  Value cols = Value::newArray();
  auto col = [&](const char* heading, const std::string& expr) {
    cols.arrayPtr()->items.push_back(frame::newLColumn(rt, str(heading), frame::block(rt, expr), Value()));
  };
  // Writes the block's source for one element; date(3) reads ZW_RTVAI[n][3], where n is the row
  // being shown.
  auto date = [](int i) {
    const std::string e = "ZW_RTVAI[n][" + std::to_string(i) + "]";
    // An empty date (an entry still in force) shows blank.
    return "{|n| IIF(VALTYPE(" + e + ") == 'D', Z_DTOC(" + e + ", 'aaaa.ll.zz'), PADR(" + e + ", 10))}";
  };
  col("  ID registru  ", "{|n| ZW_RTVAI[n][2]}");
  col("Data inceput", date(3));
  col("Data sfarsit", date(4));
  col("Data public.", date(5));
  col("  Tip inregistrare  ",
      "{|n| IIF(ZW_RTVAI[n][7] == 'I', 'Inregistrare', IIF(ZW_RTVAI[n][7] == 'E', 'Indreptare eroare', 'Radiere'))}");
  const int n = int(rows.arrayPtr()->items.size());
  con::Console& c = frame::console(rt);
  // Under the top row: the frame, the title and its line, the headings and theirs; then the
  // entries and the bottom frame.
  const int bottom = std::min(c.maxrow() - 2, 5 + 5 + n);
  frame::Window w = frame::newListWindow(rt, str(""), num(5), num(3), num(bottom), str(title), str("MENU"), cols,
                                         frame::arrayOf({num(1), num(1), num(n)}));
  frame::setKey(w.exitKeys(), frame::newKey(con::key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  frame::popupWindow(rt, w);
}

}  // namespace shell
