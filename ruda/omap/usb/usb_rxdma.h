// Receive DMA of the bulk out-endpoints: a channel of the system DMA controller moves each packet
// from the controller's DMA port into a buffer of memory without the processor, and the
// controller reports once per transfer, which ends on a short or zero-length packet or when the
// transfer's packet count is reached. The service thread hands each ended transfer to the
// endpoint's function and arms the next; an endpoint without a channel is served packet by
// packet as before.
#pragma once

#include "ruda/port/types.h"

// What a function does with an ended transfer: bytes moved into data, and whether a short or
// zero-length packet ended it (else its packet count did). Returns true to arm the next
// transfer now, false to wait until usb_rxdma_resume finds the function ready.
using UsbRxDmaDone = bool (*)(u32 endpoint, const u8* data, u32 bytes, bool ended_short);
// Whether the function takes a transfer again (after it declined one).
using UsbRxDmaReady = bool (*)(u32 endpoint);

// The most packets a transfer takes: its buffer is at most 16 KB.
constexpr u32 USB_RXDMA_MAX_PACKETS = 256;

// Binds endpoint ep to a free controller channel with a system DMA channel and a buffer of
// memory, transfers of packets (1-USB_RXDMA_MAX_PACKETS) handed to done; false (the endpoint stays served packet by
// packet) when the DMA controller is not started or no channel or memory is left. Under the
// controller lock, on the service thread before its interrupts are enabled.
bool usb_rxdma_bind(u32 ep, u32 packets, UsbRxDmaDone done, UsbRxDmaReady ready);
bool usb_rxdma_bound(u32 ep);
// Transfers of endpoint ep that ended since it was bound.
u32 usb_rxdma_ended(u32 ep);
// Arms every bound channel that has no transfer under way (after a bus reset the controller
// has dropped them). Under the controller lock.
void usb_rxdma_arm_all();
// The service thread's USB_IRQ_DMA: every ended transfer handed on, the next armed.
void usb_rxdma_events();
// The service thread on each wake: channels whose function declined a transfer, armed again
// once it is ready.
void usb_rxdma_resume();
// Unbinds every channel, frees the DMA channels and buffers (the service thread's end).
void usb_rxdma_release();
