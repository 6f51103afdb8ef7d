// Running kernels in tests: each run happens in a forked child with its own simulated handset,
// on a stack in SDRAM, and reports what it printed on the debug channel and how it ended.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim::testing {

struct RunOptions {
    bool virtual_time = true;
    double timeout_s = 60;
    // Virtual time: ticks each supervisor call costs (0: time moves only while all threads wait).
    uint32_t virtual_ticks_per_call = 0;
    uint32_t sdram_config = 0;
    // SDRAM kept from an earlier run (a KeptSdram's descriptor), or -1 for fresh memory. The run
    // starts as after a warm reset: the image is loaded anew, the rest of memory is as it was.
    int sdram_fd = -1;
    // Host ends of UARTs 1 and 2 and the control socket (see sim::Options).
    const char* uart_host[2] = {nullptr, nullptr};
    const char* control_path = nullptr;
    // The flash image (DiskOnChip) the run works on, its writes kept; null: none.
    const char* nand_image = nullptr;
    uint64_t die_id = 0x0123456789ABCDEFull;
};

// SDRAM that outlives the runs given its descriptor, as memory outlives a warm reset.
class KeptSdram {
public:
    explicit KeptSdram(uint32_t size = kDefaultSdramSize);
    ~KeptSdram();
    KeptSdram(const KeptSdram&) = delete;
    KeptSdram& operator=(const KeptSdram&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

struct RunResult {
    int exit_code = -1;  // the body's result, or one of sim::kExit*
    int signal = 0;      // host signal that ended the child, if any
    bool timed_out = false;
    std::string output;  // everything sent on the debug channel
    std::string errors;  // the simulator's own messages
};

// Run body in a fresh simulated handset. The body runs in system mode with IRQ and FIQ masked
// and the memory unit off, like the entry code; its result is the exit code.
RunResult run_kernel(const std::function<int()>& body, const RunOptions& options = {});

// Run an executable of build/bin with arguments and a time limit.
RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      double timeout_s = 60);

// Directory of the build's executables.
std::string bin_dir();

// Inside a kernel run: print on the debug channel, stop the run with a failure.
void out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#define KCHECK(cond)                                                                    \
    do {                                                                                \
        if (!(cond)) ::sim::testing::fail("%s:%d: check failed: %s", __FILE__, __LINE__, #cond); \
    } while (0)

// A minimal memory map for tests of the core (what vmem_init builds for the real system):
// SDRAM and the I/O space mapped 1:1 in domain 0 (client), the high vector page on an SDRAM
// page, the memory unit on. Returns the physical address of the first-level table.
uint32_t minimal_memory_map();
// Map [va, va+len) to physical pa with small pages (access permission ap, domain 0), or unmap
// it (pa = ~0). Invalidates the TLB entries.
void map_pages(uint32_t va, uint32_t pa, uint32_t len, uint32_t ap);
// A free SDRAM area for tests (above the image), 1 MB aligned, 16 MB long.
uint32_t scratch_area();

}  // namespace sim::testing
