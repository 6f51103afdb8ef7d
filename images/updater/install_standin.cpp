// The boot area writer of a total reset while it is not built into the updater: the reset stops
// with an ERROR box that says so, before anything is written.
#include "images/updater/umain.h"
#include "ruda/port/print/print.h"

const char* updaterInstallIpl() {
    kprintf("installIPL: the boot area writer is not built into this updater\n");
    return "Boot area writer not built";
}
