// The package installation and the boot area writer of a total reset while they are not built
// into the updater: the update stops with an ERROR box that says so, before anything is written.
#include "images/updater/umain.h"
#include "ruda/port/print/print.h"

const char* updateFromFat() {
    kprintf("updateFromFat: the package installation is not built into this updater\n");
    return "Package installation not built";
}

const char* updaterInstallIpl() {
    kprintf("installIPL: the boot area writer is not built into this updater\n");
    return "Boot area writer not built";
}
