// The boot image sequence: "jre/lib/images/boot.sequence" on the system volume lists entries of
// four fields (time in ms after the start, centre x, centre y, file), played in file order
// until the list ends or the first screen update stops the thread.
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/grl/splash/bootseq_parse.h"
#include "ruda/grl/splash/splash.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr char kSequence[] = "jre/lib/images/boot.sequence";
constexpr u32 kMaxFile = 0x1000000; // 16 MB: a larger listing or picture is not read

LockWord g_lock;
KernelThread* g_thread;
bool g_stopped; // once stopped, never started again
u64 g_start;

// The whole file in a heap buffer with a zero after it; null when it cannot be read whole.
u8* read_whole(u32 volume, const char* path, u32* size) {
    FfsFile* f = ffs_open(volume, path, "r");
    if (is_error_ptr(f) || !f) return nullptr;
    u32 n = ffs_size(f);
    u8* buffer = nullptr;
    if (!is_error(n) && n <= kMaxFile) {
        buffer = static_cast<u8*>(emalloc(n + 1));
        if (is_error_ptr(buffer)) buffer = nullptr;
    }
    if (buffer) {
        u32 got = n ? fs_read(buffer, 1, n, f) : 0;
        if (got != n) {
            efree(buffer);
            buffer = nullptr;
        } else {
            buffer[n] = 0;
            *size = n;
        }
    }
    ffs_close(f);
    return buffer;
}

void play(u32 volume, char* text) {
    BootSeqEntry e;
    while (bootseq_next(&text, &e)) {
        // Times beyond a day are taken as a day, so an absurd time cannot wrap the tick count.
        u64 delay = ticks_from_ms(e.ms < 0 ? 0 : e.ms > 86400000 ? 86400000 : u64(e.ms));
        u64 due = g_start + delay;
        u64 now = ticks_now();
        if (now < due && sleep_ticks(due - now) != 0) return;
        u32 size;
        if (u8* picture = read_whole(volume, e.name, &size)) {
            grl_put_image_at(picture, size, e.x, e.y);
            efree(picture);
        }
    }
}

u32 bootseq_thread(u32) {
    int volume = ffs_system_volume();
    if (volume < 0) return 0;
    u32 size;
    u8* text = read_whole(u32(volume), kSequence, &size);
    if (!text) return 0;
    if (size) play(u32(volume), reinterpret_cast<char*>(text));
    efree(text);
    return 0;
}

} // namespace

void bootseq_start() {
    lock_acquire(&g_lock);
    if (!g_thread && !g_stopped) {
        g_start = ticks_now();
        KernelThread* t = thr_create(nullptr, bootseq_thread, 0);
        if (!is_error_ptr(t)) {
            // Joinable before it runs, so that a sequence that ends at once can still be joined.
            thr_joinable(t);
            g_thread = t;
            thr_set_priority(t, 18);
        }
    }
    lock_release(&g_lock);
}

void bootseq_stop() {
    lock_acquire(&g_lock);
    KernelThread* t = g_thread;
    g_thread = nullptr;
    g_stopped = true;
    lock_release(&g_lock);
    if (!t || t == thr_current()) return;
    thr_interrupt(t);
    thr_join(t);
}

u32 bootseq_running() {
    return g_thread != nullptr;
}
