// The serial port natives' shared bodies (see serial_natives.h).
#include "native/com/veltra/comm/serial_natives.h"

#include <cstring>

#include "jvm/runtime/javacall.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/errors/errors.h"

namespace serialnat {

const char* const kFlowMessage =
    "Only FLOWCONTROL_RTSCTS_IN | FLOWCONTROL_RTSCTS_OUT and FLOWCONTROL_RTSCTS_NONE supported";

namespace {

constexpr u32 kPiece = 256;

void* in_record(u32 stream) {
    u32* w = slots(stream);
    return w ? word_ptr<void>(w[kInRecord]) : nullptr;
}

void* out_record(u32 stream) {
    u32* w = slots(stream);
    return w ? word_ptr<void>(w[kOutRecord]) : nullptr;
}

// A read that gave no bytes: the time-out, an interrupted wait or a port that is not open.
u32 read_failed(u32 r) {
    if (r == 0)
        vm_throwInterruptedIOException("Read timed out");
    else if (r == UART_E_INTERRUPTED)
        vm_throwInterruptedIOException("Operation interrupted");
    else
        vm_throwIOException("port not open");
    return u32(-1);
}

// Reads into the array's range through a buffer of our own (the wait never holds a pointer into
// the Java heap): the count, or -1 with the exception raised.
s32 read_into(const Driver& d, void* port, u32 array, s32 offset, s32 length) {
    u8 buffer[kPiece * 4];
    u32 want = u32(length) < sizeof buffer ? u32(length) : u32(sizeof buffer);
    u32 r = d.read(port, buffer, want);
    if (r == 0 || is_error(r) || r > want) return s32(read_failed(r > want ? UART_E_CLOSED : r));
    const ObjHandle* a = native_object(array);
    memcpy(native_fields<u8>(a) + offset, buffer, r);
    return s32(r);
}

bool write_all(const Driver& d, void* port, const u8* bytes, u32 count) {
    while (count > 0) {
        u32 n = d.write(port, bytes, count);
        if (n == 0 || is_error(n) || n > count) {
            vm_throwInterruptedIOException("Operation interrupted");
            return false;
        }
        bytes += n;
        count -= n;
    }
    return true;
}

} // namespace

void* open_port(u32 self) {
    u32* w = slots(self);
    if (w[kPortClosed]) {
        vm_throwIllegalStateException("Port Closed");
        return nullptr;
    }
    return word_ptr<void>(w[kPortRecord]);
}

void unsupported(const char* message) {
    vm_throwByClassName(nullptr, "javax/comm/UnsupportedCommOperationException", "%s", message);
}

u32 read_byte(const Driver& d, u32 stream) {
    void* port = in_record(stream);
    if (!port) {
        vm_throwIOException("port not open");
        return u32(-1);
    }
    u8 b;
    u32 r = d.read(port, &b, 1);
    return r == 1 ? b : read_failed(r);
}

s32 read_array(const Driver& d, u32 stream, u32 array) {
    void* port = in_record(stream);
    const ObjHandle* a = native_object(array);
    if (!port || !a) {
        vm_throwIOException("port not open");
        return -1;
    }
    if (handle_array_length(a) == 0) return 0;
    return read_into(d, port, array, 0, s32(handle_array_length(a)));
}

s32 read_range(const Driver& d, u32 stream, u32 array, s32 offset, s32 length) {
    void* port = in_record(stream);
    if (!port) {
        vm_throwIOException("port not open");
        return -1;
    }
    const ObjHandle* a = native_object(array);
    if (!a || offset < 0 || length < 0 || u64(u32(offset)) + u32(length) > handle_array_length(a)) {
        vm_throwByClassName(nullptr, "java/lang/IndexOutOfBoundsException", nullptr);
        return -1;
    }
    if (length == 0) return 0;
    return read_into(d, port, array, offset, length);
}

s64 skip(const Driver& d, u32 stream, s64 count) {
    void* port = in_record(stream);
    if (!port) {
        vm_throwIOException("port not open");
        return -1;
    }
    u8 buffer[kPiece];
    s64 done = 0;
    while (done < count) {
        u32 want = count - done < s64(kPiece) ? u32(count - done) : kPiece;
        u32 r = d.read(port, buffer, want);
        if (r == 0 || is_error(r) || r > want) break;
        done += r;
    }
    return done;
}

u32 available(const Driver& d, u32 stream) {
    void* port = in_record(stream);
    if (!port) {
        vm_throwIOException("port not open");
        return u32(-1);
    }
    return d.rx_count(port);
}

void write_byte(const Driver& d, u32 stream, u8 byte) {
    void* port = out_record(stream);
    if (!port) {
        vm_throwIOException("port not open");
        return;
    }
    write_all(d, port, &byte, 1);
}

void write_array(const Driver& d, u32 stream, u32 array) {
    void* port = out_record(stream);
    if (!port) {
        vm_throwIOException("port not open");
        return;
    }
    const ObjHandle* a = native_object(array);
    if (!a) {
        vm_throwInterruptedIOException("Operation interrupted");
        return;
    }
    write_range(d, stream, array, 0, s32(handle_array_length(a)));
}

void write_range(const Driver& d, u32 stream, u32 array, s32 offset, s32 length) {
    void* port = out_record(stream);
    if (!port) {
        vm_throwIOException("port not open");
        return;
    }
    const ObjHandle* a = native_object(array);
    if (!a || offset < 0 || length < 0 || u64(u32(offset)) + u32(length) > handle_array_length(a)) {
        vm_throwByClassName(nullptr, "java/lang/IndexOutOfBoundsException", nullptr);
        return;
    }
    // In pieces through a buffer of our own: a write that waits for room holds no pointer into
    // the Java heap.
    u8 buffer[kPiece * 4];
    while (length > 0) {
        u32 n = u32(length) < sizeof buffer ? u32(length) : u32(sizeof buffer);
        a = native_object(array);
        memcpy(buffer, native_fields<u8>(a) + offset, n);
        if (!write_all(d, port, buffer, n)) return;
        offset += s32(n);
        length -= s32(n);
    }
}

ObjHandle* next_event(const Driver& d, u32 self) {
    void* port = open_port(self);
    if (!port || !d.get_event) return nullptr;
    SerialEvent e;
    if (!d.get_event(port, &e)) return nullptr;
    return vm_newInstanceByName(nullptr, nullptr, "javax/comm/SerialPortEvent",
                                "(Ljavax/comm/SerialPort;IZZ)", self, e.type, e.old_value ? 1 : 0,
                                e.new_value ? 1 : 0);
}

void events_on(const Driver& d, u32 self, bool on) {
    void* port = open_port(self);
    if (!port) return;
    slots(self)[kPortEventsOn] = on;
    d.events(port, SERIAL_EVENT_QUEUE, on);
}

void notify(const Driver& d, u32 self, u32 type, bool on) {
    if (void* port = open_port(self)) d.events(port, 1u << type, on);
}

} // namespace serialnat
