// The volume table the class path reads through: the build's default (vrep_default_volumes)
// until a test or tool installs its own.
#include "jvm/veltra/vrep_volume.h"

namespace {
const VrepVolumeOps* current = &vrep_default_volumes;
}

const VrepVolumeOps* vrep_volume_ops() {
    return current;
}

const VrepVolumeOps* vrep_set_volume_ops(const VrepVolumeOps* ops) {
    const VrepVolumeOps* old = current;
    current = ops ? ops : &vrep_default_volumes;
    return old;
}
