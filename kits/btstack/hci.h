// HCI commands and events as bytes (the packets carried on BCSP channel 5).
#pragma once

#include "ruda/port/int_types.h"

namespace hci {

constexpr u16 opcode(u16 ogf, u16 ocf) {
    return u16(ogf << 10 | ocf);
}

enum Opcode : u16 {
    OP_INQUIRY = opcode(1, 0x0001),
    OP_INQUIRY_CANCEL = opcode(1, 0x0002),
    OP_CREATE_CONNECTION = opcode(1, 0x0005),
    OP_DISCONNECT = opcode(1, 0x0006),
    OP_ADD_SCO_CONNECTION = opcode(1, 0x0007),
    OP_ACCEPT_CONNECTION = opcode(1, 0x0009),
    OP_REJECT_CONNECTION = opcode(1, 0x000A),
    OP_LINK_KEY_REPLY = opcode(1, 0x000B),
    OP_LINK_KEY_NEGATIVE_REPLY = opcode(1, 0x000C),
    OP_PIN_CODE_REPLY = opcode(1, 0x000D),
    OP_PIN_CODE_NEGATIVE_REPLY = opcode(1, 0x000E),
    OP_AUTHENTICATION_REQUESTED = opcode(1, 0x0011),
    OP_REMOTE_NAME_REQUEST = opcode(1, 0x0019),
    OP_SET_EVENT_FILTER = opcode(3, 0x0005),
    OP_WRITE_AUTHENTICATION_ENABLE = opcode(3, 0x0020),
    OP_WRITE_ENCRYPTION_MODE = opcode(3, 0x0022),
    OP_ENABLE_DUT_MODE = opcode(6, 0x0003),
    OP_WRITE_LOCAL_NAME = opcode(3, 0x0013),
    OP_READ_LOCAL_NAME = opcode(3, 0x0014),
    OP_RESET = opcode(3, 0x0003),
    OP_WRITE_SCAN_ENABLE = opcode(3, 0x001A),
    OP_READ_SCAN_ENABLE = opcode(3, 0x0019),
    OP_WRITE_PAGE_SCAN_ACTIVITY = opcode(3, 0x001C),
    OP_WRITE_INQUIRY_SCAN_ACTIVITY = opcode(3, 0x001E),
    OP_READ_CLASS_OF_DEVICE = opcode(3, 0x0023),
    OP_WRITE_CLASS_OF_DEVICE = opcode(3, 0x0024),
    OP_WRITE_CURRENT_IAC_LAP = opcode(3, 0x003A),
    OP_READ_LOCAL_VERSION = opcode(4, 0x0001),
    OP_READ_BUFFER_SIZE = opcode(4, 0x0005),
    OP_READ_BD_ADDR = opcode(4, 0x0009),
};

enum EventCode : u8 {
    EV_INQUIRY_COMPLETE = 0x01,
    EV_INQUIRY_RESULT = 0x02,
    EV_CONNECTION_COMPLETE = 0x03,
    EV_CONNECTION_REQUEST = 0x04,
    EV_DISCONNECTION_COMPLETE = 0x05,
    EV_AUTHENTICATION_COMPLETE = 0x06,
    EV_REMOTE_NAME_COMPLETE = 0x07,
    EV_NUMBER_OF_COMPLETED_PACKETS = 0x13,
    EV_MODE_CHANGE = 0x14,
    EV_PIN_CODE_REQUEST = 0x16,
    EV_LINK_KEY_REQUEST = 0x17,
    EV_LINK_KEY_NOTIFICATION = 0x18,
    EV_COMMAND_COMPLETE = 0x0E,
    EV_COMMAND_STATUS = 0x0F,
    EV_HARDWARE_ERROR = 0x10,
};

constexpr u8 STATUS_UNKNOWN_COMMAND = 0x01;
constexpr u32 MAX_PARAMS = 255;

// A command packet into out (3 + n bytes); 0 when n is over 255 or out is too small.
u32 command_encode(u16 op, const u8* params, u32 n, u8* out, u32 capacity);

struct Command {
    u16 op;
    u8 length;
    const u8* params;
};
bool command_decode(const u8* p, u32 n, Command* c);

struct Event {
    u8 code;
    u8 length;
    const u8* params;
    // Command Complete and Command Status.
    u8 credits;  // commands the controller takes now
    u16 op;      // 0 for a credit-only event
    u8 status;
    const u8* ret; // return parameters after the status (Command Complete)
    u32 ret_length;
};

// False when the bytes are not one whole event, or a Command Complete or Status is too short.
bool event_decode(const u8* p, u32 n, Event* e);

// Inquiry Result: the count, then each parameter as an array over the responses (address,
// page-scan repetition mode, two reserved bytes, class of device, clock offset).
struct InquiryResponse {
    u8 address[6]; // least significant byte first
    u8 page_scan_repetition;
    u32 cod;
    u16 clock_offset;
};
constexpr u32 INQUIRY_RESPONSE_BYTES = 14;
// The number of responses, or 0 when the event's length does not match its count.
u32 inquiry_result_count(const Event& e);
void inquiry_result_get(const Event& e, u32 index, InquiryResponse* out); // index < count
u32 inquiry_result_encode(const InquiryResponse* r, u32 count, u8* out, u32 capacity);

// Remote Name Request Complete: status, address, a name of at most 248 bytes.
constexpr u32 NAME_BYTES = 248;
struct RemoteName {
    u8 status;
    u8 address[6];
    char name[NAME_BYTES + 1]; // always terminated; cut at 248 bytes
};
// False when the event is shorter than its status and address.
bool remote_name_decode(const Event& e, RemoteName* out);

// An event packet into out; bytes written, 0 when it does not fit.
u32 event_encode(u8 code, const u8* params, u32 n, u8* out, u32 capacity);
// Command Complete {credits, op, status, ret...}.
u32 command_complete_encode(u8 credits, u16 op, u8 status, const u8* ret, u32 n, u8* out,
                            u32 capacity);
u32 command_status_encode(u8 status, u8 credits, u16 op, u8* out, u32 capacity);

} // namespace hci
