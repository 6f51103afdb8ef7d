// Class tracking: the prepared classes with their signatures, so that the classes the collector
// unloaded can be told to the debugger by signature, each once.
#pragma once

#include "jvm/jdwp/bag.h"
#include "jvm/runtime/jni/jniref.h"

constexpr u32 kClassTrackBuckets = 263;

// Draws the hash keys (at agent initialisation).
void classTrack_seed();
// Builds the table from every loaded class that is prepared; an allocation failure is fatal.
void classTrack_initialize();
// Remembers a prepared class with its signature.
void classTrack_addPreparedClass(JRef clazz);
// The signatures (heap strings, char* items) of the classes unloaded since the last call, in a
// new bag; their entries are dropped.
Bag* classTrack_processUnloads();
// The bucket of a class handle.
u32 classTrack_bucket(u32 handle);
// The number of classes tracked (for tests).
u32 classTrack_count();
