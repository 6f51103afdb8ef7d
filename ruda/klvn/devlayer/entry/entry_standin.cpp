// Stand-in for the entry's neighbour in the device layer until it exists: the configuration
// bridge's provisioning launch (never pending).
#include "ruda/klvn/devlayer/entry/dev_entry.h"

bool DevProvisioningLaunchPending() {
    return false;
}
