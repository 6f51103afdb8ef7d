// Transmit DMA of the bulk in-endpoints: the head transfer of an in-queue goes to the host a page
// at a time through a channel of the system DMA controller, which fills the FIFO packet after
// packet as the host takes them, and the controller reports once per page (the last one ending
// a transfer of whole packets with a zero-length packet). An endpoint without a channel is
// filled packet by packet by the service thread as before.
#pragma once

#include "ruda/port/types.h"

struct UsbTxQueue;

// Binds in-endpoint ep (with its queue) to a free controller channel, a system DMA channel and
// a page; false when the DMA controller is not started or nothing is left. Under the
// controller lock, on the service thread before its interrupts are enabled.
bool usb_txdma_bind(u32 ep, UsbTxQueue* q);
bool usb_txdma_bound(u32 ep);
// usb_tx_kick for a bound endpoint: the head transfer's first page started when the queue is
// idle. Under the controller lock and the queue's lock.
void usb_txdma_start(UsbTxQueue* q);
// The service thread's USB_IRQ_DMA: each page the host took (or gave no handshake for, which
// drops its transfer) finished, the next started or the queue left idle.
void usb_txdma_events();
// After a bus reset, which drops what the controller was sending: each busy queue's page again.
// Under the controller lock.
void usb_txdma_restart();
// Unbinds every channel, frees the DMA channels and pages (the service thread's end).
void usb_txdma_release();
