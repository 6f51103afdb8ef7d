// nandimg: makes NAND images and reads and changes the files of their flash file-system
// volumes, with the system's own DiskOnChip, NV and file-system code running on a simulated
// handset inside this process.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/boot/memory_boot.h"
#include "ruda/arm/cpu.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/sim.h"

extern "C" void image_entry(uint32_t r0, uint32_t r1);
extern "C" char __executable_start[], etext[], _end[];

namespace {

// The standard streams through their descriptors: the image may not copy the C library's data.
FILE* out_stream() {
    static FILE* f = fdopen(1, "w");
    return f;
}
FILE* err_stream() {
    static FILE* f = fdopen(2, "w");
    return f;
}

// The smallest image whose second volume, which ends below the NV sector at the end of the
// device, holds the units a usable volume needs (header places, journal, directory, spare and
// the free units that writes keep in reserve) beyond the first volume's fixed blocks.
constexpr u32 kMinVolumeUnits = 9;
size_t smallest_mb() {
    const FfsBoardVolume& v1 = ffs_board_volumes[1];
    for (size_t mb = kMdocPart2 / (1 << 20) + 1; mb <= 1024; mb++) {
        u32 end = mdoc_end_block_for(u32((mb << 20) - kMdocPart2)) - 1;
        if (end > v1.start && (end - v1.start) * kMdocBlock / 65536 >= kMinVolumeUnits)
            return mb;
    }
    return 1024;
}

int usage(int rc) {
    FILE* o = rc ? err_stream() : out_stream();
    fprintf(
        o,
        "usage: nandimg [-v] COMMAND IMG ...\n"
        "  mkfs IMG [SIZE_MB] [--kernel FILE]\n"
        "                          new image of SIZE_MB megabytes (%zu to 1024, default 64):\n"
        "                          erased IPL space,\n"
        "                          the kernel partition (FILE's bytes at 0x60000, else erased),\n"
        "                          volumes 0 and 1 formatted, an empty NV sector\n"
        "  format IMG VOL          format one volume\n"
        "  ls IMG VOL [PATH]       list a directory: type, length and name per line\n"
        "  ls -R IMG VOL [PATH]    list every file and directory below PATH with its path\n"
        "  get IMG VOL PATH [OUT]  copy a file out (to standard output without OUT)\n"
        "  put IMG VOL PATH [IN]   copy a file in (from standard input without IN)\n"
        "  rm IMG VOL PATH         delete a file, or a directory with everything below it\n"
        "  mkdir IMG VOL PATH      make a directory\n"
        "  mv IMG VOL OLD NEW      rename\n"
        "  df IMG VOL              total, free and used bytes\n"
        "VOL is 0 or 1. -v shows the system's log on standard error.\n",
        smallest_mb());
    return rc;
}

std::vector<std::string> g_args;
bool g_verbose;
int g_rc;
alignas(16) uint8_t g_stack[1 << 20];

// Host I/O reads into and writes from host memory only (a host call cannot reach the handset's
// memory, which the simulator maps on demand), checks every error and says so.
bool read_host(const char* path, std::vector<uint8_t>* out) {
    int fd = path ? open(path, O_RDONLY) : 0;
    if (fd < 0) {
        fprintf(err_stream(), "nandimg: %s: %s\n", path, strerror(errno));
        return false;
    }
    std::vector<uint8_t> buf(65536);
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fprintf(err_stream(), "nandimg: reading %s: %s\n", path ? path : "standard input",
                    strerror(errno));
            ok = false;
        }
        if (n <= 0) break;
        out->insert(out->end(), buf.data(), buf.data() + n);
    }
    if (path) close(fd);
    return ok;
}

bool write_host(int fd, const uint8_t* data, size_t n, const char* what) {
    std::vector<uint8_t> copy(data, data + n);
    for (size_t done = 0; done < n;) {
        ssize_t w = write(fd, copy.data() + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            fprintf(err_stream(), "nandimg: writing %s: %s\n", what, strerror(errno));
            return false;
        }
        done += size_t(w);
    }
    return true;
}

bool size_ok(size_t mb) {
    if (mb >= smallest_mb() && mb <= 1024) return true;
    fprintf(err_stream(), "nandimg: size must be %zu to 1024 MB\n", smallest_mb());
    return false;
}

int report(const char* what, ErrorCode e) {
    if (!e) return 0;
    fprintf(err_stream(), "nandimg: %s: error 0x%08x\n", what, e);
    return 1;
}

u32 parse_vol(const std::string& s) {
    return u32(strtoul(s.c_str(), nullptr, 0));
}

int list_dir(u32 vol, const std::string& path, bool recursive) {
    FfsDirList* d = ffs_opendir(vol, path.c_str());
    if (is_error_ptr(d)) return report(path.c_str(), ptr_word(d));
    char name[260];
    std::vector<std::string> subdirs;
    while (ffs_readdir(name, sizeof name, d) >= 0) {
        std::string full =
            path == "/" || path.empty() ? "/" + std::string(name) : path + "/" + name;
        FfsStat st{};
        if (ErrorCode e = ffs_stat(vol, full.c_str(), &st)) {
            ffs_closedir(d);
            return report(full.c_str(), e);
        }
        bool dir = st.mode & 1;
        fprintf(out_stream(), "%c %10u %s\n", dir ? 'd' : '-', st.length,
                recursive ? full.c_str() : name);
        if (dir && recursive) subdirs.push_back(full);
    }
    ffs_closedir(d);
    for (auto& s : subdirs)
        if (int rc = list_dir(vol, s, true)) return rc;
    return 0;
}

int cmd_mkfs() {
    size_t mb = 64;
    const char* kernel = nullptr;
    for (size_t i = 2; i < g_args.size(); i++) {
        if (g_args[i] == "--kernel" && i + 1 < g_args.size())
            kernel = g_args[++i].c_str();
        else
            mb = strtoul(g_args[i].c_str(), nullptr, 0);
    }
    if (!size_ok(mb)) return 2;
    mount_tffs_volumes();
    if (kernel) {
        std::vector<uint8_t> k;
        if (!read_host(kernel, &k)) return 1;
        if (k.size() > kMdocPart2 - kMdocPart1) {
            fprintf(err_stream(), "nandimg: kernel pages do not fit the kernel partition\n");
            return 1;
        }
        int fd = open(g_args[1].c_str(), O_RDWR);
        bool ok = fd >= 0 && pwrite(fd, k.data(), k.size(), kMdocPart1) == ssize_t(k.size());
        if (fd >= 0) close(fd);
        if (!ok) return report("kernel pages", kFfsErrGeneric);
    }
    // An empty NV sector is all zero (an erased one refuses every record).
    if (u32 end = nv_cfg_address()) {
        static uint8_t zero[512];
        if (mdoc_write_page(end - 512, zero)) return report("NV sector", kFfsErrGeneric);
    }
    for (u32 v = 0; v < 2; v++) {
        ErrorCode e = ffs_mount_volume(v, 0);
        if (e && e != kFfsErrFormat) return report("mount", e);
        if (int rc = report("format", ffs_format(v))) return rc;
    }
    return 0;
}

int run() {
    const std::string& cmd = g_args[0];
    if (cmd == "mkfs") return cmd_mkfs();
    mount_tffs_volumes();
    bool recursive = false;
    std::vector<std::string> a = g_args;
    if (cmd == "ls" && a.size() > 1 && a[1] == "-R") {
        recursive = true;
        a.erase(a.begin() + 1);
    }
    if (a.size() < 3) return usage(2);
    u32 vol = parse_vol(a[2]);
    ErrorCode e = ffs_mount_volume(vol, 0);
    if (cmd == "format") {
        if (e && e != kFfsErrFormat) return report("mount", e);
        return report("format", ffs_format(vol));
    }
    if (e) return report("mount", e);
    if (ffs_volume_readonly(vol))
        fprintf(err_stream(), "nandimg: volume %u is damaged: mounted read-only\n", vol);
    std::string path = a.size() > 3 ? a[3] : "/";
    if (cmd == "ls") return list_dir(vol, path, recursive);
    if (cmd == "df") {
        u64 t, f, u;
        if (int rc = report("df", ffs_space(vol, &t, &f, &u))) return rc;
        fprintf(out_stream(), "%llu %llu %llu\n", (unsigned long long)t, (unsigned long long)f,
                (unsigned long long)u);
        return 0;
    }
    if (a.size() < 4) return usage(2);
    if (cmd == "get") {
        FfsFile* f = ffs_open(vol, path.c_str(), "r");
        if (is_error_ptr(f)) return report(path.c_str(), ptr_word(f));
        FfsStat st{};
        if (ErrorCode e = ffs_stat(vol, path.c_str(), &st)) {
            ffs_close(f);
            return report(path.c_str(), e);
        }
        const char* to = a.size() > 4 ? a[4].c_str() : "standard output";
        int out = a.size() > 4 ? open(to, O_WRONLY | O_CREAT | O_TRUNC, 0666) : 1;
        if (out < 0) {
            ffs_close(f);
            fprintf(err_stream(), "nandimg: %s: %s\n", to, strerror(errno));
            return 1;
        }
        static uint8_t buf[65536];
        u32 n;
        u64 total = 0;
        bool ok = true;
        while (ok && (n = fs_read(buf, 1, sizeof buf, f)) > 0) {
            ok = write_host(out, buf, n, to);
            total += n;
        }
        if (out != 1 && close(out) != 0) ok = false;
        ErrorCode e = ffs_close(f);
        if (ok && total != st.length) {
            fprintf(err_stream(), "nandimg: %s: read %llu of %u bytes\n", path.c_str(),
                    (unsigned long long)total, st.length);
            return 1;
        }
        if (!ok) return 1;
        return report("close", e);
    }
    if (cmd == "put") {
        std::vector<uint8_t> data;
        if (!read_host(a.size() > 4 ? a[4].c_str() : nullptr, &data)) return 1;
        FfsFile* f = ffs_open(vol, path.c_str(), "w");
        if (is_error_ptr(f)) return report(path.c_str(), ptr_word(f));
        size_t done = 0;
        while (done < data.size()) {
            u32 n = u32(data.size() - done > 65536 ? 65536 : data.size() - done);
            u32 r = ffs_write(data.data() + done, 1, n, f);
            if (is_error(r)) {
                ffs_close(f);
                return report("write", r);
            }
            done += n;
        }
        return report("close", ffs_close(f));
    }
    if (cmd == "rm") return report("rm", ffs_rmdir_tree(vol, path.c_str()));
    if (cmd == "mkdir") return report("mkdir", ffs_mkdir(vol, path.c_str()));
    if (cmd == "mv") {
        if (a.size() < 5) return usage(2);
        return report("mv", ffs_rename(vol, path.c_str(), a[4].c_str()));
    }
    return usage(2);
}

void body(void*) {
    memory_boot(sim::kSdramBase, sim::sdram_size());
    osEventInit();
    nv_cfg_none();
    ffs_volumes_init();
    g_rc = run();
    fflush(out_stream());
    fflush(err_stream());
    sim::halt(g_rc, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && strcmp(argv[i], "-R"); i++) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) return usage(0);
        if (!strcmp(argv[i], "-v"))
            g_verbose = true;
        else
            return usage(2);
    }
    for (; i < argc; i++)
        g_args.push_back(argv[i]);
    if (g_args.size() < 2) return usage(2);
    size_t img = g_args[0] == "ls" && g_args[1] == "-R" ? 2 : 1;
    if (img >= g_args.size()) return usage(2);
    if (g_args[0] == "mkfs") {
        size_t mb = g_args.size() > 2 && g_args[2] != "--kernel"
                        ? strtoul(g_args[2].c_str(), nullptr, 0)
                        : 64;
        if (!size_ok(mb)) return 2;
        FILE* f = fopen(g_args[1].c_str(), "wb");
        if (!f) {
            perror(g_args[1].c_str());
            return 1;
        }
        std::vector<uint8_t> erased(1 << 20, 0xFF);
        for (size_t m = 0; m < mb; m++)
            fwrite(erased.data(), 1, erased.size(), f);
        if (fclose(f) != 0) return 1;
    } else if (access(g_args[img].c_str(), R_OK | W_OK) != 0) {
        perror(g_args[img].c_str());
        return 1;
    }
    sim::Options o;
    o.nand_image = g_args[img].c_str();
    o.virtual_time = true;
    o.debug = sim::DebugTarget::Fd;
    o.debug_fd = g_verbose ? 2 : open("/dev/null", O_WRONLY);
    o.exit_on_reset = true;
    sim::ImageInfo image{nullptr, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)};
    sim::init(o, image);
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    sim::call_on_stack(body, nullptr, uintptr_t(g_stack + sizeof g_stack));
    return 70;
}
