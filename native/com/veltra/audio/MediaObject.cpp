// com.veltra.audio.MediaObject natives (stack convention): a media object's lock word (word 1,
// a kernel heap block these natives make) guards its engine thread (word 0), whose priority the
// Java side raises while the media plays and lowers after; and the media clock.
#include "native/com/veltra/audio/media_object.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/mem/heap.h"

namespace {

enum : u32 { kThread, kLock };
constexpr s32 kPlayingPriority = 16;
constexpr s32 kIdlePriority = 10;

void set_priority(ObjHandle* media, s32 priority) {
    if (!media) return;
    u32* w = native_fields(media);
    auto* lock = word_ptr<LockWord>(w[kLock]);
    if (!lock) return;
    lock_acquire(lock);
    if (auto* t = word_ptr<KernelThread>(w[kThread])) thr_set_priority(t, priority);
    lock_release(lock);
}

} // namespace

void media_setEngineThread(ObjHandle* media, KernelThread* thread) {
    if (!media) return;
    u32* w = native_fields(media);
    auto* lock = word_ptr<LockWord>(w[kLock]);
    if (lock) lock_acquire(lock);
    w[kThread] = ptr_word(thread);
    if (lock) lock_release(lock);
}

// A failed allocation leaves no lock (and the priority natives then do nothing).
NATIVE_METHOD("com/veltra/audio/MediaObject", "createLock", "()V", mediaobject_createLock) {
    u32* w = native_fields(native_object(p[0]));
    if (w[kLock]) return p;
    void* lock = emallocz_nogc(sizeof(LockWord));
    w[kLock] = is_error_ptr(lock) ? 0 : ptr_word(lock);
    return p;
}

NATIVE_METHOD("com/veltra/audio/MediaObject", "freeLock", "()V", mediaobject_freeLock) {
    u32* w = native_fields(native_object(p[0]));
    void* lock = word_ptr<void>(w[kLock]);
    w[kLock] = 0;
    if (lock) efree(lock);
    return p;
}

NATIVE_METHOD("com/veltra/audio/MediaObject", "raiseThreadPriority", "()V",
              mediaobject_raiseThreadPriority) {
    set_priority(native_object(p[0]), kPlayingPriority);
    return p;
}

NATIVE_METHOD("com/veltra/audio/MediaObject", "lowerThreadPriority", "()V",
              mediaobject_lowerThreadPriority) {
    set_priority(native_object(p[0]), kIdlePriority);
    return p;
}

NATIVE_METHOD("com/veltra/audio/MediaObject", "nop", "()V", mediaobject_nop) {
    return p;
}

// Microseconds of the 6.5 MHz tick.
NATIVE_METHOD("com/veltra/audio/MediaObject", "timeMicros", "()J", mediaobject_timeMicros) {
    return native_returnLong(p, s64(ticks_now() * 10000 / 65000));
}
