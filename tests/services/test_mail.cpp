/*
 * Runs Z_TRIMITEREMAIL against a small SMTP server that lives in the same process, on a loopback
 * port served by a background thread. The server's constructor must finish first, because the port
 * it got goes into the server argument of the call. The server thread fills in the recorded
 * commands, envelope and message, and the tests read them after the call has returned. One test
 * takes the attachment out of the MIME text and decodes it to compare it byte by byte; another
 * uses a closed port to look at the error messages.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "services/fixture.h"
#include "services/mail.h"
#include "xbase/fsutil.h"

namespace servicestest {
namespace {

namespace fs = std::filesystem;

// Enough of an SMTP server for one message: EHLO/HELO, MAIL FROM, RCPT TO,
// DATA, QUIT, no TLS and no login offered. Keeps what it was told.
class TinySmtp {
 public:
  // The zeroed address leaves the port at 0, so the system picks a free one and getsockname tells
  // which. Listening starts before the thread does, so a client may connect as soon as the
  // constructor returns, even if accept has not been reached yet.
  TinySmtp() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    listen(listener_, 1);
    thread_ = std::thread([this] { serve(); });
  }
  // On Linux shutdown wakes an accept that is still blocked, which makes serve() return when no
  // client ever came. Without it the join could wait forever. The join has to come before the
  // members go away, since the thread writes to them.
  ~TinySmtp() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  int port = 0;
  std::vector<std::string> commands;  // every command line, as received
  std::string mailFrom;
  std::vector<std::string> rcpt;
  std::string data;  // the message, dot-unstuffed

 private:
  // Serves a single connection and then ends. Complete lines are taken from buf first and the
  // socket is read only when none is left, so a line split over two reads and several lines in one
  // read both work.
  void serve() {
    int c = accept(listener_, nullptr, nullptr);
    if (c < 0) return;
    // The negation together with the cast discards write's result; gcc warns about an ignored
    // result even behind a plain cast to void.
    auto say = [&](const std::string& s) { (void)!write(c, s.data(), s.size()); };
    say("220 tiny ESMTP\r\n");
    std::string buf;
    bool inData = false;
    while (true) {
      size_t eol = buf.find("\r\n");
      if (eol == std::string::npos) {
        char tmp[4096];
        ssize_t n = read(c, tmp, sizeof tmp);
        // Zero means the client closed the connection and a negative value is an error; both end
        // the session without a QUIT.
        if (n <= 0) break;
        buf.append(tmp, size_t(n));
        continue;
      }
      std::string line = buf.substr(0, eol);
      buf.erase(0, eol + 2);
      // Checked before any verb, so a message line that begins with "MAIL" or "QUIT" is stored as
      // text and not obeyed.
      if (inData) {
        if (line == ".") {
          inData = false;
          say("250 queued\r\n");
        } else {
          // SMTP senders double a leading dot so that a text line can't look like the lone dot
          // ending the message. "..linie" is stored as ".linie". The CRLF cut off with the line is
          // put back.
          data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
        }
        continue;
      }
      commands.push_back(line);
      std::string verb = line.substr(0, 4);
      for (char& ch : verb) ch = char(toupper(ch));
      // In a multi-line reply a hyphen after the code means more lines follow, and a space marks
      // the last one. A client would keep waiting if the last line had the hyphen.
      if (verb == "EHLO")
        say("250-tiny\r\n250 8BITMIME\r\n");
      else if (verb == "HELO")
        say("250 tiny\r\n");
      else if (verb == "MAIL")
        mailFrom = line, say("250 ok\r\n");
      else if (verb == "RCPT")
        rcpt.push_back(line), say("250 ok\r\n");
      else if (verb == "DATA")
        inData = true, say("354 go on\r\n");
      else if (verb == "QUIT") {
        say("221 bye\r\n");
        break;
      } else
        say("502 no\r\n");
    }
    close(c);
  }
  int listener_ = -1;
  std::thread thread_;
};

// Collects 6 bits per character and emits a byte once 8 are there; bits is the number of collected
// bits minus 8. For "TWE=": T (19) gives bits -2, W (22) gives 4 and val 1238, and 1238 >> 4 is
// 77, 'M'. E (4) then yields 97, 'a', and the "=" is skipped.
std::string decodeBase64(const std::string& in) {
  std::string out;
  int val = 0, bits = -8;
  for (char ch : in) {
    const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* p = std::strchr(t, ch);
    // Skips line breaks and padding. The test for a zero character is needed because strchr also
    // finds the terminator of the table, which would count as digit 64.
    if (!p || !ch) continue;
    val = (val << 6) | int(p - t);
    bits += 6;
    if (bits >= 0) {
      out += char((val >> bits) & 0xFF);
      bits -= 8;
    }
  }
  return out;
}

class Mail : public ServicesTest {
 protected:
  Mail() {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("shell_mail_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  ~Mail() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Mail, MessageAndAttachmentAsTheServerGetsThem) {
  std::string content;
  // 7 and 256 have no common factor, so the sequence goes through all 256 byte values, zero, CR
  // and LF included, before it repeats.
  for (int i = 0; i < 3000; ++i) content += char(i * 7 % 256);  // binary, several base64 lines
  std::string file = (dir / "factura.pdf").string();
  xb::writeWholeFile(file, content);

  TinySmtp server;
  const std::string secret = "Parola#Secreta";
  // To and Bcc are given as strings, To with two addresses separated by ";", and Cc as an array,
  // so both forms of a recipient list are covered.
  Value ok = call("Z_TRIMITEREMAIL",
                  {S("ion"), S(secret), S("127.0.0.1:" + std::to_string(server.port)), S("Firma <firma@exemplu.ro>"),
                   S("client@exemplu.ro; altul@exemplu.ro"), arrayOf({S("cc@exemplu.ro")}), S("ascuns@exemplu.ro"),
                   S(file), S("Factura nr. 12"), S("Buna ziua,\nva trimitem factura \xC7\xAD\xEE.\n.linie cu punct")});
  ASSERT_TRUE(ok.asBool()) << plainUi().bottom;

  EXPECT_NE(server.mailFrom.find("<firma@exemplu.ro>"), std::string::npos);
  std::vector<std::string> want = {"<client@exemplu.ro>", "<altul@exemplu.ro>", "<cc@exemplu.ro>",
                                   "<ascuns@exemplu.ro>"};
  // Must stop the test on a mismatch, because the loop below indexes rcpt by the size of want. The
  // expected order is To, Cc, Bcc.
  ASSERT_EQ(server.rcpt.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NE(server.rcpt[i].find(want[i]), std::string::npos) << server.rcpt[i];

  const std::string& d = server.data;
  EXPECT_NE(d.find("From: Firma <firma@exemplu.ro>\r\n"), std::string::npos);
  EXPECT_NE(d.find("To: client@exemplu.ro, altul@exemplu.ro\r\n"), std::string::npos);
  EXPECT_NE(d.find("Cc: cc@exemplu.ro\r\n"), std::string::npos);
  EXPECT_EQ(d.find("ascuns@"), std::string::npos);  // Bcc stays out of the headers
  EXPECT_NE(d.find("Subject: Factura nr. 12\r\n"), std::string::npos);
  EXPECT_NE(d.find("multipart/mixed"), std::string::npos);
  EXPECT_NE(d.find("charset=UTF-8"), std::string::npos);
  EXPECT_NE(d.find("=C4=83=C5=9F=C5=A3."), std::string::npos);      // "ăşţ" of code page 852 sent as UTF-8
  EXPECT_NE(d.find("\r\n.linie cu punct\r\n"), std::string::npos);  // a leading dot survives the transfer
  for (const std::string& c : server.commands) EXPECT_EQ(c.find(secret), std::string::npos);
  EXPECT_EQ(d.find(secret), std::string::npos);

  // The attachment: its part's headers, then base64 up to the next boundary.
  size_t name = d.find("filename=\"factura.pdf\"");
  ASSERT_NE(name, std::string::npos);
  // The last line starting with "--" before the file name is the delimiter that opens the
  // attachment's part.
  size_t head = d.rfind("\r\n--", name);
  ASSERT_NE(head, std::string::npos);
  // Keeps the leading "--" in boundary, so the search below finds the next delimiter line as well
  // as the closing one, which only has "--" added at its end.
  std::string boundary = d.substr(head + 2, d.find("\r\n", head + 2) - head - 2);
  std::string part = d.substr(head + 2, d.find("\r\n" + boundary, name) - head - 2);
  EXPECT_NE(part.find("Content-Transfer-Encoding: base64"), std::string::npos);
  // The first empty line ends the part's headers; 4 is the length of the two CRLFs.
  std::string encoded = part.substr(part.find("\r\n\r\n") + 4);
  EXPECT_EQ(decodeBase64(encoded), content);
}

TEST_F(Mail, NonAsciiSubjectIsEncoded) {
  TinySmtp server;
  ASSERT_TRUE(call("Z_TRIMITEREMAIL", {S(""), S(""), S("127.0.0.1:" + std::to_string(server.port)), S("a@b.ro"),
                                       S("c@d.ro"), Value(), Value(), S(""), S("Plat\xC7 factur\xC7"), S("text")})
                  .asBool());
  // An encoded word holds the base64 of the UTF-8 text: byte C7 of code page 852 becomes C4 83, so
  // "t" and that letter together encode as "dMSD".
  std::string want = "Subject: =?UTF-8?B?UGxhdMSDIGZhY3R1csSD?=\r\n";  // "Plată factură"
  EXPECT_NE(server.data.find(want), std::string::npos) << server.data;
}

// CR and LF each turn into a space, which is why the subject is expected with two spaces after
// "Salut". The recipient argument carries a line break too, and no header line may start with
// "Bcc:" from either.
TEST_F(Mail, LineBreaksCannotAddHeaders) {
  TinySmtp server;
  ASSERT_TRUE(call("Z_TRIMITEREMAIL",
                   {S(""), S(""), S("127.0.0.1:" + std::to_string(server.port)), S("a@b.ro"),
                    S("c@d.ro\r\nBcc: x@y.ro"), Value(), Value(), S(""), S("Salut\r\nBcc: evil@rau.ro"), S("text")})
                  .asBool());
  EXPECT_EQ(server.data.find("\r\nBcc:"), std::string::npos) << server.data;
  EXPECT_NE(server.data.find("Subject: Salut  Bcc: evil@rau.ro\r\n"), std::string::npos);
}

TEST_F(Mail, FailuresAreReportedWithoutThePassword) {
  // A port nobody listens on.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  // Closing the socket gives the port back, so a connection to it is refused.
  close(s);

  const std::string secret = "Parola#Secreta";
  EXPECT_FALSE(call("Z_TRIMITEREMAIL", {S("ion"), S(secret), S("127.0.0.1:" + std::to_string(port)), S("a@b.ro"),
                                        S("c@d.ro"), Value(), Value(), S(""), S("s"), S("b")})
                   .asBool());
  ASSERT_FALSE(plainUi().bottom.empty());
  // rfind with position 0 matches at the very start only, so this is a "starts with" check.
  EXPECT_EQ(plainUi().bottom.rfind("Trimitere e-mail nereusita", 0), 0u) << plainUi().bottom;
  EXPECT_EQ(plainUi().bottom.find(secret), std::string::npos);

  // The port is still closed, yet the message has to be about the missing attachment, so the file
  // problem is reported without needing a server that answers.
  EXPECT_FALSE(call("Z_TRIMITEREMAIL", {S("ion"), S(secret), S("127.0.0.1:" + std::to_string(port)), S("a@b.ro"),
                                        S("c@d.ro"), Value(), Value(), S((dir / "lipsa.pdf").string()), S("s"), S("b")})
                   .asBool());
  EXPECT_NE(plainUi().bottom.find("nu exista"), std::string::npos);
}

}  // namespace
}  // namespace servicestest
