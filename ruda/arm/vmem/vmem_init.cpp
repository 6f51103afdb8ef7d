// Start of virtual memory: the kernel's address space and mappings, the pool of second-level
// tables, the stack area, the memory-management unit on, the vector and null pages.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/paging/vmipaging.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/vmem/vm_internal.h"
#include "ruda/port/board/board.h"
#include "ruda/port/board/debug_channel.h"
#include "ruda/port/mem/zone.h"
#include "ruda/port/print/print.h"

extern "C" char __executable_start[], _end[];
extern "C" char __init_array_start[] __attribute__((weak));
extern "C" char __data_start[] __attribute__((weak));

u32 vm_boot_end();
void vm_boot_close();
void vm_boot_apply_attributes();
void vmem_register_calls();
void vm_stack_area_init();
void vm_region_calls_init();

namespace {

constexpr u32 kPhysBase = 0x10000000u;
constexpr u32 kKernelSpan = 64u << 20;
constexpr u32 kImageBase = 0x10400000u;
constexpr u32 kVectors = 0xFFFF0000u;
u32 kernel_dacr = 1; // domain 0 client, the others no access

AddressSpace error_window;
AddressSpace vector_space;
AddressSpace null_space;

// First byte of the image's writable data: what lies below it is mapped read-only.
u32 image_data_start() {
    uptr a = uptr(__init_array_start);
    if (!a || (__data_start && uptr(__data_start) < a)) a = uptr(__data_start);
    return u32(a) & ~0xFFFu;
}

void make_fixed(AddressSpace* as, u32 base, u32 size, u32 lo, u32 hi, u32 domain) {
    *as = {};
    as->base = base;
    as->size = size;
    as->lo = lo;
    as->hi = hi;
    as->domain = domain;
    u32 err = vmrange_init_fixed(as);
    if (err) panic(__FILE__, __LINE__, "cannot place fixed range %p: %R", (void*)uptr(base), err);
}

} // namespace

void mmu_enable(u32 l1_phys) {
    cp15_write(CP15_TTB, l1_phys);
    cp15_write(CP15_DACR, kernel_dacr);
    cp15_write(CP15_TLB_INV_ALL, 0);
    cp15_write(CP15_DCACHE_CLEAN_INV_ALL, 0);
    cp15_write(CP15_ICACHE_INV_ALL, 0);
    u32 ctrl = cp15_read(CP15_CONTROL);
    ctrl = (ctrl & ~CP15_CTRL_S) | CP15_CTRL_R | (1u << 11) | CP15_CTRL_I;
    cp15_write(CP15_CONTROL, ctrl);
    ctrl |= CP15_CTRL_M;
    cp15_write(CP15_CONTROL, ctrl);
    cp15_write(CP15_DRAIN_WB, 0);
    ctrl |= CP15_CTRL_C | (1u << 3);
    cp15_write(CP15_CONTROL, ctrl);
    cp15_write(CP15_ICACHE_INV_ALL, 0);
    cp15_write(CP15_DCACHE_CLEAN_INV_ALL, 0);
}

void vmem_init() {
    // 1-2. Empty tables; the two 2 GB halves free.
    for (u32 i = 0; i < 4096; i++)
        vm_l1[i] = vm_l2va[i] = 0;
    sections_init();
    // 3. The error-code window is never mapped.
    make_fixed(&error_window, 0x80000000u, 16u << 20, 0x80000000u, 0x81000000u, 0);
    // 4. The kernel address space, inside the "init" group's record.
    AddressSpace* ks = &group_init_record.space_desc;
    group_init_record.space = ptr_word(ks);
    u32 lo = kPhysBase, hi = kPhysBase + kKernelSpan;
    u32 base = kPhysBase - SECTION_SIZE > hi ? 0 : kPhysBase - SECTION_SIZE;
    make_fixed(ks, base, hi - base + SECTION_SIZE, lo, hi, 0);
    // 5. The table pool (8 MB anywhere, window 2 MB to 6 MB, its tables made at once) and the
    // stack area.
    vm_pte2_space = {};
    vm_pte2_space.size = 8u << 20;
    vm_pte2_space.lo = 2u << 20;
    vm_pte2_space.hi = 6u << 20;
    if (vmrange_alloc(&vm_pte2_space)) panic(__FILE__, __LINE__, "no room for the page-table pool");
    vm_pte2_zone = zone_create_in(1024, "vm_pte2", &vm_pte2_space, 0xF);
    if (is_error_ptr(vm_pte2_zone)) panic(__FILE__, __LINE__, "cannot create the page-table pool");
    for (u32 a = vm_pte2_space.lo; a < vm_pte2_space.hi; a += SECTION_SIZE)
        if (!vm_table(a >> 20, true)) panic(__FILE__, __LINE__, "cannot create the pool's tables");
    vm_stack_area_init();
    // 8 (early, while the boot allocator is open). The paged region keeps only its frames; the
    // rest becomes free memory once its entries are not present.
    u32 saved = vmiPagingInit1();
    // 6. Tables for the image and the boot allocations.
    zone_reserve(vm_pte2_zone, ((vm_boot_end() - kPhysBase) >> 20) + 2);
    // 7-11. The image and its data through the boot allocations, at their own addresses. The
    // read-only part and the data are adjacent pages in this image, so they are one block; the
    // read-only pages then get their own attributes.
    vm_boot_close();
    u32 end = (vm_boot_end() + 0xFFF) & ~0xFFFu;
    u32 got = vmem_map_alias(kImageBase, kImageBase, end - kImageBase, 0xF);
    if (got != kImageBase)
        panic(__FILE__, __LINE__, "kernel data mapped to %p instead of %p\n", (void*)uptr(got),
              (void*)uptr(kImageBase));
    vm_set_page_attributes(kImageBase, image_data_start() - kImageBase, 0xC);
    if (vmip_linked) kprintf(" vmem_init: ipaging saves %d bytes physical memory\n", saved);
    pagemap_reserve(kImageBase, end - kImageBase);
    // 12-13. Pages that survived a reset; the tables uncached.
    pagemap_rescue();
    vm_set_page_attributes(ptr_word(vm_l1), sizeof vm_l1, 2);
    vm_set_page_attributes(ptr_word(vm_l2va), sizeof vm_l2va, 2);
    // 15-16. Boot allocations get their attributes; the system calls.
    vm_boot_apply_attributes();
    vmem_register_calls();
    vm_region_calls_init();
    // 17-18. The unit on; from now on translation walks the tables.
    mmu_enable(vm_virt_to_phys(ptr_word(vm_l1)));
    vm_paging_on = 1;
    vm_l1_virt = ptr_word(vm_l1);
    // 19. The vector page's range, the board's registers (mapped anywhere in the kernel space),
    // the debug channel.
    make_fixed(&vector_space, kVectors, PAGESIZE, kVectors, kVectors + PAGESIZE, 0);
    board_remap_devices();
    dbgchan_init(-1);
    kprintf(" mmu enabled, paging mechanisms now operating\n");
    // 14. Region pages become not present, read from flash on their first reference.
    vmiPagingInit2();
}

void vmem_map_vectors() {
    u32 got = vmem_alloc(kVectors, PAGESIZE, &vector_space, 0x101);
    if (got != kVectors)
        panic(__FILE__, __LINE__, "vectors mapped to %p instead of %p\n", (void*)uptr(got),
              (void*)uptr(kVectors));
    for (u32 i = 0; i < PAGESIZE / 4; i++)
        word_ptr<volatile u32>(kVectors)[i] = 0;
    cp15_write(CP15_CONTROL, cp15_read(CP15_CONTROL) | CP15_CTRL_V);
    make_fixed(&null_space, 0, PAGESIZE, 0, PAGESIZE, 15);
    got = vmem_alloc(0, PAGESIZE, &null_space, 0x100);
    if (got != 0)
        panic(__FILE__, __LINE__, "null page mapped to %p instead of %p\n", (void*)uptr(got),
              (void*)0);
}
