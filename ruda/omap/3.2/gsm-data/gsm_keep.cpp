// The files that must survive a reformat of the flash: read whole into memory before it and
// written back after it.
#include <cstring>
#include <initializer_list>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"
#include "ruda/sysmgr/ffs_tools.h"

namespace {

struct Kept {
    const char* name;
    void* copy;
    u32 length;
};
Kept g_kept[] = {{"/gsm/gsm.raw", nullptr, 0},
                 {"/gsm/factory.ffs", nullptr, 0},
                 {"/gsm/backup.ffs", nullptr, 0},
                 {"/SERIALNUM", nullptr, 0},
                 {"/diziv/hcdata/BDADDR", nullptr, 0}};
constexpr u32 kFactory = 1, kBackup = 2;

void forget(Kept& k) {
    if (k.copy) efree(k.copy);
    k.copy = nullptr;
    k.length = 0;
}

} // namespace

u32 gsm_backup_files() {
    u32 volume = ffs_gsm_volume();
    for (Kept& k : g_kept) {
        forget(k);
        u16 w[64];
        utf8_to_wstr(w, 64, k.name);
        FfsFile* f = ffs_open(volume, k.name, "r");
        if (is_error_ptr(f) || !f) {
            kprintf("Error opening file %ls: %R\n", w, ptr_word(f));
            continue;
        }
        kprintf("Backing up %ls to SDRAM\n", w);
        u32 size = ffs_size(f);
        void* copy = emalloc(size ? size : 1);
        if (is_error_ptr(copy) || !copy) {
            kprintf("Error in  malloc\n");
            ffs_close(f);
            continue;
        }
        u32 got = fs_read(copy, 1, size, f);
        ffs_close(f);
        if (got != size) {
            kprintf("Error backing up %ls: %R\n", w, is_error(got) ? got : kFfsErrGeneric);
            efree(copy);
            continue;
        }
        k.copy = copy;
        k.length = size;
    }
    return 0;
}

u32 gsm_restore_files() {
    // When only one of the two images was kept, it serves for both.
    Kept& factory = g_kept[kFactory];
    Kept& backup = g_kept[kBackup];
    bool shared = false;
    if (!factory.copy && backup.copy) {
        factory.copy = backup.copy, factory.length = backup.length;
        shared = true;
    } else if (factory.copy && !backup.copy) {
        backup.copy = factory.copy, backup.length = factory.length;
        shared = true;
    }
    u32 volume = ffs_gsm_volume();
    static char failed[512];
    u32 at = 0;
    failed[0] = 0;
    for (const char* d : {"/gsm", "/diziv", "/diziv/hcdata"})
        makeFFSDirectory(volume, d);
    for (Kept& k : g_kept) {
        if (!k.copy) continue;
        u16 w[64];
        utf8_to_wstr(w, 64, k.name);
        kprintf("Restoring %ls: ", w);
        ErrorCode e = write_to_ffs(volume, k.name, k.copy, k.length);
        if (e) {
            kprintf("%R\n", e);
            if (at == 0) at = u32(ksnprintf(failed, sizeof failed, "Could not restore files:\n\n"));
            at += u32(ksnprintf(failed + at, int(sizeof failed - at), "%s\n", k.name));
        } else {
            kprintf("OK\n");
        }
    }
    // Each copy freed once, the shared one too.
    if (shared) {
        void* one = factory.copy;
        factory.copy = backup.copy = nullptr;
        efree(one);
    }
    for (Kept& k : g_kept)
        forget(k);
    if (at) con_message(failed);
    gsm_ffs_backup_disable();
    return 0;
}
