// What the engine core uses of the engine glue (the browser application that drives it, the
// glue's memory manager, configuration, history list and device dialogs), of the WML interface
// manager. engine_glue_standin.cpp gives each its least form until
// the glue lands; its test hooks are at the end.
#pragma once

#include <cstdint>

struct NqMID;
struct BrowserEvent;
struct RequestParams;

// Engine memory: engine blocks are the suite's memory handles.
NqMID* GlueMemAlloc(int32_t size, int32_t flags); // a new zero-filled handle, fatal severity
void* GlueMemLock(NqMID* mid);
void GlueMemUnlock(NqMID* mid);
void* GlueMemLockStable(NqMID* mid);
void GlueMemFix(NqMID* mid); // locked for good
void* GlueMemFixPtr(NqMID* mid);
void GlueMemRetain(NqMID* mid);
void GlueMemRelease(NqMID* mid);
void GlueMemFree(NqMID* mid);                                   // at once, whatever its references
int32_t GlueMemResize(NqMID* mid, int32_t size, int32_t flags); // 0, or -1 on failure
int32_t GlueGetMIDSize(NqMID* mid);
int32_t GlueMemGetUseCount(NqMID* mid);
NqMID* GlueMemNewFromBytes(const void* bytes, int32_t count);

// The browser application.
void TVWakeApplication();                               // asks for an engine step
void TVReportKeyHandled(uint32_t key, int32_t handled); // answers its pending key
// Configuration (prefix may be null: the key is whole).
NqMID* TVConfigGetValue(const char* prefix, const char* key);
int32_t TVConfigSetValue(const char* prefix, NqMID* value, const char* key);
void TVConfigDelete(const char* prefix, const char* key);
int32_t TVConfigCommit(const char* prefix, const char* key);
void TVNetCloseGroup(uint8_t group, int32_t force);
void TVHistoryAdd(const RequestParams* params, NqMID* attached, NqMID* title, NqMID* data,
                  NqMID* variables);
void TVHistoryClear();
// Saved pages: the URL that a saved-page URL ("snap:" ... '?' URL) carries, as a new handle, or
// the given URL with one more reference when it is not one.
NqMID* SnapshotUnmungeUrl(NqMID* url);

// The WML interface manager: its event handler (1 handled, 2 not handled, 0 or -1 keep the
// event), its default answer, its key timer, its context and windows.
int32_t WmHandleEvent(const BrowserEvent* event);
int32_t WmDefaultResult();
int32_t WmKeyTimerRunning();
NqMID* WmCreateContext();
void WmInit();
void WmShutdown();
void WmResetWindows(int32_t a, int32_t b, int32_t c);
void WmCardOperation(NqMID* displayed, uint32_t code);
void WmSettle();
NqMID* WmNewCardObject();
// Services: random octets (the engine clock's entropy; seeds the script machine's generator).
void TVRandomFill(uint8_t* buffer, int32_t count);

// --- the stand-in's test hooks ---------------------------------------------------------------
// A function that the WML interface manager's handler runs (null: it answers 0), a function
// run before every engine allocation (the glue's memory reclaimers run inside allocations),
// wake requests and key reports since the last reset.
using GlueStandinWmHandler = int32_t (*)(const BrowserEvent* event);
using GlueStandinAllocHook = void (*)(void* user);
void glue_standin_set_wm_handler(GlueStandinWmHandler handler);
void glue_standin_set_alloc_hook(GlueStandinAllocHook hook, void* user);
void glue_standin_set_key_timer(int32_t running);
int32_t glue_standin_wakes();
// Engine handles alive: allocated by GlueMemAlloc and not yet released to their end through
// GlueMemRelease or GlueMemFree.
int32_t glue_standin_live_handles();
// The key reports, each as key * 2 + handled, oldest first; count through *n.
const uint32_t* glue_standin_key_reports(int32_t* n);
void glue_standin_reset();
