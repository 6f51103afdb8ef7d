// The media framework's native objects as the media natives see them: the instance words of a
// Java media object (a player or recorder), whose kernel thread running the media engine is
// guarded by the object's lock word, and whose two peer channels serve its media threads.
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
