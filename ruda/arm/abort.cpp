// The least data-abort entry: the virtual-memory layer resolves what it can (stack growth, heap
// pages); anything else stops the system. The full crash report belongs to the crash path.
#include "ruda/arm/abort.h"

#include "ruda/arm/panic.h"
#include "ruda/arm/vectors.h"
#include "ruda/arm/vmem.h"

namespace {

const char* vm_error_text(u32 code) {
    struct Row {
        u32 code, mask;
        const char* text;
    };
    static const Row rows[] = {
        {0x80110000u, 0xFFFF0000u, "virtual memory subsystem error"},
        {0x80114000u, 0xFFFFC000u, "out of physical memory"},
        {0x80115000u, 0xFFFFF000u, "out of physical memory (hit limit)"},
        {0x80118000u, 0xFFFFC000u, "out of virtual memory"},
        {0x80119000u, 0xFFFFF000u, "virtual address range already used"},
        {0x8011A000u, 0xFFFFF000u, "out of virtual memory (request too large)"},
        {0x8011C000u, 0xFFFFF000u, "bad virtual address range"},
        {0x80144000u, 0xFFFFC000u, "out of zone nodes"},
        {0x801F0000u, 0xFFFF0000u, "JRM misc error"},
    };
    const char* text = "unknown error";
    for (const Row& r : rows)
        if ((code & r.mask) == r.code) text = r.text;
    return text;
}

void data_abort_entry(ArmTrapFrame* frame) {
    u32 address = cp15_read(CP15_FAR);
    u32 pc = u32(arm_frame_host_reg(frame, 15));
    if (vm_data_abort(address, pc) == 0) return;
    if (address >= 0x80000000u && address < 0x81000000u)
        panic(__FILE__, __LINE__, "unchecked reference to error code %#x (%s)", address,
              vm_error_text(address));
    panic(__FILE__, __LINE__, "data abort at %p (status %#x, pc %p)", (void*)uptr(address),
          cp15_read(CP15_FSR), (void*)uptr(pc));
}

} // namespace

void abort_vector_install() {
    vector_install(VEC_DATA_ABORT, fn_word(data_abort_entry));
}
