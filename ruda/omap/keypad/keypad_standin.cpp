// Stand-in of the keypad's and input queue's neighbour until the virtual machine's collector is
// built: garbage collection (none).
#include "jvm/runtime/gc/gc_entry.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/port/input/input.h"

__attribute__((weak)) void gc_collectGarbage(u32) {}
