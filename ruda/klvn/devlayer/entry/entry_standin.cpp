// Stand-ins for the entry's neighbours in the device layer until they exist: the file layer's
// directories of the suite (nothing to create yet) and the configuration bridge's provisioning
// launch (never pending).
#include "ruda/klvn/devlayer/entry/dev_entry.h"

int32_t DevFsCreateDirs() {
    return 0;
}

bool DevProvisioningLaunchPending() {
    return false;
}
