// Application contexts: the numbers 0 to 31 carried in the top 5 bits of every sink id. Context
// 0 is the framework's own; 1 to 31 are handed out, lowest free first, one per application
// container. The calling thread's current context is one thread-local slot (0 until set); the
// map of allocated contexts and the application registered in each are guarded by one lock.
#pragma once

#include <cstdint>

class NqApplication;

constexpr int32_t NQ_MAX_APPS = 32;
constexpr int32_t INVALID_APP_CTX = 255;

int32_t NqGetCurrAppCtx();
void NqSetCurrAppCtx(int32_t appCtx);
// The lowest free context (marked allocated), or INVALID_APP_CTX when all 32 are taken.
int32_t NqAllocAppCtx();
void NqFreeAppCtx(int32_t appCtx);
// The application of the current context; the current context must not be 0.
void NqSetCurrApp(NqApplication* app);
// The application registered in a context (nil when none or out of range).
NqApplication* NqAppCtx_GetApp(int32_t appCtx);
// Clears the context's entry when it still names that application (its destructor).
void NqAppCtx_ForgetApp(int32_t appCtx, NqApplication* app);
// Bit n set while context n is allocated.
uint32_t NqAppCtx_IdMap();

// The context module's start (core level kAppCtx) and stop: the slot, the map back to 1 and
// the application list cleared; the stop asserts that every context has ended.
void NqAppCtx_Start();
void NqAppCtx_Stop();
