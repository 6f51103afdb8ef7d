// The machines' heap: 4096 bytes of engine memory taken at engine start. The first 40 bytes are
// the machine table (10 heap offsets of WmlsVM records, 0 for a free slot), then the end offset,
// then a chain of blocks {owner id, payload size} each followed by its payload. Allocation is
// first fit; free neighbours are merged by the walks of later allocations.
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/wmlsvm/vm_internal.h"

#include "browser/framework/core/nq_assert.h"

uint8_t* gVMHeap;

namespace {

NqMID* gHeapMID;

AllocBlock* block_at(uint32_t offset) {
    return reinterpret_cast<AllocBlock*>(gVMHeap + offset);
}

uint32_t heap_end() {
    uint32_t end;
    std::memcpy(&end, gVMHeap + 40, 4);
    return end;
}

// Walks from the first block, merging runs of free blocks; calls visit(offset) for each block
// until it answers true; answers the offset it stopped at, or 0.
template <typename Visit>
uint32_t walk(Visit visit) {
    uint32_t end = heap_end();
    uint32_t at = kVMHeapFirstBlock;
    while (at < end) {
        AllocBlock* b = block_at(at);
        if (b->vm == kVMFreeOwner) {
            uint32_t next = at + 4 + b->size;
            while (next < end && block_at(next)->vm == kVMFreeOwner) {
                b->size = uint16_t(b->size + block_at(next)->size + 4);
                next = at + 4 + b->size;
            }
        }
        if (visit(at)) return at;
        at += 4 + b->size;
    }
    return 0;
}

} // namespace

void VMHeapInit() {
    if (!NQ_CHECK_MSG(gVMHeap == nullptr, "theHeap == NULL")) return;
    gHeapMID = GlueMemAlloc(kVMHeapSize, 0);
    gVMHeap = static_cast<uint8_t*>(GlueMemFixPtr(gHeapMID));
    std::memset(gVMHeap, 0, kVMHeapSize);
    uint32_t end = kVMHeapSize;
    std::memcpy(gVMHeap + 40, &end, 4);
    AllocBlock* first = block_at(kVMHeapFirstBlock);
    first->vm = kVMFreeOwner;
    first->size = kVMHeapSize - kVMHeapFirstBlock - 4;
}

void VMHeapShutdown() {
    if (!gHeapMID) return;
    GlueMemFree(gHeapMID);
    gHeapMID = nullptr;
    gVMHeap = nullptr;
}

bool VMHeapReady() {
    return gVMHeap != nullptr;
}

uint8_t* VMHeapBase() {
    return gVMHeap;
}

int32_t VMHeapAlloc(WmlsVM* vm, int32_t size, void** out) {
    if (!NQ_CHECK_MSG(vm && gVMHeap && out, "vm && theHeap && out")) return kVMErrNoMachine;
    if (size < 4) size = 4;
    if (size > kVMHeapSize) return kVMErrHeap;
    uint32_t want = (uint32_t(size) + 3) & ~3u;
    uint32_t at = walk([&](uint32_t o) {
        AllocBlock* b = block_at(o);
        return b->vm == kVMFreeOwner && b->size >= want;
    });
    if (at == 0) return kVMErrHeap;
    AllocBlock* b = block_at(at);
    uint32_t rest = b->size - want;
    if (rest >= 8) {
        AllocBlock* r = block_at(at + 4 + want);
        r->vm = kVMFreeOwner;
        r->size = uint16_t(rest - 4);
        b->size = uint16_t(want);
    }
    b->vm = vm->id;
    *out = gVMHeap + at + 4;
    return kVMOk;
}

int32_t VMHeapAllocZeroed(WmlsVM* vm, int32_t size, void** out) {
    int32_t status = VMHeapAlloc(vm, size, out);
    if (status == kVMOk) std::memset(*out, 0, size_t(block_at(HeapOffset(*out) - 4)->size));
    return status;
}

int32_t VMHeapFree(WmlsVM* vm, void* payload) {
    if (!vm || !gVMHeap || !InHeap(payload)) return kVMErrNotOwner;
    uint32_t at = HeapOffset(payload);
    if (at < kVMHeapFirstBlock + 4) return kVMErrNotOwner;
    AllocBlock* b = block_at(at - 4);
    if (b->vm != vm->id) return kVMErrNotOwner;
    b->vm = kVMFreeOwner;
    return kVMOk;
}

void VMHeapFreeAll(WmlsVM* vm) {
    if (!gVMHeap || !vm) return;
    uint16_t id = vm->id;
    uint32_t self = HeapOffset(vm);
    uint32_t end = heap_end();
    for (uint32_t at = kVMHeapFirstBlock; at < end; at += 4 + block_at(at)->size)
        if (block_at(at)->vm == id) block_at(at)->vm = kVMFreeOwner;
    for (int32_t i = 0; i < kVMMaxMachines; i++) {
        uint32_t slot;
        std::memcpy(&slot, gVMHeap + 4 * i, 4);
        if (slot == self) std::memset(gVMHeap + 4 * i, 0, 4);
    }
}

int32_t VMHeapLargestFree() {
    if (!gVMHeap) return 0;
    int32_t largest = 0;
    walk([&](uint32_t o) {
        AllocBlock* b = block_at(o);
        if (b->vm == kVMFreeOwner && b->size > largest) largest = b->size;
        return false;
    });
    return largest;
}
