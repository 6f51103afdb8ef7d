// Physical memory: SDRAM is a memfd at its handset address. The handset's address ranges are
// reserved before anything else can take them, the image's own pages are moved into SDRAM, and
// the simulator keeps a private view of all of SDRAM for device DMA and table walks. A reset
// re-executes the image with the same memfd, so memory survives it.
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr uintptr_t kLow = 0x10000;
constexpr uint64_t kTop = 0x100000000ull;
constexpr const char* kFdEnv = "HANDSET_SDRAM_FD";

int g_fd = -1;
uint8_t* g_view;
uint32_t g_size;

struct Range {
    uint64_t lo, hi;
};

// The host mappings that already exist in the low 4 GB (the image itself).
int existing_low_mappings(Range* out, int max) {
    FILE* f = fopen("/proc/self/maps", "r");
    if (!f) fatal("cannot read /proc/self/maps");
    int n = 0;
    unsigned long lo, hi;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        if (sscanf(line, "%lx-%lx", &lo, &hi) != 2) continue;
        if (lo >= kTop) continue;
        if (n < max) out[n++] = {lo, hi < kTop ? hi : kTop};
    }
    fclose(f);
    return n;
}

void reserve(uint64_t lo, uint64_t hi) {
    if (lo < kLow) lo = kLow;
    if (hi <= lo) return;
    void* r = mmap(reinterpret_cast<void*>(lo), hi - lo, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (r == MAP_FAILED || uintptr_t(r) != lo)
        fatal("cannot reserve the handset's addresses %#lx-%#lx", (unsigned long)lo, (unsigned long)hi);
}

// The memfd holds SDRAM and, after it, the internal SRAM. A kept descriptor of SDRAM alone
// (an older run's, or a test's) grows by the SRAM.
int open_sdram(uint32_t size) {
    if (const char* e = getenv(kFdEnv)) {
        int fd = atoi(e);
        off_t len = lseek(fd, 0, SEEK_END);
        if (fd > 2 && len == off_t(size) + off_t(kSramSize)) return fd;
        if (fd > 2 && len == off_t(size) && ftruncate(fd, off_t(size) + kSramSize) == 0) return fd;
    }
    int fd = memfd_create("handset-sdram", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size) + kSramSize) != 0)
        fatal("cannot create SDRAM of %u bytes", size);
    return fd;
}

struct Segment {
    uintptr_t lo, hi;
    int prot;
};

int image_segments(Segment* out, int max) {
    struct Ctx {
        Segment* out;
        int max, n;
    } ctx{out, max, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* p) -> int {
            auto* c = static_cast<Ctx*>(p);
            if (info->dlpi_name && info->dlpi_name[0]) return 0;  // the main program only
            for (int i = 0; i < info->dlpi_phnum; i++) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || c->n >= c->max) continue;
                uintptr_t lo = (info->dlpi_addr + ph.p_vaddr) & ~uintptr_t(4095);
                uintptr_t hi = (info->dlpi_addr + ph.p_vaddr + ph.p_memsz + 4095) & ~uintptr_t(4095);
                int prot = ((ph.p_flags & PF_R) ? PROT_READ : 0) |
                           ((ph.p_flags & PF_W) ? PROT_WRITE : 0) |
                           ((ph.p_flags & PF_X) ? PROT_EXEC : 0);
                c->out[c->n++] = {lo, hi, prot};
            }
            return 1;
        },
        &ctx);
    return ctx.n;
}

}  // namespace

int sdram_fd() { return g_fd; }
uint8_t* sdram_view() { return g_view; }
uint32_t sdram_size() { return g_size; }

bool is_sdram(uint32_t pa, uint32_t len) {
    return pa >= kSdramBase && uint64_t(pa) + len <= uint64_t(kSdramBase) + g_size;
}

bool is_sram(uint32_t pa, uint32_t len) {
    return pa >= kSramBase && uint64_t(pa) + len <= uint64_t(kSramBase) + kSramSize;
}

bool ram_offset(uint32_t pa, uint32_t len, uint64_t* offset) {
    if (g_view && is_sdram(pa, len)) {
        *offset = pa - kSdramBase;
        return true;
    }
    if (g_view && is_sram(pa, len)) {
        *offset = uint64_t(g_size) + (pa - kSramBase);
        return true;
    }
    return false;
}

uint8_t* phys(uint32_t pa, uint32_t len) {
    uint64_t off;
    return ram_offset(pa, len, &off) ? g_view + off : nullptr;
}

void memory_init(uint32_t size, bool reserve_all, const ImageInfo* image) {
    g_size = size;
    g_fd = open_sdram(size);
    g_view = static_cast<uint8_t*>(mmap(nullptr, size + kSramSize, PROT_READ | PROT_WRITE, MAP_SHARED, g_fd, 0));
    if (g_view == MAP_FAILED) fatal("cannot map SDRAM");

    // Move the image's own pages (inside SDRAM) into the memfd, keeping their contents.
    Segment segs[16];
    int nseg = image ? image_segments(segs, 16) : 0;
    for (int i = 0; i < nseg; i++) {
        const Segment& s = segs[i];
        if (s.lo < kSdramBase || s.hi > uint64_t(kSdramBase) + size) continue;
        memcpy(g_view + (s.lo - kSdramBase), reinterpret_cast<void*>(s.lo), s.hi - s.lo);
        void* r = mmap(reinterpret_cast<void*>(s.lo), s.hi - s.lo, s.prot | PROT_READ,
                       MAP_SHARED | MAP_FIXED, g_fd, off_t(s.lo - kSdramBase));
        if (r == MAP_FAILED) fatal("cannot move the image into SDRAM");
    }

    if (!reserve_all) {
        // Host tools: SDRAM outside the image is plain memory.
        Range ex[64];
        int n = existing_low_mappings(ex, 64);
        uint64_t lo = kSdramBase, hi = uint64_t(kSdramBase) + size;
        uint64_t cur = lo;
        auto map_gap = [&](uint64_t a, uint64_t b) {
            if (b <= a) return;
            void* r = mmap(reinterpret_cast<void*>(a), b - a, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED_NOREPLACE,
                           g_fd, off_t(a - kSdramBase));
            if (r == MAP_FAILED) fatal("cannot map SDRAM at %#lx", (unsigned long)a);
        };
        for (int i = 0; i < n; i++) {
            if (ex[i].hi <= cur || ex[i].lo >= hi) continue;
            map_gap(cur, ex[i].lo);
            cur = ex[i].hi;
        }
        map_gap(cur, hi);
        return;
    }

    // Reserve everything else in the low 4 GB, so that host code cannot take it.
    Range ex[64];
    int n = existing_low_mappings(ex, 64);
    uint64_t cur = kLow;
    for (int i = 0; i < n; i++) {
        if (ex[i].hi <= cur) continue;
        reserve(cur, ex[i].lo);
        cur = ex[i].hi;
    }
    reserve(cur, kTop);
}

void exec_prepare() {
    fflush(nullptr);
    // Only what the next boot takes over stays open across the exec: SDRAM, the debug channel,
    // the USB serial ports' and UARTs' host ends, the flash snapshot.
    int flags = fcntl(g_fd, F_GETFD);
    fcntl(g_fd, F_SETFD, flags & ~FD_CLOEXEC);
    char buf[16];
    snprintf(buf, sizeof buf, "%d", g_fd);
    setenv(kFdEnv, buf, 1);
    dbgport_before_exec();
    usb_serial_before_exec();
    control_host_ends_before_exec();
    doc_before_exec();
    uart_before_exec();
    limit_before_exec();
    rtc_model_before_exec();
    // A device thread may raise an interrupt until the exec: its signal would find the next
    // boot without a handler and end the process. Blocked, it waits until that boot's
    // signals_init installs the handler and unblocks it.
    sigset_t irq;
    sigemptyset(&irq);
    sigaddset(&irq, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &irq, nullptr);
}

[[noreturn]] void reset() {
    extern char** g_argv;
    mmc_before_reset();
    if (g_options.exit_on_reset || g_fd < 0) {
        fflush(nullptr);
        _exit(kExitReset);
    }
    // Only the launcher knows how the image was started: a benchmark or tool that runs the
    // simulator itself ends with the reset instead of starting itself again without arguments.
    if (!g_argv) {
        fprintf(stderr, "\nsim: reset outside the launcher: the run ends\n");
        fflush(nullptr);
        _exit(kExitReset);
    }
    exec_prepare();
    boot_code_reset_exec();
}

}  // namespace sim
