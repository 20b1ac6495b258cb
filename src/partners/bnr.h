// The national bank's rate feed: the table of published rates read from
// the latest and the yearly XML feeds, the operation rate of a day (the one
// published on the nearest earlier banking day), the revaluation rate of a
// month (its last banking day), and the two import runs into csch.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "xbase/runtime.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace partners {

using xb::Runtime;
using xb::Value;

// The namespace of the bank's feed documents.
inline constexpr const char* kBnrNamespace = "http://www.bnr.ro/xsd";

struct BnrFeed {
  int year = 0;  // the year whose rates are held; 0 not initialised
  int64_t lastPublication = 0;
  // date as DTOS text -> currency -> rate
  std::map<std::string, std::map<std::string, double>> rates;
  std::string latestAddress = "https://www.bnr.ro/nbrfxrates.xml";
  std::string yearlyAddress = "https://www.bnr.ro/files/xml/years/nbrfxratesaaaa.xml";
  int64_t minimumDate = 0;  // 2010-01-01 unless the parameters say otherwise
  bool parametersRead = false;
};
BnrFeed& bnrFeed(Runtime& rt);

// The feed runs' date texts: "zz.ll.aaaa", "aaaa.ll", and a day's year.
std::string dmy(int64_t day);
std::string ym(int64_t day);
int yearOf(int64_t day);

// Z_GETBNRXML: downloads and parses one feed; null with a message.
std::unique_ptr<pugi::xml_document> zGetBnrXml(Runtime& rt, const std::string& address, std::string* message);
// The publishing date of a parsed feed.
int64_t bnrPublishingDate(const pugi::xml_document& doc);
// Z_BNRINCCURS: adds the publication of one Cube element (a date already held is kept).
void zBnrIncCurs(Runtime& rt, const pugi::xml_node& cube);
// Z_GETBNRANUAL: every publication of the year's feed.
bool zGetBnrAnual(Runtime& rt, int year, std::string* message);
// Z_INITBNRCURS: the table for the year; first allowed date and last publication.
bool zInitBnrCurs(Runtime& rt, int year, int64_t* firstDate, int64_t* lastPublication, std::string* message);
// Z_GETBNRCURS: the operation rate of a day, 0 with a message.
double zGetBnrCurs(Runtime& rt, int64_t date, const std::string& currency, int64_t* rateDate, std::string* message);
// Z_GETBNRREEV: the revaluation rate of a month "aaaa.ll", 0 with a message.
double zGetBnrReev(Runtime& rt, const std::string& month, const std::string& currency, int64_t* rateDate,
                   std::string* message);

// VALID_STRMONEZI: a list of "XXX," slots with at least one currency, each a term.
bool validStrMonezi(Runtime& rt, const std::string& list);
// HLP_CSCHPER: the 24 months before the work month, latest first.
bool hlpCschPer(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode);

// CSCH_BNROPE / CSCH_BNRREV: the imports of operation and revaluation rates.
bool cschBnrOpe(Runtime& rt);
bool cschBnrRev(Runtime& rt);

void registerBnrFeed(Runtime& rt);

}  // namespace partners
