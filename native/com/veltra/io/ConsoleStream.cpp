// The console natives of com.veltra.io.ConsoleStream (stack convention, static): the thread
// group's standard input and output ("stdio", through the kernel print engine), its standard
// error ("err", its output device when it has none) and the kernel
// debug channel ("serial", a byte at a time, each line feed sent after a carriage return). One
// reader at a time per channel: a second one is refused at once.
#include "native/stub_preamble.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/omap/debug/dbgchan.h"
#include "ruda/port/dev/chardev.h"
#include "ruda/port/dev/console.h"
#include "ruda/port/print/print.h"

namespace {

struct Reader {
    LockWord lock;
    u8 busy;
};
Reader serial_reader, stdio_reader;
// Writers of the debug channel hand it whole buffers: two threads' lines never interleave.
LockWord serial_writer;

// Takes the channel for the calling thread; false (with IOException) when another holds it.
bool claim(Reader* r, const char* in_use) {
    lock_acquire(&r->lock);
    u8 was = r->busy;
    r->busy = 1;
    lock_release(&r->lock);
    if (was) vm_throwIOException(in_use);
    return !was;
}

void release(Reader* r) {
    lock_acquire(&r->lock);
    r->busy = 0;
    lock_release(&r->lock);
}

// One character of the thread group's standard input, decoded from its UTF-8 bytes; -1 when a
// read fails.
int console_readChar() {
    return console_getc();
}

void serial_put(u8 byte) {
    if (byte == '\n') dbgchan_putc('\r');
    dbgchan_putc(byte);
}

// The array and range of a bytes writer (data, offset, length); null with the exception raised.
const u8* checked_range(const u32* p, s32* length) {
    const ObjHandle* data = native_object(p[0]);
    s32 offset = s32(p[1]);
    *length = s32(p[2]);
    if (!data) {
        vm_throwNullPointerException("data");
        return nullptr;
    }
    if (offset < 0 || *length < 0 || u32(offset) + u32(*length) > handle_array_length(data)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return nullptr;
    }
    return native_fields<u8>(data) + offset;
}

} // namespace

NATIVE_METHOD("com/veltra/io/ConsoleStream", "serialRead", "()I", console_serialRead) {
    if (!claim(&serial_reader, "serial input already in use")) return native_return(p, u32(-1));
    s32 c = dbgchan_read();
    release(&serial_reader);
    return native_return(p, u32(c));
}

NATIVE_METHOD("com/veltra/io/ConsoleStream", "serialWrite", "(I)V", console_serialWriteByte) {
    lock_acquire(&serial_writer);
    serial_put(u8(p[0]));
    lock_release(&serial_writer);
    return p;
}

NATIVE_METHOD("com/veltra/io/ConsoleStream", "serialWrite", "([BII)V", console_serialWriteBytes) {
    s32 length;
    const u8* bytes = checked_range(p, &length);
    if (!bytes) return p;
    lock_acquire(&serial_writer);
    for (s32 i = 0; i < length; i++)
        serial_put(bytes[i]);
    lock_release(&serial_writer);
    return p;
}

NATIVE_METHOD("com/veltra/io/ConsoleStream", "stdioRead", "()I", console_stdioRead) {
    if (!claim(&stdio_reader, "stdio input already in use")) return native_return(p, u32(-1));
    s32 c = console_readChar();
    release(&stdio_reader);
    return native_return(p, u32(c));
}

// The thread group's standard error device, or its standard output when it has none.
void err_write(const u8* bytes, s32 length) {
    auto* device = word_ptr<CharDevice>(group_std_device(2));
    if (!device) device = word_ptr<CharDevice>(group_std_device(1));
    while (device && bytes && length > 0) {
        IoVector out = {ptr_word(bytes), u32(length), 0};
        s32 n = chardev_transfer(device, &out, nullptr);
        if (n <= 0) break;
        bytes += n;
        length -= n;
    }
}

NATIVE_METHOD("com/veltra/io/ConsoleStream", "errWrite", "(I)V", console_errWriteByte) {
    u8 byte = u8(p[0]);
    err_write(&byte, 1);
    return p;
}

NATIVE_METHOD("com/veltra/io/ConsoleStream", "errWrite", "([BII)V", console_errWriteBytes) {
    s32 length;
    const u8* bytes = checked_range(p, &length);
    err_write(bytes, length);
    return p;
}

NATIVE_METHOD("com/veltra/io/ConsoleStream", "stdioWrite", "(I)V", console_stdioWriteByte) {
    stdio_printf("%c", int(p[0]));
    return p;
}

NATIVE_METHOD("com/veltra/io/ConsoleStream", "stdioWrite", "([BII)V", console_stdioWriteBytes) {
    s32 length;
    const u8* bytes = checked_range(p, &length);
    // Each print of text stops at a NUL byte, which then goes out on its own, so a range that
    // holds one is written whole.
    while (bytes && length > 0) {
        int n = bytes[0] ? stdio_printf("%.*s", int(length), reinterpret_cast<const char*>(bytes))
                         : stdio_printf("%c", 0);
        if (n <= 0) break;
        bytes += n;
        length -= n;
    }
    return p;
}
