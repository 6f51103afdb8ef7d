// USB mass storage (interface 8, endpoints 11 in and 12 out): the SD card offered to the host
// as one removable SCSI disk over the Bulk-Only Transport, and moved between the host and the
// handset's own FAT file system.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/omap/usb/storage/usbms_bot.h"
#include "ruda/port/types.h"

struct BlockDevice;
struct KernelThread;
struct KernelTimer;
struct Semaphore;

constexpr u32 USBMS_IN = 11, USBMS_OUT = 12, USBMS_PACKET = 64;
constexpr s32 USBMS_PRIORITY = 16, USBMS_RELEASE_PRIORITY = 17;
constexpr u64 USBMS_IDLE_TICKS = 3 * 6500000ull; // 3 s

enum UsbmsState : u32 {
    USBMS_WAIT_COMMAND = 0,
    USBMS_RECEIVING = 1, // data from the host
    USBMS_READY = 2,     // the command waits for the mass-storage thread
    USBMS_SENDING = 3,   // data to the host
    USBMS_STATUS = 4,    // the status block goes out
};

struct UsbMs {
    u8 cbw[32];
    u32 cbw_length; // bytes of the last command packet (more than 31: not a command block)
    u8 csw[USBMS_CSW_SIZE];
    volatile u32 state;
    u8* data;        // the command's data buffer
    u32 data_length; // its size
    u32 data_pos;    // fill or send position
    u32 answer;      // bytes to send
    u8 zlp;          // a zero-length packet ends the data (the host expected more)
    u8 sending;      // a bulk-in packet is in flight
    u8 halted;       // the command halted endpoint 11: the status follows the host's clear
    u8 reset_needed; // a command block was not valid: both endpoints stay halted until the
                     // host's reset recovery (the class reset, then the clears)
    u8 sense_key, asc, ascq;
    // The card's hand-over, under lock (the notice is a plain word).
    BlockDevice* held;
    u8 withheld, rescan_pending, local_change;
    volatile u32 local_notice;
    LockWord lock;
    KernelTimer* idle; // the release thread's
    KernelThread* thread;
    KernelThread* media;
    KernelThread* release;
    Semaphore* sem;       // wakes the mass-storage thread
    Semaphore* media_sem; // wakes the media thread
    Semaphore* release_sem;
    u8 running;
    u32 errors;  // packets the host did not acknowledge
    u32 ignored; // packets on endpoint 12 while a command was under way
};
extern UsbMs usbms;

u32 usbms_set_local_mount(u32 flag);

// For the USB service thread.
void usbms_start();   // the mass-storage and media threads, cleared areas
void usbms_stop();    // the threads ended, a held card handed back, the buffer freed
void usbms_rx();      // out event of endpoint 12
void usbms_tx_done(); // in event of endpoint 11
void usbms_tx_kick(); // the next bulk-in packet when nothing is in flight

// For the control endpoint: the class request's reset of the transport, and whether a clear of
// the endpoint's halt must wait for it.
void usbms_bulk_reset();
bool usbms_halt_kept(u32 ep, bool in);

// Inside the function.
u32 usbms_thread(u32);
void usbms_hand_back();       // under the lock: the held card back to the local side
void usbms_take_from_local(); // the held card away from the local file system
void usbms_restart_idle_timer();
void usbms_release_start();
void usbms_release_stop();
