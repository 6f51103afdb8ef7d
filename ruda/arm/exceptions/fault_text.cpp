#include "ruda/arm/exceptions/fault_text.h"

#include "ruda/port/print/print.h"

SavedFault saved_fault;

namespace {
constexpr u32 kStackWindow = 4096;

void* ptr(u32 w) {
    return word_ptr(w);
}
} // namespace

void fault_describe_data(char* buf, int len) {
    const SavedFault& f = saved_fault;
    u32 status = f.status & 0xF;
    int domain = int((f.status >> 4) & 0xF);
    void* a = ptr(f.address);
    if (f.status & 0x400) {
        ksnprintf(buf, len, "Unknown Cause (fsr %p far %p)", ptr(f.status), a);
        return;
    }
    switch (status) {
    case 0x0:
        ksnprintf(buf, len, "Vector exception at %p", a);
        break;
    case 0x1:
    case 0x3:
        ksnprintf(buf, len, "Alignment exception accessing %p", a);
        break;
    case 0x2:
        ksnprintf(buf, len, "Terminal Exception");
        break;
    case 0x5:
        ksnprintf(buf, len, "Translation exception (Section) @ %p", a);
        break;
    case 0x7: {
        u32 distance = f.address > f.sp ? f.address - f.sp : f.sp - f.address;
        bool near_stack = distance < kStackWindow;
        if (near_stack)
            ksnprintf(buf, len, "Stack overflow @ %p (domain %d)", a, domain);
        else
            ksnprintf(buf, len, "Translation exception (Page) @ %p (domain %d)", a, domain);
        break;
    }
    case 0x9:
        ksnprintf(buf, len, "Domain exception (Section) @ %p (domain %d)", a, domain);
        break;
    case 0xB:
        ksnprintf(buf, len, "Domain exception (Page) @ %p (domain %d)", a, domain);
        break;
    case 0xC:
        ksnprintf(buf, len, "External abort on Translation (1st level) @ %p", a);
        break;
    case 0xD:
        ksnprintf(buf, len, "Permission exception (Section) @ %p (domain %d)", a, domain);
        break;
    case 0xE:
        ksnprintf(buf, len, "External abort on Translation (2nd level) @ %p (domain %d)", a,
                  domain);
        break;
    case 0xF:
        ksnprintf(buf, len, "Permission exception (Page) @ %p (domain %d)", a, domain);
        break;
    default:
        ksnprintf(buf, len, "Unknown Cause (fsr %p far %p)", ptr(f.status), a);
        break;
    }
}

void fault_describe_prefetch(char* buf, int len) {
    const SavedFault& f = saved_fault;
    void* pc = ptr(f.pc);
    switch (f.status & 0x40F) {
    case 0x400:
        ksnprintf(buf, len, "at %p (Instruction MMU)", pc);
        break;
    case 0x406:
        ksnprintf(buf, len, "at %p (External Instruction Error)", pc);
        break;
    case 0x408:
        ksnprintf(buf, len, "Instruction Cache Parity Error at %p", pc);
        break;
    default:
        ksnprintf(buf, len, "at %p (Unknown Cause fsr=%p)\n", pc, ptr(f.status));
        break;
    }
}
