#include "native/com/veltra/io/stream_transfers.h"

namespace filenat {

namespace {

// A storage code answer: raised.
bool failed(const StreamOps& ops, s32 rc) {
    if (!is_error(u32(rc))) return false;
    ops.raise(u32(rc));
    return true;
}

void write_all(const StreamOps& ops, void* file, const u8* at, s32 length) {
    while (length > 0) {
        s32 n = ops.write(file, at, length);
        if (failed(ops, n)) return;
        if (n <= 0) {
            ops.raise(ops.full);
            return;
        }
        at += n;
        length -= n;
    }
}

} // namespace

u32 read_byte(const StreamOps& ops, u32 self) {
    void* f = ops.open_handle(self);
    if (!f) return u32(-1);
    u8 byte;
    s32 n = ops.read(f, &byte, 1);
    if (failed(ops, n)) return u32(-1);
    return n == 1 ? byte : u32(-1);
}

s32 read_range(const StreamOps& ops, u32 self, const u32* args) {
    s32 offset = s32(args[1]), length = s32(args[2]);
    u8* at = transfer_range(args[0], offset, length, "data", "java/lang/IndexOutOfBoundsException");
    if (!at) return -1;
    void* f = ops.open_handle(self);
    if (!f) return -1;
    s32 n = ops.read(f, at, length);
    return failed(ops, n) ? -1 : n;
}

void read_fully(const StreamOps& ops, u32 self, const u32* args) {
    s32 length = s32(args[2]);
    u8* at = transfer_range(args[0], s32(args[1]), length, "data",
                            "java/lang/IndexOutOfBoundsException");
    void* f = at && length ? ops.open_handle(self) : nullptr;
    while (f && length > 0) {
        s32 n = ops.read(f, at, length);
        if (failed(ops, n)) return;
        if (n <= 0) {
            vm_throwEOFException(nullptr);
            return;
        }
        at += n;
        length -= n;
    }
}

void write_byte(const StreamOps& ops, u32 self, u8 byte) {
    if (void* f = ops.open_handle(self)) write_all(ops, f, &byte, 1);
}

void write_range(const StreamOps& ops, u32 self, const u32* args, const char* npe_message,
                 const char* bounds_class) {
    s32 offset = s32(args[1]), length = s32(args[2]);
    u8* at = transfer_range(args[0], offset, length, npe_message, bounds_class);
    if (!at) return;
    if (void* f = ops.open_handle(self)) write_all(ops, f, at, length);
}

} // namespace filenat
