// The suite's entry on the device layer's side: run levels, the event loop and the root view,
// as the natives of com/veltra/svc/klvn (klvn_natives.cpp) call them. Only the loop's thread (or
// the thread that starts the suite before the loop runs) calls these, except DevRequestStop.
#pragma once

#include <cstdint>

// Steps one level at a time from gDevRunLevel to the level (-1..3): upward through
// DevRunLevelUp, downward through DevRunLevelDown.
void DevSetRunLevel(int32_t level);
void DevRunLevelUp(int32_t level);
void DevRunLevelDown(int32_t level);

// The screen geometry recorded by the screen native (pixels shared with the Java side).
void DevRecordScreen(void* pixels, int32_t width, int32_t height, int32_t stride);
// Makes the root view and launches the browser, or the toolkit's demo scene that the boot text
// names ("ui-scene=NAME") in its place.
void DevStartRootView();
// The demo scene the boot text names into out; false for none.
bool DevBootScene(char* out, uint32_t size);
void DevStopRootView(int32_t reason);
void DevReclaimMemory();

// Requests a stop and returns once the suite is down: a running loop is woken and waited for;
// without one the calling thread takes the levels down itself.
void DevRequestStop();
// The loop: returns once the suite was stopped (or the wait failed, or an abort was asked).
void DevEventLoopRun();

// Marks the suite constructed and runs its static starts, once; false when already done.
bool DevRunStaticConstructors();
// Gives the device layer's T9 core the T9 natives' databases (dev_t9_natives.cpp).
void DevT9UseNatives();
// The port's header revision list.
const char* DevHeaderRevisions();

// What the loop did, for the suite's observers: passes after a wait, events dispatched, the
// level transitions ("+n" up, "-n" down, separated by spaces) since the last take.
struct DevLoopCounters {
    uint32_t wakes;
    uint32_t dispatched;
    uint32_t rootViews;
};
DevLoopCounters DevLoopGetCounters();
// Copies the transition log into the buffer (cut to its size) and empties it.
void DevTakeLevelLog(char* buffer, uint32_t size);

// Whether a provisioning launch is pending (dev_config.h).
bool DevProvisioningLaunchPending();
