// The abort and undefined-instruction entries of the vector page. The virtual-memory layer
// resolves the faults it can (stack growth, heap and paged-code pages); everything else is a
// crash, reported with the fault's description.
#include "ruda/arm/exceptions/abort.h"

#include "ruda/arm/crash/crash.h"
#include "ruda/arm/exceptions/fault_text.h"
#include "ruda/arm/exceptions/vectors.h"
#include "ruda/arm/paging/vmipaging.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/print/print.h"

namespace {

constexpr const char* kReportHead = "\n\n SYSTEM MALFUNCTION:\n  => ";

[[noreturn]] void crash_with_report(const ArmTrapFrame* frame, u32 kind, const char* text) {
    crash_save_trap(frame, kind);
    u32 at = crash_report_start();
    crash_report[at] = 0;
    crash_append("%s%s\n", kReportHead, text);
    crash_continue();
}

// Modes whose faults the virtual-memory layer may resolve.
bool mode_in(const ArmTrapFrame* frame, u32 a, u32 b, u32 c) {
    u32 mode = arm_frame_psr(frame) & PSR_MODE_MASK;
    return mode == a || mode == b || mode == c;
}

void data_abort_entry(ArmTrapFrame* frame) {
    u32 address = cp15_read(CP15_FAR);
    u32 pc = arm_frame_reg(frame, 15);
    u32 status = cp15_read(CP15_FSR) & 0xF;
    bool translation = status == FSR_TRANSLATION_SECTION || status == FSR_TRANSLATION_PAGE;
    if (translation && mode_in(frame, PSR_USR, PSR_IRQ, PSR_SYS) && vm_data_abort(address, pc) == 0)
        return;
    saved_fault.status = cp15_read(CP15_FSR);
    saved_fault.address = address;
    saved_fault.pc = pc;
    saved_fault.sp = arm_frame_reg(frame, 13);
    char text[200];
    int n = ksnprintf(text, sizeof text, "Data Abort: ");
    fault_describe_data(text + n, int(sizeof text) - n);
    if (is_error(address)) {
        char* end = text;
        while (*end)
            end++;
        ksnprintf(end, int(sizeof text - u32(end - text)), "\n(dereferenced \"%R\")", address);
    }
    crash_with_report(frame, CRASH_DATA_ABORT, text);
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
    char text[96];
    if (pc == 0)
        ksnprintf(text, sizeof text, "Jump to zero");
    else
        ksnprintf(text, sizeof text, "Undefined Instruction Abort at %p - instruction %p",
                  (void*)uptr(pc), (void*)uptr(instruction_at(pc)));
    crash_with_report(frame, CRASH_UNDEFINED, text);
}

// An instruction fetch that faults: the paged region's pages come in here; the fault address
// is the page the fetch touched (an instruction may straddle two pages).
void prefetch_abort_entry(ArmTrapFrame* frame) {
    u32 address = arm_frame_fault_address(frame);
    u32 pc = arm_frame_reg(frame, 15);
    if (mode_in(frame, PSR_USR, PSR_SYS, PSR_SYS) && vmip_code_fault(address, pc) == 0) return;
    saved_fault.status = cp15_read(CP15_IFSR);
    saved_fault.pc = saved_fault.address = arm_frame_reg(frame, 15);
    saved_fault.sp = arm_frame_reg(frame, 13);
    char text[160];
    int n = ksnprintf(text, sizeof text, "Prefetch Abort: ");
    fault_describe_prefetch(text + n, int(sizeof text) - n);
    crash_with_report(frame, CRASH_PREFETCH_ABORT, text);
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
