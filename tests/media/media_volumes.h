// Volumes for the media file tests: an SD card image made by sfdisk and mkfs.vfat (files put
// on it and read back by mtools on the host), the RAM file system and a formatted flash volume 0,
// all started inside one kernel run with threads and timers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/port/block/partition.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/time/ticks_convert.h"
#include "sim/devices/devices.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"

void vmem_register_calls(); // the memory system calls (kt::boot sets up its own table)

namespace mediavol {

inline bool have_tools() {
    return system("command -v mcopy >/dev/null && command -v mtype >/dev/null && "
                  "(command -v fsck.fat || test -x /usr/sbin/fsck.fat) >/dev/null && "
                  "(command -v mkfs.vfat || test -x /usr/sbin/mkfs.vfat) >/dev/null") == 0;
}

#ifdef MAKE_SD_IMAGE
// A scratch directory with the card image "sd.img" and an mtools configuration naming its
// partition "x:".
struct Card {
    std::string dir, image, rc;
    explicit Card(u32 mb = 16) {
        char tmpl[] = "/tmp/media_file.XXXXXX";
        dir = mkdtemp(tmpl);
        image = dir + "/sd.img";
        rc = dir + "/mtoolsrc";
        std::ofstream(rc) << "drive x: file=\"" << image
                          << "\" offset=1048576\nmtools_skip_check=1\n";
        std::string cmd = std::string(MAKE_SD_IMAGE) + " " + image + " " + std::to_string(mb);
        ok = system(cmd.c_str()) == 0;
    }
    ~Card() { system(("rm -rf " + dir).c_str()); }
    bool ok = false;
    // An mtools command on the card.
    int mtools(const std::string& args) const {
        return system(("MTOOLSRC=" + rc + " " + args).c_str());
    }
    // Puts bytes as path ("x:/..." given without the drive).
    bool put(const std::string& path, const std::string& bytes) const {
        std::string src = dir + "/put.tmp";
        std::ofstream(src, std::ios::binary) << bytes;
        return mtools("mcopy -o " + src + " 'x:" + path + "'") == 0;
    }
    // The file's bytes as mcopy gives them, or "<missing>".
    std::string get(const std::string& path) const {
        std::string dst = dir + "/get.tmp";
        unlink(dst.c_str());
        if (mtools("mcopy -n 'x:" + path + "' " + dst + " 2>/dev/null") != 0) return "<missing>";
        std::ifstream in(dst, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // fsck.fat -n on the partition (copied out of the image): its exit status.
    int fsck() const {
        std::string part = dir + "/part.img";
        std::string cmd = "dd if=" + image + " of=" + part +
                          " bs=1M skip=1 status=none && PATH=$PATH:/usr/sbin "
                          "fsck.fat -n " +
                          part + " >" + dir + "/fsck.txt 2>&1";
        return system(cmd.c_str());
    }
};

#endif

inline void wait_ms(u32 ms) {
    sleep_ticks(ticks_from_ms(ms));
}

// Inside the run: threads and timers, the RAM file system, the card (when given) mounted as
// the default FAT volume, and (when given) the flash image with volume 0 formatted.
inline void start(const std::string& card, const std::string& flash = "") {
    // The RAM file system's range is placed with privilege, before the body turns to user mode.
    kt::boot(
        true,
        [] {
            vmem_register_calls(); // its pages come through the memory calls
            rtc_access_init();     // and its file times from the clock
            cache_ops_init();      // its pages are cleaned to memory
            ramfs_range_init();
            KCHECK(!is_error_ptr(ramfs_recover()));
        },
        true);
    if (!flash.empty()) {
        ffstest::attach(flash);
        ffstest::format_volume(0);
    }
    if (!card.empty()) {
        dma_init();
        sd_detect_start();
        KCHECK(sim::sd_insert(card.c_str()));
        for (int i = 0; i < 50 && storage_standin_log()->hd_state != kHdMounted; i++)
            wait_ms(100);
        KCHECK(storage_standin_log()->hd_state == kHdMounted);
    }
}

// Seeded bytes.
inline std::string pattern(size_t n, unsigned seed) {
    return ffstest::pattern(n, seed);
}

// A media path in UTF-16.
struct Wide {
    u16 units[600];
    s32 length;
    explicit Wide(const char* s) {
        length = 0;
        while (s[length]) {
            units[length] = u8(s[length]);
            length++;
        }
        units[length] = 0;
    }
};

} // namespace mediavol
