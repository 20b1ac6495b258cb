// VAT on collection: the company's status by month from the periods table,
// the rule table that says which families of VAT operation codes ("Ix",
// "Iz") a document may carry for a company and partner status, and the
// partner's status at the tax authority, through the installation's
// command "Q_ANAF" or the authority's web service run by an outside tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

// GET_TVAISOC: "D", "N", " " (none before 2013), or "" with a message.
std::string getTvaiSoc(Runtime& rt, int64_t date, std::string* message);
// GET_STVAISOC: the same, cached for the last date asked.
std::string getSTvaiSoc(Runtime& rt, int64_t date, std::string* message);

// BLD_AVTVAI: the rows of the parameters' section "TVAI", else the default
// rows; a wrong table shows its message and is empty.
Value bldAvTvai(Runtime& rt);
// The default rows.
Value defaultTvaiRows();
// GET_ATVAIR: element 3 of the first row of the family and company status.
Value getAtvaiR(Runtime& rt, const std::string& family, const std::string& company);
// GET_LOPTVA: the VAT operation codes to offer, in order; partner NIL: any.
std::vector<std::string> getLOpTva(Runtime& rt, const std::string& family, const std::string& company,
                                   const Value& partner, const std::vector<std::string>& codes,
                                   const std::string& options);
// VAL_OPTVAI: the operation code allowed; nullopt when no row decides.
std::optional<bool> valOpTvai(Runtime& rt, const std::string& family, const std::string& company, const Value& partner,
                              const Value& code, const std::string& mode, std::string* message);

// The partner's statuses as GET_ANAFWSSTATUS answers them.
struct PartnerStatus {
  std::string active = " ", vatPayer = " ", vatOnCollection = " ", message;
  bool checked = false;
};
bool getAnafWsStatus(Runtime& rt, const Value& reference, const Value& date, PartnerStatus& out);
// GET_TVAIRECPREC: the supplier's mark on its latest earlier validated receipt.
bool getTvaiRecPrec(Runtime& rt, std::string* status);
// GET_RTVAI: "D", "N" or "?" through "Q_ANAF".
std::string getRTvai(Runtime& rt, const std::string& fiscalCode, int64_t date);

// The web service, through the outside tool and its JSON files.
// GET_ANAFWS: answers the queries {{fiscal code, date, answer}, ...} in place.
bool getAnafWs(Runtime& rt, const Value& queries, bool erase, std::string* message);
// GET_CIFANAFWS: one answer (a hash), from the last answers when recent.
bool getCifAnafWs(Runtime& rt, const Value& fiscalCode, const Value& date, Value* answer, std::string* message);
// GET_ANAFWSTEXT: the printable summary of an answer; "" for a wrong one.
std::string getAnafWsText(const Value& answer, std::string* message = nullptr);
// Replaces the accented letters whose UTF-8 was read as Windows-1252 and
// encoded again by their plain letters.
std::string plainTwiceEncoded(std::string text);
// LIST_RTVAI: the list window of a register of VAT-on-collection entries.
void listRTvai(Runtime& rt, const std::string& fiscalCode, const Value& rows);

void registerVatOnCollection(Runtime& rt);

}  // namespace shell
