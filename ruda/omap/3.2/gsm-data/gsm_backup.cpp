// Saving the modem's own file system into "/gsm/factory.ffs" or "/gsm/backup.ffs": the image the
// modem keeps in its memory, enciphered with the die identification so that it reads back only
// on this handset.
#include <cstring>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"
#include "ruda/omap/engines/engines.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

u8 g_disabled; // backups with flag 0 only log
u8 g_located;  // the modem told where its file system lies

bool locate() {
    if (g_located) return gsm.ffs_map != 0;
    u32 m[4] = {};
    if (gsm_mbox_command(GC_FFS_BACKUP_REQ, m) != 0) return false;
    u32 map = gsm_modem_memory(m[1], m[2]);
    if (!map) return false;
    gsm.ffs_offset = m[1];
    gsm.ffs_map = map;
    gsm.ffs_map_size = m[2];
    g_located = 1;
    return true;
}

} // namespace

u32 gsm_ffs_backup(u32 factory) {
    if (!factory && g_disabled) {
        kprintf("ffs_backup_disabled\n");
        return 0;
    }
    if (!locate() || gsm.ffs_map_size < 4) return 0;
    const u8* image = word_ptr<const u8>(gsm.ffs_map);
    u32 magic;
    memcpy(&magic, image, 4);
    if (magic != GSM_FFS_MAGIC) return 0;
    const char* path = factory ? "/gsm/factory.ffs" : "/gsm/backup.ffs";
    u32 volume = ffs_gsm_volume();
    FfsFile* f = ffs_open(volume, path, "w");
    if (is_error_ptr(f) || !f) return 0;
    u32 size = gsm.ffs_map_size;
    void* copy = emalloc(size);
    if (is_error_ptr(copy) || !copy) {
        ffs_close(f);
        ffs_delete(volume, path);
        return 0;
    }
    memcpy(copy, image, size);
    u64 id = chip_die_id();
    des_crypt(u32(id), u32(id >> 32), 1, copy, size);
    bool written = ffs_write(copy, 1, size, f) == size;
    ffs_close(f);
    if (!written) ffs_delete(volume, path);
    efree(copy);
    return written ? 1 : 0;
}

void gsm_ffs_backup_disable() {
    g_disabled = 1;
}
