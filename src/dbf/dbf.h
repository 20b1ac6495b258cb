// The table layer in one include: tables, indexes, locks, field encodings and text copies.
#pragma once

#include "dbf/error.h"
#include "dbf/fields.h"
#include "dbf/locks.h"
#include "dbf/memo.h"
#include "dbf/ntx.h"
#include "dbf/structure.h"
#include "dbf/table.h"
#include "dbf/text_io.h"
