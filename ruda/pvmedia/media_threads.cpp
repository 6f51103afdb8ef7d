// The registry: one list of kernel heap entries under its own lock word.
#include "ruda/pvmedia/media_threads.h"

#include <cstring>

#include "native/media_entry.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

namespace {

LockWord g_lock;
MediaThreadEntry* g_first;

// Appends an entry; false when there is no memory.
bool append(KernelThread* root, KernelThread* thread, PeerChannel* file, PeerChannel* net) {
    auto* e = static_cast<MediaThreadEntry*>(emallocz(sizeof(MediaThreadEntry)));
    if (!e || is_error_ptr(e)) return false;
    e->root = root;
    e->thread = thread;
    e->file_channel = file;
    e->net_channel = net;
    lock_acquire(&g_lock);
    MediaThreadEntry** at = &g_first;
    while (*at) at = &(*at)->next;
    *at = e;
    lock_release(&g_lock);
    return true;
}

MediaThreadEntry* find_locked(const KernelThread* thread) {
    for (MediaThreadEntry* e = g_first; e; e = e->next)
        if (e->thread == thread) return e;
    return nullptr;
}

} // namespace

bool media_thread_register_channels(KernelThread* thread, PeerChannel* file, PeerChannel* net) {
    return append(thread, thread, file, net);
}

bool media_thread_register(const MediaObject* object, KernelThread* thread) {
    return append(thread, thread, media_object_file_channel(object),
                  media_object_net_channel(object));
}

void media_thread_alias(KernelThread* thread, KernelThread* new_thread) {
    lock_acquire(&g_lock);
    MediaThreadEntry* e = find_locked(thread);
    KernelThread* root = e ? e->root : nullptr;
    PeerChannel* file = e ? e->file_channel : nullptr;
    PeerChannel* net = e ? e->net_channel : nullptr;
    lock_release(&g_lock);
    if (e) append(root, new_thread, file, net);
}

void media_thread_unregister(KernelThread* root) {
    MediaThreadEntry* gone = nullptr;
    lock_acquire(&g_lock);
    for (MediaThreadEntry** at = &g_first; *at;) {
        MediaThreadEntry* e = *at;
        if (e->root == root) {
            *at = e->next;
            e->next = gone;
            gone = e;
        } else {
            at = &e->next;
        }
    }
    lock_release(&g_lock);
    while (gone) {
        MediaThreadEntry* next = gone->next;
        efree(gone);
        gone = next;
    }
}

MediaThreadEntry* media_thread_find(const KernelThread* thread) {
    lock_acquire(&g_lock);
    MediaThreadEntry* e = find_locked(thread);
    lock_release(&g_lock);
    return e;
}

MediaThreadEntry* media_thread_current() {
    return media_thread_find(thr_current());
}

PeerChannel* media_file_channel() {
    MediaThreadEntry* e = media_thread_current();
    return e ? e->file_channel : nullptr;
}

PeerChannel* media_net_channel() {
    MediaThreadEntry* e = media_thread_current();
    return e ? e->net_channel : nullptr;
}

void media_thread_mark_terminating(const KernelThread* thread) {
    lock_acquire(&g_lock);
    if (MediaThreadEntry* e = find_locked(thread)) e->terminating = 1;
    lock_release(&g_lock);
}

u32 media_thread_count() {
    u32 n = 0;
    lock_acquire(&g_lock);
    for (MediaThreadEntry* e = g_first; e; e = e->next) n++;
    lock_release(&g_lock);
    return n;
}
