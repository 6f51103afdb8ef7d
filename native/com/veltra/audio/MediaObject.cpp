// com.veltra.audio.MediaObject natives (stack convention): a media object's lock word (word 1,
// a kernel heap block these natives make) guards its engine thread (word 0), whose priority the
// Java side raises while the media plays and lowers after; its peer channels (words 2 and 3,
// com.veltra.media.PeerChannel objects whose first words are the shared record) are what the
// media threads started for it use; and the media clock.
#include "native/com/veltra/audio/media_object.h"
#include "native/media_entry.h"
#include "native/stub_preamble.h"
#include "ruda/pvmedia/player/veltra_player.h"
#include "ruda/pvmedia/recorder/recorder_handle.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/mem/heap.h"

namespace {

enum : u32 { kThread, kLock, kFileChannel, kNetChannel };
constexpr s32 kPlayingPriority = 16;
constexpr s32 kIdlePriority = 10;

u32* words(const MediaObject* media) {
    return reinterpret_cast<u32*>(const_cast<MediaObject*>(media));
}

PeerChannel* channel(const MediaObject* media, u32 word) {
    if (!media) return nullptr;
    ObjHandle* c = native_object(words(media)[word]);
    return c ? native_fields<PeerChannel>(c) : nullptr;
}

void set_priority(ObjHandle* object, s32 priority) {
    if (!object) return;
    u32* w = native_fields(object);
    auto* lock = word_ptr<LockWord>(w[kLock]);
    if (!lock) return;
    lock_acquire(lock);
    if (auto* t = word_ptr<KernelThread>(w[kThread])) thr_set_priority(t, priority);
    lock_release(lock);
}

} // namespace

void media_setEngineThread(MediaObject* media, KernelThread* thread) {
    if (!media) return;
    u32* w = words(media);
    auto* lock = word_ptr<LockWord>(w[kLock]);
    if (lock) lock_acquire(lock);
    w[kThread] = ptr_word(thread);
    if (lock) lock_release(lock);
}

void media_object_create_lock(MediaObject* media) {
    if (!media) return;
    u32* w = words(media);
    if (w[kLock]) return;
    void* lock = emallocz_nogc(sizeof(LockWord));
    w[kLock] = is_error_ptr(lock) ? 0 : ptr_word(lock);
}

void media_object_free_lock(MediaObject* media) {
    if (!media) return;
    u32* w = words(media);
    void* lock = word_ptr<void>(w[kLock]);
    w[kLock] = 0;
    if (lock) efree(lock);
}

void media_announce_engine_threads() {
    player_engine_thread_hook = media_setEngineThread;
    recorder_engine_thread_hook = media_setEngineThread;
}

PeerChannel* media_object_file_channel(const MediaObject* object) {
    return channel(object, kFileChannel);
}

PeerChannel* media_object_net_channel(const MediaObject* object) {
    return channel(object, kNetChannel);
}

// A failed allocation leaves no lock (and the priority natives then do nothing).
NATIVE_METHOD("com/veltra/audio/MediaObject", "createLock", "()V", mediaNative_createLock) {
    media_object_create_lock(media_object_of(native_object(p[0])));
    return p;
}

NATIVE_METHOD("com/veltra/audio/MediaObject", "freeLock", "()V", mediaNative_freeLock) {
    media_object_free_lock(media_object_of(native_object(p[0])));
    return p;
}

NATIVE_METHOD("com/veltra/audio/MediaObject", "raiseThreadPriority", "()V",
              mediaNative_raiseThreadPriority) {
    set_priority(native_object(p[0]), kPlayingPriority);
    return p;
}

NATIVE_METHOD("com/veltra/audio/MediaObject", "lowerThreadPriority", "()V",
              mediaNative_lowerThreadPriority) {
    set_priority(native_object(p[0]), kIdlePriority);
    return p;
}

NATIVE_METHOD("com/veltra/audio/MediaObject", "nop", "()V", mediaNative_nop) {
    return p;
}

// Microseconds of the 6.5 MHz tick.
NATIVE_METHOD("com/veltra/audio/MediaObject", "timeMicros", "()J", mediaNative_timeMicros) {
    return native_returnLong(p, s64(ticks_now() * 10000 / 65000));
}
