// The media native-thread registry: every thread that runs media framework code is tied to the
// two peer channels of the Java media object that started it. Threads a registered thread
// creates are aliases: they carry its root and channels. Each entry also keeps the thread's host
// entry (its last host lookup) and the text of its last formatted address.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

struct KernelThread;
struct PeerChannel;
struct MediaObject;

constexpr u32 MEDIA_HOST_NAME = 256, MEDIA_HOST_ADDRESSES = 4, MEDIA_ADDR_TEXT = 16;

struct MediaThreadEntry {
    MediaThreadEntry* next;
    KernelThread* root; // the thread registered first; aliases carry their creator's root
    KernelThread* thread;
    PeerChannel* file_channel;
    PeerChannel* net_channel;
    char host_name[MEDIA_HOST_NAME];
    u32 address_count;
    u32 addresses[MEDIA_HOST_ADDRESSES];
    char addr_text[MEDIA_ADDR_TEXT];
    u8 terminating; // oscl_thread_terminate is ending this thread
};

// The channels come from the media object's file-channel and network-channel fields. Nothing
// is registered when the entry cannot be allocated (false).
bool media_thread_register(const MediaObject* object, KernelThread* thread);
bool media_thread_register_channels(KernelThread* thread, PeerChannel* file, PeerChannel* net);
void media_thread_alias(KernelThread* thread, KernelThread* new_thread);
void media_thread_unregister(KernelThread* root);
MediaThreadEntry* media_thread_find(const KernelThread* thread);
MediaThreadEntry* media_thread_current();
PeerChannel* media_file_channel();
PeerChannel* media_net_channel();
// Marks the entry of thread (when it has one) as being terminated.
void media_thread_mark_terminating(const KernelThread* thread);
u32 media_thread_count(); // entries in the list

