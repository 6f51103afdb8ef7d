// The buffer an endpoint's DMA binding moves its packets through, with the system DMA channel
// that moves them.
#pragma once

#include "ruda/port/types.h"

struct UsbDmaPage {
    u8* page;    // whole pages of one physical run, mapped for the kernel
    u32 channel; // of the system DMA controller
};

// Takes a buffer of bytes (whole pages, one by default) and a channel; false, holding neither,
// when one of them is missing or the pages are not contiguous in physical memory.
bool usb_dma_page_take(UsbDmaPage* p, u32 bytes = 4096);
// Gives back what usb_dma_page_take took.
void usb_dma_page_give(UsbDmaPage* p);
