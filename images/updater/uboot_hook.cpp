// The boot area writer of a total reset: the 32 MB IPL and the loader image, after the
// low-level format.
#include "images/updater/umain.h"

const char* updaterInstallIpl() {
    return installIPL(0x20, true);
}
