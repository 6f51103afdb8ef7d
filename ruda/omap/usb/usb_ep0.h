// The control endpoint: the control-transfer state machine on the 8-byte endpoint 0, shared by
// the composite function and the polled debug device, each with its own state and request table.
#pragma once

#include "ruda/port/types.h"

struct UsbSetup {
    u8 type, request;
    u16 value, index, length;
};

enum UsbEp0State : u8 {
    EP0_IDLE = 0,
    EP0_SENDING = 1,   // data to the host
    EP0_RECEIVING = 2, // data from the host
    EP0_DATA_SENT = 3, // waiting for the host's status packet
    EP0_STATUS_SENT = 4,
};

struct UsbEp0;

// A function's answers: a request table by type (standard, class, vendor and reserved fall
// back to a status packet with the message), and the controller lock around each sequence.
struct UsbEp0Ops {
    void (*standard)(UsbEp0* e, const UsbSetup& s);
    void (*klass)(UsbEp0* e, const UsbSetup& s);
    void (*print)(const char* text); // messages of unhandled requests (null: none)
    void (*lock)();
    void (*unlock)();
};

struct UsbEp0 {
    const UsbEp0Ops* ops;
    u8 state;
    bool zlp; // one zero-length packet follows the data
    const u8* send_ptr;
    u32 send_left;
    u32 recv_left;
};

// Reads the newest setup packet and dispatches it.
void ep0_setup(UsbEp0* e);
void ep0_in_event(UsbEp0* e);
void ep0_out_event(UsbEp0* e);
// Data stage to the host: n = min(available, requested).
void ep0_send(UsbEp0* e, const u8* data, u32 requested, u32 available);
// Receive count bytes from the host and discard them, then the status packet.
void ep0_receive(UsbEp0* e, u32 count);
void ep0_status_in(UsbEp0* e);
void ep0_stall(UsbEp0* e);
// Standard GET_DESCRIPTOR of a string (shared by both functions).
void ep0_send_string(UsbEp0* e, const UsbSetup& s);
// The serial-line class requests every virtual serial port answers alike: SET_LINE_CODING (the
// coding is taken and ignored) and GET_LINE_CODING (115200 bit/s, 8N1). False for any other.
bool ep0_line_coding(UsbEp0* e, const UsbSetup& s);
