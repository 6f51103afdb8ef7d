// Provisional collector, until it exists, behind its own name (heap/heapspace.h): a collection
// frees nothing (so allocation only grows the handle space).
#include "jvm/runtime/heap/heapspace.h"

void gc_collect(bool) {}
