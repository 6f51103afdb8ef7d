// The simulated handset, host side: memory, processor, interrupts, exceptions, device models,
// time, and the start, reset and end of a run. Only device models, the launcher and tests use
// this header; the system's own code sees the processor through ruda/arm/cpu.h and devices
// through ruda/arm/regs.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ArmTrapFrame;
// A saved register of an exception frame at the host's full width, in ARM numbering (tests of
// the simulator; system code reads arm_frame_reg and arm_frame_words of ruda/arm/cpu.h).
extern "C" uint64_t arm_frame_host_reg(const ArmTrapFrame* frame, uint32_t n);

namespace sim {

constexpr uint32_t kSdramBase = 0x10000000u;
constexpr uint32_t kDefaultSdramSize = 64u << 20;
constexpr uint32_t kImageBase = 0x10400000u;
// The processor's internal SRAM (the LCD frame buffer lives there).
constexpr uint32_t kSramBase = 0x20000000u;
constexpr uint32_t kSramSize = 0x30000u;
constexpr uint64_t kTicksPerSecond = 6500000;
constexpr uint32_t kVirtualTicksPerCall = 13; // 2 us: the launcher's virtual time
// Where virtual time moves with the work done, code that counts its steps (arm_steps_left of
// ruda/arm/cpu.h: the Java interpreter's backward branches, calls and returns) costs a tick a
// step, put on the clock a block of steps at a time.
constexpr uint32_t kStepsPerBlock = 1024;
constexpr uint32_t kVirtualTicksPerStep = 1;

// What the image's main passes to the launcher: its entry code and the extent of its sections.
struct ImageInfo {
    void (*entry)(uint32_t r0, uint32_t r1);
    uintptr_t text_start; // first byte of the image (0x10400000)
    uintptr_t text_end;   // end of the image's code
    uintptr_t end;        // end of the zero-initialised data
};

enum class DebugTarget { Stdout, Pty, Tcp, Fd };

struct Options {
    const char* nand_image = nullptr;
    // The flash image file stays as it was: the run works on a copy in memory, which its
    // restarts keep and its end drops.
    bool nand_snapshot = false;
    const char* sd_image = nullptr;
    // At power-on: the next sd_fail_reads_count reads of the card's blocks that include that
    // sector end in a data time-out (0: no such fault).
    uint32_t sd_fail_reads_sector = 0, sd_fail_reads_count = 0;
    bool virtual_time = false;
    // Virtual time: ticks that each supervisor call costs (0: time moves only while the processor
    // waits).
    uint32_t virtual_ticks_per_call = 0;
    double time_limit_s = 0; // 0: none
    DebugTarget debug = DebugTarget::Stdout;
    int debug_port = 0;         // Tcp: loopback port
    int debug_fd = 1;           // Fd: output descriptor (tests); input none
    uint32_t sdram_config = 0;  // SDRAM controller configuration word; 0: the default 64 MB
    bool exit_on_reset = false; // a reset ends the process with kExitReset instead of re-exec
    uint32_t boot_r0 = 0xFFFFFFFFu;
    uint32_t boot_r1 = 0;
    // Host ends of UARTs 1 and 2: "pty", "tcp:PORT" or "fd:N" (a descriptor the process holds);
    // null: not connected.
    const char* uart_host[2] = {nullptr, nullptr};
    const char* control_path = nullptr;      // the control socket (sim/control.h), or none
    uint64_t die_id = 0x0123456789ABCDEFull; // the processor's die identification
    bool sony_panel = false; // the LCD panel on the command link: Toppoly, or Sony when set
    // The real-time clock's alarm powered the handset on (at power-on only, not after a reset).
    bool alarm_start = false;
    bool charger_start = false; // the USB cable (a charger) is in from the power-on
};

// Exit codes of a simulated run.
constexpr int kExitHalt = 0;   // the image's entry code returned
constexpr int kExitPowerOff = 66; // the system powered off
constexpr int kExitReset = 64; // reset with exit_on_reset
constexpr int kExitTimeLimit = 65;
constexpr int kExitSimFault = 70; // a fault inside the simulator
constexpr int kExitHostUnsupported = 71; // this host offers a state the simulator cannot save

// The most floating-point state an exception frame holds: the banked exception stacks (a few KB
// a thread) take two nested frames and their handlers. Hosts with AVX-512 save under 3 KB in a
// signal frame; a larger state (AMX tile data) cannot be saved there.
constexpr size_t kFpStateMax = 4096;
// Whether the floating-point state this host saves in a signal frame fits an exception frame;
// when not, why (one line) in why. The limit is kFpStateMax but for tests.
bool host_fp_state_fits(char* why, size_t n, size_t limit = kFpStateMax);

// Start a run of the image in this process: reserve the handset's address ranges, map SDRAM,
// move the image into it, install the processor's signal handling and the device models.
void init(const Options& options, const ImageInfo& image);
// Only SDRAM and a privileged processor, for host tools and host tests that run kernel code
// which never blocks, faults or takes interrupts.
void host_init(uint32_t sdram_size = kDefaultSdramSize);
// The image launcher: parse options, check the image files, init, enter the image.
int launch(int argc, char** argv, const ImageInfo& image);

const Options& options();

// Memory, as the devices' DMA sees it.
uint32_t sdram_size();
uint8_t* phys(uint32_t pa, uint32_t len); // nullptr unless [pa, pa+len) is SDRAM or SRAM
// The boot code's part in paging: when the NAND image holds a compressed kernel image with its
// directory (header "CZPK" at 0xC0000, the kernel volume), copy the directory into SDRAM at 0x10300000 and return
// that address for the first boot argument; otherwise -1.
uint32_t load_paging_directory(const char* nand_image);

// Device models: a block of registers at a physical address.
struct DeviceOps {
    uint32_t (*read)(void* ctx, uint32_t offset, unsigned size);
    void (*write)(void* ctx, uint32_t offset, uint32_t value, unsigned size);
    // Optional: count elements of size bytes in a row at one register, taken from memory
    // (to_device) or stored into it, exactly as that many writes or reads would. The DMA model
    // moves a frame's elements through it in one call.
    void (*stream)(void* ctx, uint32_t offset, uint8_t* memory, uint32_t count, unsigned size,
                   bool to_device) = nullptr;
    // Optional, with stream: how many elements in a row the register takes (to_device) or gives
    // now before anything else of the device can change, its DMA requests included (a
    // buffer's room or its data left); the DMA model moves that many in one stream call.
    uint32_t (*stream_room)(void* ctx, uint32_t offset, unsigned size, bool to_device) = nullptr;
};
void map_device(uint32_t phys_base, uint32_t size, const DeviceOps* ops, void* ctx,
                const char* name);

// The processor's interrupt inputs (driven by the interrupt controller model).
void set_irq_line(bool asserted);
void set_fiq_line(bool asserted);
bool irq_line();
// Wake the processor from wait-for-interrupt without an interrupt.
void wake();

// Time: the 6.5 MHz tick, on the host's monotonic clock or virtual.
uint64_t ticks();
bool virtual_time();
using EventFn = void (*)(void* ctx);
// Run fn(ctx) at the given tick (on a host thread in wall time, on the processor's thread when it
// waits in virtual time). Returns an id for cancel_event.
int schedule_event(uint64_t tick, EventFn fn, void* ctx);
void cancel_event(int id);

// A device model's work in progress: virtual time does not jump to the next deadline while any
// model is busy (a waiting processor waits for the model instead).
void device_busy_begin();
void device_busy_end();

// A host thread for a device model; handset signals are blocked on it.
void start_device_thread(void (*fn)(void*), void* arg, const char* name);

// Run fn(arg) on another stack (for example one in SDRAM) and come back.
void call_on_stack(void (*fn)(void*), void* arg, uintptr_t stack_top);

// Blocking host calls on the processor's thread are bracketed by these (interrupts latch).
void blocking_begin();
void blocking_end();

// The debug channel's host end.
void debug_write(const char* data, unsigned len);

[[noreturn]] void halt(int code, const char* why);
[[noreturn]] void reset();
[[noreturn]] void fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Counters that tests and benchmarks read.
struct Counters {
    uint64_t irqs_taken;
    uint64_t irqs_latched;
    uint64_t irqs_deferred; // interrupted outside the system's code, retried
    uint64_t aborts;
    uint64_t mirror_maps;
    uint64_t mirror_misses; // host faults of the processor that only missed the mirror
    uint64_t mirror_drops;  // host calls that took mirrored pages away
    uint64_t swis;
    uint64_t step_blocks; // blocks of counted steps (arm_steps_done)
};
const Counters& counters();

} // namespace sim
