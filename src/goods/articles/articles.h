// The lists of which firm supplies which articles or article groups (furn)
// and which firm buys them (clie): twin screens on the entity pattern, each
// row naming a firm, a group and an article (any may be blank) with two
// lines of notes.
#pragma once

#include <string>

#include "frame/entity.h"

namespace goods {

using xb::Runtime;
using xb::Value;

// The supplier list (customers false) or the customer list.
const frame::Entity& partnerArticles(Runtime& rt, bool customers);

// VF_FURN / VF_CLIE: a row of that firm + group + article key; its version.
// A table without its index is searched record by record.
bool vfPartnerArticle(Runtime& rt, bool customers, const std::string& key, int* version);

// The listing of the rows the browse shows.
void printPartnerArticles(Runtime& rt, bool customers);

void registerPartnerArticles(Runtime& rt);

}  // namespace goods
