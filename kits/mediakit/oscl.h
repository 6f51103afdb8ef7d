// The media kit's operating-system layer: threads, mutexes, semaphores, thread-local storage,
// ticks and clocks. The kit calls these with its own objects; the handset's bodies are in
// ruda/pvmedia, on the kernel's threads, lock words, semaphores and timers.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

struct KernelThread;
struct KernelTimer;
struct Semaphore;
struct KitAllocator;

// Status values of the layer.
enum : s32 {
    OSCL_OK = 0,
    OSCL_NO_RESOURCES = 8,
    OSCL_NOT_SUSPENDED = 11,
    OSCL_BAD_ARGUMENT = 13,
    OSCL_NOT_CALLER = 18,
    OSCL_NOT_CREATED = 21, // also: created already, for a second create
    OSCL_TIMED_OUT = 31,
    OSCL_NOT_SUPPORTED = 33,
};
// An untimed wait that the kernel interrupted answers the kernel's code, unchanged.
constexpr u32 OSCL_INTERRUPTED = 0x80800000u;

constexpr s32 OSCL_MEDIA_PRIORITY = 16;
enum : u32 { OSCL_START_RUNNING = 0, OSCL_START_SUSPENDED = 1 };

struct OsclThread {
    u8 suspended;
    KernelThread* thread;
    u8 created;
    u32 serial; // names the thread beside its record, which the kernel reuses once it ends
};

struct OsclMutex {
    u8 created;
    LockWord lock;
};

struct OsclSem {
    u8 created;
    KernelTimer* timer; // one-shot, bound to sem
    Semaphore* sem;
};

using OsclThreadEntry = u32 (*)(u32 argument);

// Threads.
KernelThread* oscl_thread_self();
bool oscl_thread_equal(const KernelThread* a, const KernelThread* b);
s32 oscl_thread_create(OsclThread* t, OsclThreadEntry entry, s32 stack_size, u32 argument,
                       u32 initial_state);
[[noreturn]] void oscl_thread_exit(u32 code);
u32 oscl_thread_sleep(u32 ms); // 0, or the kernel's code when interrupted
s32 oscl_thread_terminate(OsclThread* t);
s32 oscl_thread_suspend(OsclThread* t);
s32 oscl_thread_resume(OsclThread* t);
s32 oscl_thread_priority(const OsclThread* t, s32* out);
s32 oscl_thread_query(const OsclThread* t); // the kit's other thread queries

// Mutexes, and the small class over them (lock, unlock, destructor in slot order).
s32 oscl_mutex_create(OsclMutex* m);
s32 oscl_mutex_lock(OsclMutex* m);
s32 oscl_mutex_unlock(OsclMutex* m);
s32 oscl_mutex_trylock(OsclMutex* m);
s32 oscl_mutex_close(OsclMutex* m);

class OsclLock {
public:
    OsclLock() { oscl_mutex_create(&m_); }
    virtual void Lock() { oscl_mutex_lock(&m_); }
    virtual void Unlock() { oscl_mutex_unlock(&m_); }
    virtual ~OsclLock() { oscl_mutex_close(&m_); }
    OsclLock(const OsclLock&) = delete;
    OsclLock& operator=(const OsclLock&) = delete;

private:
    OsclMutex m_{};
};

// Semaphores.
s32 oscl_sem_create(OsclSem* s, u32 initial_count);
s32 oscl_sem_close(OsclSem* s);
u32 oscl_sem_wait(OsclSem* s); // 0, 21, or OSCL_INTERRUPTED
s32 oscl_sem_timed_wait(OsclSem* s, u32 ms);
s32 oscl_sem_trywait(OsclSem* s);
s32 oscl_sem_signal(OsclSem* s);

// Thread-local keys (50) and the thread-local registry (60 threads, 7 slots each).
constexpr u32 OSCL_TLS_KEYS = 50, OSCL_TLS_THREADS = 60, OSCL_TLS_SLOTS = 7;
constexpr s32 OSCL_TLS_INVALID_KEY = -1;
enum : u32 { OSCL_SLOT_SCHEDULER = 0, OSCL_SLOT_LOGGER = 1 };

bool oscl_tls_key_alloc(s32* key);
void oscl_tls_key_free(s32 key);
void* oscl_tls_key_get(s32 key);
bool oscl_tls_key_set(s32 key, void* value);
// These leave with the kit's error (KIT_LEAVE_FAILED, or KIT_LEAVE_NO_MEMORY) on failure.
void oscl_tls_registry_init(KitAllocator* allocator);
void* oscl_tls_registry_get(u32 slot);
void oscl_tls_registry_set(u32 slot, void* value);
void oscl_tls_registry_cleanup(KitAllocator* allocator);
void** oscl_tls_registry_find(); // the calling thread's slot block, or null

// Ticks and clocks.
u32 oscl_tick_count();
u32 oscl_tick_frequency();
u64 oscl_time_now_ms();
struct OsclNtpTime {
    u32 seconds; // since 1900
    u32 fraction;
};
OsclNtpTime oscl_time_ntp();
OsclNtpTime oscl_ntp_from_ms(u64 ms_since_1970);

// The file port: media files on the handset's file systems, or delegated to the Java file peer
// of the calling thread's media object. Opens answer the file, or 0, or a kernel error code
// read as a pointer; reads and writes answer elements.
struct VeltraFile;
constexpr u32 MFILE_E_BUSY = 0x80785000u, MFILE_E_NO_MEMORY = 0x80118000u, MFILE_E_NO_CHANNEL = 0x80720000u;
// Operations of the file channel.
enum : s32 {
    MFILE_OPEN = 2, MFILE_CLOSE, MFILE_READ, MFILE_WRITE, MFILE_SEEK, MFILE_TELL, MFILE_FLUSH,
    MFILE_EOF,
};
VeltraFile* media_file_open(const u16* path, s32 length, const char* mode);
s32 media_file_close(VeltraFile* file);
u32 media_file_read(void* buffer, u32 size, u32 count, VeltraFile* file);
u32 media_file_write(const void* buffer, u32 size, u32 count, VeltraFile* file);
s32 media_file_seek(VeltraFile* file, s32 offset, s32 whence);
s32 media_file_tell(VeltraFile* file);
s32 media_file_flush(VeltraFile* file);
s32 media_file_eof(VeltraFile* file);
u32 media_file_delete(const u16* path, s32 length);

// The socket port: TCP connections of the kit's streaming, each served by a media socket server
// of its own on the kernel's stack (the endpoints approved by the calling thread's network
// peer). Waits are bounded: a call that finds nothing within its wait answers 0.
struct OsclTcp;
enum : s32 { OSCL_TCP_CLOSED = -1, OSCL_TCP_FAILED = -2 };
// address: host order; null with *error (the kernel's code, or OSCL_TIMED_OUT).
OsclTcp* oscl_tcp_connect(u32 address, u16 port, u32 wait_ms, s32* error);
// The address of a dotted quad or a host name looked up through the network peer; 0 when none.
u32 oscl_tcp_resolve(const char* host);
// Sends all length bytes: OSCL_OK, OSCL_TIMED_OUT or OSCL_TCP_FAILED.
s32 oscl_tcp_send(OsclTcp* t, const void* data, u32 length, u32 wait_ms);
// Bytes received (up to size), 0 when none came within wait_ms, OSCL_TCP_CLOSED once the peer
// has closed, OSCL_TCP_FAILED on an error.
s32 oscl_tcp_recv(OsclTcp* t, void* buffer, u32 size, u32 wait_ms);
void oscl_tcp_close(OsclTcp* t);
