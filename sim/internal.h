// Shared state of the simulator's parts.
#pragma once

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <cstddef>
#include <cstdint>

#include "ruda/arm/cpu.h"
#include "sim/frame_layout.h"
#include "sim/sim.h"

namespace sim {

// The processor record.
struct Cpu {
    volatile uint32_t cpsr = PSR_SVC | PSR_I | PSR_F;
    uint32_t spsr[32] = {};  // indexed by mode number (low 5 bits)
    uint32_t cp15[16] = {};
    uint32_t swi_immediate = 0;
    uint32_t exception_lr = 0;
    std::atomic<uint32_t> irq_line{0};
    std::atomic<uint32_t> fiq_line{0};
    std::atomic<uint32_t> attention{0};  // bumped on every line change and wake
    std::atomic<uint32_t> waiting{0};    // 0 or what the processor's wait-for-interrupt does:
    int tid = 0;                         // host thread id of the processor
    pthread_t thread{};
    bool running = false;                // signal handling installed
    // The system's own code: every executable segment of the image.
    static constexpr int kMaxTextRanges = 8;
    uintptr_t own_text[kMaxTextRanges][2] = {};
    int own_text_count = 0;
    // The banked stacks of the exception modes (0: none set; frames then go below the
    // interrupted stack pointer, or on the host abort stack).
    uintptr_t irq_stack_top = 0, abort_stack_top = 0, exception_stack_bottom = 0;
    // Host calls in progress (blocking_begin/end) and an interrupt that arrived inside one.
    volatile int host_calls = 0;
    volatile bool latched_in_host_call = false;
    // Coprocessor writes (and with them the memory unit's work): how many began, how many are in
    // progress.
    uint64_t mmu_work = 0;
    int in_mmu_work = 0;
};

// Cpu::waiting: looking at attention, or asleep on it (or about to be).
constexpr uint32_t kWaitSpinning = 1, kWaitSleeping = 2;

extern Cpu g_cpu;
extern Counters g_counters;
extern Options g_options;
extern volatile int g_in_handler;

// Exception frame, built by the signal handlers below the interrupted stack pointer's red zone.
// The trampoline restores it; the offsets are used by the assembly.
enum FrameKind : uint64_t { FRAME_IRQ = 1, FRAME_FIQ, FRAME_DATA_ABORT, FRAME_PREFETCH_ABORT,
                            FRAME_UNDEFINED, FRAME_SYNC_IRQ, FRAME_SYNC_FIQ, FRAME_SYNC_ABORT };

}  // namespace sim

struct ArmTrapFrame {
    uint64_t kind;
    uint64_t fault_addr;
    uint64_t xsave;  // address of the saved floating-point state (0: none)
    uint64_t psr;    // status of the interrupted code
    uint64_t r15, r14, r13, r12, r11, r10, r9, r8, rdi, rsi, rbp, rbx, rdx, rcx, rax;
    uint64_t rflags;
    uint64_t rip;
    uint64_t rsp;
    uint64_t outer;  // ArmTrapFrame: the trap this one interrupted (0: none)
    uint64_t access; // of an abort raised by a host fault: the access (ACC_*), else 0
    // The state components the host saved at xsave, restored exactly (components it saved in
    // their initial state are reset, those it did not save are left alone); 0 when the area is
    // the legacy 512-byte one.
    uint64_t xfeatures;
    uint64_t pad;
};
static_assert(offsetof(ArmTrapFrame, kind) == TRAP_KIND);
static_assert(offsetof(ArmTrapFrame, fault_addr) == TRAP_FAULT_ADDR);
static_assert(offsetof(ArmTrapFrame, xsave) == TRAP_XSAVE);
static_assert(offsetof(ArmTrapFrame, psr) == TRAP_PSR);
static_assert(offsetof(ArmTrapFrame, r15) == TRAP_GPRS);
static_assert(offsetof(ArmTrapFrame, rax) == TRAP_GPRS + 14 * 8);
static_assert(offsetof(ArmTrapFrame, rflags) == TRAP_RFLAGS);
static_assert(offsetof(ArmTrapFrame, rip) == TRAP_RIP);
static_assert(offsetof(ArmTrapFrame, rsp) == TRAP_RSP);
static_assert(offsetof(ArmTrapFrame, outer) == TRAP_OUTER);
static_assert(offsetof(ArmTrapFrame, access) == TRAP_ACCESS);
static_assert(offsetof(ArmTrapFrame, xfeatures) == TRAP_XFEATURES);
static_assert(sizeof(ArmTrapFrame) == TRAP_SIZE);

namespace sim {

// The lock behind models_lock(), for models that wait on a condition under it.
std::recursive_mutex& models_mutex();
// A suspended thread's stack from its saved stack pointer up, as arm_context_switch pushed it
// (arm_context_init builds the same for a thread's first switch).
struct SwitchFrame {
    uint32_t mxcsr;
    uint16_t fpcw, pad;
    uint64_t trap;  // ArmTrapFrame: the innermost trap of the suspended context (0: none)
    uint64_t r15, r14, r13, r12, rbx, rbp;
    uint64_t rip;  // resume address
};
static_assert(offsetof(SwitchFrame, mxcsr) == SWITCH_MXCSR);
static_assert(offsetof(SwitchFrame, fpcw) == SWITCH_FPCW);
static_assert(offsetof(SwitchFrame, trap) == SWITCH_TRAP);
static_assert(offsetof(SwitchFrame, r15) == SWITCH_R15);
static_assert(offsetof(SwitchFrame, r14) == SWITCH_R14);
static_assert(offsetof(SwitchFrame, r13) == SWITCH_R13);
static_assert(offsetof(SwitchFrame, r12) == SWITCH_R12);
static_assert(offsetof(SwitchFrame, rbx) == SWITCH_RBX);
static_assert(offsetof(SwitchFrame, rbp) == SWITCH_RBP);
static_assert(offsetof(SwitchFrame, rip) == SWITCH_RIP);
static_assert(sizeof(SwitchFrame) == SWITCH_SIZE);

}  // namespace sim

namespace sim {

// A host call on the processor's thread (register access, memory-unit work, host I/O): an
// interrupt that arrives inside is latched and taken when the outermost one returns.
struct HostCall {
    HostCall() { blocking_begin(); }
    ~HostCall() { blocking_end(); }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;
};

// The memory unit's work on the processor's thread, the same in every run of a program however
// long the host takes for it: virtual time's watch of a busy processor counts it as progress,
// never as the processor computing.
struct MmuWork {
    MmuWork() {
        __atomic_fetch_add(&g_cpu.mmu_work, 1, __ATOMIC_RELAXED);
        __atomic_fetch_add(&g_cpu.in_mmu_work, 1, __ATOMIC_RELAXED);
    }
    ~MmuWork() { __atomic_fetch_sub(&g_cpu.in_mmu_work, 1, __ATOMIC_RELAXED); }
    MmuWork(const MmuWork&) = delete;
    MmuWork& operator=(const MmuWork&) = delete;
};

// memory.cpp
void memory_init(uint32_t sdram_size, bool reserve_all, const ImageInfo* image);
int sdram_fd();
uint8_t* sdram_view();
bool is_sdram(uint32_t pa, uint32_t len = 1);
bool is_sram(uint32_t pa, uint32_t len = 1);
inline bool is_ram(uint32_t pa, uint32_t len = 1) { return is_sdram(pa, len) || is_sram(pa, len); }
// Where [pa, pa+len) lies in the memory file (SDRAM, then the internal SRAM); false: no RAM.
bool ram_offset(uint32_t pa, uint32_t len, uint64_t* offset);

// mmu.cpp
enum Access : unsigned { ACC_READ = 1, ACC_WRITE = 2, ACC_EXEC = 4 };
struct Walk {
    bool ok;           // access allowed
    bool device;       // maps a non-SDRAM physical address
    uint32_t pa;       // physical address of va
    uint32_t fsr;      // fault status when !ok
    uint32_t domain;
    uint32_t kind;             // 1 small page, 2 large page, 3 section
    uint32_t ap;               // access permission of the host page (the narrowest sub-page's)
    uint32_t map_va, map_len;  // extent of the translation that contains va
    int prot_user, prot_priv;  // host protection for each privilege, when allowed
};
Walk mmu_walk(uint32_t va, unsigned access, bool privileged);
// Whether the access permission ap lets a client of its domain make the access.
bool mmu_client_allows(uint32_t ap, unsigned access, bool privileged);
bool mirror_fault(uint32_t va, unsigned access, bool privileged);  // mirror miss: mapped now
bool mirror_ensure(uintptr_t lo, uintptr_t hi, unsigned access);  // for the handlers' own writes
// A device model's thread touched an unmirrored page: only the image's own pages (a test
// model's code and statics) are mapped for it; models reach SDRAM through the physical view.
void mirror_set_image(uintptr_t lo, uintptr_t hi);
bool mirror_fault_for_model(uintptr_t va, unsigned access);
void mirror_reset_all();
void mirror_invalidate_va(uint32_t va);
void mirror_dacr_changed(uint32_t old_dacr, uint32_t new_dacr);
void mirror_leave_privileged();
bool mmu_translate(uint32_t va, unsigned access, uint32_t* pa);  // for the register bus
uint32_t vector_handler(ArmVector v);

// cpu.cpp
bool privileged();
void take_pending_interrupts();
bool in_own_text(uintptr_t pc);
bool read_handset(uint32_t va, void* out, uint32_t len);
bool on_exception_stack(uintptr_t sp);
// The processor's swap (ruda/arm/cpu.h) is a read and a write behind a mark: an exception taken
// between the two resumes at the read. The address to resume at for an exception taken at pc.
uintptr_t swap_resume_pc(uintptr_t pc);
extern "C" void sim_trap_body(ArmTrapFrame* f);
void signals_init();
// The floating-point state a signal frame of this host holds: its size in bytes and the
// components (XSAVE feature bits; 0 for the legacy area).
struct HostFpState {
    size_t size;
    uint64_t xfeatures;
};
HostFpState host_fp_state();
// What an exception frame takes of a banked exception stack for a floating-point area of
// fpsize bytes: the area with its alignment, the register frame, the trampoline's first call
// and the handler's first calls.
constexpr size_t trap_frame_need(size_t fpsize) { return fpsize + 64 + sizeof(ArmTrapFrame) + 16 + 256 + 1024; }
void deliver_sync_abort(uint32_t va, uint32_t fsr, bool prefetch);

// clock.cpp
void clock_init(bool virtual_time);
bool clock_run_next_virtual_event();  // virtual time: advance to and run the next event
void clock_virtual_work(uint64_t budget);  // virtual time: the processor worked for budget ticks

// bus.cpp
void bus_after_access();
// Forget the register pages translated so far (the translation tables or their use changed).
void bus_register_tlb_drop();

// dbgport.cpp
void dbgport_init();
// What every exec of a next image does first: SDRAM and the host ends handed on, the device
// threads' interrupt signal blocked.
void exec_prepare();
// The boot code (boot_code.cpp): the progress register; at power-on the start that the update
// request asks for (the loader, from the flash image's loader volume), or a loaded image's
// arguments; at a restart the image the reboot marker chooses.
void boot_code_init();
void boot_code_power_on(bool update_request, const char* nand_image, uint32_t* r0, uint32_t* r1,
                        bool* have_r0);
[[noreturn]] void boot_code_reset_exec();
void dbgport_before_exec();  // hand the channel's pty or connection to the next boot

// usb_serial_host.cpp
void usb_serial_before_exec(); // hand the serial host ends' ptys to the next boot
void usb_serial_take_over();   // take them over at init and open the ports again

// doc.cpp
void doc_before_exec(); // hand the flash snapshot to the next boot

// uart.cpp
void uart_before_exec(); // hand the UARTs' ptys to the next boot

// mmc.cpp
void mmc_before_reset(); // blocks of a data phase left unfinished go to the card's image

// control.cpp
void control_host_ends_before_exec(); // hand the host ends set through the socket to the next boot
void control_host_ends_take_over();   // set them again once the models are up

// launcher.cpp
void limit_before_exec();  // hand the run-time limit's deadline to the next boot

}  // namespace sim

extern "C" {
extern ArmTrapFrame* sim_innermost_trap;  // of the running context; the switch keeps it
void sim_trap_trampoline();
void sim_call_on_stack(void (*fn)(void*), void* arg, uintptr_t stack_top);
void sim_context_start();
}
