// The company, application and state records read once at start-up, and
// the answers built from them: company fields, the address line, the owner,
// the database version and the signature block of documents.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

struct CompanyData {
  std::string owner;                                  // program owner, trimmed
  std::vector<std::pair<std::string, Value>> fields;  // company fields in structure order
  std::vector<std::pair<std::string, std::string>> signatories = {{"", ""}, {"", ""}, {"", ""}};
  std::string dbVersion;
};

CompanyData& companyData(Runtime& rt);

// Start-up read of comp, apl and stat; month and archive date by reference.
bool xCiteste(Runtime& rt, Value* month, Value* archive, bool setMode = true);
Value socData(Runtime& rt, const std::string& field = "SH_NAME");
std::string socAdresa(Runtime& rt, int maxLen = 999);
// Database version of this application's apl record; reread when asked.
std::string verDb(Runtime& rt, bool reload, std::string* error = nullptr);
std::string semnatura(Runtime& rt, const std::string& layout, int width, int line);
// The form of the company's data; true when they were saved.
bool companyForm(Runtime& rt);

void registerCompany(Runtime& rt);

}  // namespace shell
