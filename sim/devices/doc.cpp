// DiskOnChip model: the board's layout over the NAND image file (three volumes and the whole
// device for the kit's boot-area calls), sector transfers by DMA from and
// to SDRAM, and the faults that tests inject. With --snapshot the device's bytes are a copy of
// the file in memory, handed across the image's restarts and dropped at the run's end.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kits/flashkit/doc_regs.h"
#include "ruda/omap/board/board_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kSector = DOC_SECTOR_SIZE;
constexpr const uint32_t* kPartStart = DOC_PART_START;
constexpr uint32_t kMinSize = DOC_PART_START[2];

struct Doc {
    int fd = -1;
    uint64_t size = 0;
    uint32_t reg[8] = {};
    bool asleep = false;
    long fail_read = -1, fail_write = -1, cut_after = -1;
    bool cut_ends_run = false; // the cut was asked on the control socket: the power goes
    long writes = 0;
    unsigned partitions = 3;
    DocPageRecorder record = nullptr;
    void* record_context = nullptr;
    bool snapshot = false;
    // The device's bytes mapped shared, as long as the file was when mapped (the file only
    // grows: transfers past that go through the file).
    uint8_t* map = nullptr;
    uint64_t mapped = 0;
    bool map_writable = false; // every mapped byte has its storage: programmed in place
} g_doc;

void unmap_image() {
    if (g_doc.map) munmap(g_doc.map, size_t(g_doc.mapped));
    g_doc.map = nullptr;
    g_doc.mapped = 0;
    g_doc.map_writable = false;
}

// Transfers copy to and from a shared mapping of the file: one copy, where a read or write call
// per run cost a system call and the kernel's page-cache walk. The mapping and the file's own
// reads and writes see one page cache. Programming goes through the mapping only once the file's
// bytes all have their storage (a hole filled through a mapping on a full disk would stop the
// run instead of failing the write); otherwise, and without a mapping, through the file.
void map_image() {
    unmap_image();
    struct stat st;
    if (g_doc.fd < 0 || fstat(g_doc.fd, &st) != 0 || st.st_size <= 0) return;
    bool writable = posix_fallocate(g_doc.fd, 0, st.st_size) == 0;
    void* m = mmap(nullptr, size_t(st.st_size), writable ? PROT_READ | PROT_WRITE : PROT_READ,
                   MAP_SHARED, g_doc.fd, 0);
    if (m == MAP_FAILED) return;
    g_doc.map = static_cast<uint8_t*>(m);
    g_doc.map_writable = writable;
    g_doc.mapped = uint64_t(st.st_size);
}

constexpr const char* kSnapshotEnv = "HANDSET_NAND_SNAPSHOT_FD";

// The run's copy of the image: the one the boot before a restart handed over, else a new copy
// of the file.
int snapshot_of(int file, const char* path) {
    if (const char* e = getenv(kSnapshotEnv)) {
        int fd = atoi(e);
        unsetenv(kSnapshotEnv);
        if (fd > 2 && fcntl(fd, F_GETFD) >= 0) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            return fd;
        }
    }
    int m = memfd_create("handset-nand-snapshot", MFD_CLOEXEC);
    if (m < 0) fatal("DiskOnChip: no memory for the snapshot of %s", path);
    static char chunk[1 << 16];
    for (off_t at = 0;;) {
        ssize_t n = pread(file, chunk, sizeof chunk, at);
        if (n < 0) fatal("DiskOnChip: cannot read %s", path);
        if (n == 0) break;
        if (pwrite(m, chunk, size_t(n), at) != n) fatal("DiskOnChip: no memory for the snapshot");
        at += n;
    }
    return m;
}

// A volume's bytes end before its spare unit; the raw partition is the whole device.
uint64_t part_start(unsigned p) {
    return p == DOC_RAW ? 0 : kPartStart[p];
}
uint64_t part_end(unsigned p) {
    if (p < 2) return uint64_t(kPartStart[p]) + DOC_PART_SIZE[p];
    return g_doc.size;
}

bool known(uint32_t part) {
    return part <= 2 || part == DOC_RAW;
}

// Checks a request and gives its linear byte range.
unsigned locate(uint32_t part, uint32_t sector, uint32_t count, uint64_t* start, uint64_t* len) {
    if (!known(part)) return DOC_BAD_PARTITION;
    uint64_t s = part_start(part) + uint64_t(sector) * kSector;
    uint64_t l = uint64_t(count) * kSector;
    if (count == 0 || s + l > part_end(part) || s + l < s) return DOC_BAD_RANGE;
    *start = s;
    *len = l;
    return DOC_OK;
}

bool touches(long page, uint64_t start, uint64_t len) {
    return page >= 0 && uint64_t(page) * kSector >= start && uint64_t(page) * kSector < start + len;
}

unsigned do_read(uint64_t start, uint64_t len, uint8_t* dst) {
    if (touches(g_doc.fail_read, start, len)) return DOC_IO_ERROR;
    if (start + len <= g_doc.mapped) {
        memcpy(dst, g_doc.map + start, len);
        return DOC_OK;
    }
    ssize_t n = pread(g_doc.fd, dst, len, off_t(start));
    if (n < 0) return DOC_IO_ERROR;
    // Bytes beyond the file's end read as erased.
    if (uint64_t(n) < len) memset(dst + n, 0xFF, len - uint64_t(n));
    return DOC_OK;
}

// A run of pages at a time, so that a power cut leaves exactly the pages before it: the run ends
// at the cut. Programming can only clear bits, as on the NAND: a page programmed twice without
// an erase holds the AND of both (bytes beyond the file's end read as erased). Without src the
// pages are erased to 0xFF.
// Programming: each byte becomes the AND of what it held and the new byte, eight bytes at a time
// (a run is whole sectors).
void and_into(uint8_t* to, const uint8_t* from, uint64_t n) {
    static_assert(kSector % 8 == 0);
    for (uint64_t i = 0; i < n; i += 8) {
        uint64_t have, put;
        memcpy(&have, to + i, 8);
        memcpy(&put, from + i, 8);
        have &= put;
        memcpy(to + i, &have, 8);
    }
}

unsigned do_write(uint64_t start, uint64_t len, const uint8_t* src) {
    if (touches(g_doc.fail_write, start, len)) return DOC_IO_ERROR;
    constexpr uint64_t kRun = 64 * kSector;
    static uint8_t run[kRun];
    for (uint64_t o = 0; o < len;) {
        if (g_doc.cut_after == 0) {
            if (g_doc.cut_ends_run) halt(kExitPowerOff, "power cut at a flash write");
            return DOC_IO_ERROR;
        }
        uint64_t n = len - o < kRun ? len - o : kRun;
        if (g_doc.cut_after > 0 && uint64_t(g_doc.cut_after) * kSector < n)
            n = uint64_t(g_doc.cut_after) * kSector;
        uint8_t* done = run; // the run's new bytes, for the recorder
        if (g_doc.map_writable && start + o + n <= g_doc.mapped) {
            // In the mapped bytes: programmed in place.
            done = g_doc.map + start + o;
            if (src)
                and_into(done, src + o, n);
            else
                memset(done, 0xFF, n);
        } else {
            memset(run, 0xFF, n);
            if (src) {
                if (pread(g_doc.fd, run, n, off_t(start + o)) < 0) return DOC_IO_ERROR;
                and_into(run, src + o, n);
            }
            if (pwrite(g_doc.fd, run, n, off_t(start + o)) != ssize_t(n)) return DOC_IO_ERROR;
        }
        uint64_t pages = n / kSector;
        if (g_doc.cut_after > 0) g_doc.cut_after -= long(pages);
        g_doc.writes += long(pages);
        if (g_doc.record)
            for (uint64_t pg = 0; pg < pages; pg++)
                g_doc.record(start + o + pg * kSector, done + pg * kSector, g_doc.record_context);
        o += n;
    }
    return DOC_OK;
}

void command(uint32_t cmd) {
    uint32_t part = g_doc.reg[DOC_PARTITION / 4], sector = g_doc.reg[DOC_SECTOR / 4],
             count = g_doc.reg[DOC_COUNT / 4], buf = g_doc.reg[DOC_BUFFER / 4];
    unsigned st = DOC_OK;
    uint32_t result = 0;
    uint64_t start = 0, len = 0;
    if (g_doc.fd < 0 && cmd != DOC_CMD_SLEEP) {
        st = DOC_NO_MEDIA;
    } else if (g_doc.asleep && cmd != DOC_CMD_SLEEP) {
        st = DOC_ASLEEP;
    } else {
        switch (cmd) {
        case DOC_CMD_COUNT:
            result = g_doc.partitions;
            break;
        case DOC_CMD_MOUNT:
            st = known(part) ? unsigned(DOC_OK) : unsigned(DOC_BAD_PARTITION);
            break;
        case DOC_CMD_INFO:
            if (!known(part))
                st = DOC_BAD_PARTITION;
            else
                result = uint32_t((part_end(part) - part_start(part)) / kSector);
            break;
        case DOC_CMD_READ:
        case DOC_CMD_WRITE: {
            st = locate(part, sector, count, &start, &len);
            if (st) break;
            uint8_t* mem = phys(buf, uint32_t(len));
            if (!mem) {
                st = DOC_BAD_BUFFER;
                break;
            }
            st = cmd == DOC_CMD_READ ? do_read(start, len, mem) : do_write(start, len, mem);
            break;
        }
        case DOC_CMD_ERASE:
            st = locate(part, sector, count, &start, &len);
            if (!st) st = do_write(start, len, nullptr);
            break;
        case DOC_CMD_SLEEP:
            g_doc.asleep = count != 0;
            break;
        default:
            st = DOC_BAD_COMMAND;
        }
    }
    g_doc.reg[DOC_STATUS / 4] = st;
    g_doc.reg[DOC_RESULT / 4] = result;
}

uint32_t doc_read(void*, uint32_t off, unsigned) {
    return off < sizeof g_doc.reg && !(off & 3) ? g_doc.reg[off / 4] : 0;
}

void doc_write(void*, uint32_t off, uint32_t value, unsigned) {
    if (off == DOC_COMMAND)
        command(value);
    else if (off < DOC_STATUS && !(off & 3))
        g_doc.reg[off / 4] = value;
}

const DeviceOps kOps = {doc_read, doc_write};

} // namespace

void doc_attach(const char* path) {
    unmap_image();
    if (g_doc.fd >= 0) close(g_doc.fd);
    g_doc.fd = -1;
    g_doc.size = 0;
    g_doc.writes = 0;
    g_doc.asleep = false;
    g_doc.snapshot = false;
    if (!path) return;
    g_doc.fd = open(path, O_RDWR | O_CLOEXEC);
    if (g_doc.fd < 0) fatal("DiskOnChip: cannot open %s", path);
    struct stat st;
    fstat(g_doc.fd, &st);
    g_doc.size = uint64_t(st.st_size) & ~uint64_t(kSector - 1);
    if (g_doc.size < kMinSize) g_doc.size = kMinSize;
    map_image();
}

namespace {

// "flash cut-after PAGES": the power goes when that many more pages have been programmed (the
// write that reaches the count stops there) and the run ends as at a power-off.
std::string control(const std::vector<std::string>& a) {
    if (a.size() == 2 && a[0] == "cut-after") {
        char* end = nullptr;
        long n = strtol(a[1].c_str(), &end, 10);
        if (a[1].empty() || *end || n < 0) return "error flash cut-after: '" + a[1] + "' is no count";
        g_doc.cut_after = n;
        g_doc.cut_ends_run = true;
        return "ok";
    }
    if (a.size() == 1 && a[0] == "writes") return "ok " + std::to_string(g_doc.writes);
    return "error usage: flash cut-after PAGES | writes";
}

} // namespace

void doc_init() {
    control_register("flash", control, "cut-after PAGES | writes");
    map_device(regblock::doc_window.phys, regblock::doc_window.length, &kOps, nullptr,
               "DiskOnChip");
    if (!g_options.nand_image) return;
    doc_attach(g_options.nand_image);
    if (g_options.nand_snapshot) {
        int copy = snapshot_of(g_doc.fd, g_options.nand_image);
        unmap_image();
        close(g_doc.fd);
        g_doc.fd = copy;
        g_doc.snapshot = true;
        map_image();
    }
}

void doc_before_exec() {
    if (!g_doc.snapshot || g_doc.fd < 0) return;
    fcntl(g_doc.fd, F_SETFD, 0);
    setenv(kSnapshotEnv, std::to_string(g_doc.fd).c_str(), 1);
}

void doc_fail_read_page(long page) {
    g_doc.fail_read = page;
}
void doc_fail_write_page(long page) {
    g_doc.fail_write = page;
}
void doc_power_cut_after(long n) {
    g_doc.cut_after = n;
}
void doc_record_writes(DocPageRecorder record, void* context) {
    g_doc.record = record;
    g_doc.record_context = context;
}
long doc_page_writes() {
    return g_doc.writes;
}
void doc_set_partition_count(unsigned n) {
    g_doc.partitions = n;
}

} // namespace sim
