// The media framework's native objects as the media natives see them: the kernel thread that
// runs an object's media engine, guarded by the object's lock word.
#pragma once

#include "jvm/runtime/objhandle.h"

struct KernelThread;

// Stores the engine thread of a media object (null once that thread ends), under its lock.
void media_setEngineThread(ObjHandle* media, KernelThread* thread);
