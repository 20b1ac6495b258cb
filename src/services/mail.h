// E-mail with one attached file through libcurl's SMTP client. TLS is used
// whenever the server offers it; the password goes to the client's login
// only, never into an address, a message or a log.
//
// Script routine: Z_TRIMITEREMAIL.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace services {

struct MailMessage {
  std::string user, password;
  std::string server;  // "host" or "host:port" (a "smtp://" or "smtps://" prefix is kept)
  std::string from;
  std::vector<std::string> to, cc, bcc;  // addresses, "Name <addr>" allowed
  std::string attachment;                // path of the file, "" for none
  std::string subject, body;             // code page 852 text, sent as UTF-8
};

struct MailResult {
  bool sent = false;
  std::string error;  // Romanian text, free of the password
};

MailResult sendMail(const MailMessage& m, long timeoutSeconds = 120);

// An address list text split at "," and ";", trimmed, empty items dropped.
std::vector<std::string> addressList(const xb::Value& v);

void registerMailTools(xb::Runtime& rt);

}  // namespace services
