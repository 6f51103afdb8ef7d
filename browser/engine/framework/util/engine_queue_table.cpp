// The registered-queue table: one handle of 32-bit queue handles (0 marks a free entry), made
// with one entry for the first registered queue and grown by one entry when none is free. It
// is given back when its last queue leaves, so that no handle outlives the memory manager.
#include "browser/engine/framework/util/engine_queue.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* gTable;

int32_t entries() {
    return gTable ? NqMidGetSize(gTable) / 4 : 0;
}

uint32_t* lock_table() {
    return static_cast<uint32_t*>(NqMidLock(gTable));
}

} // namespace

NqMID* QueueTableEntry(int32_t index) {
    if (index < 0 || index >= entries()) return nullptr;
    NqMID* q = word_ptr<NqMID>(lock_table()[index]);
    NqMidUnlock(gTable);
    return q;
}

int32_t QueueFindRegistered(uint32_t key) {
    for (int32_t i = 0; i < entries(); i++) {
        NqMID* q = QueueTableEntry(i);
        if (q && QueueGetKey(q) == key) return i;
    }
    return -1;
}

int32_t QueueFindRegisteredHandle(NqMID* queue) {
    int32_t found = -1;
    if (!gTable) return found;
    uint32_t* table = lock_table();
    for (int32_t i = 0; i < entries() && found < 0; i++)
        if (table[i] == ptr_word(queue)) found = i;
    NqMidUnlock(gTable);
    return found;
}

bool QueueTableEnter(NqMID* queue) {
    if (!NQ_CHECK(queue != nullptr)) return false;
    int32_t i = QueueFindRegisteredHandle(nullptr);
    if (i < 0) {
        i = entries();
        if (!gTable)
            gTable = NqMidNew(4);
        else
            NqMidResize(gTable, (i + 1) * 4);
    }
    lock_table()[i] = ptr_word(queue);
    NqMidUnlock(gTable);
    return true;
}

bool QueueTableRemove(NqMID* queue) {
    int32_t i = queue ? QueueFindRegisteredHandle(queue) : -1;
    if (!NQ_CHECK_MSG(i >= 0, "QueueFindRegistered( queue ) >= 0")) return false;
    uint32_t* table = lock_table();
    table[i] = 0;
    bool empty = true;
    for (int32_t k = 0; k < entries(); k++)
        empty = empty && table[k] == 0;
    NqMidUnlock(gTable);
    if (empty) {
        NqMidUnref(gTable);
        gTable = nullptr;
    }
    return true;
}

void QueueWalkRegistered(void (*fn)(NqMID* handle, void* user), void* user) {
    if (!fn) return;
    for (int32_t i = 0; i < entries(); i++) {
        NqMID* q = QueueTableEntry(i);
        if (!q) continue;
        EngineQueueRecord* r = static_cast<EngineQueueRecord*>(NqMidLock(q));
        NqMID* storage = word_ptr<NqMID>(r->storage);
        NqMidUnlock(q);
        NqMidRef(q);
        fn(q, user);
        if (storage) {
            NqMidRef(storage);
            fn(storage, user);
        }
    }
}
