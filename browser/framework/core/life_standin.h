// Start and stop routines of the suite's modules that do not exist yet (life_standin.cpp), as
// the life cycle calls them, and what they saw: each appends its name and a space to one log.
#pragma once

#include <cstdint>

#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_handler.h"

void NqApplication_Start();
void NqApplication_Stop();
void NqCanvas_Start();
void NqCanvas_Stop();
void NqUISkin_Start();
void NqUISkin_Stop();
void NqCommonDialog_Start();

// The log of the calls above since the last clear.
const char* NqLifeStandinLog();
void NqLifeStandinClear();
