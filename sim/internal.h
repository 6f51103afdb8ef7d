// Shared state of the simulator's parts.
#pragma once

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <cstdint>

#include "ruda/arm/cpu.h"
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
    int tid = 0;                         // host thread id of the processor
    pthread_t thread{};
    bool running = false;                // signal handling installed
    uintptr_t own_text_start = 0, own_text_end = 0;  // the system's code
};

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
    uint64_t kind;        // 0
    uint64_t fault_addr;  // 8
    uint64_t xsave;       // 16: address of the saved floating-point state (0: none)
    uint64_t psr;         // 24: status of the interrupted code
    uint64_t r15, r14, r13, r12, r11, r10, r9, r8, rdi, rsi, rbp, rbx, rdx, rcx, rax;  // 32
    uint64_t rflags;      // 152
    uint64_t rip;         // 160
    uint64_t rsp;         // 168
};

namespace sim {

// The lock behind models_lock(), for models that wait on a condition under it.
std::recursive_mutex& models_mutex();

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
    uint32_t map_va, map_len;  // extent of the translation that contains va
    int prot_user, prot_priv;  // host protection for each privilege, when allowed
};
Walk mmu_walk(uint32_t va, unsigned access, bool privileged);
bool mirror_fault(uint32_t va, unsigned access, bool privileged);  // mirror miss: mapped now
bool mirror_ensure(uintptr_t lo, uintptr_t hi, unsigned access);  // for the handlers' own writes
void mirror_reset_all();
void mirror_invalidate_va(uint32_t va);
void mirror_dacr_changed(uint32_t old_dacr, uint32_t new_dacr);
void mirror_leave_privileged();
bool mmu_translate(uint32_t va, unsigned access, uint32_t* pa);  // for the register bus
uint32_t vector_handler(ArmVector v);

// cpu.cpp
bool privileged();
void take_pending_interrupts();
extern "C" void sim_trap_body(ArmTrapFrame* f);
void signals_init();
void deliver_sync_abort(uint32_t va, uint32_t fsr, bool prefetch);

// clock.cpp
void clock_init(bool virtual_time);
bool clock_run_next_virtual_event();  // virtual time: advance to and run the next event

// bus.cpp
void bus_after_access();

// dbgport.cpp
void dbgport_init();

}  // namespace sim

extern "C" {
extern char sim_xsave_enabled;
void sim_trap_trampoline();
void sim_call_on_stack(void (*fn)(void*), void* arg, uintptr_t stack_top);
void sim_context_start();
}
