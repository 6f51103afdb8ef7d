// Stand-in for the neighbour the VM interface calls, until it lands: the collector's rate-limited
// collection, weak so that the real definition takes its place; it does nothing (there is no
// collector yet).
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/jni/vminterface.h"

__attribute__((weak)) void gc_idleCollect(s32) {}
