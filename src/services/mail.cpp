/*
 * Checks a message, turns it into SMTP settings, headers and MIME parts, and sends it in one
 * blocking libcurl call. sendMail builds two forms of the addresses: bare ones for the envelope,
 * which decide delivery, and readable ones for the header lines. The helpers keep caller text on
 * one line, encode what a header cannot carry and hide the password in an error text. A problem
 * found before the transfer gives an early result with a Romanian message, and the script routine
 * shows that message and answers true or false.
 */
#include "services/mail.h"

#include <curl/curl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <mutex>

#include "frame/frame.h"
#include "services/codepage.h"
#include "services/common.h"
#include "services/text.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xbase/settings.h"

namespace services {

namespace {

// Cuts without regard to quotes, so a display name must not itself contain a comma or semicolon.
// "a; b,," adds "a" and "b": the loop also runs with start at the very end of the text, where the
// item is empty and dropped.
void splitAddresses(const std::string& text, std::vector<std::string>& out) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t p = text.find_first_of(",;", start);
    std::string_view item =
        xb::alltrim(std::string_view(text).substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (!item.empty()) out.emplace_back(item);
    if (p == std::string::npos) break;
    start = p + 1;
  }
}

// Control characters (a line break would start a new header or command) as blanks.
std::string oneLine(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if ((unsigned char)c < 32) c = ' ';
  return out;
}

// The bare address of "Name <addr>" for the envelope.
std::string envelopeAddress(const std::string& raw) {
  std::string a = oneLine(raw);
  // The last brackets are taken. "Name <addr>" gives "<addr>", a bare address gets brackets put
  // round it, and an empty text gives "<>".
  size_t lt = a.rfind('<'), gt = a.rfind('>');
  std::string addr = lt != std::string::npos && gt != std::string::npos && gt > lt ? a.substr(lt + 1, gt - lt - 1) : a;
  return "<" + xb::trimmed(addr) + ">";
}

bool plainAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 128 || c < 32) return false;
  return true;
}

// Each three bytes form a 24-bit number that is read out as four 6-bit indexes into the alphabet.
std::string base64(std::string_view in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += t[v >> 18], out += t[(v >> 12) & 63], out += t[(v >> 6) & 63], out += t[v & 63];
  }
  // One or two bytes are left over; the missing ones count as zero bits and "=" fills the group to
  // four characters. "M" (77) gives indexes 19 and 16, so "TQ=="; "Ma" gives "TWE=".
  if (i < in.size()) {
    unsigned v = (unsigned char)in[i] << 16 | (i + 1 < in.size() ? (unsigned char)in[i + 1] << 8 : 0);
    out += t[v >> 18], out += t[(v >> 12) & 63];
    out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A header text in code page 852: as is when plain, else an encoded word.
std::string headerText(std::string_view text) {
  std::string clean = oneLine(text);
  // oneLine has already blanked the control characters, so only bytes from 128 up lead to the
  // encoded form.
  if (plainAscii(clean)) return clean;
  return "=?UTF-8?B?" + base64(toUtf8(clean)) + "?=";
}

std::string headerAddresses(const std::vector<std::string>& list) {
  std::string s;
  for (const auto& a : list) s += (s.empty() ? "" : ", ") + plainText(oneLine(a), CodePage::CP852);
  return s;
}

// The English names come from fixed tables because strftime would follow the process locale, while
// a mail header needs English ones.
std::string rfcDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Offset from UTC in minutes; sign, hours and minutes are printed apart. 7200 seconds give 120
  // and "+0200", -12600 give -210 and "-0330".
  long off = tm.tm_gmtoff / 60;
  char b[64];
  snprintf(b, sizeof b, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday], tm.tm_mday, months[tm.tm_mon],
           tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, off < 0 ? '-' : '+', std::labs(off) / 60,
           std::labs(off) % 60);
  return b;
}

std::string scrub(std::string text, const std::string& secret) {
  // An empty secret is found at every position, so it must not reach the search.
  if (secret.empty()) return text;
  for (size_t p = text.find(secret); p != std::string::npos; p = text.find(secret, p))
    text.replace(p, secret.size(), "***");
  return text;
}

// Owns the libcurl objects of one sendMail call, so that each early return releases them. libcurl
// keeps only pointers to the two lists and the MIME tree, which therefore have to live until the
// transfer is over.
struct CurlGuards {
  CURL* curl = nullptr;
  curl_mime* mime = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* rcpt = nullptr;
  ~CurlGuards() {
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
    if (rcpt) curl_slist_free_all(rcpt);
    if (curl) curl_easy_cleanup(curl);
  }
};

}  // namespace

// Each string of an array may itself hold several addresses; items of other types are skipped, and
// a value that is neither string nor array gives an empty list.
std::vector<std::string> addressList(const xb::Value& v) {
  std::vector<std::string> out;
  if (v.isString())
    splitAddresses(v.asString(), out);
  else if (v.isArray())
    for (const xb::Value& item : v.arrayPtr()->items)
      if (item.isString()) splitAddresses(item.asString(), out);
  return out;
}

MailResult sendMail(const MailMessage& m, long timeoutSeconds) {
  MailResult r;
  std::string server(xb::alltrim(m.server));
  if (server.empty()) {
    r.error = "Serverul de e-mail nu este precizat !";
    return r;
  }
  if (m.to.empty() && m.cc.empty() && m.bcc.empty()) {
    r.error = "Nu este precizat niciun destinatar !";
    return r;
  }
  std::string attachment;
  if (!xb::alltrim(m.attachment).empty()) {
    attachment = xb::resolvePath(xb::trimmed(m.attachment));
    std::error_code ec;
    // The error_code form does not throw, so a path that cannot be examined is reported like an
    // absent file.
    if (!std::filesystem::is_regular_file(attachment, ec)) {
      r.error = "Fisierul atasat " + xb::trimmed(m.attachment) + " nu exista !";
      return r;
    }
  }

  // curl_global_init must run once per process and before the first handle is made.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CurlGuards g;
  g.curl = curl_easy_init();
  if (!g.curl) {
    r.error = "Clientul de e-mail nu poate fi initializat !";
    return r;
  }
  CURL* c = g.curl;
  std::string url = server.rfind("smtp://", 0) == 0 || server.rfind("smtps://", 0) == 0 ? server : "smtp://" + server;
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps libcurl from using signals for its timeouts, which would disturb the rest of the
  // process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
  curl_easy_setopt(c, CURLOPT_USE_SSL, (long)CURLUSESSL_TRY);
  // Without a user name no login data is set, even if a password was given.
  if (!m.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, m.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m.password.c_str());
  }
  std::string from = envelopeAddress(m.from);
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  // Bcc addresses go into the envelope only. No header is written for them below, so the other
  // recipients do not see them.
  for (const auto* list : {&m.to, &m.cc, &m.bcc})
    for (const auto& a : *list) g.rcpt = curl_slist_append(g.rcpt, envelopeAddress(a).c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, g.rcpt);

  // The envelope form ends in ">", which pop_back removes; the fallback text carries one for the
  // same reason. "<a@b>" gives "b".
  std::string domain = from.find('@') != std::string::npos ? from.substr(from.find('@') + 1) : "localhost>";
  domain.pop_back();
  std::vector<std::string> headers = {"Date: " + rfcDate(), "From: " + plainText(oneLine(m.from), CodePage::CP852)};
  if (!m.to.empty()) headers.push_back("To: " + headerAddresses(m.to));
  if (!m.cc.empty()) headers.push_back("Cc: " + headerAddresses(m.cc));
  headers.push_back("Subject: " + headerText(m.subject));
  // Time, process id and sender domain make up the id. A sender that ends at "@" leaves the domain
  // empty, hence the second fallback.
  headers.push_back("Message-ID: <" + std::to_string(std::time(nullptr)) + "." + std::to_string(getpid()) + "@" +
                    (domain.empty() ? "localhost" : domain) + ">");
  for (const auto& h : headers) g.headers = curl_slist_append(g.headers, h.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, g.headers);

  g.mime = curl_mime_init(c);
  curl_mimepart* text = curl_mime_addpart(g.mime);
  std::string body = toUtf8(convertLineEnds("W", m.body));
  // The length is passed explicitly, so a zero byte in the body does not cut the text short.
  curl_mime_data(text, body.data(), body.size());
  curl_mime_type(text, "text/plain; charset=UTF-8");
  curl_mime_encoder(text, "quoted-printable");
  if (!attachment.empty()) {
    curl_mimepart* file = curl_mime_addpart(g.mime);
    curl_mime_filedata(file, attachment.c_str());
    std::string shown = plainText(std::filesystem::path(attachment).filename().string(), CodePage::CP852);
    curl_mime_filename(file, shown.c_str());
    curl_mime_type(file, "application/octet-stream");
    curl_mime_encoder(file, "base64");
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, g.mime);

  xb::beforeWait();  // a network wait
  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // libcurl may leave the buffer empty, in which case the general text of the code is used.
    std::string why = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    r.error = scrub("Trimitere e-mail nereusita: " + why, m.password);
    return r;
  }
  r.sent = true;
  return r;
}

void registerMailTools(xb::Runtime& rt) {
  rt.registerFunction("Z_TRIMITEREMAIL", [](Runtime& rt, Args& a) {
    MailMessage m;
    m.user = xb::trimmed(a.str(0));
    // The password is taken as it is, unlike the user name, because blanks at its ends may belong
    // to it.
    m.password = a.str(1);
    m.server = a.str(2);
    m.from = xb::trimmed(a.str(3));
    m.to = addressList(a[4]);
    m.cc = addressList(a[5]);
    m.bcc = addressList(a[6]);
    m.attachment = a.str(7);
    m.subject = a.str(8);
    m.body = a.str(9);
    MailResult r = sendMail(m);
    if (!r.sent) frame::showError(rt, r.error);
    return Value::logical(r.sent);
  });
}

}  // namespace services
