// The modem's files between the flash and the SD card's root: saving them to the card,
// installing them from it, and the update of the firmware from the card.
#include <cstring>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"
#include "ruda/sysmgr/ffs_tools.h"
#include "ruda/sysmgr/flash-fat/flash_fat.h"

namespace {

struct SdCopy {
    const char* flash;
    const char* sd;
    bool always; // overwritten on the card even when the caller does not ask
};
constexpr SdCopy kCopies[] = {{"/gsm/gsm.raw", "gsm.raw", false},
                              {"/gsm/factory.ffs", "factory.ffs", true},
                              {"/gsm/backup.ffs", "backup.ffs", true}};
constexpr u32 kNameUnits = 64;

u32 wide(const char* s, u16* out) {
    return utf8_to_wstr(out, kNameUnits, s);
}

// The copy of one flash file into the card's root; false after logging why.
bool save_one(FatEntry* root, const SdCopy& c, u32 bytes_per_cluster) {
    u16 flash_w[kNameUnits], sd_w[kNameUnits];
    u32 flash_n = wide(c.flash, flash_w), sd_n = wide(c.sd, sd_w);
    FfsFile* in = ffs_open(ffs_gsm_volume(), c.flash, "r");
    if (is_error_ptr(in) || !in) {
        kprintf("%ls: %R\n", flash_w, ptr_word(in));
        return false;
    }
    u32 size = ffs_size(in);
    FatEntry* old = fat_lookup(root, sd_w, sd_n);
    if (!is_error_ptr(old)) {
        fat_remove(old);
        fat_entry_put(old);
    }
    kprintf("Saving %ls to SD:%ls\n", flash_w, sd_w);
    (void)flash_n;
    FatEntry* e = fat_create(root, sd_w, sd_n);
    if (is_error_ptr(e)) {
        kprintf("Error creating SD:%ls: %R\n", sd_w, ptr_word(e));
        ffs_close(in);
        return false;
    }
    FatFile* out = fat_entry_open(e, kFatWrite);
    fat_entry_put(e);
    if (is_error_ptr(out)) {
        kprintf("Error opening SD:%ls: %R\n", sd_w, ptr_word(out));
        ffs_close(in);
        return false;
    }
    auto* buffer = static_cast<u8*>(emalloc(bytes_per_cluster));
    if (is_error_ptr(buffer) || !buffer) {
        kprintf("failed to malloc buffer\n");
        fat_file_release(out);
        ffs_close(in);
        return false;
    }
    char title[40];
    ksnprintf(title, sizeof title, "Writing SD:%s", c.sd);
    u32 total = 0;
    bool ok = true;
    while (ok) {
        u32 n = fs_read(buffer, 1, bytes_per_cluster, in);
        if (is_error(n) || n == 0) break;
        con_progress_show(total ? nullptr : title, s32(total), s32(size));
        if (fat_write(out, buffer, s32(n)) != s32(n)) {
            kprintf("Error writing SD:%ls\n", sd_w);
            ok = false;
        }
        total += n;
    }
    con_progress_done();
    efree(buffer);
    fat_file_release(out);
    ffs_close(in);
    if (ok && total != size) {
        kprintf("Error reading/writing: should have been %d bytes was %d instead\n", int(size),
                int(total));
        ok = false;
    }
    return ok;
}

} // namespace

s32 gsm_save_to_sd(u32 overwrite) {
    FatVolume* v = fat_volume_at(0);
    FatEntry* root = v ? fat_root(v) : nullptr;
    if (!root || is_error_ptr(root)) {
        con_message("No FAT filesystems present");
        return -1;
    }
    u32 errors = 0;
    s32 saved = 0;
    for (const SdCopy& c : kCopies) {
        u16 sd_w[kNameUnits];
        u32 sd_n = wide(c.sd, sd_w);
        FatEntry* there = fat_lookup(root, sd_w, sd_n);
        if (!is_error_ptr(there)) {
            fat_entry_put(there);
            if (!overwrite && !c.always) {
                kprintf("Not overwriting SD:%ls\n", sd_w);
                continue;
            }
        }
        if (save_one(root, c, fat_cluster_bytes(v)))
            saved++;
        else
            errors++;
    }
    fat_entry_put(root);
    if (errors <= 1) {
        kprintf("GSM save to SD succeeded\n");
        return saved;
    }
    kprintf("ERROR: GSM save to SD failed\n");
    con_error("ERROR: GSM save to SD failed");
    return -1;
}

s32 gsm_save_to_sd_all() {
    return gsm_save_to_sd(1);
}

s32 gsm_install_file_from_sd(const u16* sd_name, const u16* flash_path) {
    u32 size = 0;
    void* data = readFatFile(sd_name, &size);
    if (!data || is_error_ptr(data)) return -1;
    char path[256];
    if (!wstr_to_utf8(reinterpret_cast<u8*>(path), sizeof path, flash_path, wstrlen(flash_path))) {
        con_error("Bad FAT file name");
        efree(data);
        return -1;
    }
    u32 volume = ffs_gsm_volume();
    makeFFSDirectory(volume, "/gsm");
    ErrorCode e = write_to_ffs(volume, path, data, size);
    efree(data);
    if (e) {
        kprintf("Write failed (%R), removing\n", e);
        ffs_delete(volume, path);
        return -1;
    }
    return 0;
}

u32 gsm_install_from_sd() {
    u16 sd[kNameUnits], flash[kNameUnits];
    u32 installed = 0;
    for (const SdCopy& c : kCopies) {
        wide(c.sd, sd);
        wide(c.flash, flash);
        if (gsm_install_file_from_sd(sd, flash) != 0) continue;
        installed++;
        // A new factory image: the running modem must not overwrite it with its backup.
        if (!strcmp(c.sd, "factory.ffs")) {
            gsm_ffs_backup_disable();
            ffs_delete(ffs_gsm_volume(), "/gsm/backup.ffs");
        }
    }
    return installed;
}

void gsm_update_from_sd(u32 network) {
    if (network) {
        kprintf("*** NOTE: GSM update not supported via TFTP ***\n");
        return;
    }
    // Only firmware that came from the card is new: the updater starts the modem from the card's
    // "gsm.raw" when there is one.
    if (gsm_image_source != GSM_SOURCE_SD) {
        kprintf("GSM not updated\n");
        return;
    }
    stdio_printf("Updating GSM from SD card\n");
    static const char16_t kSd[] = u"gsm.raw", kFlash[] = u"/gsm/gsm.raw";
    gsm_install_file_from_sd(reinterpret_cast<const u16*>(kSd), reinterpret_cast<const u16*>(kFlash));
}
