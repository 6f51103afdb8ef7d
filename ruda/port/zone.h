// Zones: named pools of fixed-size records.
#pragma once

#include "ruda/port/errors.h"

struct Zone;

Zone* zone_create(u32 size, const char* name);
void* zone_alloc(Zone* zone);      // zeroed element or an ErrorCode
void* zone_alloc_raw(Zone* zone);  // element without clearing it
void zone_free(Zone* zone, void* element);
u32 zone_reserve(Zone* zone, u32 n);
u32 zone_set_max(Zone* zone, u32 n);
void zone_destroy(Zone* zone);
