// Provisional group address spaces until the virtual-memory layer lands: every group shares the
// kernel's domain 0 and its record comes from the kernel heap.
#include "ruda/arm/group_space.h"

#include "ruda/port/heap.h"

u32 group_space_domain(ThreadGroup*, bool) {
    return 0;
}
void* group_space_alloc_record(u32 size) {
    return emallocz(size);
}
void group_space_free_record(void* record) {
    efree(record);
}
