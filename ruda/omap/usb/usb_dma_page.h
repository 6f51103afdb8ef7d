// The page an endpoint's DMA binding moves its packets through, with the system DMA channel
// that moves them.
#pragma once

#include "ruda/port/types.h"

struct UsbDmaPage {
    void* block; // the heap block holding page
    u8* page;    // one page: physically contiguous whatever the mapping
    u32 channel; // of the system DMA controller
};

// Takes a page and a channel; false, holding neither, when one of them is missing.
bool usb_dma_page_take(UsbDmaPage* p);
// Gives back what usb_dma_page_take took.
void usb_dma_page_give(UsbDmaPage* p);
