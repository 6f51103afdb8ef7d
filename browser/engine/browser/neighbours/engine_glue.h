// What the engine core uses of the engine glue (the browser application that drives it, the
// glue's memory manager, configuration, history list and device dialogs), of the WML interface
// manager (all implemented by browser/engine/glue and browser/engine/wm); the glue's hooks for
// the host tests and tools (engine_glue_hooks.cpp and the glue's debug counters) at the end.
#pragma once

#include <cstdint>

#include "browser/engine/glue/tv_glue.h" // settings, random bytes and the glue's other services

struct NqMID;
struct BrowserEvent;
struct RequestParams;

// Engine memory: engine blocks are the suite's memory handles.
NqMID* GlueMemAlloc(int32_t size, int32_t flags); // a new zero-filled handle, fatal severity
void* GlueMemLock(NqMID* mid);
void GlueMemUnlock(NqMID* mid);
void* GlueMemLockStable(NqMID* mid);
// The handle's text where it stays put (moved to a stable place first): "" without a handle or
// without a NUL inside it.
const char* GlueMemStableText(NqMID* mid);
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
void TVWakeApplication();
// The one suite timer of the engine's timers: the engine's step runs them when it fires.
void TVTimerSchedule(int32_t milliseconds);
void TVTimerUnschedule();                               // asks for an engine step
void TVAppRedraw();                                     // posts the application's redraw
void TVReportKeyHandled(uint32_t key, int32_t handled); // answers its pending key
// The end of a page load group (browser/engine/glue/tv_net.cpp): forced, its intercepted loads
// are aborted with their status reported, then the group id is released.
void TVNetCloseGroup(uint8_t group, int32_t force);
void TVHistoryAdd(const RequestParams* params, NqMID* attached, NqMID* title, NqMID* data,
                  NqMID* variables);
void TVHistoryClear();
// Saved pages (browser/engine/framework/snapshot): the URL that a saved-page URL ("snap://"
// SEQUENCE "/?" URL) carries, as a new handle, or the given URL with one more reference when it
// is not one.
NqMID* SnapshotUnmungeUrl(NqMID* url);

// Device dialogs (non-zero when shown), the home URL (into buffer, with *length the room in
// and the bytes with the NUL out; a null buffer measures), resource texts as new blocks, and
// the network start of an action record.
int32_t TVOpenDeviceDialog(uint32_t kind, const char* text);
int32_t TVOpenDeviceDialogEx(uint32_t kind, const char* text, uint32_t extra);
void TVCloseDeviceDialog();
// Whether a device dialog is shown (the engine closes it when it answers the dialog itself).
int32_t TVDeviceDialogShown();
// A host that shows the device dialogs instead of the browser application (browse deck, the
// tests): open answers whether it showed the dialog; null functions: the application shows them.
using TVDeviceDialogHost = int32_t (*)(uint32_t kind, const char* text);
using TVDeviceDialogHostClose = void (*)();
void TVSetDeviceDialogHost(TVDeviceDialogHost open, TVDeviceDialogHostClose close);
void TVPhoneGetHomeUrl(char* buffer, int32_t* length); // browser/engine/glue/tv_phone.h
// The browser application's own home page ("browser:homepage", else "phone:homepage"; "": none) and a call placed through the
// phone glue (1 when the device layer took it).
const char* TVAppHomeUrl();
int32_t TVPhoneMakeCall(const char* number);
NqMID* GlueResourceText(int32_t number);
int32_t TVNetSubmit(NqMID* action);
NqMID* TVNetStart(const struct RequestAction* record);
// Whether TVNetStart can start a fetch now (the request manager runs, or a host tool answers).
int32_t TVNetAvailable();
// Cancels the transfer of an action that TVNetStart started (its handlers hear no more of it).
void TVNetCancel(NqMID* action);
// The application's soft keys: up to 24 entries {label handle, image handle, event value,
// argument (1 a key event, 4 an engine event of the slot), intent}; an entry without label and
// image is an empty position. The glue copies what it keeps.
struct TVSoftKey {
    uint32_t label;
    uint32_t image;
    int32_t event;
    int16_t argument;
    uint8_t intent;
    uint8_t unused;
};
constexpr int32_t kTVSoftKeyMax = 24;
void TVSetSoftKeys(const TVSoftKey* list, int32_t count);
// Tells a host (browse deck, the tests) of every list handed to TVSetSoftKeys; null: none.
using TVSoftKeysListener = void (*)(const TVSoftKey* list, int32_t count);
void TVSetSoftKeysListener(TVSoftKeysListener listener);

// The WML interface manager: its event handler (1 handled, 2 not handled, 0 or -1 keep the
// event), its default answer, its key timer, its context and windows.
int32_t WmHandleEvent(const BrowserEvent* event);
int32_t WmDefaultResult();
int32_t WmKeyTimerRunning();
int32_t WmCommandKey(uint32_t key); // -1 when it does not decide
NqMID* WmCreateContext();
void WmInit();
void WmShutdown();
void WmResetWindows(int32_t a, int32_t b, int32_t c);
void WmCardOperation(NqMID* displayed, uint32_t code);
void WmSettle();
NqMID* WmNewCardObject();

// --- the test hooks -------------------------------------------------------------------------
// A function run before every engine allocation and every growing resize (the glue's memory
// reclaimers run inside allocations), wake requests and key reports since the last reset (the last four are the glue's
// own debug counters, browser/engine/glue/tv_memory.cpp and tv_app.cpp).
using GlueStandinAllocHook = void (*)(void* user);
void glue_standin_set_alloc_hook(GlueStandinAllocHook hook, void* user);
int32_t glue_standin_wakes();
// Engine handles alive: allocated by GlueMemAlloc and not yet released to their end through
// GlueMemRelease or GlueMemFree.
int32_t glue_standin_live_handles();
// The key reports, each as key * 2 + handled, oldest first; count through *n.
const uint32_t* glue_standin_key_reports(int32_t* n);
void glue_standin_reset();
// The suite timer of the engine's timers (the glue's debug counter): its delay while scheduled,
// -1 while not; with count, how often it was scheduled since the start.
int32_t glue_standin_timer_scheduled(int32_t* count = nullptr);
// Device dialogs: a function told of every dialog shown or closed (kind, text; kind 0 for a
// close) and whether the glue shows them (1 by default).
using GlueStandinDialogHook = void (*)(uint32_t kind, const char* text);
void glue_standin_set_dialog_hook(GlueStandinDialogHook hook);
void glue_standin_set_dialog_shown(int32_t shown);
// The soft keys last handed over (recorded through TVSetSoftKeysListener from the reset on, or
// from glue_standin_watch_soft_keys): how many positions (-1 none since the reset) and the label
// of position i ("" for an empty one) with its event value and argument.
void glue_standin_watch_soft_keys();
int32_t glue_standin_soft_key_count();
const char* glue_standin_soft_key(int32_t i, int32_t* event = nullptr, int32_t* argument = nullptr);
// The network start and submit of actions: a start that answers the engine's TVNetStart, and a
// submit that answers TVNetSubmit, in place of the glue's road (null: the network action glue
// and the request manager).
using GlueStandinNetStart = NqMID* (*)(const struct RequestAction* record);
using GlueStandinNetSubmit = int32_t (*)(NqMID* action);
void glue_standin_set_net(GlueStandinNetStart start, GlueStandinNetSubmit submit);
// The cancel of an action the start hook made (null: nothing is told).
using GlueStandinNetCancel = void (*)(NqMID* action);
void glue_standin_set_net_cancel(GlueStandinNetCancel cancel);
GlueStandinNetStart glue_standin_net_start();
GlueStandinNetSubmit glue_standin_net_submit();
GlueStandinNetCancel glue_standin_net_cancel();
