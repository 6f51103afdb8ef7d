// The boot area of the DiskOnChip: the SPL into the binary partition "sipl" (each sector twice),
// the loader image into volume 0, the IPL, the low-level format with the board's layout, the
// kernel volume's erase, and installIPL, which checks every boot-area file before it writes any.
// Each file is read whole and written from the bytes that were checked.
#include <cstdarg>
#include <cstring>

#include "images/updater/umain.h"
#include "kits/flashkit/flashkit.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/board/md5_digest.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"

namespace {

// A message on the console and in the log.
void show(const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    kvsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    stdio_printf("%s", text);
    kprintf("%s", text);
}

constexpr u32 kSector = 512;
constexpr u32 kNameUnits = 256;

const char* narrow(const u16* name, char* out, u32 size) {
    u32 n = 0;
    for (; name && name[n] && n + 1 < size; n++)
        out[n] = name[n] < 0x80 ? char(name[n]) : '?';
    out[n] = 0;
    return out;
}

// The whole file from the card's root in a new heap buffer (at most limit bytes), or null after
// the message: shown on the console with show, else logged.
u8* read_card_file(const u16* name, u32 limit, u32* size, bool show, bool* too_big) {
    auto say = [show](const char* text) {
        if (show)
            ::show("%s", text);
        else
            kprintf("%s", text);
    };
    if (too_big) *too_big = false;
    static const u16 kRoot[1] = {0};
    FatEntry* root = fat_lookup(nullptr, kRoot, 0);
    if (is_error_ptr(root)) {
        say("No FAT filesystems present\n");
        return nullptr;
    }
    FatEntry* entry = fat_lookup(root, name, wstrlen(name));
    fat_entry_put(root);
    if (is_error_ptr(entry)) {
        say("Unable to find file to read from\n");
        return nullptr;
    }
    if (fat_entry_attributes(entry) & 0x10) {
        fat_entry_put(entry);
        say("filename is a directory\n");
        return nullptr;
    }
    u32 length = fat_entry_size(entry);
    if (length > limit) {
        fat_entry_put(entry);
        if (too_big) *too_big = true;
        *size = length;
        return nullptr;
    }
    FatFile* file = fat_entry_open(entry, kFatRead);
    fat_entry_put(entry);
    if (is_error_ptr(file)) {
        say("Unable to find file to read from\n");
        return nullptr;
    }
    u8* data = static_cast<u8*>(emalloc(length ? length : 1));
    s32 got = -1;
    if (!is_error_ptr(data) && data) got = length ? fat_read_upto(file, data, length) : 0;
    fat_file_close(file);
    fat_file_release(file);
    if (is_error_ptr(data) || !data) {
        say("ERROR: no memory for the file\n");
        return nullptr;
    }
    if (got < 0 || u32(got) != length) {
        say("fat_file_read ERROR\n");
        efree(data);
        return nullptr;
    }
    *size = length;
    return data;
}

u32 bdk(u32 function, u32 partition, BdkRecord* r) {
    FlIoReq req{};
    req.irHandle = flHandle(partition);
    req.irData = ptr_word(r);
    return flCall(function, &req);
}

u32 kit(u32 function, u32 handle, u32 first, u32 count, const void* data) {
    FlIoReq req{};
    req.irHandle = handle;
    req.irData = ptr_word(data);
    req.irLength = first;
    req.irCount = count;
    return flCall(function, &req);
}

const char* ok(u32 st) {
    return st ? "ERROR" : "OK";
}

u32 format_progress(u32 units) {
    con_progress_show("Formatting ...", s32(units), -1);
    return 0;
}

// The boot-area files on the card with their digests (updater_boot_digests).
struct BootFile {
    const char* name;
    const u8* digest;
};

bool digest_given(const u8* d) {
    for (u32 i = 0; i < 16; i++)
        if (d[i]) return true;
    return false;
}

} // namespace

bool writeBinaryBytes(const u8* data, u32 size, u32 partition, const char* signature,
                      u32 erase_units) {
    BdkRecord r{};
    memcpy(r.oldSign, signature, 4);
    memcpy(r.newSign, signature, 4);
    r.signOffset = 8;
    u32 st = bdk(bdkPartitionInfo, partition, &r);
    if (st) {
        show("ERROR: bdkPartitionInfo() failed with return status %d\n", int(st));
        return false;
    }
    // Each sector is stored twice: the file takes twice its size.
    if (u64(size) * 2 > r.length) {
        show("File too big size is %d partition size is %d\n", int(size), int(r.length));
        return false;
    }
    r.startUnit = 0;
    r.length = erase_units;
    st = bdk(bdkErase, partition, &r);
    kprintf("bdkErase() returned %s %d\n", ok(st), int(st));
    if (st) return false;
    u8* buffer = static_cast<u8*>(emalloc(2 * kBdkBlock));
    if (is_error_ptr(buffer) || !buffer) {
        show("ERROR: no memory for the transfer buffer\n");
        return false;
    }
    r = BdkRecord{};
    memcpy(r.oldSign, signature, 4);
    memcpy(r.newSign, signature, 4);
    r.signOffset = 8;
    r.startUnit = 0;
    r.length = (size / kBdkBlock + 1) * 2 * kBdkBlock;
    r.flags = 0x10;
    // A write that the partition cannot take whole is not begun.
    if (r.length > DOC_BINARY_SIZE) r.length = (size * 2 + kBdkBlock - 1) / kBdkBlock * kBdkBlock;
    st = bdk(bdkWriteInit, partition, &r);
    if (st) {
        show("ERROR: bdkWriteInit() returned %d\n", int(st));
        efree(buffer);
        return false;
    }
    // Chunks of up to 64 KB of the file, each 512-byte sector twice in a row: the first 64 KB of
    // the buffer always, the second when the chunk held more than 32 KB.
    u32 written = 0, at = 0;
    bool good = true;
    for (;;) {
        u32 chunk = 0;
        memset(buffer, 0xFF, 2 * kBdkBlock);
        for (u32 k = 0; k < 128 && at < size; k++) {
            u32 n = size - at < kSector ? size - at : kSector;
            memcpy(buffer + 2 * k * kSector, data + at, n);
            memcpy(buffer + (2 * k + 1) * kSector, data + at, n);
            chunk += n;
            at += n;
            if (n < kSector) break;
        }
        if (chunk == 0) break;
        for (u32 half = 0; half < 2 && good; half++) {
            if (half == 1 && chunk <= kBdkBlock / 2) break;
            BdkRecord w{};
            w.buffer = ptr_word(buffer + half * kBdkBlock);
            w.length = kBdkBlock;
            st = bdk(bdkWriteBlock, partition, &w);
            if (st) {
                show("ERROR: bdkWriteBlock() returned %d\n", int(st));
                good = false;
                break;
            }
            written += chunk;
        }
        if (!good || chunk < kBdkBlock) break;
    }
    efree(buffer);
    show("wrote %d bytes\n", int(written));
    return good;
}

bool writeBinaryPartition(const u16* name, u32 partition, const char* signature, u32 erase_units,
                          bool check_only) {
    u32 size = 0;
    bool too_big = false;
    u8* data = read_card_file(name, DOC_BINARY_SIZE, &size, true, &too_big);
    if (!data) {
        if (too_big)
            show("File too big size is %d partition size is %d\n", int(size),
                         int(DOC_BINARY_SIZE));
        return false;
    }
    bool good = true;
    if (!check_only) {
        char n[kNameUnits];
        show("Writing %s to partition %d\n", narrow(name, n, sizeof n), int(partition));
        good = writeBinaryBytes(data, size, partition, signature, erase_units);
    }
    efree(data);
    return good;
}

bool writeVolumeBytes(const u8* data, u32 size, u32 volume) {
    FlVolumeInfoRecord info{};
    u32 st = kit(flVolumeInfo, flHandle(volume), 0, 0, &info);
    if (st) {
        show("ERROR: flVolumeInfo() failed with return status %d\n", int(st));
        return false;
    }
    u64 bytes = u64(info.logicalSectors) * kSector;
    if (size > bytes) {
        show("File too big\n");
        return false;
    }
    kprintf("Writing file size %d bytes into volume %d of size %d bytes\n", int(size), int(volume),
            int(bytes));
    u8* buffer = static_cast<u8*>(emalloc(kBdkBlock));
    if (is_error_ptr(buffer) || !buffer) {
        show("ERROR: no memory for the transfer buffer\n");
        return false;
    }
    // The device programs a sector only over an erased one: the volume is erased first.
    st = kit(flAbsDelete, flHandle(volume), 0, info.logicalSectors, nullptr);
    if (st) {
        show("ERROR: Write failed\n");
        kprintf("flAbsDelete() returned %s %d\n", ok(st), int(st));
        efree(buffer);
        return false;
    }
    u32 written = 0;
    bool good = true;
    for (u32 sector = 0; written < size; sector += kBdkBlock / kSector) {
        u32 n = size - written < kBdkBlock ? size - written : kBdkBlock;
        memset(buffer, 0, kBdkBlock);
        memcpy(buffer, data + written, n);
        u32 count = n == kBdkBlock ? kBdkBlock / kSector : n / kSector + 1;
        if (u64(sector + count) * kSector > bytes) count = u32(bytes / kSector) - sector;
        st = kit(flAbsWrite, flHandle(volume), sector, count, buffer);
        if (st) {
            show("ERROR: Write failed\n");
            kprintf("flAbsWrite() returned %s %d\n", ok(st), int(st));
            good = false;
            break;
        }
        written += n;
    }
    efree(buffer);
    kprintf("wrote %d bytes\n", int(written));
    return good;
}

bool writeFileToPartition(const u16* name, u32 volume, bool check_only) {
    u32 size = 0;
    bool too_big = false;
    u8* data = read_card_file(name, 0xFFFFFFFFu, &size, false, &too_big);
    if (!data) return false;
    bool good = true;
    if (!check_only) {
        char n[kNameUnits];
        show("Writing %s to partition %d\n", narrow(name, n, sizeof n), int(volume));
        good = writeVolumeBytes(data, size, volume);
    }
    efree(data);
    return good;
}

bool writeIplBytes(const u8* data, u32 size) {
    if (size > DOC_IPL_SIZE) {
        show("File too big\n");
        return false;
    }
    static u8 buffer[DOC_IPL_SIZE];
    memset(buffer, 0xFF, sizeof buffer);
    memcpy(buffer, data, size);
    FlIoReq req{};
    req.irHandle = 0;
    req.irData = ptr_word(buffer);
    req.irLength = DOC_IPL_SIZE;
    u32 st = flCall(flWriteIPL, &req);
    if (st) {
        show("ERROR: flWriteIPL() returned %d\n", int(st));
        return false;
    }
    return true;
}

bool writeIplFromFile(const u16* name) {
    u32 size = 0;
    bool too_big = false;
    u8* data = read_card_file(name, DOC_IPL_SIZE, &size, true, &too_big);
    if (!data) {
        if (too_big) show("File too big\n");
        return false;
    }
    bool good = writeIplBytes(data, size);
    efree(data);
    return good;
}

bool lowLevelFormatMdoc() {
    con_progress_show("Formatting ...", 0, 1024);
    kprintf("Formatting Disk On Chip\n");
    u32 st = mdoc_format_board(format_progress);
    kprintf("Format function returned %s %d\n", ok(st), int(st));
    con_progress_done();
    mount_tffs_volumes();
    return st == 0;
}

bool eraseNandKernel() {
    FlVolumeInfoRecord info{};
    u32 st = kit(flVolumeInfo, 0x10, 0, 0, &info);
    if (st) {
        show("ERROR: flVolumeInfo() failed with return status %d\n", int(st));
        return false;
    }
    kprintf("Erasing kernel: %d sectors\n", int(info.logicalSectors));
    st = kit(flAbsDelete, 0x10, 0, info.logicalSectors, nullptr);
    if (st) {
        show("ERROR: flAbsDelete() failed with return status %d\n", int(st));
        return false;
    }
    u8* buffer = static_cast<u8*>(emalloc(kBdkBlock));
    if (is_error_ptr(buffer) || !buffer) {
        show("ERROR: erasekern() malloc failed\n");
        return false;
    }
    memset(buffer, 0xFF, kBdkBlock);
    constexpr u32 kSectors = 0x2C00, kPiece = kBdkBlock / kSector;
    bool good = true;
    for (u32 s = 0; s < kSectors && s < info.logicalSectors; s += kPiece) {
        st = kit(flAbsWrite, 0x10, s, kPiece, buffer);
        if (st) {
            show("ERROR: flAbsWrite() failed with return status %d\n", int(st));
            good = false;
            break;
        }
    }
    efree(buffer);
    return good;
}

const char* installIPL(u32 size, bool low_level) {
    const BootFile ipl = size == 0x40 ? BootFile{"crvl_mdoc_64.rom", updater_boot_digests[1]}
                                      : BootFile{"crvl_mdoc.rom", updater_boot_digests[0]};
    const BootFile files[2] = {ipl, {"lcrvl.elf.gz", updater_boot_digests[2]}};
    static char text[80];
    u8* data[2] = {};
    u32 length[2] = {};
    // Every file read and checked before anything is written; the writes take those bytes.
    for (u32 i = 0; i < 2; i++) {
        u16 wide[kNameUnits];
        utf8_to_wstr(wide, kNameUnits, files[i].name);
        u8 got[16];
        bool too_big = false;
        data[i] = read_card_file(wide, i == 0 ? DOC_BINARY_SIZE / 2 : DOC_PART_SIZE[0], &length[i],
                                 false, &too_big);
        bool good = data[i] != nullptr && digest_given(files[i].digest);
        if (good) {
            md5_digest(got, data[i], length[i]);
            good = !memcmp(got, files[i].digest, 16);
        }
        if (!good) {
            kprintf("installIPL: %s %s\n", files[i].name,
                    too_big ? "too big" : data[i] ? "digest differs" : "missing");
            for (u32 k = 0; k <= i; k++)
                if (data[k]) efree(data[k]);
            ksnprintf(text, sizeof text, "Package Corrupt %s", files[i].name);
            updateFatalError(text);
            return text;
        }
    }
    if (low_level) {
        show("Low Level Format MDOC\n");
        lowLevelFormatMdoc();
    }
    const char* failed = nullptr;
    show("Writing %s to partition %d\n", files[0].name, 0);
    if (!writeBinaryBytes(data[0], length[0], 0, "sipl", DOC_BINARY_SIZE / kBdkBlock))
        failed = files[0].name;
    show("Writing %s to partition %d\n", files[1].name, 0);
    if (!failed && !writeVolumeBytes(data[1], length[1], 0)) failed = files[1].name;
    efree(data[0]);
    efree(data[1]);
    if (!failed) return nullptr;
    ksnprintf(text, sizeof text, "Errors writing %s: aborting", failed);
    return text;
}
