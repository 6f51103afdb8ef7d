#include "tests/support/host_kernel.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#if HOST_KERNEL_ARENA
#include <sanitizer/asan_interface.h>
#endif

#include "ruda/arm/sync/lock.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/heap_batch.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kOutOfMemory = 0x80114000u;
constexpr u32 kLargest = 96u << 20;

std::mutex g_mutex;
std::string g_output;
long g_live;
long g_fail_countdown = -1;

long page_size() {
    return sysconf(_SC_PAGESIZE);
}

struct Header {
    void* base;
    size_t span;
    u32 size;
};

#if HOST_KERNEL_ARENA
// Fuzz builds: blocks from one arena below 2 GB in power-of-two classes, reused from a free list
// per class. AddressSanitizer guards them instead of a page per block: the header and the rest
// of the class are poisoned while the block is in use, the whole block while it is free. A map
// and unmap per block (a TLB shootdown each) took most of a fuzz input's time.
constexpr size_t kArenaBytes = size_t(512) << 20;
constexpr u32 kClasses = 32;
char* g_arena;
size_t g_arena_used;
void* g_free_lists[kClasses];

struct ArenaHeader {
    u32 size;
    u32 size_class;
    void* next_free;
};
constexpr size_t kArenaHeader = 16;
static_assert(sizeof(ArenaHeader) <= kArenaHeader);

ArenaHeader* arena_header(void* block) {
    return reinterpret_cast<ArenaHeader*>(static_cast<char*>(block) - kArenaHeader);
}

void* allocate(u32 n) {
    std::lock_guard<std::mutex> hold(g_mutex);
    if (g_fail_countdown == 0) return reinterpret_cast<void*>(uintptr_t(kOutOfMemory));
    if (g_fail_countdown > 0) g_fail_countdown--;
    if (n > kLargest) return reinterpret_cast<void*>(uintptr_t(kOutOfMemory));
    if (!g_arena) {
        void* base = mmap(nullptr, kArenaBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return reinterpret_cast<void*>(uintptr_t(kOutOfMemory));
        g_arena = static_cast<char*>(base);
    }
    u32 c = 5;
    while ((size_t(1) << c) < n + kArenaHeader + 8)
        c++;
    size_t bytes = size_t(1) << c;
    char* start;
    if (g_free_lists[c]) {
        start = static_cast<char*>(g_free_lists[c]);
        ASAN_UNPOISON_MEMORY_REGION(start, kArenaHeader);
        g_free_lists[c] = reinterpret_cast<ArenaHeader*>(start)->next_free;
    } else {
        if (g_arena_used + bytes > kArenaBytes) return reinterpret_cast<void*>(uintptr_t(kOutOfMemory));
        start = g_arena + g_arena_used;
        g_arena_used += bytes;
        ASAN_POISON_MEMORY_REGION(start + kArenaHeader, bytes - kArenaHeader);
    }
    ArenaHeader* h = reinterpret_cast<ArenaHeader*>(start);
    h->size = n;
    h->size_class = c;
    h->next_free = nullptr;
    ASAN_POISON_MEMORY_REGION(start, kArenaHeader);
    char* block = start + kArenaHeader;
    ASAN_UNPOISON_MEMORY_REGION(block, n);
    memset(block, 0xA5, n);
    g_live++;
    return block;
}

u32 block_size(void* block) {
    ArenaHeader* h = arena_header(block);
    ASAN_UNPOISON_MEMORY_REGION(h, kArenaHeader);
    u32 n = h->size;
    ASAN_POISON_MEMORY_REGION(h, kArenaHeader);
    return n;
}

void release(void* block) {
    std::lock_guard<std::mutex> hold(g_mutex);
    ArenaHeader* h = arena_header(block);
    ASAN_UNPOISON_MEMORY_REGION(h, kArenaHeader);
    u32 c = h->size_class;
    h->next_free = g_free_lists[c];
    g_free_lists[c] = h;
    ASAN_POISON_MEMORY_REGION(h, size_t(1) << c);
    g_live--;
}
#else
// The block ends exactly at a page boundary followed by an inaccessible page; its header sits in
// front of it in the same mapping.
void* allocate(u32 n) {
    std::lock_guard<std::mutex> hold(g_mutex);
    if (g_fail_countdown == 0) return reinterpret_cast<void*>(uintptr_t(kOutOfMemory));
    if (g_fail_countdown > 0) g_fail_countdown--;
    if (n > kLargest) return reinterpret_cast<void*>(uintptr_t(kOutOfMemory));
    size_t ps = size_t(page_size());
    size_t need = (n + sizeof(Header) + ps - 1) / ps * ps;
    size_t span = need + ps;
    void* base =
        mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (base == MAP_FAILED) return reinterpret_cast<void*>(uintptr_t(kOutOfMemory));
    mprotect(static_cast<char*>(base) + need, ps, PROT_NONE);
    char* block = static_cast<char*>(base) + need - n;
    Header h{base, span, n};
    memcpy(block - sizeof(Header), &h, sizeof h);
    memset(block, 0xA5, n);
    g_live++;
    return block;
}

Header header_of(void* block) {
    Header h;
    memcpy(&h, static_cast<char*>(block) - sizeof(Header), sizeof h);
    return h;
}

u32 block_size(void* block) {
    return header_of(block).size;
}

void release(void* block) {
    munmap(header_of(block).base, header_of(block).span);
    std::lock_guard<std::mutex> hold(g_mutex);
    g_live--;
}
#endif

} // namespace

namespace host_kernel {

std::string take_output() {
    std::lock_guard<std::mutex> hold(g_mutex);
    std::string s;
    s.swap(g_output);
    return s;
}

long live_blocks() {
    std::lock_guard<std::mutex> hold(g_mutex);
    return g_live;
}

void fail_allocations_from(long n) {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_fail_countdown = n;
}

} // namespace host_kernel

void* emalloc(u32 n) {
    return allocate(n);
}
void* emallocz(u32 n) {
    void* p = allocate(n);
    if (!is_error_ptr(p)) memset(p, 0, n);
    return p;
}
void* emalloc_nogc(u32 n) {
    return emalloc(n);
}
void* emallocz_nogc(u32 n) {
    return emallocz(n);
}
void* emalloc_fromgc(u32 n) {
    return emalloc(n);
}
void efree_fromgc(void* p) {
    efree(p);
}
void efree_fromgc_blocks(void* const* blocks, u32 n) {
    for (u32 i = 0; i < n; i++)
        efree(blocks[i]);
}

void efree(void* p) {
    if (!p || is_error_ptr(p)) return;
    release(p);
}

void* erealloc(void* p, u32 n) {
    if (!p) return emalloc(n);
    u32 old = block_size(p);
    if (n <= old) return p;
    void* q = emalloc(n);
    if (is_error_ptr(q)) return q;
    memcpy(q, p, old);
    efree(p);
    return q;
}

void heap_init() {}

// Formatted by the kernel's own print engine (so %ls takes UTF-16 and %ud is unsigned, as on
// the handset); the kernel's %R (an ErrorCode) is printed as its hexadecimal value.
int kvprintf(const char* format, va_list ap) {
    std::string fmt(format);
    for (size_t at = fmt.find("%R"); at != std::string::npos; at = fmt.find("%R", at))
        fmt.replace(at, 2, "%#ux");
    char buf[1024];
    int n = kvsnprintf(buf, sizeof buf, fmt.c_str(), ap);
    std::lock_guard<std::mutex> hold(g_mutex);
    g_output += buf;
    return n;
}

int kprintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = kvprintf(format, ap);
    va_end(ap);
    return n;
}

// Lock words between host threads: a spinning exchange (tests only).
void lock_acquire(volatile LockWord* word) {
    while (__atomic_exchange_n(word, 2u, __ATOMIC_ACQUIRE) != 0)
        sched_yield();
}

void lock_release(volatile LockWord* word) {
    __atomic_store_n(word, 0u, __ATOMIC_RELEASE);
}

// The thread group's standard output: the same captured text as the debug channel.
int stdio_printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = kvprintf(format, ap);
    va_end(ap);
    return n;
}
