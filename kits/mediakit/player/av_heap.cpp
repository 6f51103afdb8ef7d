// What the codec archives take from the C library, on the kernel instead: their memory comes
// from the kernel heap, their locks are kernel lock words, they start no host threads and never
// touch the host's standard streams. The build renames these references in its copies of the
// archives (malloc to handset_av_malloc, pthread_mutex_lock to handset_av_mutex_lock, stderr to
// handset_av_console, ...).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ruda/arm/sync/lock.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Each block carries its size and the heap block it lies in just below it.
struct BlockHead {
    void* raw;
    size_t size;
};

constexpr size_t kLargest = 32u << 20;
LockWord g_once_lock = 0;
// Blocks handed out and not yet given back (tests check that a codec's users free everything).
volatile u32 g_live_blocks;

void quiet_log(void*, int, const char*, va_list) {}

void* allocate(size_t size, size_t alignment) {
    if (size > kLargest || alignment > 4096) return nullptr;
    if (alignment < 16) alignment = 16;
    size_t total = size + alignment + sizeof(BlockHead);
    void* raw = emalloc(u32(total));
    if (is_error_ptr(raw)) return nullptr;
    uptr at = (reinterpret_cast<uptr>(raw) + sizeof(BlockHead) + alignment - 1) & ~(alignment - 1);
    auto* head = reinterpret_cast<BlockHead*>(at) - 1;
    head->raw = raw;
    head->size = size;
    __atomic_add_fetch(&g_live_blocks, 1, __ATOMIC_RELAXED);
    return reinterpret_cast<void*>(at);
}

BlockHead* head_of(void* p) {
    return static_cast<BlockHead*>(p) - 1;
}

} // namespace

extern "C" {

FILE* handset_av_console = nullptr; // stderr of the archives
FILE* handset_av_output = nullptr;  // their stdout

void* handset_av_malloc(size_t size) {
    return allocate(size ? size : 1, 16);
}

void handset_av_free(void* p) {
    if (!p) return;
    efree(head_of(p)->raw);
    __atomic_sub_fetch(&g_live_blocks, 1, __ATOMIC_RELAXED);
}

void* handset_av_calloc(size_t count, size_t size) {
    if (size && count > kLargest / size) return nullptr;
    void* p = handset_av_malloc(count * size);
    if (p) memset(p, 0, count * size);
    return p;
}

void* handset_av_realloc(void* p, size_t size) {
    if (!p) return handset_av_malloc(size);
    if (!size) {
        handset_av_free(p);
        return nullptr;
    }
    void* q = handset_av_malloc(size);
    if (!q) return nullptr;
    size_t old = head_of(p)->size;
    memcpy(q, p, old < size ? old : size);
    handset_av_free(p);
    return q;
}

int handset_av_posix_memalign(void** out, size_t alignment, size_t size) {
    void* p = allocate(size ? size : 1, alignment);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

// A mutex is a kernel lock word at the head of the library's mutex record (which its static
// initialiser zeroes).
int handset_av_mutex_init(void* m, const void*) {
    *static_cast<volatile LockWord*>(m) = 0;
    return 0;
}

int handset_av_mutex_destroy(void*) {
    return 0;
}

int handset_av_mutex_lock(void* m) {
    lock_acquire(static_cast<volatile LockWord*>(m));
    return 0;
}

int handset_av_mutex_unlock(void* m) {
    lock_release(static_cast<volatile LockWord*>(m));
    return 0;
}

int handset_av_once(int* control, void (*routine)(void)) {
    if (__atomic_load_n(control, __ATOMIC_ACQUIRE)) return 0;
    bool mine = lock_held_by_me(&g_once_lock); // a once inside another
    if (!mine) lock_acquire(&g_once_lock);
    if (!*control) {
        routine();
        __atomic_store_n(control, 1, __ATOMIC_RELEASE);
    }
    if (!mine) lock_release(&g_once_lock);
    return 0;
}

// The decoders run on the calling thread only (one thread each): no host thread is started,
// so nothing ever waits on a condition.
int handset_av_thread_create(void*, const void*, void* (*)(void*), void*) {
    return EAGAIN;
}

int handset_av_thread_join(unsigned long, void**) {
    return EINVAL;
}

int handset_av_thread_cancel(unsigned long) {
    return EINVAL;
}

int handset_av_thread_setcancelstate(int, int*) {
    return 0;
}

int handset_av_cond_init(void*, const void*) {
    return 0;
}

int handset_av_cond_destroy(void*) {
    return 0;
}

int handset_av_cond_signal(void*) {
    return 0;
}

int handset_av_cond_broadcast(void*) {
    return 0;
}

int handset_av_cond_wait(void*, void*) {
    return 0;
}

int handset_av_cond_timedwait(void*, void*, const void*) {
    return 0;
}

} // extern "C"

// The engine calls this before its first use of the libraries, which also links this file's
// definitions in ahead of the archives that refer to them.
void handset_av_setup() {
    av_log_set_callback(quiet_log);
    av_log_set_level(AV_LOG_QUIET);
}

u32 handset_av_blocks() {
    return __atomic_load_n(&g_live_blocks, __ATOMIC_RELAXED);
}
