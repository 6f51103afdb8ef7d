// The flash natives of descriptors, volumes, input and output streams and random-access files
// (com.veltra.io.FfsDescriptor, FfsVolume, FfsInput, FfsOutput, FfsRandom): slot 0 of a handle
// object is the open flash file, 0 when none; slot 0 of a volume object its volume number.
#include "native/com/veltra/io/file_natives.h"
#include "ruda/fs/ffs/ffs.h"

using filenat::Path;
using filenat::slots;

namespace {

FfsFile* handle_of(u32 object) {
    return word_ptr<FfsFile>(slots(object)[0]);
}

// The flash error map.
void raise_mapped(ErrorCode c) {
    if ((c & 0xFFFF0000u) == kFfsErrNoEntry)
        filenat::raise("java/io/FileNotFoundException", "%R", c);
    else if ((c & 0xFFF00000u) == 0x80700000u)
        filenat::raise("java/io/IOException", "%R", c);
    else if ((c & 0xFFF00000u) == 0x80800000u)
        vm_throwInterruptedIOException(nullptr);
    else if ((c & 0xFFFF0000u) == 0x80510000u)
        vm_throwIOException("hard drive missing");
    else
        vm_throwIOException(nullptr);
}

// The open handle, or null with "file not open" raised.
FfsFile* open_handle(u32 object) {
    FfsFile* f = handle_of(object);
    if (!f || !ffs_is_open(f)) {
        vm_throwIOException("file not open");
        return nullptr;
    }
    return f;
}

enum class Kind { Input, Output, Random };

void open_file(u32 self, u32 volume, u32 path_word, Kind kind, bool flag) {
    slots(self)[0] = 0;
    if (!volume || !path_word) {
        vm_throwNullPointerException(nullptr);
        return;
    }
    u32 v = slots(volume)[0];
    ObjHandle* name = native_object(slots(volume)[1]);
    ObjHandle* path_string = native_object(path_word);
    Path path;
    filenat::path_of(path_word, &path);
    if (!filenat::path_plain(path)) {
        filenat::raise("java/io/FileNotFoundException", "%S/%S (%R)", name, path_string,
                       kFfsErrName);
        return;
    }
    bool writes = kind == Kind::Output || (kind == Kind::Random && flag);
    u32 attr;
    if (ffs_getattr_w(v, path.chars, path.count, &attr) == 0) {
        u32 java = attr ^ 6;
        if (!(java & filenat::kAttrReadable) && !writes) {
            filenat::raise("java/io/FileNotFoundException", "%S/%S (file is not readable)", name,
                           path_string);
            return;
        }
        if (!(java & filenat::kAttrWritable) && writes) {
            filenat::raise("java/io/FileNotFoundException", "%S/%S (file is not writable)", name,
                           path_string);
            return;
        }
    }
    const char* mode = kind == Kind::Input    ? "r"
                       : kind == Kind::Output ? (flag ? "a" : "w")
                                              : (flag ? "r+c" : "r");
    FfsFile* f = ffs_open_w(v, path.chars, path.count, mode);
    if (is_error_ptr(f) || !f) {
        filenat::raise("java/io/FileNotFoundException", "%S/%S (%R)", name, path_string,
                       f ? ptr_word(f) : kFfsErrGeneric);
        return;
    }
    if (writes) {
        u32 zero = 0;
        ffs_fsetattr(0x30, &zero, f);
    }
    slots(self)[0] = ptr_word(f);
}

void open_from(u32 self, u32 handle, bool for_writing) {
    auto* f = word_ptr<FfsFile>(handle);
    if (!f || !ffs_is_open(f)) {
        vm_throwIOException("file not open");
        return;
    }
    if (for_writing ? !ffs_is_writable(f) : !ffs_is_readable(f)) {
        vm_throwIOException(for_writing ? "file not writable" : "file not readable");
        return;
    }
    ffs_addref(f);
    slots(self)[0] = handle;
}

// read (byte[], offset, length) as the input stream reads: the count, -1 at the end.
s32 read_into(u32 self, const u32* args, const char* npe_message) {
    s32 offset = s32(args[1]), length = s32(args[2]);
    u8* at = filenat::transfer_range(args[0], offset, length, npe_message,
                                     "java/lang/IndexOutOfBoundsException");
    if (!at) return -1;
    if (length == 0) return 0;
    FfsFile* f = open_handle(self);
    if (!f) return -1;
    u32 n = fs_read(at, 1, u32(length), f);
    return n ? s32(n) : -1;
}

void write_all(FfsFile* f, const u8* at, s32 length) {
    while (length > 0) {
        u32 n = ffs_write(at, 1, u32(length), f);
        if (is_error(n)) {
            raise_mapped(n);
            return;
        }
        if (n == 0) {
            raise_mapped(kFfsErrNoSpace);
            return;
        }
        at += n;
        length -= s32(n);
    }
}

void close_handle(u32 self) {
    FfsFile* f = handle_of(self);
    if (!f) return;
    slots(self)[0] = 0;
    if (ErrorCode rc = ffs_close(f)) raise_mapped(rc);
}

void release_handle(u32 self) {
    FfsFile* f = handle_of(self);
    if (!f) return;
    slots(self)[0] = 0;
    ffs_release(f);
}

s64 space(u32 volume, u32 which) {
    u64 total, free_bytes, used;
    if (ffs_space(slots(volume)[0], &total, &free_bytes, &used)) return -1;
    return s64(which == 0 ? used : which == 1 ? free_bytes : total);
}

} // namespace

// Descriptors.
NATIVE_METHOD("com/veltra/io/FfsDescriptor", "acquire", "()V", ffsdesc_acquire) {
    FfsFile* f = handle_of(p[0]);
    if (f) ffs_addref(f);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsDescriptor", "valid", "()Z", ffsdesc_valid) {
    FfsFile* f = handle_of(p[0]);
    return native_return(p, f && ffs_is_open(f) ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FfsDescriptor", "sync", "()V", ffsdesc_sync) {
    FfsFile* f = handle_of(p[0]);
    ErrorCode rc = f ? ffs_flush(f) : kFfsErrNotOpen;
    if (rc) filenat::raise("java/io/SyncFailedException", "(%R)", rc);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsDescriptor", "release", "()V", ffsdesc_release) {
    release_handle(p[0]);
    return p;
}

// Volumes.
NATIVE_METHOD("com/veltra/io/FfsVolume", "mounted", "(I)I", ffsvolume_mounted) {
    ErrorCode v = ffs_volume_at(p[0]);
    return native_return(p, is_error(v) ? u32(-1) : v);
}
NATIVE_METHOD("com/veltra/io/FfsVolume", "usedBytes", "()J", ffsvolume_usedBytes) {
    return native_returnLong(p, space(p[0], 0));
}
NATIVE_METHOD("com/veltra/io/FfsVolume", "freeBytes", "()J", ffsvolume_freeBytes) {
    return native_returnLong(p, space(p[0], 1));
}
NATIVE_METHOD("com/veltra/io/FfsVolume", "totalBytes", "()J", ffsvolume_totalBytes) {
    return native_returnLong(p, space(p[0], 2));
}

// Input streams.
NATIVE_METHOD("com/veltra/io/FfsInput", "open", "(Lcom/veltra/io/Volume;Ljava/lang/String;)V",
              ffsin_open) {
    open_file(p[0], p[1], p[2], Kind::Input, false);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsInput", "openFd", "(I)V", ffsin_openFd) {
    open_from(p[0], p[1], false);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsInput", "read", "()I", ffsin_readByte) {
    FfsFile* f = open_handle(p[0]);
    if (!f) return native_return(p, u32(-1));
    u8 byte;
    return native_return(p, fs_read(&byte, 1, 1, f) == 1 ? byte : u32(-1));
}
NATIVE_METHOD("com/veltra/io/FfsInput", "read", "([BII)I", ffsin_read) {
    return native_return(p, u32(read_into(p[0], p + 1, "data")));
}
NATIVE_METHOD("com/veltra/io/FfsInput", "skip", "(J)J", ffsin_skip) {
    s64 count = native_long(p + 1);
    FfsFile* f = open_handle(p[0]);
    if (!f) return native_returnLong(p, -1);
    if (count < 0) {
        vm_throwIOException("Invalid argument");
        return native_returnLong(p, -1);
    }
    // Never past the end, and never by the count's low word alone.
    u32 at = ffs_tell(f), size = ffs_size(f);
    s64 room = at < size ? s64(size - at) : 0;
    s32 n = s32(count < room ? count : room);
    if (ffs_seek(f, n, 1)) {
        vm_throwIOException("seek error");
        return native_returnLong(p, -1);
    }
    return native_returnLong(p, s64(ffs_tell(f)) - s64(at));
}
NATIVE_METHOD("com/veltra/io/FfsInput", "available", "()I", ffsin_available) {
    FfsFile* f = open_handle(p[0]);
    if (!f) return native_return(p, u32(-1));
    u32 at = ffs_tell(f), size = ffs_size(f);
    return native_return(p, at < size ? size - at : 0);
}
NATIVE_METHOD("com/veltra/io/FfsInput", "close", "()V", ffsin_close) {
    close_handle(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsInput", "release", "()V", ffsin_release) {
    release_handle(p[0]);
    return p;
}

// Output streams.
NATIVE_METHOD("com/veltra/io/FfsOutput", "open", "(Lcom/veltra/io/Volume;Ljava/lang/String;Z)V",
              ffsout_open) {
    open_file(p[0], p[1], p[2], Kind::Output, p[3] != 0);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsOutput", "openFd", "(I)V", ffsout_openFd) {
    open_from(p[0], p[1], true);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsOutput", "write", "(I)V", ffsout_writeByte) {
    FfsFile* f = open_handle(p[0]);
    u8 byte = u8(p[1]);
    if (f) write_all(f, &byte, 1);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsOutput", "write", "([BII)V", ffsout_write) {
    s32 length = s32(p[3]);
    u8* at = filenat::transfer_range(p[1], s32(p[2]), length, "data",
                                     "java/lang/ArrayIndexOutOfBoundsException");
    if (!at || length == 0) return p;
    FfsFile* f = open_handle(p[0]);
    if (f) write_all(f, at, length);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsOutput", "close", "()V", ffsout_close) {
    close_handle(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsOutput", "release", "()V", ffsout_release) {
    release_handle(p[0]);
    return p;
}

// Random-access files.
NATIVE_METHOD("com/veltra/io/FfsRandom", "open", "(Lcom/veltra/io/Volume;Ljava/lang/String;Z)V",
              ffsrandom_open) {
    open_file(p[0], p[1], p[2], Kind::Random, p[3] != 0);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsRandom", "read", "([BII)I", ffsrandom_read) {
    return native_return(p, u32(read_into(p[0], p + 1, nullptr)));
}
NATIVE_METHOD("com/veltra/io/FfsRandom", "readFully", "([BII)V", ffsrandom_readFully) {
    s32 offset = s32(p[2]), length = s32(p[3]);
    u8* at = filenat::transfer_range(p[1], offset, length, nullptr,
                                     "java/lang/IndexOutOfBoundsException");
    if (!at) return p;
    FfsFile* f = length ? open_handle(p[0]) : nullptr;
    while (f && length > 0) {
        u32 n = fs_read(at, 1, u32(length), f);
        if (n == 0) {
            vm_throwEOFException(nullptr);
            break;
        }
        at += n;
        length -= s32(n);
    }
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsRandom", "write", "([BII)V", ffsrandom_write) {
    FfsFile* f = open_handle(p[0]);
    if (!f) return p;
    s32 length = s32(p[3]);
    u8* at = filenat::transfer_range(p[1], s32(p[2]), length, nullptr,
                                     "java/lang/IndexOutOfBoundsException");
    if (at && length) write_all(f, at, length);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsRandom", "getFilePointer", "()J", ffsrandom_getFilePointer) {
    FfsFile* f = open_handle(p[0]);
    return native_returnLong(p, f ? s64(ffs_tell(f)) : -1);
}
NATIVE_METHOD("com/veltra/io/FfsRandom", "seek", "(J)V", ffsrandom_seek) {
    FfsFile* f = open_handle(p[0]);
    s32 at;
    if (!f || !filenat::position_arg(native_long(p + 1), "Negative seek offset",
                                     "position argument is too large", &at))
        return p;
    if (ErrorCode rc = ffs_seek(f, at, 0)) raise_mapped(rc);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsRandom", "length", "()J", ffsrandom_length) {
    FfsFile* f = open_handle(p[0]);
    return native_returnLong(p, f ? s64(ffs_size(f)) : -1);
}
NATIVE_METHOD("com/veltra/io/FfsRandom", "setLength", "(J)V", ffsrandom_setLength) {
    FfsFile* f = open_handle(p[0]);
    s32 length;
    if (!f || !filenat::position_arg(native_long(p + 1), "Invalid argument",
                                     "length argument is too large", &length))
        return p;
    if (ErrorCode rc = ffs_truncate(f, u32(length))) raise_mapped(rc);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsRandom", "close", "()V", ffsrandom_close) {
    close_handle(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/io/FfsRandom", "release", "()V", ffsrandom_release) {
    release_handle(p[0]);
    return p;
}
