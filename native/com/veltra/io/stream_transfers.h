// The byte transfers that the handle natives of the FAT and RAM volumes share: a file system
// gives its open-handle lookup, its read and write calls and its error raising as a table, and
// the natives of its streams and random-access files call these with it.
#pragma once

#include "native/com/veltra/io/file_natives.h"

namespace filenat {

struct StreamOps {
    // The open file of a handle object, or null with an exception raised.
    void* (*open_handle)(u32 object);
    // A count (0 at the end of the file) or a storage code.
    s32 (*read)(void* file, u8* at, s32 length);
    // A count (0 when the volume is full) or a storage code.
    s32 (*write)(void* file, const u8* at, s32 length);
    // Raises a storage code as the file system's exception.
    void (*raise)(ErrorCode code);
    // The storage code of a full volume.
    ErrorCode full;
};

// read()I: the byte, or -1 at the end or with an exception raised.
u32 read_byte(const StreamOps& ops, u32 self);
// read([BII)I from args (array, offset, length): the count, -1 at the end or on an exception.
s32 read_range(const StreamOps& ops, u32 self, const u32* args);
// readFully([BII)V: until the range is full, java/io/EOFException at the end of the file.
void read_fully(const StreamOps& ops, u32 self, const u32* args);
// write(I)V.
void write_byte(const StreamOps& ops, u32 self, u8 byte);
// write([BII)V: the whole range, in as many writes as the file system takes.
void write_range(const StreamOps& ops, u32 self, const u32* args, const char* npe_message,
                 const char* bounds_class);

} // namespace filenat
