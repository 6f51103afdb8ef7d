// The modem's firmware: "/gsm/gsm.raw" read whole into 1 MB-aligned code memory, inflated
// there when it is a zip archive, and checked for its vector table.
#include <cstring>

#include "ruda/arm/vmem/vmem.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/unzip.h"

u32 gsm_image_source;

namespace {

constexpr u32 kMb = 1u << 20;
constexpr u32 kZipSignature = 0x04034B50;

} // namespace

void gsm_code_free() {
    if (gsm.code_phys) vm_freephys(gsm.code_phys, gsm_code_size_round(gsm.code_size));
    gsm.code_phys = gsm.code_virt = 0;
}

bool gsm_code_alloc(u32 size) {
    u32 rounded = gsm_code_size_round(size);
    u32 pa = vm_allocphys_aligned(rounded, kMb);
    if (is_error(pa)) {
        kprintf("Failed to allocate GSM code memory: %R\n", pa);
        return false;
    }
    u32 va = pa;
    if (vm_paging_on) {
        va = vmem_map_physical(0, pa, rounded, 3);
        if (is_error(va)) {
            kprintf("Failed to allocate GSM code memory: %R\n", va);
            vm_freephys(pa, rounded);
            return false;
        }
    }
    gsm.code_phys = pa;
    gsm.code_virt = va;
    gsm.code_size = size;
    return true;
}

bool gsm_code_unpack() {
    ZipArchive* a = zipFindEND(parseZipFromMem(word_ptr<u8>(gsm.code_virt), gsm.code_size));
    if (is_error_ptr(a)) {
        kprintf("parseZipFromMem: %R\n", ptr_word(a));
        gsm_code_free();
        return false;
    }
    s32 size = 0;
    void* member = extractFromZip(a, 0, &size);
    bool ok = !is_error_ptr(member) && member && size > 0;
    if (!ok) {
        kprintf("parseZipFromMem: %R\n", member ? ptr_word(member) : kZipMemberFailed);
    } else if (u32(size) > 4 * kMb) {
        // Like raw firmware, an inflated image above 4 MB has no code memory to go to.
        kprintf("GSM firmware of %d bytes does not fit the code memory\n", int(size));
        ok = false;
        efree(member);
    } else {
        if (gsm_code_size_round(u32(size)) != gsm_code_size_round(gsm.code_size)) {
            gsm_code_free();
            ok = gsm_code_alloc(u32(size));
        }
        if (ok) {
            memcpy(word_ptr<u8>(gsm.code_virt), member, u32(size));
            gsm.code_size = u32(size);
        }
        efree(member);
    }
    closeZip(a);
    zipFreeArchive(a);
    if (!ok) gsm_code_free();
    return ok;
}

u32 gsm_code_size_round(u32 size) {
    if (size <= kMb) return kMb;
    if (size <= 2 * kMb) return 2 * kMb;
    return 4 * kMb;
}

bool gsm_code_valid(const void* data, u32 size) {
    if (size < 32) return false;
    const u8* p = static_cast<const u8*>(data);
    for (u32 i = 0; i < 8; i++) {
        u32 w;
        memcpy(&w, p + 4 * i, 4);
        if ((w >> 16) != 0xEA00) return false;
    }
    return true;
}

u32 gsmLoadCodeImage() {
    ffs_mountall();
    FfsFile* f = ffs_open(ffs_gsm_volume(), "/gsm/gsm.raw", "r");
    if (is_error_ptr(f) || !f) return 0;
    u32 size = ffs_size(f);
    // Firmware above 4 MB has no code memory to go to.
    if (size == 0 || size > 4 * kMb) {
        ffs_close(f);
        return 0;
    }
    if (!gsm_code_alloc(size)) {
        ffs_close(f);
        return 0;
    }
    u32 got = fs_read(word_ptr<u8>(gsm.code_virt), 1, size, f);
    ffs_close(f);
    if (got != size) {
        gsm_code_free();
        return 0;
    }
    u32 first;
    memcpy(&first, word_ptr<u8>(gsm.code_virt), 4);
    if (first == kZipSignature && !gsm_code_unpack()) return 0;
    if (!gsm_code_valid(word_ptr<u8>(gsm.code_virt), gsm.code_size)) {
        gsm_code_free();
        return 0;
    }
    gsm_image_source = GSM_SOURCE_FLASH;
    dcache_clean_all();
    return gsm.code_phys;
}

u32 gsm_modem_memory(u32 offset, u32 size) {
    if (!gsm.code_virt || u64(offset) + size > gsm_code_size_round(gsm.code_size)) return 0;
    return gsm.code_virt + offset;
}
