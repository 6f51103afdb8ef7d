#include "browser/framework/core/nq_exceptions.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"

const char kNqExceptionType[] = "S32";

namespace {
bool sOEInited;
NqTLSKey sTopKey;
} // namespace

void NqExceptions_Init() {
    if (sOEInited) return;
    sTopKey = NqTLSAlloc();
    sOEInited = true;
}

void NqExceptions_Term() {
    if (!sOEInited) return;
    NqTLSFree(sTopKey);
    sOEInited = false;
}

bool NqExceptions_Inited() {
    return sOEInited;
}

uintptr_t NqExceptions_GetTopFrame() {
    if (!NQ_CHECK(sOEInited)) return 0;
    return NqTLSGetValue(sTopKey);
}

void NqExceptions_SetTopFrame(uintptr_t link) {
    if (!NQ_CHECK(sOEInited)) return;
    NqTLSSetValue(sTopKey, link);
}

uintptr_t* NqExceptions_TopSlot() {
    if (!NQ_CHECK(sOEInited)) return nullptr;
    return DevTLSSlot(sTopKey);
}

// A cleanup object lives and dies on its thread's stack, so the slot found by the constructor
// is the one the destructor restores.
NqStackCleanup::NqStackCleanup() : fTop(NqExceptions_TopSlot()) {
    NQ_ASSERT(NqThread::AddrOnStack(this));
    fOuter = fTop ? *fTop : 0;
    if (fTop) *fTop = reinterpret_cast<uintptr_t>(this) + 1;
}

NqStackCleanup::~NqStackCleanup() {
    if (fTop) *fTop = fOuter;
}

void NqStackCleanup::Cleanup() {
    this->~NqStackCleanup();
}

void NqThrow(const char* type, int32_t value) {
    uintptr_t link = NqExceptions_GetTopFrame();
    if (link == 0) {
        NqAssertFailed("uncaught exception thrown -- please notify Kelvane", __FILE__, __LINE__);
        DevFatalError("uncaught suite exception");
    }
    while (link & 1) {
        NqStackCleanup* c = reinterpret_cast<NqStackCleanup*>(link - 1);
        uintptr_t outer = c->fOuter;
        c->Cleanup();
        link = outer;
    }
    if (link == 0) {
        NqAssertFailed("uncaught exception thrown -- please notify Kelvane", __FILE__, __LINE__);
        DevFatalError("uncaught suite exception");
    }
    NqExceptionFrame* frame = reinterpret_cast<NqExceptionFrame*>(link);
    NqExceptions_SetTopFrame(link);
    frame->fType = type ? type : kNqExceptionType;
    frame->fValue = value;
    NQ_LONGJMP(frame->fJump, 1);
}
