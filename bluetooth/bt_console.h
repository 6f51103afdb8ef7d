// The stack-profiling console commands and the service's diagnostic walks.
#pragma once

#include "ruda/port/types.h"

void sched_dump_profiling(char command);
u32 bt_noop();
void bt_lists_walk(); // the Bluetooth queue set and the profile lists, changing nothing
