// The context numbers, the current context of each thread and the application list.
#include "browser/framework/apps/nq_appctx.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {
NqCriticalSection gAppCtxLock;
uint32_t gAppContextIdMap = 1;
NqApplication* gApplicationList[NQ_MAX_APPS];

// The slot is made at the module's start; a thread that asks before then (host tools, tests
// that run parts of the framework) gets one made on first use under a lock word of its own.
volatile DevLock gSlotLock;
volatile DevTLSKey gCtxSlot;

DevTLSKey slot() {
    if (!gCtxSlot) {
        DevLockAcquire(&gSlotLock);
        if (!gCtxSlot) gCtxSlot = DevTLSAlloc();
        DevLockRelease(&gSlotLock);
    }
    return gCtxSlot;
}

bool valid(int32_t ctx) {
    return unsigned(ctx) < unsigned(NQ_MAX_APPS);
}
} // namespace

int32_t NqGetCurrAppCtx() {
    if (!gCtxSlot) return 0;
    int32_t ctx = int32_t(uint8_t(DevTLSGetValue(gCtxSlot)));
    NQ_ASSERT(ctx < NQ_MAX_APPS);
    return ctx;
}

void NqSetCurrAppCtx(int32_t appCtx) {
    if (!NQ_CHECK(valid(appCtx))) return;
    DevTLSSetValue(slot(), uintptr_t(appCtx));
}

int32_t NqAllocAppCtx() {
    gAppCtxLock.enter();
    NQ_ASSERT(NqGetCurrAppCtx() != INVALID_APP_CTX);
    int32_t ctx = INVALID_APP_CTX;
    for (int32_t i = 0; i < NQ_MAX_APPS; i++)
        if (!(gAppContextIdMap & (1u << i))) {
            ctx = i;
            gAppContextIdMap |= 1u << i;
            NQ_ASSERT(gApplicationList[i] == nullptr);
            break;
        }
    gAppCtxLock.leave();
    return ctx;
}

void NqFreeAppCtx(int32_t appCtx) {
    gAppCtxLock.enter();
    NQ_ASSERT(appCtx != INVALID_APP_CTX);
    NQ_ASSERT(appCtx != NqGetCurrAppCtx());
    // Context 0 is the framework's for as long as it runs: it is never given back here.
    if (valid(appCtx) && appCtx != 0) {
        gAppContextIdMap &= ~(1u << appCtx);
        __atomic_store_n(&gApplicationList[appCtx], nullptr, __ATOMIC_RELEASE);
    }
    gAppCtxLock.leave();
}

void NqSetCurrApp(NqApplication* app) {
    int32_t ctx = NqGetCurrAppCtx();
    NQ_ASSERT(ctx != 0);
    gAppCtxLock.enter();
    if (valid(ctx)) __atomic_store_n(&gApplicationList[ctx], app, __ATOMIC_RELEASE);
    gAppCtxLock.leave();
}

NqApplication* NqAppCtx_GetApp(int32_t appCtx) {
    if (!valid(appCtx)) return nullptr;
    // One word, written only under the lock: reading it is the same under the lock or not.
    return __atomic_load_n(&gApplicationList[appCtx], __ATOMIC_ACQUIRE);
}

void NqAppCtx_ForgetApp(int32_t appCtx, NqApplication* app) {
    if (!valid(appCtx)) return;
    gAppCtxLock.enter();
    if (gApplicationList[appCtx] == app)
        __atomic_store_n(&gApplicationList[appCtx], nullptr, __ATOMIC_RELEASE);
    gAppCtxLock.leave();
}

uint32_t NqAppCtx_IdMap() {
    gAppCtxLock.enter();
    uint32_t map = gAppContextIdMap;
    gAppCtxLock.leave();
    return map;
}

void NqAppCtx_Start() {
    slot();
    gAppCtxLock.enter();
    gAppContextIdMap = 1;
    for (NqApplication*& a : gApplicationList)
        __atomic_store_n(&a, nullptr, __ATOMIC_RELEASE);
    gAppCtxLock.leave();
}

void NqAppCtx_Stop() {
    gAppCtxLock.enter();
    NQ_ASSERT_MSG(gAppContextIdMap == 1, "gAppContextIdMap == 1");
    gAppCtxLock.leave();
    DevLockAcquire(&gSlotLock);
    if (gCtxSlot) DevTLSFree(gCtxSlot);
    gCtxSlot = 0;
    DevLockRelease(&gSlotLock);
}
