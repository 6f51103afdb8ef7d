// The least data-abort entry: the virtual-memory layer resolves what it can (stack growth, heap
// pages); anything else stops the system. The full crash report belongs to the crash path.
#include "ruda/arm/abort.h"

#include "ruda/arm/panic.h"
#include "ruda/arm/vectors.h"
#include "ruda/arm/vmem.h"
#include "ruda/omap/fault_text.h"

namespace {

void data_abort_entry(ArmTrapFrame* frame) {
    u32 address = cp15_read(CP15_FAR);
    u32 pc = u32(arm_frame_host_reg(frame, 15));
    if (vm_data_abort(address, pc) == 0) return;
    if (address >= 0x80000000u && address < 0x81000000u)
        panic(__FILE__, __LINE__,
              "Data Abort: unchecked reference to error code %#ux\n(dereferenced \"%R\")", address,
              address);
    panic(__FILE__, __LINE__, "Data Abort: data abort at %p (status %#ux, pc %p)",
          (void*)uptr(address), cp15_read(CP15_FSR), (void*)uptr(pc));
}

// The instruction word at pc when its page is mapped, else 0.
u32 instruction_at(u32 pc) {
    if (vm_virt_to_phys(pc & ~3u) == ~0u || vm_virt_to_phys((pc + 3) & ~3u) == ~0u) return 0;
    u32 word = 0;
    for (u32 i = 0; i < 4; i++)
        word |= u32(*word_ptr<volatile u8>(pc + i)) << (8 * i);
    return word;
}

void undefined_entry(ArmTrapFrame* frame) {
    u32 pc = arm_frame_reg(frame, 15);
    if (pc == 0) panic(__FILE__, __LINE__, "Jump to zero");
    panic(__FILE__, __LINE__, "Undefined Instruction Abort at %p - instruction %p", (void*)uptr(pc),
          (void*)uptr(instruction_at(pc)));
}

// An instruction fetch that faults: the paged region's pages come in here; the fault address
// is the page the fetch touched (an instruction may straddle two pages).
void prefetch_abort_entry(ArmTrapFrame* frame) {
    u32 address = arm_frame_fault_address(frame);
    u32 pc = u32(arm_frame_host_reg(frame, 15));
    if (vm_data_abort(address, pc) == 0) return;
    saved_fault.status = cp15_read(CP15_IFSR);
    saved_fault.pc = saved_fault.address = arm_frame_reg(frame, 15);
    saved_fault.sp = arm_frame_reg(frame, 13);
    char text[160];
    fault_describe_prefetch(text, sizeof text);
    panic(__FILE__, __LINE__, "Prefetch Abort: %s", text);
}

} // namespace

void undefined_vector_install() {
    vector_install(VEC_UNDEFINED, fn_word(undefined_entry));
}

void prefetch_vector_install() {
    vector_install(VEC_PREFETCH_ABORT, fn_word(prefetch_abort_entry));
}

void abort_vector_install() {
    vector_install(VEC_DATA_ABORT, fn_word(data_abort_entry));
    vector_install(VEC_PREFETCH_ABORT, fn_word(prefetch_abort_entry));
}
