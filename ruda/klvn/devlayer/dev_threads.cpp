// Threads, priorities and thread-local storage on kernel threads.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr int32_t kBoostPriority = 10;

// Thread-local storage is read on every stack cleanup object and context switch of the suite,
// so a thread reaches its own slots without the TLS lock: nothing a reader follows ever moves
// or is freed. Each thread has one record, pushed at the head of a list and never taken off;
// the first keys' slots are in the record itself, the rest in fixed blocks, the first ones
// named by the record and the rest chained, that only the owning thread adds. The lock is taken only to add a record or a block (both
// allocate). Kernel thread records are reused: a record names the thread's serial too, and
// a new thread that finds the record of an ended one at its address empties it first.
constexpr int32_t kFirstSlots = 32;
constexpr int32_t kBlockSlots = 16;
constexpr int32_t kDirectBlocks = 32;

struct TlsBlock {
    TlsBlock* next;
    uintptr_t slots[kBlockSlots];
};

struct TlsThread {
    KernelThread* thread;
    uint32_t serial; // the thread's; another means the thread that had the record has ended
    TlsThread* next;
    uintptr_t first[kFirstSlots]; // keys 1 to kFirstSlots
    TlsBlock* direct[kDirectBlocks];
    TlsBlock* chain; // blocks from kDirectBlocks on
};

volatile LockWord g_tls_lock;
int32_t g_key_count;
TlsThread* g_threads;    // the list's head
int32_t g_saved_priority = -1;

template <class T> T* load(T* const& p) {
    return __atomic_load_n(&p, __ATOMIC_ACQUIRE);
}
template <class T> void publish(T*& p, T* v) {
    __atomic_store_n(&p, v, __ATOMIC_RELEASE);
}

// Takes over the record of an ended thread whose kernel record the caller now has: its slots
// read 0 again. Only the caller reaches the record's slots from here on.
void take_over(TlsThread* t, KernelThread* self) {
    __builtin_memset(t->first, 0, sizeof t->first);
    for (TlsBlock* b : t->direct)
        if (b) __builtin_memset(b->slots, 0, sizeof b->slots);
    for (TlsBlock* b = t->chain; b; b = b->next)
        __builtin_memset(b->slots, 0, sizeof b->slots);
    t->serial = self->serial;
}

// The calling thread's record, or null when it has none yet. The kernel thread names it once
// it was found (and taken over) or made, so a thread reaches its slots without searching: a
// kernel record is cleared when it is made for a new thread, so a record it names is always
// its thread's own. A new thread finds the record of the ended one at its address on the list.
TlsThread* find_own(KernelThread* self) {
    if (self->tls) return word_ptr<TlsThread>(self->tls);
    TlsThread* t = load(g_threads);
    while (t && t->thread != self)
        t = load(t->next);
    if (!t) return nullptr;
    if (t->serial != self->serial) take_over(t, self);
    self->tls = ptr_word(t);
    return t;
}

// The calling thread's record, added when absent. Stops the system when there is no memory
// for it (there is no way to report the error to the caller).
TlsThread* own_record() {
    KernelThread* self = thr_current();
    TlsThread* t = find_own(self);
    if (t) return t;
    lock_acquire(&g_tls_lock);
    void* p = emallocz(sizeof(TlsThread));
    if (!p || is_error_ptr(p))
        panic(__FILE__, __LINE__,
              "emalloc failed in DevTLS[GS]etValue - no way to report error! (1)");
    t = static_cast<TlsThread*>(p);
    t->thread = self;
    t->serial = self->serial;
    t->next = g_threads;
    publish(g_threads, t);
    lock_release(&g_tls_lock);
    self->tls = ptr_word(t);
    return t;
}

// The slot of key (from 1) in the thread's blocks; null when its block is missing and grow is
// false. Only the owning thread calls this on its record.
uintptr_t* slot_of(TlsThread* t, int32_t key, bool grow) {
    if (key <= kFirstSlots) return &t->first[key - 1];
    key -= kFirstSlots;
    int32_t b = (key - 1) / kBlockSlots;
    TlsBlock** link = b < kDirectBlocks ? &t->direct[b] : &t->chain;
    for (b = b < kDirectBlocks ? 0 : b - kDirectBlocks;; b--) {
        TlsBlock* block = load(*link);
        if (!block) {
            if (!grow) return nullptr;
            lock_acquire(&g_tls_lock);
            void* p = emallocz(sizeof(TlsBlock));
            lock_release(&g_tls_lock);
            if (!p || is_error_ptr(p))
                panic(__FILE__, __LINE__,
                      "emalloc failed in DevTLS[GS]etValue - no way to report error! (2)");
            block = static_cast<TlsBlock*>(p);
            publish(*link, block);
        }
        if (b == 0) return &block->slots[(key - 1) % kBlockSlots];
        link = &block->next;
    }
}

bool handed_out(DevTLSKey key) {
    return key >= 1 && key <= __atomic_load_n(&g_key_count, __ATOMIC_ACQUIRE);
}

// The slot of one of the first keys when the calling thread has its record already: nearly
// every call, and no call made. Null for the rest (a key past the first ones, a thread without
// its record yet, a key not handed out), which the slow paths below sort out.
inline uintptr_t* first_slot(DevTLSKey key) {
    u32 record = thr_current()->tls;
    if (!record || uint32_t(key - 1) >= uint32_t(kFirstSlots) || !handed_out(key)) return nullptr;
    return &word_ptr<TlsThread>(record)->first[key - 1];
}

__attribute__((noinline)) uintptr_t value_slow(DevTLSKey key) {
    if (!handed_out(key)) return 0;
    TlsThread* t = find_own(thr_current());
    uintptr_t* slot = t ? slot_of(t, key, false) : nullptr;
    return slot ? *slot : 0;
}

__attribute__((noinline)) uintptr_t* slot_slow(DevTLSKey key) {
    return handed_out(key) ? slot_of(own_record(), key, true) : nullptr;
}

} // namespace

extern "C" {

DevThread DevThreadSelf() {
    return thr_current();
}

int32_t DevThreadGetPriority() {
    return thr_current()->priority;
}

void DevThreadBoostPriority() {
    g_saved_priority = thr_current()->priority;
    thr_set_priority(thr_current(), kBoostPriority);
}

void DevThreadRestorePriority() {
    if (g_saved_priority < 0) return;
    int32_t p = g_saved_priority;
    g_saved_priority = -1;
    thr_set_priority(thr_current(), p);
}

// Keys are never handed out twice, so a new key's slot holds 0 in every thread: blocks come
// zeroed and no slot past the key count is ever written.
DevTLSKey DevTLSAlloc() {
    lock_acquire(&g_tls_lock);
    int32_t key = g_key_count + 1;
    __atomic_store_n(&g_key_count, key, __ATOMIC_RELEASE);
    lock_release(&g_tls_lock);
    return key;
}

void DevTLSFree(DevTLSKey) {}

uintptr_t DevTLSGetValue(DevTLSKey key) {
    if (uintptr_t* slot = first_slot(key)) return *slot;
    return value_slow(key);
}

void DevTLSSetValue(DevTLSKey key, uintptr_t value) {
    if (uintptr_t* slot = first_slot(key)) {
        *slot = value;
        return;
    }
    if (uintptr_t* slot = slot_slow(key)) *slot = value;
}

uintptr_t* DevTLSSlot(DevTLSKey key) {
    if (uintptr_t* slot = first_slot(key)) return slot;
    return slot_slow(key);
}
}

extern "C" [[noreturn]] void DevFatalError(const char* text) {
    panic(__FILE__, __LINE__, "%s", text);
}
