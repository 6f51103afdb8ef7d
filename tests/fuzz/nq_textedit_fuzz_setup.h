// What the fuzz targets over the text edit view share: the word-range and resource hooks, a T9
// core on the build's English database with a clock of the target's, the suite started to its
// event level, and the UTF-8 check of a view's text.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "kits/t9/t9.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

alignas(8) uint8_t g_ldb[1 << 20];
uint32_t g_ldb_size;
alignas(8) uint8_t g_udb[kT9UdbSize];
uint32_t g_now;

uint32_t clock_now() {
    return g_now;
}
uint32_t open_udb(uint8_t** buffer) {
    *buffer = g_udb;
    return 0;
}
uint32_t loader(T9Record*, uint32_t, const uint8_t** buffer, uint32_t*) {
    *buffer = g_ldb;
    return g_ldb_size & 0xFFFF;
}

// The build's English database beside the fuzz target (build/bin/.. /images/t9).
void load_ldb() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 64);
    if (n <= 0) return;
    path[n] = 0;
    char* slash = strrchr(path, '/');
    if (!slash) return;
    strcpy(slash, "/../images/t9/english.ldb");
    if (FILE* f = fopen(path, "rb")) {
        g_ldb_size = uint32_t(fread(g_ldb, 1, sizeof g_ldb, f));
        fclose(f);
    }
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqTimer_SetClock(clock_now);
    load_ldb();
    DevT9Hooks = {open_udb, nullptr, loader, nullptr};
}

// An independent reading of UTF-8 (RFC 3629): shortest forms, no surrogates, at most U+10FFFF.
bool valid_utf8(const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n;) {
        uint8_t c = s[i];
        int32_t k = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!k || i + k > n) return false;
        uint32_t cp = k == 1 ? c : c & (0x7F >> k);
        for (int32_t j = 1; j < k; j++) {
            if ((s[i + j] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (s[i + j] & 0x3F);
        }
        static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[k] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += k;
    }
    return true;
}

} // namespace
