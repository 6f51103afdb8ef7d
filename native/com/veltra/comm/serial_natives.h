// What the serial port natives of com.veltra.comm share: the slots of the port and stream
// objects, a driver's call set as a table, and the bodies of the natives that every member has
// in the same form (closed check, streams with the read-result rule, events).
#pragma once

#include "native/stub_preamble.h"

struct SerialEvent;

namespace serialnat {

// Port object: slot 4 the driver's port record, 5 closed, 6 events on. Input stream: slot 1
// the record; output stream: slot 0 the record.
enum : u32 { kPortRecord = 4, kPortClosed = 5, kPortEventsOn = 6, kInRecord = 1, kOutRecord = 0 };

// A driver's calls on its own port record.
struct Driver {
    u32 (*read)(void* port, void* buffer, u32 max); // count, 0 = time-out, or an error code
    u32 (*write)(void* port, const void* bytes, u32 count);
    u32 (*rx_count)(void* port);
    u32 (*get_event)(void* port, SerialEvent* out); // null: the port reports no events
    void (*events)(void* port, u32 bits, bool on);
};

inline u32* slots(u32 object) {
    ObjHandle* h = native_object(object);
    return h ? native_fields(h) : nullptr;
}

// The port object's record when it is open; null with IllegalStateException "Port Closed"
// raised when its closed flag is set.
void* open_port(u32 self);

// The input-stream natives.
u32 read_byte(const Driver& d, u32 stream);
s32 read_array(const Driver& d, u32 stream, u32 array);
s32 read_range(const Driver& d, u32 stream, u32 array, s32 offset, s32 length);
s64 skip(const Driver& d, u32 stream, s64 count);
u32 available(const Driver& d, u32 stream);
// The output-stream natives.
void write_byte(const Driver& d, u32 stream, u8 byte);
void write_array(const Driver& d, u32 stream, u32 array);
void write_range(const Driver& d, u32 stream, u32 array, s32 offset, s32 length);

// The port's next event as a new javax.comm.SerialPortEvent, or null once the queue is off.
ObjHandle* next_event(const Driver& d, u32 self);
// Events on or off (the queue bit), and one type's notify bit.
void events_on(const Driver& d, u32 self, bool on);
void notify(const Driver& d, u32 self, u32 type, bool on);

// javax/comm/UnsupportedCommOperationException with the message.
void unsupported(const char* message);
extern const char* const kFlowMessage;

} // namespace serialnat
