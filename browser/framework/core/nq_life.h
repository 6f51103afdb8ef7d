// The suite's life cycle: the four groups of initialisation levels that the device layer's run
// levels 0 to 3 bring up and down one at a time (0 the core, 1 the services, 2 the toolkit, 3
// the applications). Used from the event loop's thread only.
#pragma once

#include <cstdint>

// Group 0 first compares the device layer's header revision list with the suite's own
// (nqi_life_ClientRevisions) and the build defines; a mismatch is reported and the group
// started all the same. The result is nqi_life_Start's.
int32_t nqi_life_CheckAndStart(int32_t group, const char* deviceRevisions,
                               const char* deviceBuildDefines);
// 0, or after a suite exception ("S32", code): code 1 -> -2, 4 -> -3, 7 -> -4, 8 -> -5,
// 9 -> -6, any other code -> -1 (another type name: 0). The levels already started stay started.
int32_t nqi_life_Start(int32_t group);
void nqi_life_Stop(int32_t group);
void nqi_life_Stop_wrap(int32_t group);
// Asks the application launcher to quit the running applications.
void nqi_life_StopApps();

// The suite's header revision list: one "name$Revision: #n $" entry per interface header.
const char* nqi_life_ClientRevisions();
