// Physical drivers of the NAND volumes: the DiskOnChip G3 driver and the raw K9F driver, both
// through the DiskOnChip's page calls. Each volume has its own page buffer, so that two
// volumes used by two threads under their own volume locks never share one.
#include <cstring>

#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/fs/ffs/ffs_internal.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kUnitLog2 = 16, kBlockLog2 = 14, kPageLog2 = 9;
constexpr u32 kPage = 1u << kPageLog2, kUnit = 1u << kUnitLog2;
constexpr u32 kPagesPerUnit = kUnit / kPage;

struct PhyVolume {
    u32 first_unit;
    u32 cluster_size;
    u8* page; // this volume's page buffer
    u32 page_size;
};
PhyVolume g_phy[kFfsVolumes];

u32 page_address(u32 vol, u32 unit, u32 page) {
    return ((g_phy[vol].first_unit + unit) * kPagesPerUnit + page) * kPage;
}

// Reads through whole-page calls; pages_at_once: the G3 reads runs of whole pages at once.
u32 read_common(u32 vol, void* buf, u32 unit, u32 offset, u32 len, bool pages_at_once) {
    u8* dst = static_cast<u8*>(buf);
    u8* pb = g_phy[vol].page;
    u32 page = offset / kPage, skip = offset % kPage;
    if (unit >= 0x10000 || offset + len < offset) return 99;
    if (skip && len) {
        if (nand_read_page(page_address(vol, unit, page), pb) > 1) return 99;
        u32 n = kPage - skip < len ? kPage - skip : len;
        memcpy(dst, pb + skip, n);
        dst += n;
        len -= n;
        page++;
    }
    while (len >= kPage) {
        if (pages_at_once && !(reinterpret_cast<uptr>(dst) & 3)) {
            u32 count = len / kPage;
            if (mdoc_read_pages(page_address(vol, unit, page), dst, count) > 1) return 99;
            dst += count * kPage;
            len -= count * kPage;
            page += count;
        } else {
            if (nand_read_page(page_address(vol, unit, page), pb) > 1) return 99;
            memcpy(dst, pb, kPage);
            dst += kPage;
            len -= kPage;
            page++;
        }
    }
    if (len) {
        if (nand_read_page(page_address(vol, unit, page), pb) > 1) return 99;
        memcpy(dst, pb, len);
    }
    return 0;
}

u32 g3_read(u32 vol, void* buf, u32 unit, u32 offset, u32 len) {
    return read_common(vol, buf, unit, offset, len, true);
}

u32 g3_erase(u32 vol, u32 unit) {
    return mdoc_delete_sectors(page_address(vol, unit, 0), kPagesPerUnit) ? 1 : 0;
}

u32 g3_write(u32 vol, const void* buf, u32 unit, u32 cluster, u32 len, u32) {
    u32 first = cluster * (g_phy[vol].cluster_size / kPage);
    return mdoc_write_sectors(page_address(vol, unit, first), buf, len / kPage) ? 1 : 0;
}

// A unit all 0xFF: programming cannot set bits again, so the unit is erased rather than
// written over with 0xFF pages.
u32 g3_clear(u32 vol, u32 unit) {
    return g3_erase(vol, unit);
}

u32 g3_write_pages(u32 vol, const void* buf, u32 unit, u32 first, u32 count) {
    return mdoc_write_sectors(page_address(vol, unit, first), buf, count) ? 1 : 0;
}

u32 k9f_read(u32 vol, void* buf, u32 unit, u32 offset, u32 len) {
    return read_common(vol, buf, unit, offset, len, false);
}

u32 k9f_erase(u32 vol, u32 unit) {
    for (u32 b = 0; b < kUnit >> kBlockLog2; b++)
        if (nand_delete_page(page_address(vol, unit, b * ((1u << kBlockLog2) / kPage)))) return 1;
    return 0;
}

u32 k9f_write(u32 vol, const void* buf, u32 unit, u32 cluster, u32 len, u32) {
    const u8* src = static_cast<const u8*>(buf);
    u8* pb = g_phy[vol].page;
    u32 page = cluster * 8;
    for (u32 done = 0; done < len; done += kPage, page++) {
        const u8* p = src + done;
        if (len - done < kPage || (reinterpret_cast<uptr>(p) & 3)) {
            u32 n = len - done < kPage ? len - done : kPage;
            memset(pb, 0xFF, kPage);
            memcpy(pb, p, n);
            p = pb;
        }
        if (nand_write_page(page_address(vol, unit, page), p)) return 1;
    }
    return 0;
}

u32 k9f_check(u32 vol, u32 unit) {
    return nand_page_check(page_address(vol, unit, 0));
}
u32 k9f_tag_read(u32 vol, u32 unit) {
    return nand_page_state(page_address(vol, unit, 0));
}

u32 k9f_write_pages(u32 vol, const void* buf, u32 unit, u32 first, u32 count) {
    const u8* src = static_cast<const u8*>(buf);
    for (u32 i = 0; i < count; i++)
        if (nand_write_page(page_address(vol, unit, first + i), src + i * kPage)) return 1;
    return 0;
}

u32 nand_geometry(u32 vol, FfsGeometry* g, const char* who) {
    const FfsBoardVolume& bv = ffs_board_volumes[vol];
    memset(g, 0, sizeof *g);
    u32 span = bv.end > bv.start ? bv.end - bv.start : 0;
    g->units = (span << kBlockLog2) >> kUnitLog2;
    g->unit_size = kUnit;
    g->cluster_size = bv.cluster_size;
    if (g->unit_size < (1u << kBlockLog2)) return 1;
    if (!g->cluster_size || g->cluster_size > kUnit || kUnit % g->cluster_size ||
        g->cluster_size % kPage)
        return 1;
    g->clusters_per_unit = g->unit_size / g->cluster_size;
    g->first_unit = ((bv.start << kBlockLog2) + kUnit - 1) >> kUnitLog2;
    g->image_size = g->unit_size;
    g->dir_unit = 1;
    g->pages_per_unit = kPagesPerUnit;
    g->page_size = kPage;
    PhyVolume& pv = g_phy[vol];
    if (pv.page_size < kPage) {
        void* p = emalloc(kPage);
        if (is_error_ptr(p)) {
            kprintf("%s(vol%d): unable to allocate page buffer\n", who, int(vol));
            return 2;
        }
        efree(pv.page);
        pv.page = static_cast<u8*>(p);
        pv.page_size = kPage;
    }
    pv.first_unit = g->first_unit;
    pv.cluster_size = g->cluster_size;
    return 0;
}

} // namespace

u32 ffs_phy_mdoc_g3(u32 vol, FfsGeometry* g) {
    if (vol >= kFfsBoardVolumes) return 1;
    u32 r = nand_geometry(vol, g, "ffs_phy_mdoc_g3");
    if (r) return r;
    g->ops = FfsPhyOps{g3_read, g3_erase, g3_write, nullptr, g3_clear, nullptr, g3_write_pages};
    return 0;
}

u32 ffs_phy_nand_K9F(u32 vol, FfsGeometry* g) {
    if (vol >= kFfsBoardVolumes) return 1;
    u32 r = nand_geometry(vol, g, "ffs_phy_nand_K9F");
    if (r) return r;
    g->ops = FfsPhyOps{k9f_read,  k9f_erase,    k9f_write,      nullptr,
                       k9f_check, k9f_tag_read, k9f_write_pages};
    return 0;
}

static u32 round4(u32 n) {
    return (n + 3) & ~3u;
}

u32 ffs_state_size(u32 vol, FfsGeometryFn fn) {
    FfsGeometry g;
    if (!fn || fn(vol, &g) != 0) return 0;
    if (!g.units || !g.clusters_per_unit) return 0;
    u32 clusters = g.clusters_per_unit * (g.units - 1);
    u32 d = g.dir_unit ? g.unit_size / 32 : 0;
    bool journal = g.pages_per_unit * g.page_size == g.unit_size;
    u32 size = round4(sizeof(FfsVolumeState));
    if (journal) size += round4(g.image_size + g.unit_size + d * 32);
    size += round4((g.clusters_per_unit / 32 + 1) * 4);
    size += round4(g.image_size);
    size += round4(d * 32);
    size += round4(2 * clusters);
    size += round4(g.cluster_size);
    size += ffs_tracking_size(g.image_size, g.unit_size / 32);
    return size;
}
