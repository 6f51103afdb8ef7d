// The layer's own Chinese module (pinyin, strokes, words) over a checked Chinese database.
#pragma once

#include "kits/t9/t9_cdb.h"

// Installs the module over the database (which must outlive its use) with its state reset.
void T9ChineseUseDatabase(const T9Cdb* db);
