// The modem in the updater: its image from the SD card's "gsm.raw" when the card has one, else
// from "/gsm/gsm.raw" in the flash file system, plain or zipped, accepted only with the vector
// table of forward branches and the digest built into the updater; and the updater's answer to
// the modem's boot request for its file-system image.
#include <cstring>

#include "images/updater/umain.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/board/md5_digest.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/sysmgr/unzip.h"

namespace {

constexpr u32 kMaxImage = 4u << 20; // the largest code memory
const char16_t kSdName[] = u"gsm.raw";
const char16_t kFlashName[] = u"/gsm/gsm.raw";

const u16* units(const char16_t* s) {
    return reinterpret_cast<const u16*>(s);
}

// The SD card's root directory, waiting for a card while there is none.
FatEntry* sd_root() {
    static const u16 kRoot[1] = {0};
    for (;;) {
        FatEntry* root = fat_lookup(nullptr, kRoot, 0);
        if (!is_error_ptr(root)) return root;
        stdio_printf("Waiting for SD card\nwith: %ls\n", units(kSdName));
        osEventWaitRemove("fatfs add");
    }
}

// The image's bytes into code memory of its rounded size; false (memory freed) when they
// cannot all be read.
bool read_sd(FatFile* file, u32 size) {
    kprintf("Loading GSM image from SD: ");
    u32 got = 0;
    while (got < size) {
        s32 n = fat_read(file, word_ptr<u8>(gsm.code_virt) + got, s32(size - got));
        if (n <= 0) {
            kprintf("%R\n", n < 0 && is_error(u32(n)) ? u32(n) : kUpdaterShortRead);
            return false;
        }
        got += u32(n);
    }
    kprintf("done\n");
    return true;
}

void print_digest(const u8* d) {
    for (u32 i = 0; i < 16; i++)
        kprintf("%02x", d[i]);
    kprintf("\n");
}

// The image's file-system image, read at start: the backup, else the factory image, else none.
u32 choose_ffs_image() {
    ffs_mountall();
    if (check_gsm_ffs(units(u"/gsm/backup.ffs"))) return GSM_MODE_BACKUP;
    if (check_gsm_ffs(units(u"/gsm/factory.ffs"))) return GSM_MODE_FACTORY;
    gsm_drop_held_image();
    return GSM_MODE_NONE;
}

// The modem's request for its file-system image: the image read at start when its length is the
// one asked for, copied into the modem's memory; any run mode is served.
void image_request(u32 offset, u32 size) {
    u8 m[16] = {};
    if (gsm.held_image && gsm.held_length == size) {
        u32 at = vmem_map_physical_in(gsm.code_phys + offset, size, vm_kernel_space(), 3);
        if (!is_error(at)) {
            gsm.ffs_offset = offset;
            gsm.ffs_map = at;
            gsm.ffs_map_size = size;
            memcpy(word_ptr<u8>(at), gsm.held_image, size);
            m[4] = 1;
        } else {
            kprintf("GSM file-system image: %R\n", at);
        }
    } else if (gsm.held_image) {
        kprintf("Wrong length: %d should be %d\n", int(gsm.held_length), int(size));
        gsm_drop_held_image();
    }
    gsm_mbox_command(GC_FFS_RESTORE_REQ, m);
    omap_run_mode = GSM_MODE_BACKUP;
    gsm_start_ports();
}

} // namespace

bool gsmVerifyMd5(const void* image, u32 size, u32 source) {
    if (source == GSM_SOURCE_NONE) return false;
    u32 word = 0;
    s32 bad = gsmVectorTableCheck(image, size, &word);
    if (bad == kVectorTableShort) {
        kprintf("GSM image rejected: %d bytes, shorter than its vector table\n", int(size));
        return false;
    }
    if (bad != kVectorTableOk) {
        kprintf("GSM image rejected: vector %d is %p, not a forward branch\n", int(bad),
                (void*)uptr(word));
        return false;
    }
    u8 digest[16];
    md5_digest(digest, image, size);
    if (memcmp(digest, updater_gsm_digest, 16) == 0) return true;
    kprintf("GSM FAILED VERIFICATION:\n Computed MD5 checksum: ");
    print_digest(digest);
    kprintf(" Required MD5 checksum: ");
    print_digest(updater_gsm_digest);
    return false;
}

ErrorCode gsmUnzipImage() {
    if (!gsmImageZipped(word_ptr<u8>(gsm.code_virt), gsm.code_size)) return 0;
    s32 length = 0;
    void* member = gsmZipFirstMember(word_ptr<u8>(gsm.code_virt), gsm.code_size, &length);
    if (is_error_ptr(member)) {
        kprintf("parseZipFromMem: %R\n", ptr_word(member));
        gsm_code_free();
        gsm_image_source = GSM_SOURCE_NONE;
        return ptr_word(member);
    }
    ErrorCode e = 0;
    if (u32(length) > kMaxImage) {
        kprintf("GSM image of %d bytes does not fit the code memory\n", int(length));
        e = kUpdaterTooLarge;
    } else if (gsm_code_size_round(u32(length)) != gsm_code_size_round(gsm.code_size)) {
        gsm_code_free();
        if (!gsm_code_alloc(u32(length))) e = kZipNoMemory;
    }
    if (!e) {
        memcpy(word_ptr<u8>(gsm.code_virt), member, u32(length));
        gsm.code_size = u32(length);
    } else {
        gsm_code_free();
        gsm_image_source = GSM_SOURCE_NONE;
    }
    efree(member);
    return e;
}

u32 gsmLoadFromSd() {
    FatEntry* root = sd_root();
    FatEntry* entry = fat_lookup(root, units(kSdName), wstrlen(units(kSdName)));
    fat_entry_put(root);
    FatFile* sd_file = nullptr;
    FfsFile* flash_file = nullptr;
    u32 size = 0;
    if (!is_error_ptr(entry)) {
        size = fat_entry_size(entry);
        sd_file = fat_entry_open(entry, kFatRead);
        fat_entry_put(entry);
        if (is_error_ptr(sd_file)) {
            kprintf("SD:%ls: %R\n", units(kSdName), ptr_word(sd_file));
            return 0;
        }
        gsm_image_source = GSM_SOURCE_SD;
    } else {
        ffs_mountall();
        flash_file = ffs_open_w(ffs_gsm_volume(), units(kFlashName), wstrlen(units(kFlashName)), "r");
        if (is_error_ptr(flash_file) || !flash_file) return 0;
        size = ffs_size(flash_file);
        gsm_image_source = GSM_SOURCE_FLASH;
    }
    auto close = [&] {
        if (sd_file) {
            fat_file_close(sd_file);
            fat_file_release(sd_file);
        }
        if (flash_file) ffs_close(flash_file);
    };
    // Nothing larger than the largest code memory can be run.
    if (size == 0 || size > kMaxImage) {
        kprintf("GSM image of %d bytes does not fit the code memory\n", int(size));
        close();
        gsm_image_source = GSM_SOURCE_NONE;
        return 0;
    }
    if (!gsm_code_alloc(size)) {
        close();
        gsm_image_source = GSM_SOURCE_NONE;
        return 0;
    }
    bool read = sd_file ? read_sd(sd_file, size)
                        : fs_read(word_ptr<u8>(gsm.code_virt), 1, size, flash_file) == size;
    close();
    if (!read) {
        gsm_code_free();
        gsm_image_source = GSM_SOURCE_NONE;
        return 0;
    }
    if (gsmUnzipImage()) return 0;
    if (!gsmVerifyMd5(word_ptr<u8>(gsm.code_virt), gsm.code_size, gsm_image_source)) {
        gsm_code_free();
        gsm_image_source = GSM_SOURCE_NONE;
        return 0;
    }
    dcache_clean_all();
    vm_set_page_attributes(gsm.code_virt, gsm_code_size_round(gsm.code_size), 0);
    return gsm.code_phys;
}

bool updaterModemStart() {
    gsm_start_prepare();
    u32 code = gsmLoadFromSd();
    if (!code) return false;
    gsm_image_request = image_request;
    return gsm_start_code(code, choose_ffs_image) != 0;
}
