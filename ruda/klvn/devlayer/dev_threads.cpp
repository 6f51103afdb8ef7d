// Threads, priorities and thread-local storage on kernel threads.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr int32_t kBoostPriority = 10;
constexpr int32_t kKeyStep = 5;
constexpr uint32_t kThreadStep = 32;

struct TlsThread {
    KernelThread* thread;
    uintptr_t* slots;
};

volatile LockWord g_tls_lock;
int32_t g_key_count;
int32_t g_key_capacity;
TlsThread* g_threads;
uint32_t g_thread_count;
uint32_t g_thread_capacity;
uint32_t g_last_thread;
int32_t g_saved_priority = -1;

uintptr_t* new_slots(int32_t capacity) {
    void* p = emallocz(u32(capacity > 0 ? capacity : 1) * sizeof(uintptr_t));
    if (is_error_ptr(p)) return nullptr;
    return static_cast<uintptr_t*>(p);
}

// The calling thread's slot array, added to the table when absent. Under the TLS lock.
uintptr_t* own_slots() {
    KernelThread* self = thr_current();
    // The thread asked last is most often the one asking again.
    if (g_last_thread < g_thread_count && g_threads[g_last_thread].thread == self)
        return g_threads[g_last_thread].slots;
    for (uint32_t i = 0; i < g_thread_count; i++)
        if (g_threads[i].thread == self) {
            g_last_thread = i;
            return g_threads[i].slots;
        }
    if (g_thread_count == g_thread_capacity) {
        void* p = erealloc(g_threads, (g_thread_capacity + kThreadStep) * sizeof(TlsThread));
        if (!p || is_error_ptr(p))
            panic(__FILE__, __LINE__,
                  "erealloc failed in DevTLS[GS]etValue - no way to report error! (1)");
        g_threads = static_cast<TlsThread*>(p);
        g_thread_capacity += kThreadStep;
    }
    uintptr_t* slots = new_slots(g_key_capacity);
    if (!slots)
        panic(__FILE__, __LINE__,
              "erealloc failed in DevTLS[GS]etValue - no way to report error! (2)");
    g_threads[g_thread_count++] = {self, slots};
    return slots;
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

// A slot array that cannot be enlarged leaves a key that some thread could not hold: like the
// thread table, that stops the system (there is no way to report it to the caller).
DevTLSKey DevTLSAlloc() {
    lock_acquire(&g_tls_lock);
    int32_t key = ++g_key_count;
    if (key > g_key_capacity) {
        int32_t grown = g_key_capacity + kKeyStep;
        bool all = true;
        for (uint32_t i = 0; i < g_thread_count; i++) {
            void* p = erealloc(g_threads[i].slots, u32(grown) * sizeof(uintptr_t));
            if (!p || is_error_ptr(p)) {
                all = false;
                continue;
            }
            uintptr_t* s = static_cast<uintptr_t*>(p);
            for (int32_t k = g_key_capacity; k < grown; k++)
                s[k] = 0;
            g_threads[i].slots = s;
        }
        if (!all) panic(__FILE__, __LINE__, "DevTLSAlloc: no memory for a thread's slots");
        g_key_capacity = grown;
    }
    lock_release(&g_tls_lock);
    return key;
}

void DevTLSFree(DevTLSKey) {
    lock_acquire(&g_tls_lock);
    lock_release(&g_tls_lock);
}

uintptr_t DevTLSGetValue(DevTLSKey key) {
    lock_acquire(&g_tls_lock);
    uintptr_t v = 0;
    uintptr_t* slots = own_slots();
    if (key >= 1 && key <= g_key_capacity) v = slots[key - 1];
    lock_release(&g_tls_lock);
    return v;
}

void DevTLSSetValue(DevTLSKey key, uintptr_t value) {
    lock_acquire(&g_tls_lock);
    uintptr_t* slots = own_slots();
    if (key >= 1 && key <= g_key_capacity) slots[key - 1] = value;
    lock_release(&g_tls_lock);
}
}

extern "C" [[noreturn]] void DevFatalError(const char* text) {
    panic(__FILE__, __LINE__, "%s", text);
}
