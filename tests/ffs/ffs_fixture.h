// Test helpers: scratch NAND images, booting the flash stack inside a kernel run, whole-file
// reads and writes, listings, and raw access to volume 0's units in the image file.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_internal.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

namespace ffstest {

constexpr u32 kVol0FirstUnit = 102; // block 408, the first of a 64 KB unit
constexpr u32 kUnitBytes = 65536;

// A sparse zero-filled image file (64 MB), removed with the fixture.
struct ScratchImage {
    std::string path;
    explicit ScratchImage(size_t mb = 64) {
        char tmpl[] = "/tmp/ffs-test-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0) {
            // An erased chip, every bit set, with an empty (all-zero) NV sector as mkfs leaves it.
            static const std::string erased(1 << 20, '\xff');
            bool ok = true;
            for (size_t m = 0; m < mb && ok; m++)
                ok = write(fd, erased.data(), erased.size()) == ssize_t(erased.size());
            u64 size = u64(mb) << 20;
            if (ok && size > kMdocPart2) {
                u32 nv_end = mdoc_end_block_for(u32(size - kMdocPart2)) * kMdocBlock;
                static const char zero[512] = {};
                ok = pwrite(fd, zero, sizeof zero, off_t(nv_end - 512)) == ssize_t(sizeof zero);
            }
            close(fd);
            path = ok ? tmpl : "";
        }
    }
    ~ScratchImage() {
        if (!path.empty()) unlink(path.c_str());
    }
};

// Inside a kernel run: attach the image and mount the kit; volumes are not mounted yet.
// Memory as at start, unless the run has booted it already.
inline void ensure_memory() {
    if (!(cp15_read(CP15_CONTROL) & CP15_CTRL_M)) boot_memory();
}

inline void attach(const std::string& path) {
    ensure_memory();
    // Every commit also checks that nothing changed outside what it records.
    ffs_check_tracking = true;
    sim::doc_attach(path.c_str());
    osEventInit();
    nv_cfg_none();
    ffs_volumes_init();
    mount_tffs_volumes();
}

inline void format_volume(u32 vol) {
    ErrorCode e = ffs_mount_volume(vol, 0);
    KCHECK(e == 0 || e == kFfsErrFormat);
    KCHECK(ffs_format(vol) == 0);
}

// Forgets the mounted volumes (as a restart would) and mounts volume vol again.
inline ErrorCode remount(u32 vol) {
    ffs_volumes_reset();
    return ffs_mount_volume(vol, 0);
}

inline ErrorCode put(u32 vol, const char* path, const std::string& data, const char* mode = "w") {
    FfsFile* f = ffs_open(vol, path, mode);
    if (is_error_ptr(f)) return ptr_word(f);
    if (!data.empty()) {
        u32 r = ffs_write(data.data(), 1, u32(data.size()), f);
        if (is_error(r)) {
            ffs_close(f);
            return r;
        }
        if (r != data.size()) return kFfsErrGeneric;
    }
    return ffs_close(f);
}

// The file's bytes, or "<error 0x...>".
inline std::string get(u32 vol, const char* path) {
    FfsFile* f = ffs_open(vol, path, "r");
    if (is_error_ptr(f)) {
        char b[32];
        snprintf(b, sizeof b, "<error 0x%08x>", ptr_word(f));
        return b;
    }
    std::string out;
    char buf[5000];
    u32 n;
    while ((n = fs_read(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    ffs_close(f);
    return out;
}

// Every entry below path, one "d|- length /path" line each, depth first in listing order.
inline void walk(u32 vol, const std::string& path, std::string* out) {
    FfsDirList* d = ffs_opendir(vol, path.c_str());
    if (is_error_ptr(d)) {
        *out += "<opendir error>\n";
        return;
    }
    char name[300];
    std::vector<std::string> dirs;
    while (ffs_readdir(name, sizeof name, d) >= 0) {
        std::string full = (path == "/" ? "" : path) + "/" + name;
        FfsStat st{};
        ffs_stat(vol, full.c_str(), &st);
        *out += std::string(st.mode & 1 ? "d " : "- ") + std::to_string(st.length) + " " + full;
        if (!(st.mode & 1)) {
            std::string data = get(vol, full.c_str());
            *out +=
                " crc=" + std::to_string(crc32(0, (const Bytef*)data.data(), uInt(data.size())));
        }
        *out += "\n";
        if (st.mode & 1) dirs.push_back(full);
    }
    ffs_closedir(d);
    for (auto& s : dirs)
        walk(vol, s, out);
}

inline std::string listing(u32 vol) {
    std::string s;
    walk(vol, "/", &s);
    return s;
}

// Byte i is bits 16-23 of the (i+1)th step of x = x * 1103515245 + 12345 from seed * 2654435761
// + 1. Eight steps apart, the same generator is x = x * A8 + C8, so eight lanes step at once.
inline std::string pattern(size_t n, unsigned seed) {
    typedef u32 Lanes __attribute__((vector_size(32)));
    constexpr u32 kA = 1103515245u, kC = 12345u;
    std::string s(n, 0);
    Lanes lane;
    u32 x = seed * 2654435761u + 1, a8 = 1, c8 = 0;
    for (unsigned k = 0; k < 8; k++) {
        x = x * kA + kC;
        lane[k] = x;
        c8 = c8 * kA + kC;
        a8 *= kA;
    }
    char* out = s.data();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Lanes bytes = lane >> 16;
        for (unsigned k = 0; k < 8; k++) out[i + k] = char(bytes[k]);
        lane = lane * a8 + c8;
    }
    for (unsigned k = 0; k < 8 && i < n; k++, i++) out[i] = char(lane[k] >> 16);
    return s;
}

// Raw bytes of volume 0's physical unit in the image file.
inline std::vector<u8> read_unit(const std::string& img, u32 unit, u32 len = kUnitBytes) {
    std::vector<u8> b(len);
    int fd = open(img.c_str(), O_RDONLY);
    ssize_t n = pread(fd, b.data(), len, off_t(kVol0FirstUnit + unit) * kUnitBytes);
    close(fd);
    if (n != ssize_t(len)) b.clear();
    return b;
}

inline void write_unit(const std::string& img, u32 unit, const std::vector<u8>& b, u32 at = 0) {
    int fd = open(img.c_str(), O_RDWR);
    ssize_t n = pwrite(fd, b.data(), b.size(), off_t(kVol0FirstUnit + unit) * kUnitBytes + at);
    close(fd);
    KCHECK(n == ssize_t(b.size()));
}

inline u32 word(const std::vector<u8>& b, size_t off) {
    u32 w;
    memcpy(&w, b.data() + off, 4);
    return w;
}

inline void set_word(std::vector<u8>& b, size_t off, u32 w) {
    memcpy(b.data() + off, &w, 4);
}

// Rewrites a header place's generation and its CRC.
inline void set_generation(const std::string& img, u32 place, u32 gen) {
    auto h = read_unit(img, place);
    set_word(h, 4, gen);
    set_word(h, 0, u32(crc32(0, h.data() + 4, uInt(h.size() - 4))));
    write_unit(img, place, h);
}

// Volume 0's layout facts from a header image: units, clusters per unit, the physical units of
// the first cluster carrying a mark.
struct HeaderView {
    std::vector<u8> h;
    u32 units = 506, k = 16;
    u32 chain_off() const { return 16 + ((2 * units + 3) & ~3u); }
    u16 map_entry(u32 lu) const {
        u16 v;
        memcpy(&v, h.data() + 16 + 2 * lu, 2);
        return v;
    }
    u16 chain(u32 c) const {
        u16 v;
        memcpy(&v, h.data() + chain_off() + 2 * c, 2);
        return v;
    }
    // Physical unit of the logical unit whose clusters carry mark, or -1.
    int unit_marked(u16 mark) const {
        for (u32 c = 0; c < k * (units - 1); c++)
            if (chain(c) == mark) return map_entry(c / k);
        return -1;
    }
};

} // namespace ffstest
