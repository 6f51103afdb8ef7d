// The engine's memory budget and the small copy and string operations over engine handles.
#include "browser/engine/mem/uimemory.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/framework/core/nq_assert.h"

namespace {

constexpr uint32_t kMinHeap = 32 * 1024 + 16 * 1024;
constexpr uint32_t kOutsideBudget = 32 * 1024;
constexpr uint32_t kHandleCost = 20;
constexpr uint32_t kReserveBlocks = 50;
constexpr uint32_t kSlackBytes = 3000, kSlackBlocks = 80;
constexpr uint32_t kAllocSlack = 128;

UIMemRecord gMem;

uint32_t cost(NqMID* mid) {
    return uint32_t(GlueGetMIDSize(mid)) + kHandleCost;
}

void uncount(NqMID* mid) {
    uint32_t c = cost(mid);
    gMem.usedBytes = gMem.usedBytes >= c ? gMem.usedBytes - c : 0;
    if (gMem.usedBlocks) gMem.usedBlocks--;
}

} // namespace

uint32_t UIMemMinHeapSize() {
    return kMinHeap;
}

const UIMemRecord* UIMemGetRecord() {
    return &gMem;
}

void UIMemInit() {
    gMem = UIMemRecord{};
    UIMemComputeBudget();
}

void UIMemComputeBudget() {
    uint32_t heapSize = TVGetFreeMemory();
    if (heapSize <= kMinHeap - 1) {
        NqAssertFailed("heapSize >= (32*1024UL)+(16*1024UL)", __FILE__, __LINE__);
        heapSize = kMinHeap;
    }
    gMem.budget = heapSize - kOutsideBudget;
    uint32_t blocks = gMem.budget / 80;
    gMem.blockLimit = blocks < 1000 ? 1000 : blocks > 3500 ? 3500 : blocks;
}

void UIMemShutdown() {}

void UIMemCheckpoint() {}

NqMID* UIMemTrack(NqMID* mid) {
    if (!mid || GlueMemGetUseCount(mid) != 1) return mid; // counted when it was made
    GlueMemRegionRelease(mid);
    gMem.usedBytes += cost(mid);
    gMem.usedBlocks++;
    return mid;
}

void UIMemRelease(NqMID* mid) {
    if (!mid) return;
    if (GlueMemGetUseCount(mid) == 1) uncount(mid);
    GlueMemRelease(mid);
}

void UIMemFree(NqMID* mid) {
    if (!mid) return;
    uncount(mid);
    GlueMemFree(mid);
}

void UIMemResize(NqMID* mid, int32_t size) {
    if (!mid) return;
    uint32_t old = cost(mid);
    gMem.usedBytes = gMem.usedBytes >= old ? gMem.usedBytes - old : 0;
    GlueMemResize(mid, size, 0);
    gMem.usedBytes += cost(mid);
}

int32_t UIMemIsLow() {
    bool low;
    if (gMem.flags & kUIMemReserveMode)
        low = gMem.usedBytes + gMem.reserve + gMem.extraUsage > gMem.budget ||
              gMem.usedBlocks + kReserveBlocks > gMem.blockLimit;
    else
        low = gMem.usedBytes + gMem.extraUsage > gMem.budget || gMem.usedBlocks > gMem.blockLimit;
    if (low) gMem.flags |= kUIMemLow;
    return (gMem.flags & kUIMemLow) ? 1 : 0;
}

int32_t UIMemCheckSpace(uint32_t bytes, uint32_t blocks) {
    uint64_t b = uint64_t(gMem.usedBytes) + gMem.reserve + gMem.extraUsage + bytes + kSlackBytes;
    uint64_t n = uint64_t(gMem.usedBlocks) + blocks + kSlackBlocks;
    return (b > gMem.budget || n > gMem.blockLimit) ? 1 : 0;
}

NqMID* UIMemAlloc(int32_t size) {
    if (size < 0) return nullptr;
    uint64_t s = uint32_t(size);
    bool reserveMode = gMem.flags & kUIMemReserveMode;
    if (reserveMode) {
        uint64_t needed = gMem.reserve >= s + kAllocSlack
                              ? gMem.reserve
                              : (s + kAllocSlack < 2ull * gMem.reserveStep ? s + kAllocSlack
                                                                           : 2ull * gMem.reserveStep);
        if (gMem.usedBytes + s + needed + gMem.extraUsage + kAllocSlack > gMem.budget)
            return nullptr;
    }
    if (gMem.usedBytes + s + gMem.extraUsage > gMem.budget) return nullptr;
    if (reserveMode && gMem.usedBlocks + 51 > gMem.blockLimit) return nullptr;
    if (gMem.usedBlocks + 1 > gMem.blockLimit) return nullptr;
    NqMID* mid = GlueMemAlloc(size, kGlueMemTry);
    if (!mid) {
        gMem.flags |= kUIMemLow;
        return nullptr;
    }
    return UIMemTrack(mid);
}

int32_t UIMemSetReserveMode(int32_t on) {
    if (on & 1)
        gMem.flags |= kUIMemReserveMode;
    else
        gMem.flags &= uint8_t(~kUIMemReserveMode);
    return on & 1;
}

uint32_t UIMemSetExtraUsage(uint32_t bytes) {
    gMem.extraUsage = bytes;
    return bytes;
}

int32_t UIMemResetReserve(int32_t value) {
    gMem.reserve = 0;
    gMem.flags &= uint8_t(~kUIMemLow);
    return value;
}

void UIMemClearLow() {
    gMem.flags &= uint8_t(~kUIMemLow);
}

NqMID* UIMemCopy(NqMID* mid) {
    return mid ? GlueMemCopy(mid) : nullptr;
}

NqMID* UIMemNewString(const char* text) {
    return text ? GlueMemNewFromString(text) : nullptr;
}

void* UIMemExtend(NqMID* mid, int32_t n) {
    if (!mid || n < 0) return nullptr;
    int32_t old = GlueGetMIDSize(mid);
    if (GlueMemRealloc(mid, old + n, 0) != 0) return nullptr;
    // The address of the first added byte, taken for the moment of use.
    return static_cast<char*>(GlueMemLegacyData(mid)) + old;
}

int32_t UIMemStringEqual(NqMID* a, NqMID* b) {
    if (!a || !b) return a == b;
    return GlueMemStrcmp(a, b) == 0 ? 1 : 0;
}
