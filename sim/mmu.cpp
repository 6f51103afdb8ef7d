// The memory unit: a walk of the ARM first- and second-level tables in SDRAM, and the mirror that
// applies what the tables say to the host's page mappings. Host pages start inaccessible and are
// mapped on their first access; a TLB invalidation, a domain change or a change of the control
// register takes the affected mirrored pages away again.
#include <sys/mman.h>

#include <cstring>
#include <algorithm>

#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kPage = 4096;
constexpr uint8_t kNotMirrored = 0xFF;
constexpr uintptr_t kLowestMappable = 0x10000;

// Per host page of the low 4 GB: the domain of its mirrored translation, or kNotMirrored.
uint8_t* g_mirror_domain;
// Pages mapped with privileged rights beyond the user's (taken away on return to user mode).
constexpr unsigned kMaxElevated = 1024;
uint32_t g_elevated[kMaxElevated];
unsigned g_elevated_count;

uint32_t read_phys32(uint32_t pa) {
    uint8_t* p = phys(pa, 4);
    if (!p) return 0;
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

int prot_for(uint32_t ap, bool privileged) {
    constexpr int R = PROT_READ | PROT_EXEC, RW = PROT_READ | PROT_WRITE | PROT_EXEC;
    uint32_t ctrl = g_cpu.cp15[CP15_CONTROL];
    bool s = ctrl & CP15_CTRL_S, r = ctrl & CP15_CTRL_R;
    switch (ap & 3) {
    case 0:
        if (s && !r) return privileged ? R : PROT_NONE;
        if (r && !s) return R;
        return PROT_NONE;
    case 1:
        return privileged ? RW : PROT_NONE;
    case 2:
        return privileged ? RW : R;
    default:
        return RW;
    }
}

bool prot_allows(int prot, unsigned access) {
    if ((access & ACC_WRITE) && !(prot & PROT_WRITE)) return false;
    if ((access & (ACC_READ | ACC_EXEC)) && !(prot & PROT_READ)) return false;
    return true;
}

void unmap_host(uintptr_t va, size_t len) {
    if (va < kLowestMappable) {
        if (va + len <= kLowestMappable) return;
        len -= kLowestMappable - va;
        va = kLowestMappable;
    }
    void* r = mmap(reinterpret_cast<void*>(va), len, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    if (r == MAP_FAILED) fatal("mirror: cannot unmap %#lx", (unsigned long)va);
}

void ensure_table() {
    if (g_mirror_domain) return;
    g_mirror_domain = static_cast<uint8_t*>(mmap(nullptr, 1u << 20, PROT_READ | PROT_WRITE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    memset(g_mirror_domain, kNotMirrored, 1u << 20);
}

}  // namespace

Walk mmu_walk(uint32_t va, unsigned access, bool privileged) {
    Walk w{};
    uint32_t ctrl = g_cpu.cp15[CP15_CONTROL];
    if (!(ctrl & CP15_CTRL_M)) {
        w.pa = va;
        w.map_va = va & ~(kPage - 1);
        w.map_len = kPage;
        w.device = !is_ram(va);
        w.ok = true;
        w.prot_user = w.prot_priv = PROT_READ | PROT_WRITE | PROT_EXEC;
        return w;
    }
    uint32_t l1 = read_phys32(g_cpu.cp15[CP15_TTB] + (va >> 20) * 4);
    uint32_t ap;
    bool section = false;
    switch (l1 & 3) {
    case 0:
        w.fsr = FSR_TRANSLATION_SECTION;
        return w;
    case 2:
        section = true;
        w.domain = (l1 >> 5) & 15;
        w.pa = (l1 & 0xFFF00000u) | (va & 0xFFFFFu);
        w.map_va = va & 0xFFF00000u;
        w.map_len = 1u << 20;
        ap = (l1 >> 10) & 3;
        break;
    default: {
        w.domain = (l1 >> 5) & 15;
        uint32_t l2;
        if ((l1 & 3) == 1) l2 = read_phys32((l1 & 0xFFFFFC00u) + ((va >> 12) & 0xFF) * 4);
        else l2 = read_phys32((l1 & 0xFFFFF000u) + ((va >> 10) & 0x3FF) * 4);
        switch (l2 & 3) {
        case 0:
            w.fsr = FSR_TRANSLATION_PAGE | (w.domain << 4);
            return w;
        case 1:  // large page, 64 KB
            w.pa = (l2 & 0xFFFF0000u) | (va & 0xFFFFu);
            ap = (l2 >> (4 + 2 * ((va >> 14) & 3))) & 3;
            break;
        case 2:  // small page, 4 KB
            w.pa = (l2 & 0xFFFFF000u) | (va & 0xFFFu);
            ap = (l2 >> (4 + 2 * ((va >> 10) & 3))) & 3;
            if (((l2 >> 4) & 0xFF) != ap * 0x55) {
                // sub-pages with different rights: the most restrictive one for the host page
                uint32_t lo = 3;
                for (int i = 0; i < 4; i++) lo = std::min(lo, (l2 >> (4 + 2 * i)) & 3);
                ap = lo;
            }
            break;
        default:
            fatal("tiny pages are not supported (va %#x)", va);
        }
        w.map_va = va & ~(kPage - 1);
        w.map_len = kPage;
        break;
    }
    }
    uint32_t dom = (g_cpu.cp15[CP15_DACR] >> (2 * w.domain)) & 3;
    if (dom == 0 || dom == 2) {
        w.fsr = (section ? FSR_DOMAIN_SECTION : FSR_DOMAIN_PAGE) | (w.domain << 4);
        return w;
    }
    if (dom == 3) {
        w.prot_user = w.prot_priv = PROT_READ | PROT_WRITE | PROT_EXEC;
    } else {
        w.prot_user = prot_for(ap, false);
        w.prot_priv = prot_for(ap, true);
    }
    if (!prot_allows(privileged ? w.prot_priv : w.prot_user, access)) {
        w.fsr = (section ? FSR_PERMISSION_SECTION : FSR_PERMISSION_PAGE) | (w.domain << 4);
        return w;
    }
    w.device = !is_ram(w.pa & ~(kPage - 1), kPage);
    w.ok = true;
    return w;
}

bool mmu_translate(uint32_t va, unsigned access, uint32_t* pa) {
    Walk w = mmu_walk(va, access, privileged());
    if (!w.ok) return false;
    *pa = w.pa;
    return true;
}

// Map one host page (or a whole section) as the tables say. Returns false for a real fault.
bool mirror_fault(uint32_t va, unsigned access, bool priv) {
    if (va < kLowestMappable) return false;
    Walk w = mmu_walk(va, access, priv);
    if (!w.ok || w.device) return false;
    ensure_table();
    uint32_t page_va = va & ~(kPage - 1);
    uint32_t pa_page = w.pa & ~(kPage - 1);
    int prot = priv ? w.prot_priv : w.prot_user;
    // Map the whole section when the section is plain SDRAM and its rights are the same for both
    // privileges; otherwise one page.
    uint32_t map_va = page_va, map_pa = pa_page, len = kPage;
    if (w.map_len == (1u << 20) && w.prot_user == w.prot_priv) {
        uint32_t base_pa = w.pa - (va - w.map_va);
        if (is_sdram(base_pa, w.map_len) && w.map_va >= kLowestMappable) {
            map_va = w.map_va;
            map_pa = base_pa;
            len = w.map_len;
        }
    }
    uint64_t file_offset = 0;
    ram_offset(map_pa, len, &file_offset);
    void* r = mmap(reinterpret_cast<void*>(uintptr_t(map_va)), len, prot, MAP_SHARED | MAP_FIXED,
                   sdram_fd(), off_t(file_offset));
    if (r == MAP_FAILED) fatal("mirror: cannot map %#x -> %#x", map_va, map_pa);
    memset(g_mirror_domain + (map_va >> 12), int(w.domain), len >> 12);
    if (priv && w.prot_priv != w.prot_user) {
        if (g_elevated_count == kMaxElevated) mirror_leave_privileged();
        g_elevated[g_elevated_count++] = page_va;
    }
    g_counters.mirror_maps++;
    return true;
}

bool mirror_ensure(uintptr_t lo, uintptr_t hi, unsigned access) {
    if (hi > 0x100000000ull || lo >= hi) return false;
    for (uintptr_t p = lo & ~uintptr_t(kPage - 1); p < hi; p += kPage) {
        Walk w = mmu_walk(uint32_t(p), access, privileged());
        if (!w.ok || w.device) return false;
        if (g_mirror_domain && g_mirror_domain[p >> 12] != kNotMirrored) {
            // Already mapped; with the user's rights it may still lack write access.
            int want = privileged() ? w.prot_priv : w.prot_user;
            if (mprotect(reinterpret_cast<void*>(p), kPage, want) != 0) return false;
            continue;
        }
        if (!mirror_fault(uint32_t(p), access, privileged())) return false;
    }
    return true;
}

void mirror_reset_all() {
    ensure_table();
    unmap_host(kLowestMappable, 0x100000000ull - kLowestMappable);
    memset(g_mirror_domain, kNotMirrored, 1u << 20);
    g_elevated_count = 0;
}

void mirror_invalidate_va(uint32_t va) {
    ensure_table();
    uint32_t page = va >> 12;
    uint32_t sec = va & 0xFFF00000u;
    // A section mirror covers all its pages with the same domain; take the whole section away
    // when the page was part of one, since the entry may have been a section descriptor.
    uint32_t l1 = read_phys32(g_cpu.cp15[CP15_TTB] + (va >> 20) * 4);
    if ((l1 & 3) != 1 && (l1 & 3) != 3) {
        unmap_host(sec, 1u << 20);
        memset(g_mirror_domain + (sec >> 12), kNotMirrored, 256);
        return;
    }
    if (g_mirror_domain[page] == kNotMirrored) return;
    unmap_host(uintptr_t(page) << 12, kPage);
    g_mirror_domain[page] = kNotMirrored;
}

void mirror_dacr_changed(uint32_t old_dacr, uint32_t new_dacr) {
    ensure_table();
    uint32_t changed = 0;
    for (int d = 0; d < 16; d++)
        if (((old_dacr >> (2 * d)) & 3) != ((new_dacr >> (2 * d)) & 3)) changed |= 1u << d;
    if (!changed) return;
    uint32_t run_start = 0, run_len = 0;
    for (uint32_t p = 0; p <= (1u << 20); p++) {
        bool hit = p < (1u << 20) && g_mirror_domain[p] != kNotMirrored &&
                   (changed & (1u << g_mirror_domain[p]));
        if (hit) {
            if (!run_len) run_start = p;
            run_len++;
            g_mirror_domain[p] = kNotMirrored;
        } else if (run_len) {
            unmap_host(uintptr_t(run_start) << 12, size_t(run_len) << 12);
            run_len = 0;
        }
    }
}

void mirror_leave_privileged() {
    for (unsigned i = 0; i < g_elevated_count; i++) {
        uint32_t va = g_elevated[i];
        if (g_mirror_domain[va >> 12] == kNotMirrored) continue;
        unmap_host(va, kPage);
        g_mirror_domain[va >> 12] = kNotMirrored;
    }
    g_elevated_count = 0;
}

}  // namespace sim
