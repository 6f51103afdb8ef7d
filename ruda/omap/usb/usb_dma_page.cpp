#include "ruda/omap/usb/usb_dma_page.h"

#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/port/mem/heap.h"

namespace {
constexpr u32 kPage = 4096;
}

bool usb_dma_page_take(UsbDmaPage* p) {
    *p = UsbDmaPage{};
    p->block = emalloc_nogc(2 * kPage);
    if (!p->block || is_error_ptr(p->block)) {
        p->block = nullptr;
        return false;
    }
    p->page = word_ptr<u8>((ptr_word(p->block) + kPage - 1) & ~(kPage - 1));
    s32 line = -1;
    dma_alloc_channel(&p->channel, &line);
    if (line < 0 || vm_virt_to_phys(ptr_word(p->page)) == ~0u) {
        if (line >= 0) dma_free_channel(p->channel);
        efree(p->block);
        *p = UsbDmaPage{};
        return false;
    }
    return true;
}

void usb_dma_page_give(UsbDmaPage* p) {
    dma_free_channel(p->channel);
    efree(p->block);
    *p = UsbDmaPage{};
}
