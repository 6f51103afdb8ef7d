// Stand-in for the VM service of native/vm_services.h that the collector defines (weak, so the
// real definition takes its place): no reference is ever pending.
#include "native/vm_services.h"

#define STANDIN __attribute__((weak))

STANDIN u32 vm_pendingReferences;
