// The customs tariff (chapters, groups of articles and article positions
// with their duty) and the excise positions.
#pragma once

#include "frame/entity.h"

namespace goods {

using xb::Runtime;
using xb::Value;

const frame::Entity& customsEntity(Runtime& rt);
const frame::Entity& exciseEntity(Runtime& rt);

// VAMA_RASFOIRE: Ctrl PgUp lists the chapters, Ctrl PgDn the current chapter.
bool browseTariff(Runtime& rt, const Value& window, int key);

// HLP_VAMA: with Enter, an article position types its duty into the next field too.
bool pickCustoms(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode);

void registerCustoms(Runtime& rt);
void registerExcise(Runtime& rt);

}  // namespace goods
