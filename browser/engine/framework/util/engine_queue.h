// EngineQueue: a ring of fixed-size elements in memory handles, optionally bounded (a put into a
// full bounded queue drops the oldest element) and optionally registered by key in one global
// table. A queue is a handle; the operations that accept a null queue return quietly.
#pragma once

#include <cstdint>

struct NqMID;

// Called with the queue's key and each element when the queue is cleared.
using QueueDestructor = void (*)(uint32_t key, void* element);
// A size source: an object whose first word is its operation table; the table's tenth entry
// gives an element's extra size for QueueMemorySize.
using QueueSizeProc = int32_t (*)(void* source, const void* element);
struct QueueSizeSource {
    const QueueSizeProc* ops;
};
constexpr int32_t kQueueSizeSlot = 9;
constexpr int32_t kQueueGrowStep = 10;
constexpr int32_t kQueueRecordOverhead = 44; // QueueMemorySize's fixed part

// The queue record in its handle (32-bit words, as stored).
struct EngineQueueRecord {
    uint32_t key;
    uint32_t storage; // handle of capacity x element size bytes, 0 until the first element
    uint16_t capacity, head, count, elementSize, maxCapacity, unused;
    uint32_t registered;
    uint32_t paused;
    uint32_t callerValue;
    uint32_t destructor; // QueueDestructor
    uint32_t sizeSource; // QueueSizeSource*
};
static_assert(sizeof(EngineQueueRecord) == 40);

// With registerFlag and a registered queue of this key present, that queue with one more
// reference and the new caller value, destructor and size source; else a new empty queue,
// entered in the table when registerFlag is set. maxCapacity 0: unbounded.
NqMID* QueueCreate(uint32_t key, int32_t elementSize, int32_t maxCapacity, uint32_t callerValue,
                   QueueDestructor destructor, QueueSizeSource* sizeSource, int32_t registerFlag);
int32_t QueuePut(NqMID* queue, const void* element);      // 1 when stored
int32_t QueuePutFront(NqMID* queue, const void* element); // before the head
// Copies the head (or the newest) element into out (may be null); remove 1 takes it out. 0 when
// empty or (except QueueGetForced) paused.
int32_t QueueGet(NqMID* queue, void* out, int32_t remove);
int32_t QueueGetForced(NqMID* queue, void* out, int32_t remove);
int32_t QueueGetTail(NqMID* queue, void* out, int32_t remove);
bool QueueIsEmpty(NqMID* queue);
bool QueueIsFull(NqMID* queue); // bounded and at its maximum (true for null)
int32_t QueueCount(NqMID* queue);
uint32_t QueueGetKey(NqMID* queue);
void QueuePause(NqMID* queue);
void QueueResume(NqMID* queue);
bool QueueIsPaused(NqMID* queue);
// Calls fn on each element from the head until it returns 0.
void QueueForEach(NqMID* queue, int32_t (*fn)(void* element, void* user), void* user);
int32_t QueueMemorySize(NqMID* queue);
// Bubble passes that swap neighbours while (int16) compare(earlier, later) is negative.
void QueueSort(NqMID* queue, int32_t (*compare)(const void* a, const void* b));
void QueueClear(NqMID* queue);
// Drops one reference; the last one clears the queue, takes it out of the table and frees it.
void QueueDestroy(NqMID* queue);

// The registered-queue table: the entry of a key, of a handle (null: a free entry), or -1.
int32_t QueueFindRegistered(uint32_t key);
int32_t QueueFindRegisteredHandle(NqMID* queue);
// Calls fn on the handle of every registered queue and of its element storage, each with one
// more reference (fn owns it).
void QueueWalkRegistered(void (*fn)(NqMID* handle, void* user), void* user);
// The table's own functions for QueueCreate and QueueDestroy: the queue of an entry (null for
// a free entry or -1), entering a queue and taking it out (false when it is not there).
NqMID* QueueTableEntry(int32_t index);
bool QueueTableEnter(NqMID* queue);
bool QueueTableRemove(NqMID* queue);
bool QueueIsRegistered(NqMID* queue);
