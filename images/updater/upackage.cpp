// The update package on the SD card and the flash file system's side of it: the card's root
// directory and the factory data file, the digest check of the package files, the removal of
// directory trees, and the compatibility check against "compat.db".
#include <cstring>

#include "images/updater/umain.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/board/md5_digest.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

FatEntry* sdRoot;

namespace {

constexpr u32 kNameUnits = 256;
constexpr u8 kNotFound = 0x72; // the middle byte of "no such file or directory"

// What checkMD5 found for each package file: the digest of the bytes that passed.
struct Checked {
    bool valid;
    u8 digest[16];
};
Checked checked[kPackageFileCount];

s32 package_index(const char* name) {
    for (u32 i = 0; i < kPackageFileCount; i++)
        if (!strcmp(kPackageFiles[i].name, name)) return s32(i);
    return -1;
}

bool look_up_root() {
    static const u16 kRoot[1] = {0};
    FatEntry* root = fat_lookup(nullptr, kRoot, 0);
    if (is_error_ptr(root)) return false;
    if (sdRoot) fat_entry_put(sdRoot);
    sdRoot = root;
    return true;
}

void log_digest(const char* what, const u8* d) {
    kprintf("%s", what);
    for (u32 i = 0; i < 16; i++)
        kprintf("%02x", d[i]);
    kprintf("\n");
}

// One read of the file and its digest against one expected digest: 0 when they are equal.
ErrorCode check_once(const char* name, s32 max_size, const u8* expected, u8 got[16]) {
    u16 wide[kNameUnits];
    u32 n = utf8_to_wstr(wide, kNameUnits, name);
    FatEntry* entry = fat_lookup(sdRoot, wide, n);
    if (is_error_ptr(entry)) return ptr_word(entry);
    u32 size = fat_entry_size(entry);
    if (max_size != -1 && size > u32(max_size)) {
        fat_entry_put(entry);
        return kUpdaterTooLarge;
    }
    FatFile* file = fat_entry_open(entry, kFatRead);
    fat_entry_put(entry);
    if (is_error_ptr(file)) return ptr_word(file);
    ErrorCode e = 0;
    u8* buffer = static_cast<u8*>(emalloc(size ? size : 1));
    if (is_error_ptr(buffer) || !buffer) {
        e = buffer ? ptr_word(buffer) : kUpdaterShortRead;
    } else {
        s32 read = size ? fat_read_upto(file, buffer, size) : 0;
        if (read < 0 || u32(read) != size) {
            kprintf("%d != %d\n", int(size), int(read));
            e = read < 0 && is_error(u32(read)) ? u32(read) : kUpdaterShortRead;
        } else {
            md5_digest(got, buffer, size);
            if (memcmp(got, expected, 16) != 0) {
                kprintf("Error: Checksum comparison failed <%s>\n", name);
                kprintf("Package <%s> length <%d>\n", name, int(read));
                log_digest("Got sum ", got);
                log_digest("Expecting ", expected);
                e = kUpdaterBadDigest;
            }
        }
        efree(buffer);
    }
    fat_file_close(file);
    fat_file_release(file);
    return e;
}

} // namespace

bool openFactoryData() {
    if (!look_up_root()) return false;
    static const char16_t kName[] = u"factory.dat";
    FatEntry* e = fat_lookup(sdRoot, reinterpret_cast<const u16*>(kName), 11);
    if (is_error_ptr(e)) return false;
    fat_entry_put(e);
    return true;
}

void findSdCardRoot() {
    kprintf("Looking for root directory on SD card\n");
    for (;;) {
        showProgress(0, "Searching SD card...", 0, -1);
        if (look_up_root()) break;
        sleep_ticks(kSdTryTicks);
    }
    con_progress_end();
}

ErrorCode checkMD5(const char* name, s32 max_size, const u8 (*digests)[16], s32 count) {
    kprintf("\t%s\n", name);
    if (count <= 0) return 0;
    s32 which = package_index(name);
    if (which >= 0) checked[which].valid = false;
    ErrorCode last = 0;
    for (s32 i = 0; i < count; i++) {
        u8 got[16];
        last = check_once(name, max_size, digests[i], got);
        if (last == 0) {
            if (which >= 0) {
                memcpy(checked[which].digest, got, 16);
                checked[which].valid = true;
            }
            return 0;
        }
    }
    kprintf("%s(%s) %R\n", "checkMD5", name, last);
    char text[64];
    ksnprintf(text, sizeof text, "Package Corrupt %s", name);
    updateFatalError(text);
    return last;
}

bool checkedDigest(const char* name, u8 out[16]) {
    s32 which = package_index(name);
    if (which < 0 || !checked[which].valid) return false;
    memcpy(out, checked[which].digest, 16);
    return true;
}

ErrorCode removeFfsDirectory(const char* path, u32 volume) {
    char title[80];
    ksnprintf(title, sizeof title, "removing dir:%s", path);
    showProgress(0, title, 0, -1);
    ErrorCode e = ffs_rmdir_tree(volume, path);
    if (e == 0 || u8(e >> 16) == kNotFound) return 0;
    kprintf("failed to remove from FFS vol:%d directories:%s, %R\n", int(volume), path, e);
    return e;
}

bool compatCheck() {
    bool compatible = false;
    FfsFile* f = ffs_open(u32(ffs_system_volume()), "compat.db", "r");
    if (is_error_ptr(f) || !f) {
        kprintf("%s: %R (%p)\n", "compat.db", ptr_word(f), (void*)f);
    } else {
        // A file that cannot be read whole, or is no text of at most 4 KB, verifies nothing.
        u32 size = ffs_size(f);
        char* text = size <= kCompatDbMax ? static_cast<char*>(emalloc(size + 1)) : nullptr;
        if (!text || is_error_ptr(text)) {
            kprintf("%s: %d bytes not read\n", "compat.db", int(size));
        } else {
            u32 got = fs_read(text, 1, size, f);
            if (got == size && compatTextUsable(reinterpret_cast<const u8*>(text), size)) {
                text[size] = 0;
                compatible = compatTextMatches(text, size, compatAcceptList, runtimeIdHex);
            } else {
                kprintf("%s: %d of %d bytes of text\n", "compat.db", int(got), int(size));
            }
            efree(text);
        }
        ffs_close(f);
    }
    if (!compatible) {
        kprintf("Note: unable to verify user data compatibility\n");
        stdio_printf("unable to verify\n user data compatibility\n");
        sleep_ticks(kNoteTicks);
    }
    return compatible;
}
