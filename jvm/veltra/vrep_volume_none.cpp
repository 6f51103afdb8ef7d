// The class path's view of flash for host builds of the repository, which carry no flash file
// system: the default table lists no directory and opens no file, so the class path comes up
// empty until a test or tool installs its own table.
#include "jvm/veltra/vrep_volume.h"

namespace {

void* no_opendir(u32, const char*) {
    return nullptr;
}
s32 no_readdir(void*, u16* name, s32 units) {
    if (units > 0) name[0] = 0;
    return -1;
}
void no_closedir(void*) {}
void* no_open(u32, const u16*, const char*) {
    return nullptr;
}
u32 no_size(void*) {
    return 0;
}
s32 no_read(void*, u32, void*, u32) {
    return -1;
}
void no_close(void*) {}

} // namespace

const VrepVolumeOps vrep_default_volumes = {no_opendir, no_readdir, no_closedir, no_open,
                                            no_size,    no_read,    no_close};
