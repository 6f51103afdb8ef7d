// The least data-abort entry: the virtual-memory layer resolves what it can (stack growth, heap
// pages); anything else stops the system. The full crash report belongs to the crash path.
#include "ruda/arm/abort.h"

#include "ruda/arm/panic.h"
#include "ruda/arm/vectors.h"
#include "ruda/arm/vmem.h"

namespace {

void data_abort_entry(ArmTrapFrame* frame) {
    u32 address = cp15_read(CP15_FAR);
    u32 pc = u32(arm_frame_host_reg(frame, 15));
    if (vm_data_abort(address, pc) == 0) return;
    if (address >= 0x80000000u && address < 0x81000000u)
        panic(__FILE__, __LINE__,
              "Data Abort: unchecked reference to error code %#ux\n(dereferenced \"%R\")", address,
              address);
    panic(__FILE__, __LINE__, "Data Abort: data abort at %p (status %#ux, pc %p)", (void*)uptr(address),
          cp15_read(CP15_FSR), (void*)uptr(pc));
}

// An instruction fetch that faults: the paged region's pages come in here; the fault address
// is the page the fetch touched (an instruction may straddle two pages).
void prefetch_abort_entry(ArmTrapFrame* frame) {
    u32 address = arm_frame_fault_address(frame);
    u32 pc = u32(arm_frame_host_reg(frame, 15));
    if (vm_data_abort(address, pc) == 0) return;
    panic(__FILE__, __LINE__, "Prefetch Abort: at %p (status %#ux)", (void*)uptr(address),
          cp15_read(CP15_IFSR));
}

} // namespace

void abort_vector_install() {
    vector_install(VEC_DATA_ABORT, fn_word(data_abort_entry));
    vector_install(VEC_PREFETCH_ABORT, fn_word(prefetch_abort_entry));
}
