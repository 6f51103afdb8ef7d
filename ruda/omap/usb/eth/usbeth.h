// The USB Ethernet function (interfaces 0 and 1 of the composite device): one Ethernet
// interface of the IP stack, "usbc_ether" until the link comes up and "cdc ether" from then on,
// with a DHCP server that hands the host its address.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/ip/ether.h"
#include "ruda/port/types.h"

struct KernelThread;

constexpr u32 USBETH_DEFAULT_ADDRESS = 0xC0A8FE01u; // 192.168.254.1
constexpr u32 USBETH_DEFAULT_NETMASK = 0xFFFFFFFCu; // 255.255.255.252
constexpr u32 USBETH_BIT_RATE = 9728000;
constexpr s32 USBETH_LINK_PRIORITY = 10;
// Receive buffers: a frame starts 14 bytes before the netbuf's data (36 bytes into it).
constexpr u32 USBETH_RX_DATA = 36, USBETH_RX_START = 22;
constexpr u32 USBETH_MULTICAST = 9;

struct UsbEth {
    EtherIf ifc;
    u8 data_alt; // the host selected alternate 1 of interface 1
    u8 link_done;
    KernelThread* link_thread;
    LockWord lock; // the link thread's handle and start decision, the data alternate
    u32 address, netmask;
    Netbuf* rx; // the netbuf being filled from endpoint 2
    u32 rx_pos; // write offset into it
    u32 rx_runts, rx_dropped;
    u8 rx_dropping; // by DMA: a frame longer than a transfer, dropped until its short packet
    u8 multicast[USBETH_MULTICAST][6]; // the stack's multicast list
    u32 multicast_count;
};
extern UsbEth usb_eth;

// Starts the function: the interface record, its attachment, the function thread.
void usbc_ether();
void usbeth_link_on_hook(EtherIf* ifc);
void usbeth_link_off_hook(EtherIf* ifc);
u32 usbeth_output(EtherIf* ifc, Netbuf* b);
void usbeth_stop(EtherIf* ifc);
// The DHCP server's client: the host part after the handset's, wrapping past the broadcast.
u32 usbeth_client_address(u32 address, u32 netmask);

// For the USB driver: addresses at every function start (the host's Ethernet address into
// host_mac), the function thread's network part, the service thread's receive buffer and out
// events of endpoint 2, and the host's choice of interface 1's alternate setting.
void usbeth_addresses(u8 host_mac[6]);
void usbeth_supervise();
void usbeth_rx_start();
void usbeth_rx();
// The same for a transfer moved by DMA (usb_rxdma.h): one frame, which a short or zero-length
// packet ends; a transfer of USBETH_RX_PACKETS full packets is more than a frame and is dropped
// with the rest of it.
constexpr u32 USBETH_RX_PACKETS = 24;
// Declines the next transfer while the stack has no room for another frame (usb_rxdma.h).
bool usbeth_rx_dma(u32 endpoint, const u8* data, u32 bytes, bool ended_short);
bool usbeth_rx_ready(u32 endpoint);
// The service thread's end: before its semaphore goes.
void usbeth_rx_end();
void usbeth_set_alternate(u32 alternate);
