// Images of the modem's file system: loading and deciphering one for the modem's boot request,
// the default image inside the system image, the dump of modem memory after an abort and the
// master-reset marker.
#include <cstring>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"
#include "ruda/omap/engines/engines.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/unzip.h"

namespace {

constexpr u32 kZipSignature = 0x04034B50;
constexpr u32 kModemMemoryEnd = 0xFFFFF;

bool begins_ffs(const void* p, u32 length) {
    u32 w = 0;
    if (length < 4) return false;
    memcpy(&w, p, 4);
    return w == GSM_FFS_MAGIC;
}

void hold(void* image, u32 length) {
    gsm_drop_held_image();
    gsm.held_image = image;
    gsm.held_length = length;
}

s32 die_crypt(void* data, u32 length, u32 flag) {
    u64 id = chip_die_id();
    return des_crypt(u32(id), u32(id >> 32), flag, data, length);
}

u32 check_path(const char* path) {
    u16 wide[64];
    utf8_to_wstr(wide, 64, path);
    return check_gsm_ffs(wide);
}

// Member 0 of the archive built into the system image, when it is an image.
bool hold_default() {
    u32 first = 0;
    if (gsm_default_ffs_zip_size < 4) return false;
    memcpy(&first, gsm_default_ffs_zip, 4);
    if (first != kZipSignature) return false;
    ZipArchive* a = zipFindEND(parseZipFromMem(gsm_default_ffs_zip, gsm_default_ffs_zip_size));
    if (is_error_ptr(a)) {
        kprintf("parseZipFromMem: %R\n", ptr_word(a));
        return false;
    }
    s32 size = 0;
    void* member = extractFromZip(a, 0, &size);
    closeZip(a);
    zipFreeArchive(a);
    if (is_error_ptr(member) || !member) return false;
    if (!begins_ffs(member, u32(size))) {
        efree(member);
        return false;
    }
    hold(member, u32(size));
    return true;
}

} // namespace

void gsm_drop_held_image() {
    if (gsm.held_image) efree(gsm.held_image);
    gsm.held_image = nullptr;
    gsm.held_length = 0;
}

u32 check_gsm_ffs(const u16* path) {
    FfsFile* f = ffs_open_w(ffs_gsm_volume(), path, wstrlen(path), "r");
    if (is_error_ptr(f) || !f) return 0;
    u32 size = ffs_size(f);
    void* data = emalloc(size ? size : 1);
    if (!data) {
        kprintf("%s: MALLOC failed\n", "check_gsm_ffs");
        ffs_close(f);
        return 0;
    }
    u32 got = fs_read(data, 1, size, f);
    ffs_close(f);
    if (got != size) {
        kprintf("%s: Wrong ffs_read: %ud\n", "check_gsm_ffs", got);
        efree(data);
        return 0;
    }
    if (begins_ffs(data, size)) {
        hold(data, size);
        return 1;
    }
    die_crypt(data, size, 0);
    if (begins_ffs(data, size)) {
        hold(data, size);
        return 1;
    }
    efree(data);
    return 0;
}

u32 gsm_choose_image() {
    if (check_path("/gsm/backup.ffs")) return GSM_MODE_BACKUP;
    if (check_path("/gsm/factory.ffs")) return GSM_MODE_FACTORY;
    if (hold_default()) return GSM_MODE_DEFAULT;
    gsm_drop_held_image();
    return GSM_MODE_NONE;
}

void gsm_dump(u32 offset, u32 length) {
    if (u64(offset) + length > kModemMemoryEnd) return;
    char name[32];
    ksnprintf(name, sizeof name, "/gsm/dump.%ud", rtc_get_seconds());
    u16 wide[32];
    utf8_to_wstr(wide, 32, name);
    FfsFile* f = ffs_open(ffs_gsm_volume(), name, "w");
    if (is_error_ptr(f) || !f) {
        kprintf("unable to open file %ls: %R\n", wide, ptr_word(f));
        return;
    }
    u32 at = gsm_modem_memory(offset, length);
    u32 put = at ? ffs_write(word_ptr<u8>(at), 1, length, f) : 0;
    if (!at || put != length) {
        kprintf("unable to write file %ls: %R\n", wide, is_error(put) ? put : kFfsErrGeneric);
        ffs_close(f);
        ffs_delete(ffs_gsm_volume(), name);
        return;
    }
    ffs_close(f);
}

void gsm_master_reset() {
    u32 v = ffs_gsm_volume();
    ffs_delete(v, "/gsm/factory.ffs");
    ffs_delete(v, "/gsm/backup.ffs");
    if (ffs_create(v, "MasterReset") != 0) return;
}
