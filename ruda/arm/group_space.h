// What a thread group needs from the virtual-memory layer: the memory domain of a new group and
// its record's memory.
#pragma once

#include "ruda/port/types.h"

struct ThreadGroup;

u32 group_space_domain(ThreadGroup* parent, bool parent_has_parent);
void* group_space_alloc_record(u32 size); // or an ErrorCode
void group_space_free_record(void* record);
