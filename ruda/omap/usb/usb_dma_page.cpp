#include "ruda/omap/usb/usb_dma_page.h"

#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/3.2/dma-omap/dma.h"

namespace {
constexpr u32 kPage = 4096;
constexpr u32 kCached = 3;
} // namespace

bool usb_dma_page_take(UsbDmaPage* p, u32 bytes) {
    *p = UsbDmaPage{};
    if (!bytes || bytes > (16u << 20)) return false;
    u32 size = (bytes + kPage - 1) & ~(kPage - 1);
    s32 line = -1;
    dma_alloc_channel(&p->channel, &line);
    if (line < 0) return false;
    // Pages of one physical run, mapped for the kernel: the DMA controller steps through them.
    u32 pa = vm_allocphys(size);
    u32 va = is_error(pa) ? pa : vmem_map_physical_in(pa, size, vm_kernel_space(), kCached);
    if (is_error(va)) {
        if (!is_error(pa)) vm_freephys(pa, size);
        dma_free_channel(p->channel);
        *p = UsbDmaPage{};
        return false;
    }
    p->page = word_ptr<u8>(va);
    return true;
}

void usb_dma_page_give(UsbDmaPage* p) {
    dma_free_channel(p->channel);
    vmem_free(ptr_word(p->page), vm_kernel_space()); // its pages go back to the page map
    *p = UsbDmaPage{};
}
