// Stand-ins of the keypad's and input queue's neighbours until their drivers are built: the
// audio path's key tone (none), its jack state (a headset is taken as connected, so the headset
// key's own line checks decide) and the virtual machine's garbage collection (none).
#include "ruda/omap/keypad/keypad.h"
#include "ruda/port/input/input.h"

__attribute__((weak)) void eac_keytone(u32, u32) {}
__attribute__((weak)) u32 eac_headset_connected() {
    return 1;
}
__attribute__((weak)) void gc_collectGarbage(u32) {}
