// Provisional stack slots until the virtual-memory layer lands: a fixed pool of 64 KB slots in the
// image's zero-initialised data, the lowest free slot first. Only the names of that layer are
// offered here.
#include "ruda/arm/vmem_stack.h"

#include "ruda/arm/cpu.h"

namespace {

constexpr u32 kSlots = 96;
constexpr u32 kSlotSize = 0x10000;
constexpr u32 kOutOfVirtualMemory = 0x80118000u;
constexpr u32 kBadRange = 0x8011C000u;

alignas(0x10000) u8 slot_pool[kSlots][kSlotSize];
bool slot_used[kSlots];

} // namespace

u32 vmem_stack_alloc(u32, u32) {
    u32 psr = arm_irq_save();
    for (u32 i = 0; i < kSlots; i++) {
        if (slot_used[i]) continue;
        slot_used[i] = true;
        arm_irq_restore(psr);
        return ptr_word(slot_pool[i]) + 0x1000;
    }
    arm_irq_restore(psr);
    return kOutOfVirtualMemory;
}

u32 vmem_stack_trim(u32 slot, u32, u32, u32 mode) {
    u32 first = ptr_word(slot_pool[0]);
    if (slot < first || slot >= first + kSlots * kSlotSize) return kBadRange;
    if (mode != 0) return 0; // shrinking and guard pages: nothing to do for a resident pool
    u32 psr = arm_irq_save();
    slot_used[(slot - first) / kSlotSize] = false;
    arm_irq_restore(psr);
    return 0;
}
