// The USB device port: the controller's start, cable detection, the function modes and the
// composite function's service thread (endpoint 0 answers in usb_requests.cpp).
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/omap/usb/usb_ep0.h"
#include "ruda/omap/usb/usb_regs.h"
#include "ruda/port/types.h"

struct Semaphore;
struct KernelThread;
struct Device;
struct EtherIf;

constexpr u32 USB_DEVICE_ID = 0x96;
constexpr u32 USB_PRIORITY = 20;
constexpr u32 USB_E_NOT_USB_LINK = 0x80780000u; // "Invalid Argument": not the USB link's record

// An in-endpoint's queue and its transfers.
struct UsbTransfer {
    UsbTransfer* next;
    u32 length;
    u32 placed; // bytes already in the FIFO
    u8 complete;
    u8 data[1]; // length bytes
};
struct UsbTxQueue {
    LockWord lock;
    UsbTransfer* head;
    UsbTransfer* tail;
    u16 queued, packet, endpoint;
    u8 busy;
};

struct UsbDriver {
    u8 cable_present, cable_changed, restart_requested, connected, powered;
    u8 function_enabled, network_wanted, configuration;
    u32 wanted_mode, active_mode;
    u32 devstat;
    Semaphore* connect_sem;
    Semaphore* cable_ack;
    Semaphore* restart_ack;
    Semaphore* function_sem;
    Semaphore* service_sem;
    LockWord ctl_lock;
    KernelThread* service_thread;
    Device* device;
    UsbEp0 ep0;
    u8 alt[9];         // alternate setting per interface
    u32 xcvr_saved[2]; // the transceiver's control words while the system is suspended
    u8 xcvr_suspended;
};
extern UsbDriver usb_drv;
extern UsbTxQueue usb_txq[16]; // by in-endpoint number

void usb_start(); // int_usb_init
// The Java side's mode change, with the USB link's interface record (usb_eth.ifc): 0, or
// USB_E_NOT_USB_LINK for any other record (nothing changes then).
u32 usb_set_mode(EtherIf* netif, u32 mode);
void usb_mode_apply(u32 mode);
u32 usb_power_budget();
u32 usb_vbus_present();
void usb_client_enable();
void usb_client_disable();
const char* usb_mode_name(u32 mode);

// The composite function's threads (usb_service.cpp).
void usb_function_start(); // creates the function semaphore and the function thread
u32 usb_service_thread(u32);
void usb_txq_append(UsbTxQueue* q, UsbTransfer* t);
UsbTransfer* usb_transfer_new(const u8* data, u32 length); // null when memory is short
void usb_tx_kick(UsbTxQueue* q);
void usb_tx_done(UsbTxQueue* q);
void usb_ctl_lock();
void usb_ctl_unlock();

// Endpoint 0 answers of the composite function (usb_requests.cpp).
extern const UsbEp0Ops usb_composite_ep0_ops;

// The Java USB event, usbEvent_post, is native/os_entry.h's; the battery monitor's wake-up,
// battery_monitor_poke, ruda/port/power/power_monitor.h's.
