// Guard of the system suspend: no suspend while one runs or too soon after a resume.
#pragma once

#include "ruda/port/types.h"

// 1 when a suspend may start now (and marks it started), 0 otherwise.
u32 suspend_allowed(u64 minimum_awake_ticks);
// Ends the suspend: remembers the resume time and posts the OS event "Power" "resume".
void resume_recorded();
