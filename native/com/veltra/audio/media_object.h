// The media framework's native objects as the media natives see them: the instance words of a
// Java media object (a player or recorder), whose kernel thread running the media engine is
// guarded by the object's lock word, and whose two peer channels serve its media threads; and
// the records a media thread shares with the Java side through an exchange object.
#pragma once

#include "jvm/runtime/objhandle.h"

struct KernelThread;
struct MediaObject; // a Java media object's instance words

// The instance words of a Java media object.
inline MediaObject* media_object_of(ObjHandle* object) {
    return object ? word_ptr<MediaObject>(object->data) : nullptr;
}
// Stores the engine thread of a media object (null once that thread ends), under its lock.
void media_setEngineThread(MediaObject* media, KernelThread* thread);
// The object's lock word is made once (a failed allocation leaves none) and freed after the
// engine thread has ended.
void media_object_create_lock(MediaObject* media);
void media_object_free_lock(MediaObject* media);
// Makes the player and recorder handles announce their engine threads to their media objects.
void media_announce_engine_threads();

// Request kinds a media thread hands to the Java side: a read into the buffer, and three that
// carry only a status.
enum : u32 {
    MEDIA_REQUEST_READ = 4,
    MEDIA_REQUEST_STATUS_FIRST = 5,
    MEDIA_REQUEST_STATUS_LAST = 7,
};

// Statuses the completion stores beside a byte count (or -1, no data): the request was
// cancelled, or the Java side's count does not fit its array or the buffer.
constexpr u32 MEDIA_REQUEST_CANCELLED = 0x80700000u, MEDIA_REQUEST_BAD_COUNT = 0x80780000u;

// A media thread's request, named by word 1 of a com.veltra.audio.MediaRequest. The Java side
// answers with state 3 and its status; completeRequest stores the status here and, for a read,
// copies the bytes into the buffer.
struct MediaRequestRecord {
    u32 kind;
    s32 status;
    u32 buffer; // kernel address of `capacity` bytes
    u32 capacity;
};

// A frame the media framework holds, named by word 0 of a com.veltra.audio.MediaFrame: its
// bytes are width * height.
struct MediaFrameRecord {
    u32 data;
    u32 width;
    u32 height;
};
