// The boot code on the flash device, as the launcher plays it, and the last steps of the
// loader's trampoline in the host's form. Which image a start runs:
// - a power-on with the update request (--update) starts the loader from the flash's loader
//   volume "lodr" (its compressed ELF file, as the boot area's installer writes it);
// - a restart that finds the reboot marker clears it and starts the system image, which reads
//   the kernel volume's directory into RAM and gets r0 at it (as at every start without --r0);
// - any other restart of the updater or the loader starts the system image; any other program
//   run at power-on (the system image, a test's image) starts itself again; any other power-on
//   runs the image that was run.
// The images restarts choose lie in one directory, that of the image run at power-on
// (HANDSET_IMAGE_DIR). A loaded image is started by executing its bytes with the same memory
// and devices.
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "kits/flashkit/doc_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

extern char** environ;

namespace sim {

extern char** g_argv;

namespace {

constexpr const char* kDirEnv = "HANDSET_IMAGE_DIR";
constexpr const char* kBootedEnv = "HANDSET_BOOTED"; // the image this process runs
constexpr const char* kArgsEnv = "HANDSET_BOOT_ARGS"; // r0 and r1 of a loaded image
constexpr uint32_t kRebootMarkerAt = 0x10800000u, kRebootMarker = 0x5555555Fu;
constexpr uint32_t kProgressRegister = 0x04000016u;
constexpr uint32_t kRawImageAt = 0x10400000u;

// The debug progress register: every code is logged.
uint32_t progress_read(void*, uint32_t, unsigned) {
    return 0;
}
void progress_write(void*, uint32_t, uint32_t value, unsigned) {
    fprintf(stderr, "\nsim: boot code %#x\n", value & 0xFFFF);
}
const DeviceOps kProgressOps = {progress_read, progress_write};

void progress(uint32_t code) {
    bus_phys_write(kProgressRegister, code, 2);
}

// The options of the next image: those of this run but the start's own (the update request and
// the boot arguments, which the boot code gives anew).
std::vector<char*> next_argv(const char* argv0) {
    std::vector<char*> v;
    v.push_back(const_cast<char*>(argv0));
    for (int i = 1; g_argv[i]; i++) {
        if (!strcmp(g_argv[i], "--update")) continue;
        if (!strcmp(g_argv[i], "--r0") && g_argv[i + 1]) {
            i++;
            continue;
        }
        if (!strncmp(g_argv[i], "--r0=", 5)) continue;
        v.push_back(g_argv[i]);
    }
    v.push_back(nullptr);
    return v;
}

std::string image_path(const char* name) {
    const char* dir = getenv(kDirEnv);
    return std::string(dir ? dir : ".") + "/" + name;
}

[[noreturn]] void start_named(const char* name) {
    std::string path = image_path(name);
    if (access(path.c_str(), X_OK) != 0) {
        // A run of an image outside the build's directory of images (a patched copy) restarts
        // that image.
        fprintf(stderr, "\nsim: boot code: no %s beside the image; it starts again\n", name);
        setenv(kBootedEnv, "", 1);
        execv("/proc/self/exe", g_argv);
        fatal("boot code: exec of the image failed");
    }
    fprintf(stderr, "\nsim: boot code: %s starts\n", name);
    setenv(kBootedEnv, name, 1);
    std::vector<char*> argv = next_argv(path.c_str());
    execv(path.c_str(), argv.data());
    fatal("boot code: cannot start %s", path.c_str());
}

const char* host_executable(const uint8_t* p, uint32_t length, uint64_t sdram, bool report);

// The bytes run as the next image from a memory file, with the options of this run but the
// start's own. Never returns.
[[noreturn]] void exec_bytes(const uint8_t* p, size_t length, const char* booted) {
    int fd = memfd_create("boot image", MFD_CLOEXEC);
    if (fd < 0) fatal("boot image: memfd_create failed");
    for (size_t done = 0; done < length;) {
        ssize_t n = write(fd, p + done, length - done);
        if (n <= 0) fatal("boot image: write failed");
        done += size_t(n);
    }
    setenv(kBootedEnv, booted, 1);
    std::vector<char*> argv = next_argv(g_argv[0]);
    fflush(nullptr);
    execveat(fd, "", argv.data(), environ, AT_EMPTY_PATH);
    fatal("boot image: exec failed");
}

// The loader volume's gzip member inflated, the trailer's CRC-32 and length checked; null, or
// why the volume holds no loader.
const char* inflate_loader(const std::vector<uint8_t>& volume, std::vector<uint8_t>* out) {
    constexpr size_t kMaxLoader = 32u << 20; // no loader is larger than the boot buffer
    if (volume.size() < 18 || volume[0] != 0x1F || volume[1] != 0x8B) return "no gzip member";
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return "no inflate";
    z.next_in = const_cast<uint8_t*>(volume.data());
    z.avail_in = uInt(volume.size());
    out->resize(1u << 20);
    int rc;
    do {
        if (z.total_out == out->size()) {
            if (out->size() >= kMaxLoader) break;
            out->resize(out->size() * 2);
        }
        z.next_out = out->data() + z.total_out;
        z.avail_out = uInt(out->size() - z.total_out);
        rc = inflate(&z, Z_NO_FLUSH);
    } while (rc == Z_OK);
    out->resize(z.total_out);
    inflateEnd(&z);
    if (rc == Z_STREAM_END) return nullptr;
    if (rc == Z_OK) return "the image is larger than 32 MB";
    if (rc == Z_BUF_ERROR) return "the gzip member is cut short";
    return "the gzip member is damaged";
}

// The loader from the flash's loader volume: a power-on with the update request. Without a
// loader there the handset stays halted.
[[noreturn]] void start_loader(const char* nand_image) {
    constexpr uint32_t kAt = DOC_PART_START[0], kSize = DOC_PART_SIZE[0];
    std::vector<uint8_t> volume(kSize, 0xFF);
    int fd = nand_image ? open(nand_image, O_RDONLY | O_CLOEXEC) : -1;
    ssize_t got = fd >= 0 ? pread(fd, volume.data(), kSize, kAt) : -1;
    if (fd >= 0) close(fd);
    const char* why = !nand_image ? "no flash image" : got < 0 ? "the flash image cannot be read"
                                                               : nullptr;
    std::vector<uint8_t> elf;
    if (!why) why = inflate_loader(volume, &elf);
    // Before the memory is set up: the loader must fit the smallest SDRAM.
    if (!why) why = host_executable(elf.data(), uint32_t(elf.size()), 16u << 20, false);
    if (why) {
        fprintf(stderr, "\nsim: boot code: no loader in the loader volume: %s\n", why);
        halt(kExitHalt, "boot code: nothing to start");
    }
    fprintf(stderr, "\nsim: boot code: lcrvl starts from the loader volume (%zu bytes)\n",
            elf.size());
    exec_bytes(elf.data(), elf.size(), "lcrvl");
}

// The reboot marker: read and cleared before any image is loaded.
bool take_reboot_marker() {
    const char* e = getenv("HANDSET_SDRAM_FD");
    if (!e) return false;
    int fd = atoi(e);
    uint32_t word = 0;
    off_t at = off_t(kRebootMarkerAt - kSdramBase);
    if (pread(fd, &word, 4, at) != 4 || word != kRebootMarker) return false;
    fprintf(stderr, "\nsim: boot code: reboot marker %#x at %#x\n", word, kRebootMarkerAt);
    word = 0;
    if (pwrite(fd, &word, 4, at) != 4) fatal("boot code: cannot clear the reboot marker");
    return true;
}

uint64_t rd(const uint8_t* p, unsigned n) {
    uint64_t v = 0;
    memcpy(&v, p, n);
    return v;
}

// Null when the bytes are an x86-64 executable whose loadable bytes lie in SDRAM at equal
// virtual and physical addresses, and in the file.
// With report, each loadable segment writes its progress code.
const char* host_executable(const uint8_t* p, uint32_t length, uint64_t sdram, bool report) {
    if (length < sizeof(Elf64_Ehdr)) return "ELF header short";
    Elf64_Ehdr eh;
    memcpy(&eh, p, sizeof eh);
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_machine != EM_X86_64)
        return "not an x86-64 image";
    if (eh.e_type != ET_EXEC) return "not an executable of fixed addresses";
    if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phoff > length ||
        uint64_t(eh.e_phnum) * sizeof(Elf64_Phdr) > length - eh.e_phoff)
        return "program headers past the file";
    for (unsigned i = 0; i < eh.e_phnum; i++) {
        Elf64_Phdr ph;
        memcpy(&ph, p + eh.e_phoff + i * sizeof ph, sizeof ph);
        if (ph.p_type != PT_LOAD || ph.p_filesz == 0) continue;
        if (report) progress(0x2200);
        if (ph.p_vaddr != ph.p_paddr) return "a segment's virtual and physical addresses differ";
        if (ph.p_offset > length || ph.p_filesz > length - ph.p_offset)
            return "a segment past the file";
        if (ph.p_paddr < kSdramBase || ph.p_paddr + ph.p_filesz > kSdramBase + sdram)
            return "a segment outside SDRAM";
    }
    (void)rd;
    return nullptr;
}

} // namespace

void boot_code_init() {
    map_device(kProgressRegister & ~0xFFFu, 0x1000, &kProgressOps, nullptr, "boot progress");
}

void boot_code_power_on(bool update_request, const char* nand_image, uint32_t* r0, uint32_t* r1,
                        bool* have_r0) {
    if (!getenv(kDirEnv)) {
        char self[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) {
            self[n] = 0;
            if (char* slash = strrchr(self, '/')) *slash = 0;
            setenv(kDirEnv, self, 1);
        }
    }
    if (const char* args = getenv(kArgsEnv)) {
        // Started by a loader: its arguments.
        unsigned a = 0, b = 0;
        if (sscanf(args, "%x %x", &a, &b) == 2) {
            *r0 = a;
            *r1 = b;
            *have_r0 = true;
        }
        unsetenv(kArgsEnv);
        return;
    }
    if (getenv("HANDSET_SDRAM_FD")) return; // a restart: the boot code chose this image
    if (update_request) {
        fprintf(stderr, "\nsim: boot code: update request\n");
        start_loader(nand_image);
    }
}

[[noreturn]] void boot_code_reset_exec() {
    take_reboot_marker();
    const char* booted = getenv(kBootedEnv);
    std::string running;
    if (booted) {
        running = booted;
    } else {
        // The image run at power-on. Only the updater and the loader give way to the system
        // image; any other program (the system image, a test's image) starts itself again.
        const char* base = strrchr(g_argv[0], '/');
        base = base ? base + 1 : g_argv[0];
        running = !strcmp(base, "ucrvl") || !strcmp(base, "lcrvl") ? base : "";
    }
    if (running.empty() || running == "jcrvl") {
        execv("/proc/self/exe", g_argv);
        fatal("reset: exec failed");
    }
    start_named("jcrvl");
}

} // namespace sim

extern "C" [[noreturn]] void arm_boot_image(u32 image, u32 length, u32 r0, u32 r1) {
    using namespace sim;
    progress(0x2100);
    const uint8_t* p = phys(image, length);
    if (!p || length < 4) halt(kExitHalt, "boot image outside SDRAM");
    if (!memcmp(p, "\x7F" "ELF", 4)) {
        if (const char* why = host_executable(p, length, sdram_size(), true)) {
            fprintf(stderr, "\nsim: boot image not executable on host: %s\n", why);
            halt(kExitHalt, "boot image not started");
        }
        progress(0x2300);
        char args[32];
        snprintf(args, sizeof args, "%x %x", r0, r1);
        exec_prepare();
        setenv(kArgsEnv, args, 1);
        exec_bytes(p, length, "loaded");
    }
    progress(0x2400);
    uint8_t* to = phys(kRawImageAt, length);
    if (!to) halt(kExitHalt, "raw image larger than SDRAM above 0x10400000");
    memmove(to, p, length);
    progress(0x2500);
    halt(kExitHalt, "raw ARM image not executable on host");
}
