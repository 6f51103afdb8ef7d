// What the layout engine asks of the glue and the engine in its fuzz targets: engine memory on
// the suite's handles, settings from a mask the target sets, a few content types (three image
// types, one plug-in type, one sound type), no running engine. Included by one source of each
// target.
#pragma once

#include <cstdint>
#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/memory/mid_internal.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/fuzz_content_types.h"

// Bits: 1 "browser:disable.images", 2 "browser:disable.objects", 4 "browser:disable.sound".
inline uint32_t g_fuzz_settings = 0;

// Run before every engine allocation and growing resize when set (a target moves the handles
// there).
inline void (*g_fuzz_alloc_hook)(void* user) = nullptr;
inline void* g_fuzz_alloc_user = nullptr;

// Handles moving at the engine's allocations: before each of the next 64 a block below the
// page's is freed and the regions compacted, the space left overwritten, so that a pointer into
// a block kept across an allocation reads or writes the old place.
struct FuzzMover {
    NqMID* spacers[64] = {};
    int32_t next = 0;
};

inline void fuzz_move_blocks(void* user) {
    auto* m = static_cast<FuzzMover*>(user);
    if (m->next >= 64) return;
    NqMidDelete(m->spacers[m->next++]);
    NqMidCompactAll();
    if (NqMidRegion* first = nqmid::gCurrent) {
        NqMidRegion* r = first;
        do {
            const uint32_t from = r->top + nqmid::MID_BLOCK_OVERHEAD; // past the end marker
            if (r->end > from) memset(reinterpret_cast<void*>(uintptr_t(from)), 0xA5, r->end - from);
            r = r->next;
        } while (r != first);
    }
}

inline void fuzz_moves_start(FuzzMover* m) {
    for (NqMID*& spacer : m->spacers) spacer = NqMidNew(16);
    g_fuzz_alloc_user = m;
    g_fuzz_alloc_hook = fuzz_move_blocks;
}

inline void fuzz_moves_stop(FuzzMover* m) {
    g_fuzz_alloc_hook = nullptr;
    for (int32_t i = m->next; i < 64; i++)
        if (m->spacers[i]) NqMidDelete(m->spacers[i]);
    m->next = 64;
}

inline void fuzz_run_alloc_hook() {
    static bool inHook = false;
    if (g_fuzz_alloc_hook && !inHook) {
        inHook = true;
        g_fuzz_alloc_hook(g_fuzz_alloc_user);
        inHook = false;
    }
}

NqMID* GlueMemAlloc(int32_t size, int32_t) {
    fuzz_run_alloc_hook();
    NqMID* m = NqMidNew(size);
    if (m && size > 0) memset(NqMidGetPtr(m), 0, size_t(size));
    return m;
}
void* GlueMemLock(NqMID* mid) {
    return mid ? NqMidLock(mid) : nullptr;
}
void GlueMemUnlock(NqMID* mid) {
    if (mid) NqMidUnlock(mid);
}
void GlueMemFix(NqMID* mid) {
    NqMidLock(mid);
}
void* GlueMemFixPtr(NqMID* mid) {
    return NqMidLock(mid);
}
void GlueMemRetain(NqMID* mid) {
    NqMidRef(mid);
}
void GlueMemRelease(NqMID* mid) {
    NqMidUnref(mid);
}
void GlueMemFree(NqMID* mid) {
    if (!mid) return;
    while (NqMidGetLocks(mid)) NqMidUnlock(mid);
    NqMidDelete(mid);
}
int32_t GlueMemGetUseCount(NqMID* mid) {
    return mid ? NqMidGetRefs(mid) : 0;
}
int32_t GlueMemResize(NqMID* mid, int32_t size, int32_t) {
    if (mid && size > NqMidGetSize(mid)) fuzz_run_alloc_hook(); // growing allocates too
    return NqMidResizeEx(mid, size, 3) ? 0 : -1;
}
NqMID* GlueMemNewFromBytes(const void* bytes, int32_t count) {
    NqMID* m = NqMidNew(count);
    if (m && count > 0) memcpy(NqMidGetPtr(m), bytes, size_t(count));
    return m;
}
int32_t BrowserConfigGetBool(const char* key) {
    if (!strcmp(key, "browser:disable.images")) return g_fuzz_settings & 1;
    if (!strcmp(key, "browser:disable.objects")) return (g_fuzz_settings >> 1) & 1;
    if (!strcmp(key, "browser:disable.sound")) return (g_fuzz_settings >> 2) & 1;
    return 0;
}
void BrowserConfigSetBool(const char*, int32_t, int32_t) {}
NqMID* BrowserConfigGet(const char*) { // no other setting: every reader takes its default
    return nullptr;
}
int32_t BrowserPostEventEx(uint16_t, uint32_t, int32_t) {
    return 0;
}
BrowserGlobals* browser_globals_ptr = nullptr;
int32_t GlueGetMIDSize(NqMID* mid) {
    return NqMidGetSize(mid);
}
void GluePostEvent(int32_t, int32_t, int32_t) {}
void GlueConsoleWrite(const char*) {}
const char* TVGetResource(int32_t number) {
    return number == 6413 || number == 6414 ? "\"" : "";
}
void TVReportKeyHandled(uint32_t, int32_t) {}

// The engine core's command-key test (no navigation command is available in these layouts) and
// its marquee limit.
int32_t BrowserHandleCommandKey(uint32_t) {
    return 0;
}
int32_t BrowserMarqueeLimit() {
    return 10;
}

// The engine budget in its least form: tracked handles counted in blocks against a fixed limit
// (the layout stand-in's test budget holds blocks back from it), low once extra usage is set or
// the blocks run out, until cleared.
inline uint32_t g_fuzz_extra_usage = 0;
inline bool g_fuzz_low = false;
inline UIMemRecord g_fuzz_budget{0x7FFFFFFF, 3500, 0, 0, 0, 0, 0, 0};
uint32_t UIMemSetExtraUsage(uint32_t bytes) {
    g_fuzz_extra_usage = bytes;
    return bytes;
}
void UIMemClearLow() {
    g_fuzz_low = false;
}
int32_t UIMemIsLow() {
    if (g_fuzz_extra_usage || g_fuzz_budget.usedBlocks > g_fuzz_budget.blockLimit)
        g_fuzz_low = true;
    return g_fuzz_low ? 1 : 0;
}
const UIMemRecord* UIMemGetRecord() {
    return &g_fuzz_budget;
}
NqMID* UIMemTrack(NqMID* mid) {
    if (mid && NqMidGetRefs(mid) == 1) g_fuzz_budget.usedBlocks++;
    return mid;
}
void UIMemRelease(NqMID* mid) {
    if (!mid) return;
    if (NqMidGetRefs(mid) == 1 && g_fuzz_budget.usedBlocks) g_fuzz_budget.usedBlocks--;
    NqMidUnref(mid);
}
uint32_t UIMemTrack(uint32_t handle) {
    return ptr_word(UIMemTrack(word_ptr<NqMID>(handle)));
}
void UIMemRelease(uint32_t handle) {
    UIMemRelease(word_ptr<NqMID>(handle));
}
uint32_t UIMemCopy(uint32_t handle) {
    if (!handle) return 0;
    NqMID* m = word_ptr<NqMID>(handle);
    NqMID* c = GlueMemNewFromBytes(NqMidGetPtr(m), NqMidGetSize(m));
    return c ? ptr_word(c) : 0;
}
