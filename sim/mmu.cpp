// The memory unit: a walk of the ARM first- and second-level tables in SDRAM, and the mirror that
// applies what the tables say to the host's page mappings. Host pages start inaccessible and are
// mapped on their first access with the narrowest rights that allow it; a TLB invalidation takes
// the translations that covered the address away, a domain change only the pages whose rights
// it withdraws, a change of the control register everything.
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kPage = 4096;
constexpr uint32_t kPages = 1u << 20;  // host pages of the low 4 GB
constexpr uintptr_t kLowestMappable = 0x10000;
constexpr int kRWX = PROT_READ | PROT_WRITE | PROT_EXEC;

// What the mirror holds at each host page: the kind of translation it came from (its extent),
// the domain, the rights the mapping relies on and the host protection it was given.
enum Kind : unsigned { KIND_NONE = 0, KIND_SMALL = 1, KIND_LARGE = 2, KIND_SECTION = 3 };
// Beyond a client's rights in user mode, a mapping may rely on privilege or on manager access.
enum Reliance : unsigned { RELY_NONE = 0, RELY_PRIVILEGE = 1, RELY_MANAGER = 2 };

uint16_t pack(unsigned kind, unsigned domain, unsigned rely, int prot) {
    return uint16_t(kind | domain << 2 | rely << 6 | unsigned(prot) << 8);
}
unsigned kind_of(uint16_t r) { return r & 3; }
unsigned domain_of(uint16_t r) { return (r >> 2) & 15; }
unsigned rely_of(uint16_t r) { return (r >> 6) & 3; }
int prot_of(uint16_t r) { return (r >> 8) & 7; }

uint16_t* g_page;

// Lists of mirrored runs (one page, or the pages of a section mapped at once), so that a change
// touches only what it concerns. An entry is first page | (pages - 1) << 20; entries of runs
// dropped meanwhile stay until the list is compacted, and are skipped by the record check.
constexpr uint32_t kListCap = 1u << 20;
struct RunList {
    uint32_t* runs;
    uint32_t n;
};
RunList g_by_domain[16];   // every mapping, by its domain
RunList g_by_manager[16];  // mappings that rely on manager access to their domain
RunList g_elevated;        // mappings that rely on privilege

// Device models' threads may map the image's own pages (their code and statics in a test
// image); the lock keeps them apart from the processor's changes of the mirror. The processor
// may fault inside a change that took its own stack away: the nested fault goes on, under the
// lock its thread already holds.
std::atomic<unsigned long> g_lock_owner{0};
uintptr_t g_image_lo, g_image_hi;

struct Locked {
    bool nested = false;
    Locked() {
        unsigned long me = static_cast<unsigned long>(pthread_self());
        if (g_lock_owner.load(std::memory_order_relaxed) == me) {
            nested = true;
            return;
        }
        unsigned long free = 0;
        while (!g_lock_owner.compare_exchange_weak(free, me, std::memory_order_acquire)) free = 0;
    }
    ~Locked() {
        if (!nested) g_lock_owner.store(0, std::memory_order_release);
    }
};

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
    g_counters.mirror_drops++;
}

void* reserve_table(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (p == MAP_FAILED) fatal("mirror: no memory for its tables");
    return p;
}

void ensure_tables() {
    if (g_page) return;
    g_page = static_cast<uint16_t*>(reserve_table(kPages * sizeof(uint16_t)));
    for (int d = 0; d < 16; d++) {
        g_by_domain[d].runs = static_cast<uint32_t*>(reserve_table(kListCap * 4));
        g_by_manager[d].runs = static_cast<uint32_t*>(reserve_table(kListCap * 4));
    }
    g_elevated.runs = static_cast<uint32_t*>(reserve_table(kListCap * 4));
}

uint32_t run_first(uint32_t e) { return e & (kPages - 1); }
uint32_t run_pages(uint32_t e) { return (e >> 20) + 1; }

// Unmap the pages of [first, first + count) whose record satisfies pred, in runs.
template <class Pred>
void drop_where(uint32_t first, uint32_t count, Pred pred) {
    uint32_t start = 0, len = 0;
    for (uint32_t p = first; p <= first + count; p++) {
        if (p < first + count && kind_of(g_page[p]) != KIND_NONE && pred(g_page[p])) {
            if (!len) start = p;
            len++;
            g_page[p] = 0;
        } else if (len) {
            unmap_host(uintptr_t(start) << 12, size_t(len) << 12);
            len = 0;
        }
    }
}

template <class Pred>
void drop_list(RunList& l, Pred pred) {
    uint32_t end = l.n;
    for (uint32_t i = 0; i < end; i++) drop_where(run_first(l.runs[i]), run_pages(l.runs[i]), pred);
    // Runs mapped meanwhile (a fault on the processor's own stack inside the drop) stay listed.
    memmove(l.runs, l.runs + end, (l.n - end) * sizeof l.runs[0]);
    l.n -= end;
}

template <class Pred>
void push_run(RunList& l, uint32_t first, uint32_t pages, Pred pred) {
    if (l.n == kListCap) {
        // Keep the runs that still hold a page of the list, once each.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < l.n; i++) {
            uint32_t e = l.runs[i];
            for (uint32_t p = run_first(e); p < run_first(e) + run_pages(e); p++) {
                if (kind_of(g_page[p]) != KIND_NONE && pred(g_page[p])) {
                    l.runs[kept++] = e;
                    break;
                }
            }
        }
        std::sort(l.runs, l.runs + kept);
        l.n = uint32_t(std::unique(l.runs, l.runs + kept) - l.runs);
        if (l.n == kListCap) fatal("mirror: run list full");
    }
    l.runs[l.n++] = first | (pages - 1) << 20;
}

auto in_domain(unsigned d) {
    return [d](uint16_t r) { return domain_of(r) == d; };
}
auto manager_in_domain(unsigned d) {
    return [d](uint16_t r) { return domain_of(r) == d && rely_of(r) == RELY_MANAGER; };
}
bool relies_on_privilege(uint16_t r) { return rely_of(r) == RELY_PRIVILEGE; }

// Domain access: 0 no access (the reserved value 2 is treated alike), 1 client, 3 manager.
unsigned domain_access(uint32_t dacr, unsigned d) {
    unsigned a = (dacr >> (2 * d)) & 3;
    return a == 2 ? 0 : a;
}

bool map_now(uint32_t va, unsigned access, bool priv);

// Small pages of one coarse table whose entries say the same as va's (type, rights, cache
// bits) and whose physical pages follow each other, as a translation look-aside buffer may hold
// them: the run around va that is not mirrored yet goes to the host in one mapping (a block of
// fresh pages is then mapped once, not page by page). Sets [*map_va, *map_va + *len) and *map_pa.
void small_run(uint32_t va, uint32_t* map_va, uint32_t* map_pa, uint32_t* len) {
    if (!(g_cpu.cp15[CP15_CONTROL] & CP15_CTRL_M)) return;
    uint32_t l1 = read_phys32(g_cpu.cp15[CP15_TTB] + (va >> 20) * 4);
    if ((l1 & 3) != 1) return;
    uint8_t* table = phys(l1 & 0xFFFFFC00u, 1024);
    if (!table) return;
    auto entry = [table](uint32_t i) {
        uint32_t e;
        memcpy(&e, table + 4 * i, 4);
        return e;
    };
    uint32_t at = (va >> 12) & 0xFF, e = entry(at);
    auto joins = [&](uint32_t i) {
        uint32_t f = entry(i);
        uint32_t page = (va >> 12) - at + i;
        return (f & 0xFFFu) == (e & 0xFFFu) && (f >> 12) == (e >> 12) + i - at &&
               kind_of(g_page[page]) == KIND_NONE && uintptr_t(page) << 12 >= kLowestMappable;
    };
    uint32_t lo = at, hi = at + 1;
    while (lo > 0 && joins(lo - 1)) lo--;
    while (hi < 256 && joins(hi)) hi++;
    uint32_t first_pa = (e & 0xFFFFF000u) - (at - lo) * kPage;
    if (hi - lo < 2 || !is_sdram(first_pa, (hi - lo) * kPage)) return;
    *map_va = (va & 0xFFF00000u) + lo * kPage;
    *map_pa = first_pa;
    *len = (hi - lo) * kPage;
}

// How many small pages follow page in its coarse table that are mirrored while their entries
// are invalid now.
uint32_t cleared_after(uint32_t page) {
    if (!(g_cpu.cp15[CP15_CONTROL] & CP15_CTRL_M) || kind_of(g_page[page]) != KIND_SMALL) return 0;
    uint32_t l1 = read_phys32(g_cpu.cp15[CP15_TTB] + (page >> 8) * 4);
    if ((l1 & 3) != 1) return 0;
    uint8_t* table = phys(l1 & 0xFFFFFC00u, 1024);
    if (!table) return 0;
    uint32_t n = 0;
    for (uint32_t q = page + 1; (q & 0xFF) != 0 && kind_of(g_page[q]) == KIND_SMALL; q++, n++) {
        uint32_t e;
        memcpy(&e, table + 4 * (q & 0xFF), 4);
        if (e & 3) break;
    }
    return n;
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
        w.kind = KIND_SMALL;
        w.ap = 3;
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
        w.kind = KIND_SECTION;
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
            w.kind = KIND_LARGE;
            w.pa = (l2 & 0xFFFF0000u) | (va & 0xFFFFu);
            ap = (l2 >> (4 + 2 * ((va >> 14) & 3))) & 3;
            break;
        case 2:  // small page, 4 KB
            w.kind = KIND_SMALL;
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
    w.ap = ap;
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

bool mmu_client_allows(uint32_t ap, unsigned access, bool privileged) {
    return prot_allows(prot_for(ap, privileged), access);
}

bool mmu_translate(uint32_t va, unsigned access, uint32_t* pa) {
    Walk w = mmu_walk(va, access, privileged());
    if (!w.ok) return false;
    *pa = w.pa;
    return true;
}

namespace {

// Map one host page (or a whole section) with the narrowest rights that allow the access, and
// note what the mapping relies on. Returns false for a real fault.
bool map_now(uint32_t va, unsigned access, bool priv) {
    if (va < kLowestMappable) return false;
    Walk w = mmu_walk(va, access, priv);
    if (!w.ok || w.device) return false;
    ensure_tables();
    int prot;
    unsigned rely;
    if (int user = prot_for(w.ap, false); prot_allows(user, access)) {
        prot = user, rely = RELY_NONE;
    } else if (int p = prot_for(w.ap, true); priv && prot_allows(p, access)) {
        prot = p, rely = RELY_PRIVILEGE;
    } else {
        prot = kRWX, rely = RELY_MANAGER;  // allowed, so the domain is managed
    }
    uint32_t map_va = va & ~(kPage - 1), map_pa = w.pa & ~(kPage - 1), len = kPage;
    // A section of plain SDRAM is mapped at once unless its rights depend on the privilege.
    if (w.kind == KIND_SECTION && rely != RELY_PRIVILEGE) {
        uint32_t base_pa = w.pa - (va - w.map_va);
        if (is_sdram(base_pa, w.map_len) && w.map_va >= kLowestMappable) {
            map_va = w.map_va;
            map_pa = base_pa;
            len = w.map_len;
        }
    }
    // Runs only where the rights are the user's own: a run that relied on privilege or on
    // manager access would go again at the next return to user mode or domain switch.
    if (w.kind == KIND_SMALL && rely == RELY_NONE) small_run(va, &map_va, &map_pa, &len);
    uint64_t file_offset = 0;
    ram_offset(map_pa, len, &file_offset);
    // A run of small pages is filled at once (its pages are those of a block just mapped).
    int populate = len > kPage && w.kind == KIND_SMALL ? MAP_POPULATE : 0;
    void* r = mmap(reinterpret_cast<void*>(uintptr_t(map_va)), len, prot,
                   MAP_SHARED | MAP_FIXED | populate, sdram_fd(), off_t(file_offset));
    if (r == MAP_FAILED) fatal("mirror: cannot map %#x -> %#x", map_va, map_pa);
    uint32_t first = map_va >> 12, pages = len >> 12;
    std::fill(g_page + first, g_page + first + pages, pack(w.kind, w.domain, rely, prot));
    push_run(g_by_domain[w.domain], first, pages, in_domain(w.domain));
    if (rely == RELY_MANAGER) push_run(g_by_manager[w.domain], first, pages, manager_in_domain(w.domain));
    if (rely == RELY_PRIVILEGE) push_run(g_elevated, first, pages, relies_on_privilege);
    g_counters.mirror_maps++;
    return true;
}

}  // namespace

bool mirror_fault(uint32_t va, unsigned access, bool priv) {
    Locked lk;
    return map_now(va, access, priv);
}

void mirror_set_image(uintptr_t lo, uintptr_t hi) {
    g_image_lo = lo;
    g_image_hi = hi;
}

bool mirror_fault_for_model(uintptr_t va, unsigned access) {
    if (va < g_image_lo || va >= g_image_hi || va > 0xFFFFFFFFu) return false;
    Locked lk;
    // The user's rights where they allow it, so that nothing is left relying on a privilege
    // the processor may not have.
    return map_now(uint32_t(va), access, false) || map_now(uint32_t(va), access, true);
}

bool mirror_ensure(uintptr_t lo, uintptr_t hi, unsigned access) {
    if (hi > 0x100000000ull || lo >= hi) return false;
    Locked lk;
    ensure_tables();
    bool priv = privileged();
    for (uintptr_t p = lo & ~uintptr_t(kPage - 1); p < hi; p += kPage) {
        uint16_t r = g_page[p >> 12];
        if (kind_of(r) != KIND_NONE && prot_allows(prot_of(r), access)) continue;
        if (!map_now(uint32_t(p), access, priv)) return false;
    }
    return true;
}

void mirror_reset_all() {
    Locked lk;
    ensure_tables();
    // Records first: what faults in again while the host pages go (this very stack) is kept.
    memset(g_page, 0, kPages * sizeof(uint16_t));
    for (int d = 0; d < 16; d++) g_by_domain[d].n = g_by_manager[d].n = 0;
    g_elevated.n = 0;
    unmap_host(kLowestMappable, 0x100000000ull - kLowestMappable);
}

// An invalidated address drops every mirrored page of the translations that covered it: the
// pages of its section, of its 64 KB large page, and its own page.
// The mirrored small pages after it in its coarse table whose entries are no longer valid go in
// the same host call: their own invalidations then find nothing to drop (a block whose entries
// were all cleared before their invalidations is dropped at once).
void mirror_invalidate_va(uint32_t va) {
    Locked lk;
    ensure_tables();
    uint32_t page = va >> 12;
    drop_where(page & ~255u, 256, [](uint16_t r) { return kind_of(r) == KIND_SECTION; });
    drop_where(page & ~15u, 16, [](uint16_t r) { return kind_of(r) == KIND_LARGE; });
    drop_where(page, 1 + cleared_after(page), [](uint16_t) { return true; });
}

// A domain that loses all access loses its pages; one that goes from manager to client loses
// the pages that relied on manager access. Gaining access changes nothing: the narrower
// mappings are widened on their next fault.
// Most changes (a switch between thread groups) find nothing mirrored in the domains they
// withdraw: those go without the lock.
void mirror_dacr_changed(uint32_t old_dacr, uint32_t new_dacr) {
    if (!(g_cpu.cp15[CP15_CONTROL] & CP15_CTRL_M)) return;
    auto held = [](const RunList& l) { return __atomic_load_n(&l.n, __ATOMIC_RELAXED) != 0; };
    unsigned todo = 0;  // bit d: domain d has mirrored pages that lose their access
    for (uint32_t diff = old_dacr ^ new_dacr; diff;) {
        unsigned d = unsigned(__builtin_ctz(diff)) / 2;
        diff &= ~(3u << (2 * d));
        unsigned was = domain_access(old_dacr, d), now = domain_access(new_dacr, d);
        if (was == now) continue;
        if (now == 0 ? held(g_by_domain[d]) || held(g_by_manager[d]) : was == 3 && held(g_by_manager[d]))
            todo |= 1u << d;
    }
    if (!todo) return;
    Locked lk;
    ensure_tables();
    for (; todo; todo &= todo - 1) {
        unsigned d = unsigned(__builtin_ctz(todo));
        unsigned was = domain_access(old_dacr, d), now = domain_access(new_dacr, d);
        if (now == 0) {
            g_by_manager[d].n = 0;
            drop_list(g_by_domain[d], in_domain(d));
        } else if (was == 3) {
            drop_list(g_by_manager[d], manager_in_domain(d));
        }
    }
}

void mirror_leave_privileged() {
    if (!__atomic_load_n(&g_elevated.n, __ATOMIC_RELAXED)) return;
    Locked lk;
    drop_list(g_elevated, relies_on_privilege);
}

}  // namespace sim
