// EngineQueue: the ring of elements, its growth by steps, drop-oldest at the maximum, removal,
// sorting and clearing.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/engine_queue.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kMaxRing = 0xFFFF;

// The queue's record, locked while an operation runs.
class Locked {
  public:
    explicit Locked(NqMID* queue)
        : mid_(queue), r_(queue ? static_cast<EngineQueueRecord*>(NqMidLock(queue)) : nullptr) {}
    ~Locked() {
        if (mid_) NqMidUnlock(mid_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    EngineQueueRecord* operator->() const { return r_; }
    explicit operator bool() const { return r_ != nullptr; }

  private:
    NqMID* mid_;
    EngineQueueRecord* r_;
};

NqMID* storage_of(const EngineQueueRecord* r) {
    return word_ptr<NqMID>(r->storage);
}

uint8_t* slot(const EngineQueueRecord* r, uint8_t* base, int32_t index) {
    return base + size_t(index % r->capacity) * r->elementSize;
}

void free_storage(EngineQueueRecord* r) {
    if (r->storage) NqMidUnref(storage_of(r));
    r->storage = 0;
    r->capacity = 0;
    r->head = 0;
    r->count = 0;
}

// Before a put into a full ring: a step of 10, or up to the maximum; false when it cannot grow.
// Elements that had wrapped round to the start are appended again after the old end (or, when
// the step is too short for them, the part after the head moves to the new end).
bool grow(EngineQueueRecord* r) {
    int32_t step = kQueueGrowStep;
    if (r->maxCapacity && r->maxCapacity - r->capacity < step) step = r->maxCapacity - r->capacity;
    if (r->capacity + step > kMaxRing) step = kMaxRing - r->capacity;
    if (step <= 0) return false;
    int32_t old = r->capacity, grown = old + step;
    int64_t bytes = int64_t(grown) * r->elementSize;
    if (bytes > 0x7FFFFFFF) return false;
    if (!r->storage) {
        r->storage = ptr_word(NqMidNew(int32_t(bytes)));
    } else {
        NqMidResize(storage_of(r), int32_t(bytes));
    }
    if (r->head) {
        uint8_t* base = static_cast<uint8_t*>(NqMidLock(storage_of(r)));
        size_t es = r->elementSize;
        if (r->head <= step) {
            nq_memcpy(base + size_t(old) * es, base, size_t(r->head) * es);
        } else {
            nq_memmove(base + size_t(r->head + step) * es, base + size_t(r->head) * es,
                       size_t(old - r->head) * es);
            r->head = uint16_t(r->head + step);
        }
        NqMidUnlock(storage_of(r));
    }
    r->capacity = uint16_t(grown);
    return true;
}

void copy_out(const EngineQueueRecord* r, int32_t index, void* out) {
    if (!out) return;
    uint8_t* base = static_cast<uint8_t*>(NqMidLock(storage_of(r)));
    nq_memcpy(out, slot(r, base, index), r->elementSize);
    NqMidUnlock(storage_of(r));
}

void copy_in(const EngineQueueRecord* r, int32_t index, const void* element) {
    uint8_t* base = static_cast<uint8_t*>(NqMidLock(storage_of(r)));
    nq_memcpy(slot(r, base, index), element, r->elementSize);
    NqMidUnlock(storage_of(r));
}

// After a removal: an empty ring starts at 0 again, and an unbounded one gives back its storage.
void after_remove(EngineQueueRecord* r) {
    if (r->count) return;
    r->head = 0;
    if (!r->maxCapacity) free_storage(r);
}

int32_t get(NqMID* queue, void* out, int32_t remove, bool forced, bool tail) {
    Locked r(queue);
    if (!r || r->count == 0 || (r->paused && !forced)) return 0;
    int32_t index = tail ? r->head + r->count - 1 : r->head;
    copy_out(r.operator->(), index, out);
    if (remove == 1) {
        if (!tail) r->head = uint16_t((r->head + 1) % r->capacity);
        r->count--;
        after_remove(r.operator->());
    }
    return 1;
}

} // namespace

NqMID* QueueCreate(uint32_t key, int32_t elementSize, int32_t maxCapacity, uint32_t callerValue,
                   QueueDestructor destructor, QueueSizeSource* sizeSource, int32_t registerFlag) {
    if (!NQ_CHECK(elementSize > 0 && elementSize <= kMaxRing)) return nullptr;
    if (maxCapacity < 0 || maxCapacity > kMaxRing) maxCapacity = 0;
    NqMID* q = registerFlag ? QueueTableEntry(QueueFindRegistered(key)) : nullptr;
    if (q) {
        NqMidRef(q);
    } else {
        q = NqMidNew(int32_t(sizeof(EngineQueueRecord)));
        Locked r(q);
        nq_memset(r.operator->(), 0, sizeof(EngineQueueRecord));
        r->key = key;
        r->elementSize = uint16_t(elementSize);
        r->maxCapacity = uint16_t(maxCapacity);
    }
    {
        Locked r(q);
        r->callerValue = callerValue;
        r->destructor = destructor ? fn_word(destructor) : 0;
        r->sizeSource = ptr_word(sizeSource);
    }
    if (registerFlag && !QueueIsRegistered(q)) {
        Locked r(q);
        r->registered = 1;
        QueueTableEnter(q);
    }
    return q;
}

int32_t QueuePut(NqMID* queue, const void* element) {
    Locked r(queue);
    if (!r || !NQ_CHECK(element != nullptr)) return 0;
    if (r->count == r->capacity) grow(r.operator->());
    if (r->capacity == 0) return 0;
    if (r->count == r->capacity) {
        if (!r->maxCapacity) return 0;             // an unbounded ring at its largest
        copy_in(r.operator->(), r->head, element); // the oldest gives way
        r->head = uint16_t((r->head + 1) % r->capacity);
        return 1;
    }
    copy_in(r.operator->(), r->head + r->count, element);
    r->count++;
    return 1;
}

int32_t QueuePutFront(NqMID* queue, const void* element) {
    Locked r(queue);
    if (!r || !NQ_CHECK(element != nullptr)) return 0;
    if (r->count == r->capacity) grow(r.operator->());
    if (r->capacity == 0) return 0;
    if (r->count == r->capacity && !r->maxCapacity) return 0;
    r->head = uint16_t((r->head + r->capacity - 1) % r->capacity);
    copy_in(r.operator->(), r->head, element); // when full, the newest element's slot
    if (r->count < r->capacity) r->count++;
    return 1;
}

int32_t QueueGet(NqMID* queue, void* out, int32_t remove) {
    return get(queue, out, remove, false, false);
}

int32_t QueueGetForced(NqMID* queue, void* out, int32_t remove) {
    return get(queue, out, remove, true, false);
}

int32_t QueueGetTail(NqMID* queue, void* out, int32_t remove) {
    return get(queue, out, remove, false, true);
}

bool QueueIsEmpty(NqMID* queue) {
    return QueueCount(queue) == 0;
}

bool QueueIsFull(NqMID* queue) {
    Locked r(queue);
    return !r || (r->maxCapacity && r->count == r->maxCapacity);
}

int32_t QueueCount(NqMID* queue) {
    Locked r(queue);
    return r ? r->count : 0;
}

uint32_t QueueGetKey(NqMID* queue) {
    Locked r(queue);
    return r ? r->key : 0;
}

void QueuePause(NqMID* queue) {
    Locked r(queue);
    if (r) r->paused = 1;
}

void QueueResume(NqMID* queue) {
    Locked r(queue);
    if (r) r->paused = 0;
}

bool QueueIsPaused(NqMID* queue) {
    Locked r(queue);
    return r && r->paused;
}

bool QueueIsRegistered(NqMID* queue) {
    Locked r(queue);
    return r && r->registered;
}

void QueueForEach(NqMID* queue, int32_t (*fn)(void* element, void* user), void* user) {
    Locked r(queue);
    if (!r || !fn || !r->count) return;
    uint8_t* base = static_cast<uint8_t*>(NqMidLock(storage_of(r.operator->())));
    for (int32_t i = 0; i < r->count; i++)
        if (!fn(slot(r.operator->(), base, r->head + i), user)) break;
    NqMidUnlock(storage_of(r.operator->()));
}

int32_t QueueMemorySize(NqMID* queue) {
    Locked r(queue);
    if (!r) return 0;
    int32_t total = r->count * r->elementSize + kQueueRecordOverhead;
    QueueSizeSource* source = word_ptr<QueueSizeSource>(r->sizeSource);
    if (source && source->ops && source->ops[kQueueSizeSlot] && r->count) {
        uint8_t* base = static_cast<uint8_t*>(NqMidLock(storage_of(r.operator->())));
        for (int32_t i = 0; i < r->count; i++)
            total += source->ops[kQueueSizeSlot](source, slot(r.operator->(), base, r->head + i));
        NqMidUnlock(storage_of(r.operator->()));
    }
    return total;
}

void QueueSort(NqMID* queue, int32_t (*compare)(const void* a, const void* b)) {
    Locked r(queue);
    if (!r || !compare || r->count < 2) return;
    uint8_t* base = static_cast<uint8_t*>(NqMidLock(storage_of(r.operator->())));
    uint8_t swap[256];
    size_t es = r->elementSize;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int32_t i = 0; i + 1 < r->count; i++) {
            uint8_t* a = slot(r.operator->(), base, r->head + i);
            uint8_t* b = slot(r.operator->(), base, r->head + i + 1);
            if (int16_t(compare(a, b)) >= 0) continue;
            for (size_t done = 0; done < es; done += sizeof swap) { // three moves per chunk
                size_t n = es - done < sizeof swap ? es - done : sizeof swap;
                nq_memcpy(swap, a + done, n);
                nq_memcpy(a + done, b + done, n);
                nq_memcpy(b + done, swap, n);
            }
            swapped = true;
        }
    }
    NqMidUnlock(storage_of(r.operator->()));
}

void QueueClear(NqMID* queue) {
    Locked r(queue);
    if (!r) return;
    QueueDestructor destructor = word_fn<void(uint32_t, void*)>(r->destructor);
    if (destructor && r->count) {
        uint8_t* base = static_cast<uint8_t*>(NqMidLock(storage_of(r.operator->())));
        while (r->count) {
            uint8_t* element = slot(r.operator->(), base, r->head);
            r->head = uint16_t((r->head + 1) % r->capacity);
            r->count--;
            destructor(r->key, element);
        }
        NqMidUnlock(storage_of(r.operator->()));
    }
    free_storage(r.operator->());
}

void QueueDestroy(NqMID* queue) {
    if (!queue) return;
    if (NqMidGetRefs(queue) > 1) {
        NqMidUnref(queue);
        return;
    }
    QueueClear(queue);
    if (QueueIsRegistered(queue)) QueueTableRemove(queue);
    NqMidUnref(queue);
}
