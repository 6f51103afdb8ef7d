// The IrDA stack's frame buffers: one fixed pool of 80 that every layer passes frames in, each
// layer writing its header bytes into the same buffer; the FCS-16; the transmit routine, the
// framer thread and the stack's threads; the stack's fatal stop.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

constexpr u32 IRFRAME_DATA = 516; // address, control, information and the FCS
constexpr u32 IRFRAME_POOL = 80;

// IrFrame::state values and bits.
enum : u8 {
    IRFRAME_TAKEN = 0,
    IRFRAME_I_RECEIVED = 2,
    IRFRAME_FREE = 3,
    IRFRAME_TEST_ECHO = 10,
    IRFRAME_RECEIVED = 11,
    IRFRAME_CONTROL = 12,
    IRFRAME_SENT = 0x08,
    IRFRAME_ON_RETRANSMIT = 0x40,
    IRFRAME_KEEP = 0x80, // kept until acknowledged (I-frames)
};
constexpr u8 IRFRAME_MARK_FREE = 0xAA, IRFRAME_MARK_USED = 0x55;

// Offsets in the data area used by the layers above IrLAP.
enum : u32 {
    IRF_ADDRESS = 0,
    IRF_CONTROL = 1,
    IRF_DLSAP = 2, // destination LSAP selector with the control bit
    IRF_SLSAP = 3,
    IRF_OPCODE = 4, // TinyTP byte or LM opcode
    IRF_PARAM = 5,
};

struct IrFrame {
    u32 next; // IrFrame: free list, retransmission list
    u32 spare;
    s16 length; // bytes in data, with the two FCS bytes once finished
    u8 state;
    u8 mark;
    u8 ns; // N(S) given when it became an I-frame
    u8 spare_byte;
    u8 data[IRFRAME_DATA];
};

void irda_buf_init();
IrFrame* irda_buf_alloc(); // null when none is left
void irda_buf_free(IrFrame* frame);
u32 irda_buf_free_count();

// FCS-16 (CRC-CCITT, reflected, as X.25): callers start at 0xFFFF and store the complement, low
// byte first, after the frame.
u16 irda_fcs(u16 initial, const u8* data, u32 count);
// Appends the FCS to a frame of length bytes and sets its length.
void irda_finish(IrFrame* frame, u32 length);

// Hands a finished frame to the controller, then keeps it for retransmission (IRFRAME_KEEP) or
// frees it.
void irda_send(IrFrame* frame);
void irda_set_rate(u32 rate);

void irda_stack_open();
void irda_stack_close();
// True while the stack closes: its threads end at the top of their loops. An interruption alone
// is not enough, because a wait inside the handling of a frame or an expiry may take it.
bool irda_stack_closing();
void irda_stack_mark_closing(bool closing);
u32 irda_framer_thread(u32 arg);

// The stack's counters of dropped input.
struct IrdaStackCounters {
    u32 framer_no_buffer, framer_dropped;
};
IrdaStackCounters irda_stack_counters();

// A layer met an impossible state: sets the fatal code, closes the link's reason, stops the
// system with "IRDA FATAL: %d".
[[noreturn]] void irda_fatal(u16 code, const char* file, int line);
extern u16 irda_fatal_code;
